#pragma once
// Modules found on the line as channels of a task, for the module scan's
// "Přidat jako kanály". A module is known by its address: the task has it
// when one of its channels reads that address, whatever the function or the
// peripheral, and adding it again would only duplicate that channel.

#include <cstdint>
#include <span>

#include "task/Uloha.h"

// The first of the task's `pocet` channels that reads the module at `adresa`;
// -1 when none does.
int32_t KanalModulu(const TPoleKanal& kanaly, int32_t pocet, uint8_t adresa);

// Appends a channel for each address the task does not have yet (the
// address, peripheral `perif`, the default format and scaling, named
// "Modul A"), after the `pocet` channels the table holds, as far as the 256
// channels go. Returns the new channel count. Modbus units (modbus) become
// "Jednotka A" channels of holding register `perif` as "uint16".
int32_t PridejModuly(TPoleKanal& kanaly, int32_t pocet, std::span<const uint8_t> adresy,
                     uint8_t perif, bool modbus = false);
