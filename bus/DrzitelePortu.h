#pragma once
// Which processes hold device nodes open, read from /proc/<pid>/fd (each
// link there names what the process has open), without opening any device:
// opening a tty raises DTR and RTS, which resets boards of the Arduino kind
// and keys an RS-485 transceiver on a line another program is using.
//
// The far end of a pseudo-terminal (the process holding its master) is the
// line's other side, not a program using the port, and does not count.

#include <cstdint>
#include <string>
#include <vector>

enum class TDrzeni : uint8_t {
    Nezjisteno, // some process's descriptors could not be read (another user's)
    Volne,      // every process could be looked at; none holds it
    Drzene,     // a process holds it open
};

struct TDrzitelUzlu {
    TDrzeni Stav = TDrzeni::Nezjisteno;
    std::string Kdo; // "minicom (1234)": the first process found holding it
};

// For each of `uzly` (paths; links are followed by name only), in their
// order. `proc` is the root of procfs, so that tests give a tree of their own.
std::vector<TDrzitelUzlu> DrziteleUzlu(const std::vector<std::string>& uzly,
                                       const std::string& proc = "/proc");
