#pragma once
// The serial port driver (interface kind 0): runs the module frame protocol
// itself over a serial port reached through termios.

#include <cstdint>
#include <string>

#include "bus/Rozhrani.h"

extern const TOvladac OvladacUcom587;

// Accepted baud rates.
bool PlatnaRychlostCom(uint32_t baud);

// The driver's own codes 113..120.
enum : uint32_t {
    ComBaze = 100,
    ComChybaPristupu = 113,       // port could not be opened
    ComChybaPurge = 114,
    ComChybaZapisu = 115,
    ComChybaCteni = 116,
    ComChybaGetState = 117,
    ComChybaSetState = 118,
    ComChybaSetTimeouts = 119,
    ComChybaSouboru = 120,
};

// The serial driver's state: the common head, then its own fields.
struct TDataCom : TDataZaklad {
    uint32_t CasPredchozi = 0;      // CasDneMs at the end of the last exchange
    uint32_t Par_COM = 0;
    uint32_t Par_Parita = 0;        // 2 odd, 3 none, anything else even
    uint32_t Par_Prodleva = 0;      // least gap between exchanges, ms
    std::string Cesta;              // device path of Par_COM
    int Fd = -1;
    uint64_t KonecVymeny_ms = 0;    // monotonic end of the last exchange
};
