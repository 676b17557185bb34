#pragma once
// What the two Modbus drivers share (Modbus RTU, kind 5, bus/UmodbusRtu.*;
// Modbus TCP, kind 6, bus/UmodbusTcp.*): the driver state around a libmodbus
// context and one transaction with the task's repeats and the journal. Their
// codes and texts are in bus/Kody.h; a task's channels in requests in
// bus/DavkyModbus.h.
//
// libmodbus does the framing, the CRC, the MBAP header, the reply timeout and
// the protocol recovery (a flush after a bad frame). The link recovery of
// libmodbus is not used: it retries a failed send for ever, which would hold
// the polling thread past a stop. A broken link is closed instead and opened
// again by the next transaction.

#include <cstdint>
#include <string>

#include "bus/DavkyModbus.h"
#include "bus/Ovladac.h"

struct _modbus;

// The state of a Modbus driver.
struct TDataModbus : TDataZaklad {
    _modbus* Ctx = nullptr;
    bool Pripojeno = false;
    uint32_t Baze = 0; // first code of the driver's range
    bool Tcp = false;
    std::string Popis; // "COM3 (/dev/ttyS2)" or "10.0.0.5:502", for causes
    // RTU: device, parity 'E', 'N' or 'O', stop bits; TCP: address and port.
    std::string Cesta;
    char Parita = 'E';
    int StopBity = 1;
    uint32_t Port = 502;
    uint32_t TimeoutOdpovedi_ms = 1000;
};

// Opens the context's link (port or connection) when it is not open. 0, or
// base + 25 with the cause kept.
uint32_t PripojModbus(TDataModbus& d);
// Closes the link and frees the context.
void UvolniModbus(TDataModbus& d);

// One request with up to the task's repeats, its journal entry already
// opened: codes, reply data, the journal's end.
uint32_t PrenosModbus(TDataModbus& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                      uint32_t* kod);
