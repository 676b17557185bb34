#pragma once
// What the two Modbus drivers share (Modbus RTU, kind 5, bus/UmodbusRtu.*;
// Modbus TCP, kind 6, bus/UmodbusTcp.*): the codes and texts of Modbus
// exceptions, the driver state around a libmodbus context, one transaction
// with the task's repeats and the journal, and the batching of a task's
// channels into requests.
//
// libmodbus does the framing, the CRC, the MBAP header, the reply timeout and
// the protocol recovery (a flush after a bad frame). The link recovery of
// libmodbus is not used: it retries a failed send for ever, which would hold
// the polling thread past a stop. A broken link is closed instead and opened
// again by the next transaction.
//
// Request buffer of a Modbus transaction: byte 0 the unit, byte 1 the
// function (1 coils, 2 discrete inputs, 3 holding registers, 4 input
// registers), bytes 2..3 the first register or bit, bytes 4..5 the count,
// high bytes first (the request's PDU after its unit). Reply buffer: two
// bytes a register, high byte first, or one byte (0 or 1) a bit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bus/Rozhrani.h"
#include "bus/Spolecne.h"
#include "task/Uloha.h"

struct _modbus;

// Most registers and bits one request reads. A bit takes a byte of the
// 1101-byte reply buffer, so a bit request stays well below Modbus's 2000.
inline constexpr uint16_t MaxRegistruModbus = 125;
inline constexpr uint16_t MaxBituModbus = 1000;

// The drivers' code ranges: Modbus RTU 700..725, Modbus TCP 800..825.
inline constexpr uint32_t RtuBaze = 700;
inline constexpr uint32_t TcpBaze = 800;

// Offsets in a Modbus driver's range beyond the shared ones: base + 13 to
// base + 23 are exceptions 1 to 11, base + 24 any other exception code, base
// + 25 a port or connection that cannot be opened.
inline constexpr uint32_t PosunVyjimky = PosunVlastni - 1;   // + exception code 1..11
inline constexpr uint32_t PosunJineVyjimky = PosunVlastni + 11;
inline constexpr uint32_t PosunSpojeni = PosunVlastni + 12;

// The own texts of both Modbus drivers, base + 13 onward.
extern const std::array<std::string_view, 13> TextyModbus;

// The code of exception `vyjimka` in the range starting at `baze`.
uint32_t KodVyjimky(uint32_t baze, uint32_t vyjimka);
// True when kod is a Modbus exception of kind kod_rozhrani: the device answered.
bool VyjimkaModbus(uint8_t kod_rozhrani, uint32_t kod);

// The state of a Modbus driver.
struct TDataModbus : TDataZaklad {
    _modbus* Ctx = nullptr;
    bool Pripojeno = false;
    uint32_t Baze = 0;          // first code of the driver's range
    bool Tcp = false;
    std::string Popis;          // "COM3 (/dev/ttyS2)" or "10.0.0.5:502", for causes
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

// One request with up to the task's repeats: journal, codes, reply data.
uint32_t PrenosModbus(TDataModbus& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                      uint32_t* kod);

// ---------------------------------------------------------------------------
// Channels in requests

// Channels next to each other in the table that read one unit with one
// function, each starting inside or right after the registers read so far,
// share a request, up to 125 registers (1000 bits). A register that no
// channel asked for is never read to join two channels.
struct TDavkaModbus {
    int32_t Prvni = 0;       // first channel
    int32_t Pocet = 0;       // channels
    uint8_t Jednotka = 0;
    uint8_t Funkce = FunkceRegistry;
    uint16_t Start = 0;
    uint16_t Delka = 0;      // registers or bits
};

// Registers (or bits) channel k reads.
uint16_t DelkaKanaluModbus(const TKanal& k);
// The batches of channels od..pocet-1.
std::vector<TDavkaModbus> DavkyModbus(const TPoleKanal& kanaly, int32_t pocet, int32_t od = 0);

// Reads a batch through the dispatcher. Returns the full code; the reply
// buffer holds the registers or bits; vysledek as from CtiKanalDiag.
uint32_t CtiDavkuModbus(uint8_t kod_rozhrani, HNDL h, const TDavkaModbus& davka, uint8_t* reply,
                        TVysledekCteni& vysledek);

// The data bytes of channel k out of its batch's reply, as the value decoder
// takes them: the channel's raw value little-endian in data[0..3] (one
// register in the low 16 bits, two joined in the channel's word order, a
// bit as 0 or 1).
void DataKanaluModbus(const TKanal& k, const TDavkaModbus& davka, const uint8_t* reply,
                      uint8_t data[4]);

// "jednotka 3, registr 40" or "jednotka 3, registry 0–99" ("cívka",
// "vstup" for bits): what a failed request's detail names.
std::string MistoModbus(uint8_t jednotka, uint8_t funkce, uint16_t start, uint16_t delka);
