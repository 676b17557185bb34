// PCI-3870 single-port card driver: its arithmetic and codes, then the driver
// against the stand-in card library, whose emulation thread serves the
// register window the driver reads and writes directly.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "bus/Knihovna.h"
#include "bus/Rozhrani.h"
#include "bus/Upci3870.h"
#include "tests/bus/test_pci_standin.h"

namespace {

// ---------------------------------------------------------------------------
// Codes, rates, command limit

// A vendor library is loaded once per file and never unloaded: a thread of
// its own may still run in its code after any call.
TEST(Pci3870Knihovna, EachFileIsLoadedOnceAndStaysLoaded) {
    void* a = OtevriKnihovnu(QX_OX9162_BEZIRQ);
    void* b = OtevriKnihovnu(QX_OX9162_BEZIRQ);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ZavriKnihovnu(a);
    ZavriKnihovnu(b);
    EXPECT_EQ(a, nullptr);
    void* stale = dlopen(QX_OX9162_BEZIRQ, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(stale, nullptr);
    if (stale) dlclose(stale);
    EXPECT_EQ(OtevriKnihovnu("/no/such/libORBEX_OX9162.so"), nullptr);
}

TEST(Pci3870Limit, CommandLimitAtFullWidth) {
    struct Case {
        uint32_t baud, timeout_ms, opakovani, limit_ms;
    };
    const Case cases[] = {
        {9600, 100, 1, 248},      // (100 + 13) * 2 * 1.1 = 248.6
        {600, 10000, 15, 179520}, // 10200 * 16 * 1.1, beyond 16 bits
        {115200, 1, 0, 3},        // 3 * 1.1 = 3.3
        {230400, 100, 0, 124},    // unknown rate: allowance of 9600
        {9600, 0x10064, 1, 248},  // only the timeout's low 16 bits count
        {9600, 100, 0x101, 248},  // only the repeats' low 8 bits count
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitPrikazuPci3870(c.baud, c.timeout_ms, c.opakovani), c.limit_ms)
            << c.baud << " " << c.timeout_ms << " " << c.opakovani;
}

// ---------------------------------------------------------------------------
// The driver against the stand-in library

class Pci3870 : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << QX_OX9162_STANDIN; }
    void TearDown() override {
        if (m_h) {
            EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
        }
    }

    uint32_t Open(const std::string& config, std::array<uint32_t, 3> slots = {},
                  const std::string& library = QX_OX9162_STANDIN) {
        EXPECT_TRUE(m_lib.Configure(config)) << config;
        TPar par;
        for (int i = 0; i < 3; ++i)
            par.Slot[i] = slots[i];
        par.Zarizeni.OX9162 = library;
        return OvladacUpci3870.Otevri(&m_h, par, nullptr);
    }
    // Open with quick line settings for the transaction tests.
    void OpenFast(const std::string& config, uint32_t timeout_ms = 200, uint32_t opakovani = 1) {
        ASSERT_EQ(Open(config), 0u);
        ASSERT_EQ(OvladacUpci3870.Nastav(m_h, 115200, timeout_ms, opakovani), 0u);
    }

    TDataPci3870& D() { return *static_cast<TDataPci3870*>(m_h); }

    struct Vysledek {
        uint32_t ret = 0;
        uint32_t kod = 777;
        uint32_t status = 777;
        TBuffer reply{};
    };
    Vysledek Transfer(std::array<uint8_t, 8> req = {5, 0, 2, 0, 0, 0, 0, 0}) {
        Vysledek v;
        TBuffer request{};
        std::copy(req.begin(), req.end(), request.begin());
        v.reply.fill(0xAA);
        v.ret = OvladacUpci3870.Prenos(m_h, request.data(), v.reply.data(), &v.status, &v.kod);
        return v;
    }

    StandInLibrary m_lib{QX_OX9162_STANDIN};
    HNDL m_h = nullptr;
};

constexpr const char* kModul = " module=5,perif=2,format=uint32,value=1234,status=0x81";

