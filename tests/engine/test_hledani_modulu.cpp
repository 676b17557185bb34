// The module scan job against the module simulator on a pseudo-terminal:
// its range's defaults, the progress and finds a front end takes, a cancel,
// an interface that cannot be opened, and a second scan after the first.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/HledaniModulu.h"
#include "tools/sim/Simulator.h"

namespace {

using namespace std::chrono_literals;

class HledaniModulu : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Configure("module=3,format=uint32,value=5,status=0x40 "
                                  "module=9,format=uint32,value=1 fault=9,kind=crc "
                                  "module=12,perif=2,format=uint32,value=6"));
        std::string chyba;
        ASSERT_TRUE(pty.Start(&chyba)) << chyba;
        cfg = VychoziCFG();
        cfg.Rozhrani = "COMx";
        cfg.COMx_Port = 4;
        cfg.RS485_Baud = 115200;
        cfg.RS485_Timeout = 100; // generous for a loaded machine: no timing test
        cfg.RS485_Opakovani = 0;
        zarizeni.ComPorty[4] = pty.Path();
    }
    // Every step a front end would see until the end.
    std::vector<TPrubehHledani> Sleduj(THledaniModulu& job) {
        std::vector<TPrubehHledani> kroky;
        do
            kroky.push_back(job.Cekej(10s));
        while (!kroky.back().Skonceno);
        return kroky;
    }

    qxsim::Simulator sim;
    qxsim::PtyServer pty{sim};
    TCFG cfg;
    TZarizeni zarizeni;
    RegionalSettings rs;
};

TEST(RozsahHledani, TheWholeLineByDefault) {
    const TRozsahHledani r;
    EXPECT_EQ(r.Od, 0);
    EXPECT_EQ(r.Do, 255);
    EXPECT_EQ(r.Perif, 0);
    EXPECT_EQ(r.Pocet(), 256u);
    EXPECT_EQ((TRozsahHledani{7, 7, 0}.Pocet()), 1u);
    EXPECT_EQ((TRozsahHledani{8, 7, 0}.Pocet()), 0u);
}

TEST_F(HledaniModulu, FindsWithProgressAndTheCauseOfABadFrame) {
    THledaniModulu job;
    ASSERT_TRUE(job.Spust(cfg, zarizeni, rs, {1, 10, 0}));
    EXPECT_TRUE(job.Bezi());
    std::vector<TNalezenyModul> nalezene;
    uint32_t predchozi = 0;
    const std::vector<TPrubehHledani> kroky = Sleduj(job);
    for (const TPrubehHledani& p : kroky) {
        EXPECT_EQ(p.Celkem, 10u);
        EXPECT_GE(p.Prohledano, predchozi);
        predchozi = p.Prohledano;
        nalezene.insert(nalezene.end(), p.Nove.begin(), p.Nove.end());
    }
    EXPECT_FALSE(job.Bezi());
    const TPrubehHledani& konec = kroky.back();
    EXPECT_EQ(konec.Prohledano, 10u);
    EXPECT_FALSE(konec.Zruseno);
    EXPECT_EQ(konec.ChybaOtevreni, "");
    ASSERT_EQ(nalezene.size(), 2u);
    EXPECT_EQ(nalezene[0].Adresa, 3);
    EXPECT_EQ(nalezene[0].StatusModulu, 0x40);
    EXPECT_EQ(nalezene[0].Data, (std::array<uint8_t, 4>{5, 0, 0, 0}));
    EXPECT_EQ(nalezene[0].Detail, "");
    EXPECT_EQ(nalezene[1].Adresa, 9);
    EXPECT_EQ(nalezene[1].Kod, KodChybaCRC);
    EXPECT_EQ(nalezene[1].Detail, "9 - Reply CRC error");
    EXPECT_EQ(sim.Requests(), 10u);

    // The same job again, at another peripheral; the end is taken whole.
    ASSERT_TRUE(job.Spust(cfg, zarizeni, rs, {10, 14, 2}));
    const TPrubehHledani p2 = job.Dokonci();
    EXPECT_TRUE(p2.Skonceno);
    EXPECT_EQ(p2.Prohledano, 5u);
    ASSERT_EQ(p2.Nove.size(), 1u);
    EXPECT_EQ(p2.Nove[0].Adresa, 12);
}

// Cancelled after its first find: the scan ends after the address under way,
// says so, and has left the line; a scan under way refuses a second start.
TEST_F(HledaniModulu, CancelEndsAfterTheAddressUnderWay) {
    THledaniModulu job;
    ASSERT_TRUE(job.Spust(cfg, zarizeni, rs));
    EXPECT_FALSE(job.Spust(cfg, zarizeni, rs));
    TPrubehHledani p;
    do
        p = job.Cekej(10s);
    while (p.Nove.empty() && !p.Skonceno);
    ASSERT_FALSE(p.Skonceno);
    EXPECT_EQ(p.Celkem, 256u);
    job.Zrus();
    const TPrubehHledani konec = job.Dokonci();
    ASSERT_TRUE(konec.Skonceno);
    EXPECT_TRUE(konec.Zruseno);
    EXPECT_GE(konec.Prohledano, 4u);
    EXPECT_LT(konec.Prohledano, 256u);
    EXPECT_EQ(sim.Requests(), konec.Prohledano);
}

TEST_F(HledaniModulu, AnInterfaceThatCannotBeOpenedOrAnEmptyRange) {
    THledaniModulu job;
    EXPECT_FALSE(job.Spust(cfg, zarizeni, rs, {9, 8, 0}));
    EXPECT_FALSE(job.Bezi());
    zarizeni.ComPorty[4] = "/nonexistent/tty";
    ASSERT_TRUE(job.Spust(cfg, zarizeni, rs));
    const TPrubehHledani p = job.Dokonci();
    EXPECT_TRUE(p.Skonceno);
    EXPECT_FALSE(p.Zruseno);
    EXPECT_TRUE(p.ChybaOtevreni.starts_with("113 - ")) << p.ChybaOtevreni;
    EXPECT_TRUE(p.Nove.empty());
    EXPECT_EQ(p.Prohledano, 0u);
    EXPECT_EQ(sim.Requests(), 0u);
}

} // namespace
