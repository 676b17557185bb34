#pragma once
// An archive shaped like a plant's for the web page's tests and benchmark,
// through the archive writers' own CSV lines: a sample a second, a
// temperature with noise and a slow cycle, a counter with steps, and a
// pressure whose module failed for a stretch (a gap).

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "engine/Hodnoty.h"
#include "task/Regional.h"

namespace qxtest {

inline bool UlozArchivWeb(const std::string& cesta, size_t radku) {
    const RegionalSettings rs = RegionalSettings::Czech();
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = 3;
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    TArchivDat a;
    PripravArchiv(a, cfg);
    const char* jmena[] = {"Teplota pece", "Počet kusů", "Tlak [bar]"};
    const int desetiny[] = {2, 0, 3};
    for (int k = 0; k < 3; ++k)
        a.Vzorek.Nazev[size_t(k)] = jmena[k], a.Vzorek.Desetiny[size_t(k)] = uint8_t(desetiny[k]);
    std::ofstream f(cesta, std::ios::binary);
    f << RadekZahlaviCSV(a) << "\r\n";
    const double start = XZCasu({2026, 3, 5, 0, 0, 0, 0});
    uint32_t nahoda = 12345, kusy = 1000;
    auto sum = [&] {
        nahoda = nahoda * 1103515245u + 12345u;
        return double((nahoda >> 8) & 0xFFFF) / 65535.0 - 0.5;
    };
    for (size_t s = 0; s < radku; ++s) {
        a.Ulozeno = uint32_t(s + 1);
        OznacVzorek(a.Vzorek, CasZX(start + double(s)), rs);
        if (s % 7 == 0) ++kusy;
        const double v[3] = {182.5 + 10 * std::sin(double(s) / 2400.0 * 2 * M_PI) + 0.6 * sum(),
                             double(kusy), 2.45 + 0.02 * sum() + (s / 5000 % 2 ? 0.3 : 0.0)};
        const bool vypadek = radku > 1000 && s >= radku / 2 && s < radku / 2 + radku / 100;
        for (int k = 0; k < 3; ++k) {
            a.Vzorek.HodnotaS[size_t(k)] = TextHodnoty(v[k], desetiny[k], rs);
            a.Vzorek.Status[size_t(k)] = (k == 2 && vypadek) ? 4 : 0;
        }
        f << RadekVzorkuCSV(a) << "\r\n";
    }
    return bool(f);
}

} // namespace qxtest
