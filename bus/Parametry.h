#pragma once
// From a task to what the dispatcher needs to open its interface.

#include <cstdint>
#include <optional>
#include <string>

#include "bus/Rozhrani.h"
#include "task/Uloha.h"

struct TParametryRozhrani {
    uint8_t KodRozhrani = 0;
    TPar Par;
};

// The interface kind and open parameter block of a task: serial port slot 0
// = COMx_Port (parity mode and gap 0: even parity, no gap); LAN converter
// Adresa = QX3870U_IP, slot 1 port, slot 2 wait; four-port card slots 0..3 =
// card choice, bus, slot, port; USB converter and single-port card nothing.
// Nothing for an interface name without a kind.
std::optional<TParametryRozhrani> ParametryRozhrani(const TCFG& cfg, const TZarizeni& zarizeni,
                                                    const RegionalSettings& rs);

// Opens the task's interface and sets its line settings, as a run does it
// (a scan, qxlog). 0 with h open, or the failing code with `detail` saying it
// whole ("113 - Nelze otevřít port COM5 (/dev/ttyS4: No such file or
// directory)") and nothing left open. KodChybaPameti with "Neznámý typ
// rozhraní" for an interface name without a kind.
uint32_t OtevriRozhraniUlohy(const TCFG& cfg, const TZarizeni& zarizeni, const RegionalSettings& rs,
                             uint8_t& druh, HNDL& h, std::string& detail);
