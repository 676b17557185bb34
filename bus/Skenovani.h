#pragma once
// The module scan: every address of a range read once, with the interface
// and line settings of a task, to find which modules are on the line. A
// module that answers with a bad frame is found too, with its code. The scan
// waits for nothing but the replies: 256 silent addresses cost 256 reply
// timeouts and the frames' line time.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "bus/Rozhrani.h"

struct TOdpovedModulu {
    uint8_t Adresa = 0;
    uint32_t Kod = 0;         // 0, or the code of a bad frame (5 to 9)
    uint8_t StatusModulu = 0; // module status byte of a good reply
    std::array<uint8_t, 4> Data{};
};

// A code that says something answered, though not with a good frame: a reply
// that belongs to another request, broke off, had a parity fault, a wrong
// head or a wrong check.
bool OdpovedNeplatna(uint32_t kod);

// After each address: how many are done of how many, and the module found
// there (nullptr when none answered). Returning false ends the scan there.
using FunkcePrubehu =
    std::function<bool(uint32_t hotovo, uint32_t celkem, const TOdpovedModulu* nalezeno)>;

// Reads addresses od..po (inclusive) at peripheral `perif` with function 0
// through the open handle h. Returns the addresses that answered, in order.
// On Modbus: holding register `perif` of units od..po; a unit that answers
// with an exception is found too, with its code.
std::vector<TOdpovedModulu> VyhledejModuly(uint8_t kod_rozhrani, HNDL h, uint8_t od, uint8_t po,
                                           uint8_t perif, const FunkcePrubehu& prubeh = {});
