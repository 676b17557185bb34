/*
 * Holds the task's validation rules in one fixed table and evaluates them. A rule either tests the
 * record through its Plati function or, with Plati null, fails only when the caller lists its
 * field as unparsed. PosledniChyba scans the whole table and keeps the text of the last failing
 * rule. ChybnaPole collects every failing text with no fields listed, so only the record tests can
 * fail there.
 */
#include "engine/Kontrola.h"

#include <algorithm>
#include <array>

namespace {

// Both bounds are included: V(x, 1, 65534) holds for 1 and for 65534.
constexpr bool V(int32_t x, int32_t od, int32_t po) {
    return x >= od && x <= po;
}

using P = PoleUlohy;

// Order matters, because a later failing rule wins in PosledniChyba. Each unparsed-field rule
// comes just before the range rule on the same field, so an unparsed field whose kept value is out
// of range reports the range text.
constexpr std::array<TPravidloUlohy, 25> kPravidla = {{
    {P::COMxPort, "Číslo portu COMx", nullptr},
    {P::Baze, "Bázová adresa", nullptr},
    {P::IP, "IP adresa", [](const TCFG& c) { return !c.QX3870U_IP.empty(); }},
    {P::UdpPort, "UDP port", nullptr},
    {P::UdpPort, "UDP port - rozsah 1 až 65534",
     [](const TCFG& c) { return V(c.QX3870U_Port, 1, 65534); }},
    {P::LanTimeout, "LAN timeout", nullptr},
    {P::LanTimeout, "LAN timeout - rozsah 1 až 65535",
     [](const TCFG& c) { return V(c.QX3870U_Timeout, 1, 65535); }},
    {P::TcpPort, "TCP port", nullptr},
    {P::TcpPort, "TCP port - rozsah 1 až 65535",
     [](const TCFG& c) { return V(c.TCP_Port, 1, 65535); }},
    {P::Bus, "BUS", nullptr},
    {P::Bus, "BUS - rozsah 0 až 255", [](const TCFG& c) { return V(c.PCI3890U_BUS, 0, 255); }},
    {P::Slot, "SLOT", nullptr},
    {P::Slot, "SLOT - rozsah 0 až 255", [](const TCFG& c) { return V(c.PCI3890U_SLOT, 0, 255); }},
    {P::RsTimeout, "RS-485 timeout", nullptr},
    {P::RsTimeout, "RS-485 timeout - rozsah 1 až 65535",
     [](const TCFG& c) { return V(c.RS485_Timeout, 1, 65535); }},
    {P::RsOpakovani, "RS-485 opakování", nullptr},
    {P::RsOpakovani, "RS-485 opakování - rozsah 0 až 15",
     [](const TCFG& c) { return V(c.RS485_Opakovani, 0, 15); }},
    {P::PocetKanalu, "Počet definovaných kanálů",
     [](const TCFG& c) { return V(c.PocetKanalu, 1, MaxKanalu); }},
    {P::PocetMereni, "Počet záznamů", nullptr},
    // The record limit 0 means "pouze tlačítkem"; any other value is the
    // second choice and must be in range.
    {P::PocetMereni, "Počet záznamů - max. 1000000000",
     [](const TCFG& c) { return V(c.PocetMereni, 0, 1000000000); }},
    {P::JmenoSouboru, "Jméno souboru", [](const TCFG& c) { return !c.JmenoSouboru.empty(); }},
    {P::PocetSouboru, "Počet souborů", nullptr},
    {P::PocetSouboru, "Počet souborů - rozsah 1 až 1000",
     [](const TCFG& c) { return V(c.PocetSouboru, 1, 1000); }},
    {P::PocetZaznamuS, "Počet záznamů na soubor", nullptr},
    {P::PocetZaznamuS, "Počet záznamů na soubor - rozsah 1 až 100000",
     [](const TCFG& c) { return V(c.PocetZaznamuS, 1, 100000); }},
}};

bool Selhava(const TPravidloUlohy& p, const TCFG& cfg, std::span<const PoleUlohy> nerozebrana) {
    // A rule with a test fails when the test is false; a rule without one fails only for a field
    // named in nerozebrana.
    if (p.Plati) return !p.Plati(cfg);
    return std::find(nerozebrana.begin(), nerozebrana.end(), p.Pole) != nerozebrana.end();
}

} // namespace

std::span<const TPravidloUlohy> PravidlaUlohy() {
    return kPravidla;
}

std::string PosledniChyba(const TCFG& cfg, std::span<const PoleUlohy> nerozebrana) {
    std::string text;
    for (const TPravidloUlohy& p : kPravidla)
        if (Selhava(p, cfg, nerozebrana)) text = p.Text;
    return text;
}

std::vector<std::string> ChybnaPole(const TCFG& cfg) {
    std::vector<std::string> chyby;
    for (const TPravidloUlohy& p : kPravidla)
        if (Selhava(p, cfg, {})) chyby.emplace_back(p.Text);
    return chyby;
}

std::string KontrolaUlohy(const TCFG& cfg) {
    return PosledniChyba(cfg);
}

std::string TextChybyParametru(std::string_view pole) {
    // Example: "IP adresa" gives "Chyba zadaných parametrů (IP adresa)".
    return "Chyba zadaných parametrů (" + std::string(pole) + ")";
}
