#pragma once
// Samples written through the program's own archive code, for the reader's
// tests: known values, some of them failed, one second apart.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Pomocnik.h"
#include "archive/Archiv.h"
#include "archive/Cteni.h"

// Two decimals with a decimal comma, as the Czech value texts are.
inline std::string TextCisla(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string t(b);
    for (char& c : t)
        if (c == '.') c = ',';
    return t;
}

inline void Zapis(const std::string& cesta, const std::string& obsah) {
    std::ofstream f(cesta, std::ios::binary);
    f << obsah;
}

// The value of channel k in sample s, as the logger would show it with two
// decimals, and whether that read failed.
inline double Hodnota(int s, int k) {
    return (s + 1) * 1.25 - k * 0.5;
}
inline bool Selhalo(int s, int k) {
    return (s + k) % 5 == 3;
}

// Writes `vzorku` samples one second apart through the program's own
// archive code (scheme, rotation and writer), Czech regional settings.
inline void ZapisVzorky(TArchivDat& a, int vzorku, CivilTime start = {2017, 3, 5, 23, 59, 57, 0},
                        int prvniVzorek = 0) {
    const RegionalSettings rs = RegionalSettings::Czech();
    for (int s = prvniVzorek; s < prvniVzorek + vzorku; ++s) {
        CivilTime t = CasZX(XZCasu(start) + (s - prvniVzorek));
        OznacVzorek(a.Vzorek, t, rs);
        for (int k = 0; k < a.PocetKanalu; ++k) {
            a.Vzorek.HodnotaS[size_t(k)] = TextCisla(Hodnota(s, k));
            a.Vzorek.Status[size_t(k)] = Selhalo(s, k) ? 4 : 0;
            a.Vzorek.Desetiny[size_t(k)] = 2;
        }
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    }
}
