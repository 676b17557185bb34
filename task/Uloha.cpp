/*
 * Builds the default task record and channel table, and turns the interface names kept in a task
 * into kind codes.
 */
#include "task/Uloha.h"

TCFG VychoziCFG() {
    return TCFG{};
}

TKanal VychoziKanal(int k) {
    TKanal kanal;
    kanal.Nazev = "Kanál " + std::to_string(k);
    return kanal;
}

TPoleKanal VychoziKanaly() {
    TPoleKanal pole;
    for (int k = 0; k < MaxKanalu; ++k)
        pole[k] = VychoziKanal(k);
    // The spare entry 256 is reset to a default channel and then blanked, leaving no name, format,
    // word order, value text, address, mask, decimals or K.
    TKanal& prazdny = pole[MaxKanalu];
    prazdny = TKanal{};
    prazdny.Nazev.clear();
    prazdny.Adresa = 0;
    prazdny.Format.clear();
    prazdny.PoradiSlov.clear();
    prazdny.Desetiny = 0;
    prazdny.KonstK = 0.0;
    prazdny.Maska = 0;
    prazdny.HodnotaS.clear();
    return pole;
}

std::optional<uint8_t> KodRozhraniPodleJmena(std::string_view r) {
    if (r == "COMx") return 0;
    if (r == "USB-3870") return 1;
    // Both spellings map to the same kind.
    if (r == "QX-3870U" || r == "QX-3870") return 2;
    if (r == "PCI-3870") return 3;
    if (r == "PCI-3890U") return 4;
    if (r == "Modbus RTU") return KodModbusRTU;
    if (r == "Modbus TCP") return KodModbusTCP;
    return std::nullopt;
}

bool JeModbus(std::string_view r) {
    const std::optional<uint8_t> kod = KodRozhraniPodleJmena(r);
    return kod && JeModbus(*kod);
}
