/*
 * Matches scanned module addresses against a task's channel table and appends a default channel
 * for each new one. PridejModuly calls KanalModulu on the growing count, so an address repeated in
 * the scan is added once.
 */
#include "task/KanalyModulu.h"

#include <algorithm>
#include <string>

int32_t KanalModulu(const TPoleKanal& kanaly, int32_t pocet, uint8_t adresa) {
    pocet = std::clamp(pocet, int32_t(0), int32_t(MaxKanalu));
    for (int32_t k = 0; k < pocet; ++k)
        if (kanaly[size_t(k)].Adresa == adresa) return k;
    return -1;
}

int32_t PridejModuly(TPoleKanal& kanaly, int32_t pocet, std::span<const uint8_t> adresy,
                     uint8_t perif, bool modbus) {
    // Clamping keeps a bad count from indexing past the 256-entry table.
    pocet = std::clamp(pocet, int32_t(0), int32_t(MaxKanalu));
    for (const uint8_t adresa : adresy) {
        if (pocet >= MaxKanalu) break;
        if (KanalModulu(kanaly, pocet, adresa) >= 0) continue;
        TKanal k = VychoziKanal(pocet);
        k.Nazev = "Modul " + std::to_string(adresa);
        k.Adresa = adresa;
        k.Perif = perif;
        if (modbus) {
            k.Nazev = "Jednotka " + std::to_string(adresa);
            k.Funkce = FunkceRegistry;
            k.Format = "uint16";
            k.Desetiny = 0;
        }
        kanaly[size_t(pocet++)] = std::move(k);
    }
    return pocet;
}
