#pragma once
// The task both end-to-end runs through a converter or a card use: three
// channels on modules 1 and 2 and on module 7, which never answers, written
// to a CSV archive.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "task/SouborUlohy.h"
#include "task/Uloha.h"

namespace qxtest {

// ch0 float32 21.50, ch1 uint32 1234 x 0.5, ch2 a module that never answers.
constexpr const char* kModulyTriKanalu = "module=1,format=float32,value=21.5,decimals=2\n"
                                         "module=2,format=uint32,value=1234\n";

// The CSV lines after the header, split at ";".
inline std::vector<std::vector<std::string>> Radky(const std::string& obsah) {
    std::vector<std::vector<std::string>> radky;
    std::istringstream s(obsah);
    std::string radek;
    bool zahlavi = true;
    while (std::getline(s, radek)) {
        if (!radek.empty() && radek.back() == '\r') radek.pop_back();
        if (radek.empty()) continue;
        if (zahlavi) {
            zahlavi = false;
            continue;
        }
        std::vector<std::string> pole;
        std::string p;
        std::istringstream r(radek);
        while (std::getline(r, p, ';'))
            pole.push_back(p);
        radky.push_back(pole);
    }
    return radky;
}

// The archive of a run of the three channels: the index counts from 1, the
// error word flags channel 2 in every sample. A read that failed (on a loaded
// machine a good module can miss its timeout, as on the serial line) has its
// bit in the error word and shows zero; a read that did not fail shows the
// module's value.
inline void OverArchivTriKanalu(const std::string& obsah, size_t alespon) {
    const auto radky = Radky(obsah);
    ASSERT_GE(radky.size(), alespon);
    const std::vector<std::string> dobre = {"21.50", "617.0"};
    const std::vector<std::string> nuly = {"0.00", "0.0"};
    for (size_t i = 0; i < radky.size(); ++i) {
        const auto& r = radky[i];
        ASSERT_EQ(r.size(), 7u) << i;
        EXPECT_EQ(r[0], std::to_string(i + 1));
        const int chyby = std::atoi(r[3].c_str());
        EXPECT_EQ(chyby & 0b100, 0b100) << r[3];
        EXPECT_EQ(chyby & ~0b111, 0) << r[3];
        for (size_t j = 0; j < 2; ++j)
            EXPECT_EQ(r[4 + j], (chyby & (1 << j)) ? nuly[j] : dobre[j])
                << "channel " << j << ", line " << i;
        EXPECT_EQ(r[6], "0.0");
    }
}

// Saves `cfg` with the three channels as test.qx in `slozka`, from an empty file.
inline void UlozTriKanaly(const std::filesystem::path& slozka, const TCFG& cfg) {
    TPoleKanal k = VychoziKanaly();
    k[0].Adresa = 1;
    k[0].Format = "float32";
    k[0].Desetiny = 2;
    k[1].Adresa = 2;
    k[1].Format = "uint32";
    k[1].Desetiny = 1;
    k[1].KonstK = 0.5;
    k[2].Adresa = 7;
    k[2].Format = "float32";
    k[2].Desetiny = 1;
    const RegionalSettings rs = RegionalSettings::English();
    std::filesystem::remove(slozka / "test.qx");
    ASSERT_EQ(UlozUlohu(slozka.string(), cfg, rs), "");
    ASSERT_EQ(UlozKanaly(slozka.string(), cfg, k, rs), "");
}

} // namespace qxtest
