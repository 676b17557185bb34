#include "engine/Kontrola.h"

#include <array>

namespace {

constexpr bool V(int32_t x, int32_t od, int32_t po) { return x >= od && x <= po; }

constexpr std::array<TPravidloUlohy, 12> kPravidla = {{
    {4, "IP adresa", [](const TCFG& c) { return !c.QX3870U_IP.empty(); }},
    {6, "UDP port - rozsah 1 až 65534", [](const TCFG& c) { return V(c.QX3870U_Port, 1, 65534); }},
    {8, "LAN timeout - rozsah 1 až 65535", [](const TCFG& c) { return V(c.QX3870U_Timeout, 1, 65535); }},
    {11, "BUS - rozsah 0 až 255", [](const TCFG& c) { return V(c.PCI3890U_BUS, 0, 255); }},
    {13, "SLOT - rozsah 0 až 255", [](const TCFG& c) { return V(c.PCI3890U_SLOT, 0, 255); }},
    {17, "RS-485 timeout - rozsah 1 až 65535", [](const TCFG& c) { return V(c.RS485_Timeout, 1, 65535); }},
    {19, "RS-485 opakování - rozsah 0 až 15", [](const TCFG& c) { return V(c.RS485_Opakovani, 0, 15); }},
    {20, "Počet definovaných kanálů", [](const TCFG& c) { return V(c.PocetKanalu, 1, MaxKanalu); }},
    // The record limit 0 means "pouze tlačítkem"; any other value is the
    // second choice and must be in range.
    {24, "Počet záznamů - max. 1000000000", [](const TCFG& c) { return V(c.PocetMereni, 0, 1000000000); }},
    {27, "Jméno souboru", [](const TCFG& c) { return !c.JmenoSouboru.empty(); }},
    {31, "Počet souborů - rozsah 1 až 1000", [](const TCFG& c) { return V(c.PocetSouboru, 1, 1000); }},
    {33, "Počet záznamů na soubor - rozsah 1 až 100000",
     [](const TCFG& c) { return V(c.PocetZaznamuS, 1, 100000); }},
}};

} // namespace

std::span<const TPravidloUlohy> PravidlaUlohy() { return kPravidla; }

std::vector<std::string> ChybnaPole(const TCFG& cfg) {
    std::vector<std::string> chyby;
    for (const TPravidloUlohy& p : kPravidla)
        if (!p.Plati(cfg)) chyby.emplace_back(p.Text);
    return chyby;
}

std::string KontrolaUlohy(const TCFG& cfg) {
    std::string text;
    for (const TPravidloUlohy& p : kPravidla)
        if (!p.Plati(cfg)) text = p.Text;
    return text;
}

std::string TextChybyParametru(std::string_view pole) {
    return "Chyba zadaných parametrů (" + std::string(pole) + ")";
}
