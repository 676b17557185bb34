/*
 * Checks the defaults a new task starts from. It covers the configuration with one channel and the
 * channel table, whose entries 0 to 255 carry the default settings while entry 256 stays empty. It
 * also checks how interface names map to kind codes.
 */
#include "task/Uloha.h"

#include <gtest/gtest.h>

TEST(VychoziUloha, FreshTaskHasOneDefaultChannel) {
    TCFG cfg = VychoziCFG();
    TPoleKanal k = VychoziKanaly();
    EXPECT_EQ(cfg.PocetKanalu, 1);
    EXPECT_EQ(cfg.PeriodaMereni, 0);
    EXPECT_EQ(cfg.JmenoSouboru, "QX_datalogger.txt");
    EXPECT_EQ(cfg.AdresarArchivu, "");
    EXPECT_EQ(k[0].Nazev, "Kanál 0");
    EXPECT_EQ(k[0].Format, "float32");
    EXPECT_EQ(k[0].Desetiny, 3);
    EXPECT_EQ(k[0].Adresa, 1);
    EXPECT_EQ(k[0].Perif, 0);
    EXPECT_EQ(k[0].KonstK, 1.0);
    EXPECT_EQ(k[0].KonstQ, 0.0);
    EXPECT_EQ(k[0].Maska, 0xFFFFFFFFu);
    EXPECT_EQ(k[0].Posun, 0);
    EXPECT_EQ(k[0].HodnotaS, "0");
}

TEST(VychoziUloha, TableHoldsDefaultsUpTo255AndAnEmptySpare) {
    TPoleKanal k = VychoziKanaly();
    EXPECT_EQ(k[1].Nazev, "Kanál 1");
    EXPECT_EQ(k[255].Nazev, "Kanál 255");
    EXPECT_EQ(k[255].Format, "float32");
    // Entry 256 is past the defaulted range, so its text fields are empty and its numbers are
    // zero.
    EXPECT_EQ(k[256].Nazev, "");
    EXPECT_EQ(k[256].Format, "");
    EXPECT_EQ(k[256].Maska, 0u);
    EXPECT_EQ(k[256].Adresa, 0);
    EXPECT_EQ(k[256].KonstK, 0.0);
}

TEST(VychoziUloha, InterfaceNamesMapToKinds) {
    struct Case {
        const char* name;
        std::optional<uint8_t> kind;
    };
    // Matching is exact and case-sensitive, so "comx" and the empty name give no kind. Both
    // QX-3870U and QX-3870 map to kind 2.
    for (auto c : {Case{"COMx", 0}, Case{"USB-3870", 1}, Case{"QX-3870U", 2}, Case{"QX-3870", 2},
                   Case{"PCI-3870", 3}, Case{"PCI-3890U", 4}, Case{"PCI-587", std::nullopt},
                   Case{"comx", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(KodRozhraniPodleJmena(c.name), c.kind) << c.name;
    }
}
