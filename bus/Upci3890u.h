#pragma once
// Driver of the four-port PCI card PCI-3890U (interface kind 4).
//
// Each of the card's four ports (EUART1..EUART4) runs whole RS-485
// transactions by itself. Every register access goes through the maker's
// library (loaded at run time): a register is one byte at an offset from the
// window base that the library reports, read with OX952_MemRead and written
// with OX952_MemWrite. Port p has a block of 16 registers at offset 64 * p,
// register k at 4 * k; the common block, with the same layout, is at 768.
// Each block has a buffer on the card with its own write position
// (registers 1/2, bytes go in through register 0) and read position
// (registers 5/6, bytes come out through register 4).

#include <cstdint>
#include <string>

#include "bus/Rozhrani.h"

// ---------------------------------------------------------------------------
// The card library's C interface (platform calling convention, C linkage).
extern "C" {
using FnOX952_CardsInSystem = uint32_t (*)(uint32_t* count);
using FnOX952_Card_DID = uint32_t (*)(uint32_t card, uint32_t* did);
using FnOX952_Card_BUS = uint32_t (*)(uint32_t card, uint32_t* bus);
using FnOX952_Card_SLOT = uint32_t (*)(uint32_t card, uint32_t* slot);
// 0 and 0x40000 (already open) both leave the card usable.
using FnOX952_OpenMulti = uint32_t (*)(uint32_t card, uint32_t enableIrq);
// Also called for cards that were never opened; must then answer 0.
using FnOX952_Close = uint32_t (*)(uint32_t card);
using FnOX952_BAR05_BaseAdr = uint32_t (*)(uint32_t card, uintptr_t* base, uint32_t* size);
using FnOX952_BAR11_BaseAdr = uint32_t (*)(uint32_t card, uintptr_t* base, uint32_t* size);
using FnOX952_MemWrite = void (*)(uintptr_t base, uint32_t offset, uint8_t value);
using FnOX952_MemRead = uint8_t (*)(uintptr_t base, uint32_t offset);
}

// The driver's codes: base 600, shared meanings up to 612, then its own.
enum : uint32_t {
    KodPci3890uBaze = 600,
    KodPci3890uPamet = 610,
    KodPci3890uParametry = 611,
    KodPci3890uHandle = 612,
    KodPci3890uPristup = 613, // "Interface access error"
    KodPci3890uKnihovna = 614,
    KodPci3890uKartaNenalezena = 615,   // the library reports no cards
    KodPci3890uVybranaNenalezena = 616, // no card 0x0401 (at the chosen bus and slot)
    KodPci3890uKnihovnaNenalezena = 617,
    KodPci3890uSoubor = 618, // not raised
};

// What OX952_OpenMulti answers for a card that is open already.
constexpr uint32_t OX952_UzOtevreno = 0x40000;

// The state of one open four-port card port (the handle points at it).
struct TDataPci3890u : TDataZaklad {
    // The window base as the library reports it; only passed back to the
    // library. Pointer-wide, as the library's own type is.
    uintptr_t Baze = 0;
    uint32_t Rozsah = 0;
    uint32_t Par_Detekce = 0;
    uint32_t Par_BUS = 0;
    uint32_t Par_SLOT = 0;
    uint32_t Par_UART = 0;

    void* OX952_LibHandle = nullptr;
    FnOX952_CardsInSystem OX952_CardsInSystem = nullptr;
    FnOX952_Card_DID OX952_Card_DID = nullptr;
    FnOX952_Card_BUS OX952_Card_BUS = nullptr;
    FnOX952_Card_SLOT OX952_Card_SLOT = nullptr;
    FnOX952_OpenMulti OX952_OpenMulti = nullptr;
    FnOX952_Close OX952_Close = nullptr;
    FnOX952_BAR05_BaseAdr OX952_BAR05_BaseAdr = nullptr;
    FnOX952_BAR11_BaseAdr OX952_BAR11_BaseAdr = nullptr;
    FnOX952_MemWrite OX952_MemWrite = nullptr;
    FnOX952_MemRead OX952_MemRead = nullptr;
};

// The operations, as for every driver: OvladacUpci3890u (bus/Rozhrani.h).

struct TRychlostPci3890u {
    uint32_t Baud;
    uint8_t Index;
    uint32_t Prirazka_ms;
};
// The entry of a rate; nothing for a rate the card does not know.
const TRychlostPci3890u* RychlostPci3890u(uint32_t baud);

// How long the driver waits for a transaction, in ms:
// (allowance + timeout) * (repeats + 1) + 10, timeout's low 16 bits,
// repeats' low 8 bits.
uint32_t LimitPrenosuPci3890u(uint32_t baud, uint32_t timeout_ms, uint32_t opakovani);

// Byte offset of register k of port p's block (p 0..3), and of the common
// block's register k.
constexpr uint32_t RegistrPortu(uint32_t port, uint32_t k) {
    return 64u * port + 4u * k;
}
constexpr uint32_t RegistrSpolecny(uint32_t k) {
    return 768u + 4u * k;
}
