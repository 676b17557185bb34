#pragma once
// From a task to what the dispatcher needs to open its interface.

#include <cstdint>
#include <optional>

#include "bus/Spolecne.h"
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
