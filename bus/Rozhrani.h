#pragma once
// The interface dispatcher: the one place where the rest of the program meets
// the bus drivers. It selects the driver by the interface kind code, turns
// codes into texts and offers the one-channel read of the polling thread.
// Nothing outside bus/ calls a driver directly or looks into its state.

#include <cstdint>
#include <string>

#include "bus/Ovladac.h"

// Interface kind codes.
enum : uint8_t {
    KodCOM = 0,      // serial port ("COMx")
    KodUSB3870 = 1,  // USB converter
    KodQX3870U = 2,  // LAN converter
    KodPCI3870 = 3,  // single-port PCI card
    KodPCI3890U = 4, // four-port PCI card
    // 5 Modbus RTU and 6 Modbus TCP: KodModbusRTU, KodModbusTCP (task/Uloha.h)
    PocetDruhuRozhrani = 7,
};

// Each driver's source pair defines exactly one of these.
extern const TOvladac OvladacUcom587;    // kind 0, bus/Ucom587.*
extern const TOvladac OvladacUusb3870;   // kind 1, bus/Uusb3870.*
extern const TOvladac OvladacUqx3870u;   // kind 2, bus/Uqx3870u.*
extern const TOvladac OvladacUpci3870;   // kind 3, bus/Upci3870.*
extern const TOvladac OvladacUpci3890u;  // kind 4, bus/Upci3890u.*
extern const TOvladac OvladacUmodbusRtu; // kind 5, bus/UmodbusRtu.*
extern const TOvladac OvladacUmodbusTcp; // kind 6, bus/UmodbusTcp.*

// The driver of a kind, or nullptr for an unknown kind or a driver not built.
const TOvladac* OvladacDruhu(uint8_t kod_rozhrani);

// Unknown kinds (and kinds without a driver) give 10 and touch nothing.
// pricina (may be nullptr): where a failed open leaves what it knows of the
// cause, since a nil handle keeps nothing; untouched on success.
uint32_t OtevriRozhrani(uint8_t kod_rozhrani, HNDL* h, const TPar& par,
                        TPricina* pricina = nullptr);
uint32_t NastavRozhrani(uint8_t kod_rozhrani, HNDL h, uint32_t baud, uint32_t timeout_ms,
                        uint32_t opakovani);
uint32_t PrenosRozhrani(uint8_t kod_rozhrani, HNDL h, const uint8_t* request, uint8_t* reply,
                        uint32_t* status, uint32_t* kod);
uint32_t ZavriRozhrani(uint8_t kod_rozhrani, HNDL* h);

// 0..13 the shared texts, 14..99 "Unknown error code", 100 and above (and any
// unknown kind) "neznámý chybový kód".
std::string TextChybyRozhrani(uint8_t kod_rozhrani, uint32_t kod);

// The driver's own text of a code, its own range included ("USB-3870 module
// not found" for 314); "neznámý chybový kód" for an unknown kind. No state:
// any thread may ask.
std::string TextKoduRozhrani(uint8_t kod_rozhrani, uint32_t kod);

// The code with what explains it: "113 - Nelze otevřít port COM5
// (/dev/ttyS4: No such file or directory)", or the code and the driver's
// own text ("314 - USB-3870 module not found") when `pricina` is nullptr or
// explains another code. No state: any thread may ask.
std::string DetailChyby(uint8_t kod_rozhrani, uint32_t kod, const TPricina* pricina);

// The same for a code that came from handle h, whose driver keeps the cause
// of its last failure. After a failed open h is nil: pass the cause the open
// left (OtevriRozhrani's pricina). Call on the thread that uses h.
std::string DetailChybyRozhrani(uint8_t kod_rozhrani, HNDL h, uint32_t kod,
                                const TPricina* pricina_otevreni = nullptr);

// The device behind a serial kind's port number (COMx and Modbus RTU), as
// the settings file maps it: "/dev/ttyUSB0" for COM 3; empty for the other
// kinds. What the driver opens for these parameters.
std::string ZarizeniRozhrani(uint8_t kod_rozhrani, const TPar& par);

// One channel read. Does nothing when h is nullptr. Otherwise sends address,
// function, peripheral, parameter byte and data bytes 0..3 as bytes 0..7 of a
// zeroed request; status := low 8 bits of the result; on success parametr :=
// module status and d0..d3 := reply bytes 0..3, on failure all five := 0.
// reply: the caller's 1101-byte buffer, kept as the driver left it.
void CtiKanal(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce, uint8_t perif,
              uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
              uint8_t& status, uint8_t* reply);

// The full code of the last CtiKanal is not kept: callers that need it (qxlog
// read, diagnostics) use this form, which returns the full code as well.
uint32_t CtiKanalKod(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce, uint8_t perif,
                     uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                     uint8_t& status, uint8_t* reply);

// The counters and journal of an open handle through its driver's
// Diagnostika; nullptr for a nil handle or an unknown kind.
const TDataZaklad* DiagnostikaRozhrani(uint8_t kod_rozhrani, HNDL h);

// What a channel read leaves beside CtiKanal's outputs, for whoever follows
// the line (statistics, journal views). The pointers stay valid until the
// next call on the handle; nullptr when the read went to no driver.
struct TVysledekCteni {
    uint32_t Kod = 0;                      // the full code; status is its low 8 bits
    const TDataZaklad* Rozhrani = nullptr; // the driver's state after the read
};

// CtiKanal that also tells the full code and the driver's state (its journal
// entry of this read in Diag_AktualniZ, the cause of a failure in Pricina).
void CtiKanalDiag(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce, uint8_t perif,
                  uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                  uint8_t& status, uint8_t* reply, TVysledekCteni& vysledek);
