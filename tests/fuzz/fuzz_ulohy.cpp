// Any bytes as a task file: reading never fails, and a save of what was read
// reads back the same and saves again byte for byte the same.
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/SouborUlohy.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Loaded {
    TCFG cfg = VychoziCFG();
    TPoleKanal kanaly = VychoziKanaly();
};

Loaded Read(const Profil& p, const RegionalSettings& rs) {
    Loaded l;
    CtiUlohu(p, l.cfg);
    CtiKanaly(p, l.kanaly, rs);
    return l;
}

std::string SaveInto(Profil& p, const Loaded& l, const RegionalSettings& rs) {
    ZapisUlohu(p, l.cfg);
    ZapisKanaly(p, l.cfg, l.kanaly, rs);
    return p.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const RegionalSettings rs =
        data[0] & 1 ? RegionalSettings::Czech() : RegionalSettings::English();
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    Profil p1;
    p1.LoadBytes(bytes);
    CtiZarizeni(p1);
    const Loaded first = Read(p1, rs);
    const std::string bytes2 = SaveInto(p1, first, rs);

    Profil p2;
    p2.LoadBytes(bytes2);
    Loaded second;
    if (!CtiUlohu(p2, second.cfg) || !CtiKanaly(p2, second.kanaly, rs)) std::abort();
    const std::string bytes3 = SaveInto(p2, second, rs);
    if (bytes3 != bytes2) std::abort();

    Profil p3;
    p3.LoadBytes(bytes3);
    const Loaded third = Read(p3, rs);
    if (!(third.cfg == second.cfg) || !(third.kanaly == second.kanaly)) std::abort();
    return 0;
}
