/*
 * Builds a synthetic day of five channels in memory, one sample a second from midnight. Each line
 * is formatted with the archive's own header and sample writers, so the file matches what a real
 * archive stores, and the whole text is written in one go.
 */
#include "tools/napoveda/DenDemoDat.h"

#include <cmath>
#include <cstdint>
#include <fstream>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "engine/Hodnoty.h"

const TJmenaDemo& JmenaDemoCesky() {
    static const TJmenaDemo jmena = {"Teplota pece", "Tlak [bar]", "Počet kusů", "Průtok [l/min]",
                                     "Stav vstupů"};
    return jmena;
}

// Through the archive writers' own CSV lines.
bool DenDemoDat(const std::string& cesta, const TJmenaDemo& jmena) {
    const RegionalSettings rs = RegionalSettings::Czech();
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = 5;
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    TArchivDat a;
    PripravArchiv(a, cfg);
    // Decimal places per channel, used both for the header and for each value's text.
    const int desetiny[] = {2, 3, 0, 1, 0};
    for (int k = 0; k < 5; ++k)
        a.Vzorek.Nazev[size_t(k)] = jmena[size_t(k)],
        a.Vzorek.Desetiny[size_t(k)] = uint8_t(desetiny[k]);
    std::string t = RadekZahlaviCSV(a) + "\r\n";
    const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
    uint32_t kusy = 1000;
    // The seed is fixed, so every run writes the same file; sum() yields noise in [-0.5, 0.5].
    uint32_t nahoda = 12345;
    auto sum = [&] {
        nahoda = nahoda * 1103515245u + 12345u;
        return double((nahoda >> 8) & 0xFFFF) / 65535.0 - 0.5;
    };
    for (int s = 0; s < 86400; ++s) {
        // The measurement stopped from 11:40 to 12:25.
        if (s >= 42000 && s < 44700) continue;
        a.Ulozeno = uint32_t(s + 1);
        OznacVzorek(a.Vzorek, CasZX(start + s), rs);
        const double h = s / 3600.0;
        // The daily wave is zero at 9:00, peaks at +1 at 15:00 and reaches its trough at 3:00.
        const double den = std::sin((h - 9) / 24 * 2 * M_PI);
        const double v[5] = {182.5 + 10 * den + 6 * std::sin(s / 2400.0 * 2 * M_PI) + 0.6 * sum(),
                             2.45 + 0.25 * den + 0.02 * sum(),
                             double(kusy += (s % 7 == 0 && h > 6 && h < 22) ? 1 : 0),
                             120 + 40 * (den > 0 ? den : 0) + 2 * sum(),
                             double((s / 900) % 2 ? 0x0F : 0xF0)};
        for (int k = 0; k < 5; ++k) {
            a.Vzorek.HodnotaS[size_t(k)] = TextHodnoty(v[k], desetiny[k], rs);
            // Status 4 on the pressure channel from 50400 to 51000 s, which is 14:00 to 14:10.
            a.Vzorek.Status[size_t(k)] = (k == 1 && s >= 50400 && s < 51000) ? 4 : 0;
        }
        t += RadekVzorkuCSV(a) + "\r\n";
    }
    std::ofstream f(cesta, std::ios::binary);
    f.write(t.data(), std::streamsize(t.size()));
    f.close();
    return bool(f);
}
