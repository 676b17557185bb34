// Modules found by a scan as channels of the task: appended after the task's
// channels up to the limit, and never a second time for a module the task
// already reads.
#include <gtest/gtest.h>

#include <vector>

#include "task/KanalyModulu.h"

namespace {

TEST(KanalyModulu, AppendedAfterTheTaskUpToTheLimit) {
    TPoleKanal k = VychoziKanaly(); // every default channel reads address 1
    const std::vector<uint8_t> adresy = {4, 9, 200};
    EXPECT_EQ(PridejModuly(k, 2, adresy, 7), 5);
    EXPECT_EQ(k[2].Nazev, "Modul 4");
    EXPECT_EQ(k[2].Adresa, 4);
    EXPECT_EQ(k[2].Perif, 7);
    EXPECT_EQ(k[2].Format, VychoziKanal(2).Format);
    EXPECT_EQ(k[4].Adresa, 200);

    TPoleKanal plna = VychoziKanaly();
    EXPECT_EQ(PridejModuly(plna, 255, adresy, 0), 256);
    EXPECT_EQ(plna[255].Adresa, 4);
    EXPECT_EQ(plna[256], VychoziKanaly()[256]); // the spare entry stays as it was
    EXPECT_EQ(PridejModuly(plna, 256, adresy, 0), 256);
}

// The scan found modules 3, 5, 9 and 12; the task reads 5 (through another
// peripheral) and 12 already: only 3 and 9 come, in the scan's order, and a
// second "Přidat jako kanály" adds nothing.
TEST(KanalyModulu, ModulesTheTaskHasAreNotAddedAgain) {
    TPoleKanal k = VychoziKanaly();
    k[0].Adresa = 12;
    k[1].Adresa = 5;
    k[1].Perif = 2;
    k[1].Nazev = "Teplota";
    const std::vector<uint8_t> adresy = {3, 5, 9, 12};
    ASSERT_EQ(PridejModuly(k, 2, adresy, 0), 4);
    EXPECT_EQ(k[1].Nazev, "Teplota");
    EXPECT_EQ(k[2].Adresa, 3);
    EXPECT_EQ(k[3].Adresa, 9);
    EXPECT_EQ(PridejModuly(k, 4, adresy, 0), 4);
    EXPECT_EQ(k[4], VychoziKanaly()[4]);
}

TEST(KanalyModulu, TheChannelThatReadsAModule) {
    TPoleKanal k = VychoziKanaly();
    k[0].Adresa = 7;
    k[2].Adresa = 7;
    k[3].Adresa = 40; // beyond the task's three channels
    struct Pripad {
        uint8_t adresa;
        int32_t pocet;
        int32_t kanal;
    };
    for (const Pripad& p : {Pripad{7, 3, 0}, Pripad{1, 3, 1}, Pripad{40, 3, -1}, Pripad{40, 4, 3},
                            Pripad{7, 0, -1}, Pripad{2, 300, -1}})
        EXPECT_EQ(KanalModulu(k, p.pocet, p.adresa), p.kanal)
            << int(p.adresa) << " in " << p.pocet << " channels";
}

} // namespace
