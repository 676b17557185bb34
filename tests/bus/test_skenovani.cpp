// The module scan through the serial driver against the module simulator on
// a pseudo-terminal: what is found, the progress it reports, a cancel.
#include <gtest/gtest.h>

#include <memory>

#include "bus/Skenovani.h"
#include "tools/sim/Simulator.h"

namespace {

class Skenovani : public ::testing::Test {
  protected:
    void SetUp() override {
        // Module 2 answers with its value and status 0x40, module 5 answers only on peripheral 3,
        // module 6 stays silent and module 8 answers with a bad CRC. A scan of peripheral 0 over 1
        // to 9 should therefore report 2 and 8 and pass over 6.
        ASSERT_TRUE(sim.Configure("module=2,format=uint32,value=0x0A0B0C0D,status=0x40 "
                                  "module=5,perif=3,format=uint32,value=7 "
                                  "module=6 fault=6,kind=silence "
                                  "module=8,format=uint32,value=1 fault=8,kind=crc"));
        pty = std::make_unique<qxsim::PtyServer>(sim);
        std::string chyba;
        ASSERT_TRUE(pty->Start(&chyba)) << chyba;
        TPar par;
        par.Slot[0] = 4;
        par.Slot[1] = 3; // no parity: the terminal keeps it that way
        par.Zarizeni.ComPorty[4] = pty->Path();
        ASSERT_EQ(OtevriRozhrani(KodCOM, &h, par), 0u);
        // Generous for a loaded machine: this is no timing test.
        ASSERT_EQ(NastavRozhrani(KodCOM, h, 115200, 150, 0), 0u);
    }
    void TearDown() override {
        if (h) ZavriRozhrani(KodCOM, &h);
    }

    qxsim::Simulator sim;
    std::unique_ptr<qxsim::PtyServer> pty;
    HNDL h = nullptr;
};

TEST_F(Skenovani, FindsGoodAndBadRepliesAndReportsEveryAddress) {
    std::vector<uint32_t> prubeh;
    std::vector<int> nalezeneVPrubehu;
    // The callback runs once per address with the count done so far and the total. It gets a reply
    // only for an address that answered, and returning true keeps the scan going.
    const auto m = VyhledejModuly(KodCOM, h, 1, 9, 0,
                                  [&](uint32_t n, uint32_t celkem, const TOdpovedModulu* x) {
                                      EXPECT_EQ(celkem, 9u);
                                      prubeh.push_back(n);
                                      if (x) nalezeneVPrubehu.push_back(x->Adresa);
                                      return true;
                                  });
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].Adresa, 2);
    EXPECT_EQ(m[0].Kod, 0u);
    EXPECT_EQ(m[0].StatusModulu, 0x40);
    // The uint32 value arrives low byte first: 0x0A0B0C0D reads as 0D 0C 0B 0A.
    EXPECT_EQ(m[0].Data, (std::array<uint8_t, 4>{0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(m[1].Adresa, 8);
    // A reply that came with a bad CRC still lists its module, carrying the error code.
    EXPECT_EQ(m[1].Kod, KodChybaCRC);
    EXPECT_EQ(prubeh, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(nalezeneVPrubehu, (std::vector<int>{2, 8}));
    // Another peripheral: only the module that answers there.
    const auto p3 = VyhledejModuly(KodCOM, h, 4, 6, 3);
    ASSERT_EQ(p3.size(), 1u);
    EXPECT_EQ(p3[0].Adresa, 5);
}

TEST_F(Skenovani, CancelEndsAfterTheAddressUnderWay) {
    uint32_t posledni = 0;
    const auto m =
        VyhledejModuly(KodCOM, h, 0, 255, 0, [&](uint32_t n, uint32_t, const TOdpovedModulu*) {
            posledni = n;
            // Returning false at count 3 stops the scan after addresses 0, 1 and 2. With no
            // repeats set, that is one request each, three in all, and only module 2 has been
            // found.
            return n < 3;
        });
    EXPECT_EQ(posledni, 3u);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].Adresa, 2);
    EXPECT_EQ(sim.Requests(), 3u);
}

TEST(OdpovedNeplatna, OnlyCodesOfARepliesThatCame) {
    // Codes 5 to 9 count as a reply that came but is not valid; 0, 4 and the higher driver codes
    // do not.
    for (uint32_t kod : {5u, 6u, 7u, 8u, 9u})
        EXPECT_TRUE(OdpovedNeplatna(kod)) << kod;
    for (uint32_t kod : {0u, 4u, 10u, 113u, 314u, 413u})
        EXPECT_FALSE(OdpovedNeplatna(kod)) << kod;
}

} // namespace
