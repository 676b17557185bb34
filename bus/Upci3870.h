#pragma once
// Driver of the single-port PCI card PCI-3870 (interface kind 3).
//
// The card's own controller runs whole RS-485 transactions. The driver finds
// the card and maps its register window through the maker's library,
// loaded at run time, and then talks to the card by reading and writing the
// window's byte registers directly: register n is the byte at base + 4 * n.
// It writes the request and the line settings into slot 1 and registers
// 248..253, starts command 1 in register 254, waits until the card sets 254
// back to 0 and reads the outcome back from the slot and registers 224/225.

#include <cstdint>
#include <string>

#include "bus/Rozhrani.h"

// ---------------------------------------------------------------------------
// The card library's C interface (platform calling convention, C linkage).
extern "C" {
using FnOX9162_DriverVersion = uint32_t (*)(uint32_t* version);
using FnOX9162_CardsInSystem = uint32_t (*)(uint32_t* count);
using FnOX9162_Card_DID = uint32_t (*)(uint32_t card, uint32_t* did);
using FnOX9162_Card_BUS = uint32_t (*)(uint32_t card, uint32_t* bus);
using FnOX9162_Card_SLOT = uint32_t (*)(uint32_t card, uint32_t* slot);
// Result 1 is failure; any other result means the card is open.
using FnOX9162_Open = uint32_t (*)(uint32_t card, uint32_t useInterrupts);
using FnOX9162_Close = uint32_t (*)(uint32_t card);
using FnOX9162_IRQ_Wait = uint32_t (*)(uint32_t card, uint32_t* interruptCount);
// base: the register window mapped into this process.
using FnOX9162_BAR4_BaseAdr = uint32_t (*)(uint32_t card, uintptr_t* base, uint32_t* size);
}

// The driver's codes: base 500, shared meanings up to 512, then its own.
enum : uint32_t {
    KodPci3870Baze = 500,
    KodPci3870Pamet = 510,
    KodPci3870Parametry = 511,
    KodPci3870Handle = 512,
    KodPci3870KnihovnaNenalezena = 513,
    KodPci3870KartaNenalezena = 514,
    KodPci3870UzOtevreno = 515, // kept for the table; not raised
    KodPci3870Knihovna = 516,
    KodPci3870CardDID = 517,
    KodPci3870CardBUS = 518,
    KodPci3870CardSLOT = 519,
    KodPci3870CardsInSystem = 520,
    KodPci3870Open = 521,
    KodPci3870Close = 522,
    KodPci3870BAR4 = 523,
    KodPci3870Karta = 524,
    KodPci3870Reset = 525, // not raised
    KodPci3870Rezim = 526,
    KodPci3870Cteni = 527, // not raised: a failed read counts as "not yet"
    KodPci3870Zapis = 528,
    KodPci3870Prikaz = 529,
    KodPci3870Soubor = 530, // not raised
};

// The state of one open single-port card (the handle points at it).
struct TDataPci3870 : TDataZaklad {
    // The register window; 0 while the card is not mapped. Pointer-wide: a
    // 32-bit field cannot hold an address in a 64-bit process.
    uintptr_t Baze = 0;
    uint32_t Rozsah = 0; // not filled
    uint32_t Par_Detekce = 0;
    uint32_t Par_BUS = 0;
    uint32_t Par_SLOT = 0;

    void* OX9162_LibHandle = nullptr;
    FnOX9162_DriverVersion OX9162_DriverVersion = nullptr;
    FnOX9162_CardsInSystem OX9162_CardsInSystem = nullptr;
    FnOX9162_Card_DID OX9162_Card_DID = nullptr;
    FnOX9162_Card_BUS OX9162_Card_BUS = nullptr;
    FnOX9162_Card_SLOT OX9162_Card_SLOT = nullptr;
    FnOX9162_Open OX9162_Open = nullptr;
    FnOX9162_Close OX9162_Close = nullptr;
    FnOX9162_IRQ_Wait OX9162_IRQ_Wait = nullptr;
    FnOX9162_BAR4_BaseAdr OX9162_BAR4_BaseAdr = nullptr;
};

// The operations, as for every driver: OvladacUpci3870 (bus/Rozhrani.h).

// Baud-rate index written to registers 252/253 (4 for a rate not in the
// table) and the frame allowance of the command limit, in ms.
struct TRychlostPci3870 {
    uint32_t Baud;
    uint8_t Index;
    uint32_t Prirazka_ms;
};
// The entry of a rate; nothing for a rate the card does not know.
const TRychlostPci3870* RychlostPci3870(uint32_t baud);

// How long a transaction may take on the card, in ms: the whole part of
// (timeout + allowance) * (repeats + 1) * 1.1, with the timeout's low 16
// bits and the repeats' low 8 bits, computed at full width.
uint32_t LimitPrikazuPci3870(uint32_t baud, uint32_t timeout_ms, uint32_t opakovani);