TEST_F(Pci3870, OpenFailuresLeaveAStateThatCloses) {
    struct Case {
        const char* config;
        std::array<uint32_t, 3> slots;
        uint32_t kod;
        bool closes_card; // the card was opened and is closed again
    };
    const Case cases[] = {
        {"ox9162=none", {}, 514, false},
        {"ox9162=card,did=0x0181 ox9162=card,did=0x0401", {}, 514, false},
        {"ox9162=card,bus=1,slot=5", {1, 9, 9}, 514, false},
        {"ox9162=list,result=3", {}, 520, false},
        {"ox9162=card,didresult=2", {}, 517, false},
        {"ox9162=card,busresult=2", {}, 518, false},
        {"ox9162=card,slotresult=2", {}, 519, false},
        {"ox9162=card,open=1", {}, 521, false},
        {"ox9162=card,bar=4", {}, 523, true},
        {"ox9162=card,fault=mode", {}, 526, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(Open(c.config, c.slots), c.kod);
        ASSERT_NE(m_h, nullptr);
        EXPECT_EQ(m_lib.TakeLog().find("Close 0") != std::string::npos, c.closes_card);
        EXPECT_EQ(D().Status, c.kod);
        EXPECT_EQ(D().Baze, 0u);
        EXPECT_EQ(D().Otevreno, 0u);
        // A state without a card refuses transfers without touching anything.
        Vysledek v = Transfer();
        EXPECT_EQ(v.ret, 524u);
        EXPECT_EQ(v.kod, 777u);
        EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
        EXPECT_EQ(m_h, nullptr);
    }
}

TEST_F(Pci3870, FailedPreparationClosesTheCardItOpened) {
    EXPECT_EQ(Open("ox9162=card,bar=4"), 523u);
    EXPECT_EQ(m_lib.TakeLog(), "Open 0\nClose 0\n");
    // Closing the state does not close the card a second time.
    EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
    EXPECT_EQ(m_lib.TakeLog(), "");
}

TEST_F(Pci3870, LibraryMissingOrIncomplete) {
    EXPECT_EQ(Open("", {}, "/nonexistent/libORBEX_OX9162.so"), 513u);
    EXPECT_EQ(D().Status, 513u);
    EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);

    // OX9162_IRQ_Wait is never called, but a library without it is refused.
    EXPECT_EQ(Open("", {}, QX_OX9162_BEZIRQ), 516u);
    EXPECT_EQ(D().OX9162_LibHandle, nullptr);
    EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
}

TEST_F(Pci3870, OpenAnswerOtherThanOneCountsAsOpened) {
    EXPECT_EQ(Open("ox9162=card,open=2"), 0u);
    EXPECT_EQ(D().Otevreno, 1u);
}

TEST_F(Pci3870, FirstSuitableCardIsTakenAndItsPlaceWrittenBack) {
    const std::string cards =
        "ox9162=card,did=0x0181,bus=1,slot=1 ox9162=card,did=0x0180,bus=3,slot=4 "
        "ox9162=card,did=0x0180,bus=5,slot=6";
    ASSERT_EQ(Open(cards), 0u);
    EXPECT_EQ(D().Index, 1u);
    EXPECT_EQ(D().Par_BUS, 3u);
    EXPECT_EQ(D().Par_SLOT, 4u);
    EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);

    ASSERT_EQ(Open(cards, {1, 5, 6}), 0u);
    EXPECT_EQ(D().Index, 2u);
    EXPECT_EQ(D().Par_BUS, 5u);
    EXPECT_EQ(D().Par_SLOT, 6u);
}

TEST_F(Pci3870, OpenIdentifiesTheCard) {
    ASSERT_EQ(Open(""), 0u);
    EXPECT_EQ(D().VerzeDLL, 300u);
    EXPECT_EQ(D().Otevreno, 1u);
    EXPECT_NE(D().Baze, 0u);
    EXPECT_EQ(D().Handle, m_h);
    EXPECT_FALSE(D().CasSpusteni.empty());
    // The card's bytes 10 and 11 are not "v."; the driver shows "v." there.
    EXPECT_EQ(std::string(D().TypFW.begin(), D().TypFW.end()), "PCI3870 FWv.3.15");
    EXPECT_EQ(D().TypKarty, PrazdnyText16());
}

