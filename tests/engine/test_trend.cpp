// The live chart's store: what a completed cycle leaves in it, the ring that
// keeps the last minutes, the switch of a closed chart, and the polling
// thread feeding it through its listener.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Trend.h"
#include "engine/Vlakna.h"
#include "tests/engine/ZaznamFrontEnd.h"

namespace {

// Three channels, one of each format the chart turns into a number: float32, uint32 and bool32.
TPoleKanal Kanaly() {
    TPoleKanal k = VychoziKanaly();
    k[0].Format = "float32";
    k[1].Format = "uint32";
    k[2].Format = "bool32";
    return k;
}

// Drives one completed cycle whose values all derive from i: channel 0 gets 0.5·i, channel 1 gets
// i, channel 2 gets i's parity. A nonzero status1 marks channel 1's read as failed.
void Cyklus(TTrend& t, TPoleKanal& k, int i, uint8_t status1 = 0) {
    k[0].Hodnota_float32 = 0.5 * i;
    k[1].Hodnota_uint32 = uint32_t(i);
    k[1].Status = status1;
    k[2].Hodnota_bool32 = uint32_t(i % 2);
    t.PoCyklu(k, 3, uint32_t(i + 1), 1000);
}

} // namespace

TEST(Trend, ACycleGivesOneRowOfEveryFormatAndAFailedReadIsAGap) {
    TTrend t(10);
    TPoleKanal k = Kanaly();
    t.ZacatekBehu(VychoziCFG(), 3);
    Cyklus(t, k, 0);
    // Prijato counts rows taken, and the chart is still closed here.
    EXPECT_EQ(t.Prijato(), 0u) << "a closed chart collects nothing";
    t.Zapni(true);
    Cyklus(t, k, 3);
    Cyklus(t, k, 4, 4);
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    // Channel 7 lies beyond the three the run began with. Snimek still gives it a column and
    // returns the row count.
    EXPECT_EQ(t.Snimek({0, 1, 2, 7}, x, y), 2u);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_LE(x[0], x[1]);
    // Worked numbers: i = 3 gives 1.5, 3 and 1; i = 4 gives 2.0, a gap for the failed channel 1,
    // and 0.
    EXPECT_EQ(y[0], (std::vector<double>{1.5, 2.0}));
    EXPECT_EQ(y[1][0], 3);
    EXPECT_TRUE(std::isnan(y[1][1]));
    EXPECT_EQ(y[2], (std::vector<double>{1, 0}));
    EXPECT_TRUE(std::isnan(y[3][0])) << "no such channel";
}

TEST(Trend, TheRingKeepsTheNewestRowsOfTheChosenMinutes) {
    TTrend t(1);
    TPoleKanal k = Kanaly();
    t.ZacatekBehu(VychoziCFG(), 3);
    t.Zapni(true);
    // One minute at the fastest three-channel pace (13 ms a cycle), and some room.
    for (int i = 0; i < 20000; ++i)
        Cyklus(t, k, i);
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    t.Snimek({1}, x, y);
    // 60000 / 13 truncates to 4615, plus 64 gives 4679 rows. Of cycles 0 to 19999, the oldest kept
    // is therefore 20000 − 4679 = 15321.
    const size_t radku = 60000 / 13 + 64;
    ASSERT_EQ(x.size(), radku);
    EXPECT_EQ(y[0].front(), double(20000 - radku));
    EXPECT_EQ(y[0].back(), 19999.0);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    // More minutes keep every row held; fewer keep the newest.
    t.NastavMinuty(2);
    t.Snimek({1}, x, y);
    EXPECT_EQ(y[0].size(), radku);
    EXPECT_EQ(y[0].back(), 19999.0);
    // Back to one minute, the next cycle still leaves 4679 rows: the newest row enters and the
    // oldest leaves.
    t.NastavMinuty(1);
    Cyklus(t, k, 20000);
    t.Snimek({1}, x, y);
    EXPECT_EQ(y[0].size(), radku);
    EXPECT_EQ(y[0].back(), 20000.0);
}

TEST(Trend, ClosingAndOpeningAgainLeavesAGap) {
    TTrend t(10);
    TPoleKanal k = Kanaly();
    t.ZacatekBehu(VychoziCFG(), 3);
    t.Zapni(true);
    Cyklus(t, k, 1);
    t.Zapni(false);
    Cyklus(t, k, 2);
    t.Zapni(true);
    Cyklus(t, k, 3);
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    t.Snimek({1}, x, y);
    ASSERT_EQ(y[0].size(), 3u);
    EXPECT_EQ(y[0][0], 1);
    // The cycle run while the chart was closed leaves a NaN row, not a missing one, so the line
    // breaks there.
    EXPECT_TRUE(std::isnan(y[0][1]));
    EXPECT_EQ(y[0][2], 3);
}

namespace {
// Channel 0 answers, channel 1 never does.
void Cti(uint8_t, HNDL, uint8_t adresa, uint8_t, uint8_t, uint8_t& parametr, uint8_t& d0,
         uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t* reply) {
    parametr = d0 = d1 = d2 = d3 = 0;
    // Only module address 2, which is channel 1, gets status 4; every other address answers 42 in
    // d0 and the reply's first byte.
    status = adresa == 2 ? 4 : 0;
    if (status == 0) d0 = 42;
    std::fill(reply, reply + 4, uint8_t(0));
    reply[0] = d0;
}
int g_handle;
} // namespace

TEST(Trend, ThePollingThreadFeedsItWhileTheChartIsOpen) {
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = 2;
    TPoleKanal k = VychoziKanaly();
    k[0].Adresa = 1;
    k[0].Format = "uint32";
    k[1].Adresa = 2;
    TTrend trend(10);
    trend.Zapni(true);
    TStavMereni stav;
    stav.Odbery.push_back(&trend);
    // The chart is opened and subscribed before the thread starts, so the first cycle's row is
    // already kept.
    trend.ZacatekBehu(cfg, 2);
    ZaznamFrontEnd fe;
    TKomThread v(cfg, 0, &g_handle, k, stav, fe, RegionalSettings::Czech(), Cti);
    v.Start();
    ASSERT_TRUE(Pockej([&] { return trend.Prijato() >= 3; }));
    // The window reads while the thread writes.
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    // Taken while the polling thread is still writing rows.
    trend.Snimek({0, 1}, x, y);
    v.Terminate();
    v.Join();
    ASSERT_GE(x.size(), 3u);
    // Row 2 is the third cycle, which Pockej guaranteed before the snapshot.
    EXPECT_EQ(y[0][2], 42);
    EXPECT_TRUE(std::isnan(y[1][2]));
}