TEST_F(Pci3870, TransactionReadsTheModule) {
    OpenFast(kModul);
    Vysledek v = Transfer();
    EXPECT_EQ(v.ret, 0u);
    EXPECT_EQ(v.kod, 0u);
    EXPECT_EQ(v.status, 0x81u);
    EXPECT_EQ(v.reply[0], 0xD2);
    EXPECT_EQ(v.reply[1], 0x04);
    EXPECT_EQ(v.reply[2], 0x00);
    EXPECT_EQ(v.reply[3], 0x00);
    // The card fills 16 data bytes; the rest of the buffer is the caller's.
    EXPECT_EQ(v.reply[16], 0xAA);

    const TZprava& z = D().Diag_AktualniZ;
    EXPECT_EQ(z.StatusP, 0u);
    EXPECT_EQ(z.StatusR, 0x81u);
    EXPECT_EQ(z.Opak, 0u);
    EXPECT_EQ((std::array<uint8_t, 8>{z.Vyslano[0], z.Vyslano[1], z.Vyslano[2], z.Vyslano[3],
                                      z.Vyslano[4], z.Vyslano[5], z.Vyslano[6], z.Vyslano[7]}),
              (std::array<uint8_t, 8>{5, 0, 2, 0, 0, 0, 0, 0}));
    // The driver measures nothing: both times are the card's, times ten.
    EXPECT_EQ(z.Doba485 % 10, 0u);
    EXPECT_EQ(z.DobaRoz, z.Doba485);
    EXPECT_EQ(D().Diag_PosledniZ[0], z);
}

TEST_F(Pci3870, LongLineTimeIsJournalledAtFullWidth) {
    // The card's 16-bit line time in ms, journalled in tenths without a cut.
    const std::pair<const char*, uint32_t> cases[] = {
        {"ox9162=card,linetime=7000", 70000},
        {"ox9162=card,linetime=65535", 655350},
    };
    for (const auto& [card, doba] : cases) {
        SCOPED_TRACE(card);
        OpenFast(card + std::string(kModul));
        Vysledek v = Transfer();
        ASSERT_EQ(v.kod, 0u);
        EXPECT_EQ(D().Diag_AktualniZ.Doba485, doba);
        EXPECT_EQ(D().Diag_AktualniZ.DobaRoz, doba);
        EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
    }
}

TEST_F(Pci3870, ModuleFaultsComeBackAsTheCardsCodes) {
    struct Case {
        const char* fault;
        uint32_t kod, status, opak;
        uint8_t d0;
    };
    const Case cases[] = {
        {" fault=5,kind=silence", 4, 0, 1, 0},
        {" fault=5,kind=crc", 9, 0, 1, 0},
        {" fault=5,kind=crc,count=1", 0, 0x81, 1, 0xD2}, // the repeat succeeds
        {" fault=5,kind=error,n=0x85", 0, 0x85, 0, 0xD2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        OpenFast(std::string(kModul) + c.fault, 50, 1);
        Vysledek v = Transfer();
        EXPECT_EQ(v.ret, 0u);
        EXPECT_EQ(v.kod, c.kod);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.reply[0], c.d0);
        EXPECT_EQ(D().Diag_AktualniZ.Opak, c.opak);
        EXPECT_EQ(D().Diag_CelkemChyb, c.kod ? 1u : 0u);
        EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
    }
}

TEST_F(Pci3870, CommandThatNeverCompletesGives529) {
    OpenFast(std::string("ox9162=card,fault=hang") + kModul, 10, 0);
    Vysledek v = Transfer();
    EXPECT_EQ(v.ret, 0u);
    EXPECT_EQ(v.kod, 529u);
    EXPECT_EQ(v.status, 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v.reply[i], 0) << i;
    EXPECT_EQ(v.reply[16], 0xAA);
    EXPECT_EQ(D().Diag_AktualniZ.Doba485, 0u);
    EXPECT_EQ(D().Diag_ChyboveZ[0].StatusP, 529u);
    // The card stays open; the next transaction starts afresh.
    EXPECT_EQ(D().Otevreno, 1u);
}

TEST_F(Pci3870, CardThatLeftOperationModeIsReinitialised) {
    OpenFast(std::string("ox9162=card,fault=fallback") + kModul);
    m_lib.TakeLog();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Vysledek v = Transfer();
        ASSERT_EQ(v.kod, 0u);
        // In mode 0 the command would have identified the card instead.
        EXPECT_EQ(v.reply[0], 0xD2);
        EXPECT_EQ(v.status, 0x81u);
        std::string log = m_lib.TakeLog();
        EXPECT_EQ(log, i == 0 ? "" : "Close 0\nOpen 0\n");
    }
    EXPECT_EQ(std::string(D().TypFW.begin(), D().TypFW.end()), "PCI3870 FWv.3.15");
}

TEST_F(Pci3870, FailedReinitialisationLeavesTheCardUnmapped) {
    OpenFast(std::string("ox9162=card,fault=fallback") + kModul);
    ASSERT_EQ(Transfer().kod, 0u);
    // The card now refuses to open again.
    ASSERT_TRUE(m_lib.Configure(std::string("ox9162=card,open=1") + kModul));

    Vysledek v = Transfer();
    EXPECT_EQ(v.ret, 0u);
    EXPECT_EQ(v.kod, 521u);
    EXPECT_EQ(v.status, 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v.reply[i], 0) << i;
    EXPECT_EQ(D().Baze, 0u);
    EXPECT_EQ(D().Otevreno, 0u);

    uint32_t chyb = D().Diag_CelkemChyb;
    v = Transfer();
    EXPECT_EQ(v.ret, 524u);
    EXPECT_EQ(v.kod, 777u);
    EXPECT_EQ(D().Diag_CelkemChyb, chyb + 1);
}

TEST_F(Pci3870, CloseReleasesTheCard) {
    ASSERT_EQ(Open(""), 0u);
    EXPECT_EQ(m_lib.TakeLog(), "Open 0\n");
    EXPECT_EQ(OvladacUpci3870.Zavri(&m_h), 0u);
    EXPECT_EQ(m_h, nullptr);
    EXPECT_EQ(m_lib.TakeLog(), "Close 0\n");
}

TEST_F(Pci3870, ChannelReadThroughTheDispatcher) {
    ASSERT_TRUE(m_lib.Configure(kModul));
    TPar par;
    par.Zarizeni.OX9162 = QX_OX9162_STANDIN;
    ASSERT_EQ(OtevriRozhrani(KodPCI3870, &m_h, par), 0u);
    ASSERT_EQ(NastavRozhrani(KodPCI3870, m_h, 115200, 200, 1), 0u);
    uint8_t parametr = 0, d0 = 9, d1 = 9, d2 = 9, d3 = 9, status = 99;
    TBuffer reply{};
    CtiKanal(KodPCI3870, m_h, 5, 0, 2, parametr, d0, d1, d2, d3, status, reply.data());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parametr, 0x81);
    EXPECT_EQ((std::array<uint8_t, 4>{d0, d1, d2, d3}), (std::array<uint8_t, 4>{0xD2, 0x04, 0, 0}));
    // A module that is not there: the card's code 4.
    CtiKanal(KodPCI3870, m_h, 6, 0, 2, parametr, d0, d1, d2, d3, status, reply.data());
    EXPECT_EQ(status, 4);
    EXPECT_EQ(parametr, 0);
    EXPECT_EQ(ZavriRozhrani(KodPCI3870, &m_h), 0u);
    EXPECT_EQ(m_h, nullptr);
}

} // namespace
