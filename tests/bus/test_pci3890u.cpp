// PCI-3890U four-port card driver: its arithmetic and codes, then the driver
// against the stand-in card library, where every register access is a call
// into the library and can be watched in its call log.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "bus/Upci3890u.h"
#include "tests/bus/test_pci_standin.h"

namespace {

// ---------------------------------------------------------------------------
// Codes, rates, wait limit, register offsets

TEST(Pci3890uLimit, WaitLimit) {
    // Each row gives the rate, timeout, repeats and expected wait limit; the rows fit (per-rate
    // allowance + timeout) * (repeats + 1) + 10, e.g. 1382400 Bd: (2 + 1) * 1 + 10 = 13, and 300
    // Bd: (13 + 100) * 1 + 10 = 123.
    struct Case {
        uint32_t baud, timeout_ms, opakovani, limit_ms;
    };
    const Case cases[] = {
        {9600, 100, 1, 236},      // (13 + 100) * 2 + 10
        {600, 10000, 15, 163338}, // (208 + 10000) * 16 + 10
        {1382400, 1, 0, 13},
        {300, 100, 0, 123}, // unknown rate: allowance of 9600
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitPrenosuPci3890u(c.baud, c.timeout_ms, c.opakovani), c.limit_ms) << c.baud;
}

// The expected offsets fit 64 bytes per port block and 4 per register, e.g. port 3 register 14 =
// 192 + 56 = 248; the common block starts at 768, so its register 8 is 768 + 32 = 800.
TEST(Pci3890uRegistry, BlockOffsets) {
    EXPECT_EQ(RegistrPortu(0, 0), 0u);
    EXPECT_EQ(RegistrPortu(0, 15), 60u);
    EXPECT_EQ(RegistrPortu(2, 0), 128u);
    EXPECT_EQ(RegistrPortu(2, 15), 188u);
    EXPECT_EQ(RegistrPortu(3, 14), 248u);
    EXPECT_EQ(RegistrSpolecny(8), 800u);
}

// ---------------------------------------------------------------------------
// The driver against the stand-in library

struct Pristup {
    char smer; // 'W' or 'R'
    // Byte offset into the card window, as the log line gives it.
    uint32_t offset;
    int hodnota; // written value, -1 for reads
};

// Register accesses out of a call log; other calls are left out.
std::vector<Pristup> Pristupy(const std::string& log) {
    std::vector<Pristup> out;
    std::istringstream in(log);
    std::string line;
    // Each log line starts with its kind; a W line carries offset then value, an R line only the
    // offset.
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        // Lines such as OpenMulti or Close carry no register access and are skipped.
        if (kind != "W" && kind != "R") continue;
        Pristup p{kind[0], 0, -1};
        w >> p.offset;
        if (p.smer == 'W') w >> p.hodnota;
        out.push_back(p);
    }
    return out;
}

class Pci3890u : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << QX_OX952_STANDIN; }
    // Closes what a test left open; tests that close themselves leave m_h null, so nothing is
    // closed twice.
    void TearDown() override {
        if (m_h) {
            EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
        }
    }

    // The tests use Slot[0] as choose-by-place, Slot[1] and Slot[2] as bus and slot, and Slot[3]
    // as port, e.g. {1, 3, 4, 0} picks the card at bus 3, slot 4, port 0.
    uint32_t Open(const std::string& config, std::array<uint32_t, 4> slots = {},
                  const std::string& library = QX_OX952_STANDIN) {
        EXPECT_TRUE(m_lib.Configure(config)) << config;
        TPar par;
        for (int i = 0; i < 4; ++i)
            par.Slot[i] = slots[i];
        par.Zarizeni.OX952 = library;
        // m_h is filled even when the open fails, so failure cases can still inspect and close it.
        return OvladacUpci3890u.Otevri(&m_h, par, nullptr);
    }
    void OpenFast(const std::string& config, uint32_t port = 0, uint32_t timeout_ms = 200,
                  uint32_t opakovani = 1) {
        ASSERT_EQ(Open(config, {0, 0, 0, port}), 0u);
        ASSERT_EQ(OvladacUpci3890u.Nastav(m_h, 115200, timeout_ms, opakovani), 0u);
        // Discards the open's and setting's calls, so the next TakeLog holds only the transaction.
        m_lib.TakeLog();
    }

    // Only valid while m_h is non-null.
    TDataPci3890u& D() { return *static_cast<TDataPci3890u*>(m_h); }

    // 777 marks a code or status the driver never wrote; the reply is filled with 0xAA so
    // untouched bytes show, as reply[16] does after a good transaction.
    struct Vysledek {
        uint32_t ret = 0;
        uint32_t kod = 777;
        uint32_t status = 777;
        TBuffer reply{};
    };
    // The default request 5, 0, 2 matches module=5, perif=2 of kModul and of the dispatcher read
    // below.
    Vysledek Transfer(std::array<uint8_t, 8> req = {5, 0, 2, 0, 0, 0, 0, 0}) {
        Vysledek v;
        TBuffer request{};
        std::copy(req.begin(), req.end(), request.begin());
        v.reply.fill(0xAA);
        v.ret = OvladacUpci3890u.Prenos(m_h, request.data(), v.reply.data(), &v.status, &v.kod);
        return v;
    }

    StandInLibrary m_lib{QX_OX952_STANDIN};
    HNDL m_h = nullptr;
};

// 1234 is 0x04D2, so a good reply starts D2 04 (low byte first) with status 0x81.
constexpr const char* kModul = " module=5,perif=2,format=uint32,value=1234,status=0x81";

// Each failure keeps its code in Status, leaves no window (Otevreno and Baze 0), makes a
// transaction end with 613 and still closes cleanly. Here, 611 is a port above 3, 615 no card, 616
// no card of the right identifier or place, 614 a failing library call, and OpenMulti's own answer
// passes through.
TEST_F(Pci3890u, OpenFailuresLeaveAStateThatCloses) {
    struct Case {
        const char* config;
        std::array<uint32_t, 4> slots;
        uint32_t kod;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 4}, 611},
        {"ox952=none", {}, 615},
        {"ox952=card,did=0x0400 ox952=card,did=0x0180", {}, 616},
        {"ox952=card,bus=1,slot=5", {1, 9, 9, 0}, 616},
        {"ox952=list,result=3", {}, 614},
        {"ox952=card,didresult=2", {}, 614},
        {"ox952=card,busresult=2", {}, 614},
        {"ox952=card,slotresult=2", {}, 614},
        {"ox952=card,bar=4", {}, 614},
        {"ox952=card,did=0x0400,close=5", {}, 614},
        {"ox952=card,open=7", {}, 7},
        {"ox952=card,fault=init", {}, 613},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(Open(c.config, c.slots), c.kod);
        ASSERT_NE(m_h, nullptr);
        EXPECT_EQ(D().Status, c.kod);
        EXPECT_EQ(D().Otevreno, 0u);
        EXPECT_EQ(D().Baze, 0u);
        // Without a card window a transaction ends in the driver with 613.
        Vysledek v = Transfer();
        EXPECT_EQ(v.ret, 0u);
        EXPECT_EQ(v.kod, 613u);
        EXPECT_EQ(v.status, 0u);
        EXPECT_EQ(v.reply[0], 0);
        // Nothing was timed, since the transaction never reached the card.
        EXPECT_EQ(D().Diag_AktualniZ.DobaRoz, 0u);
        EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
        EXPECT_EQ(m_h, nullptr);
    }
}

TEST_F(Pci3890u, PortAboveThreeIsRefusedBeforeTheLibraryIsLoaded) {
    EXPECT_EQ(Open("", {0, 0, 0, 4}), 611u);
    EXPECT_EQ(D().Status, 611u);
    EXPECT_EQ(D().OX952_LibHandle, nullptr);
    EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
    // An empty log shows the library was never called.
    EXPECT_EQ(m_lib.TakeLog(), "");
}

TEST_F(Pci3890u, LibraryMissingOrIncomplete) {
    EXPECT_EQ(Open("", {}, "/nonexistent/libORBEX_OX952.so"), 617u);
    EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
    // OX952_BAR05_BaseAdr is never called, but a library without it is refused.
    EXPECT_EQ(Open("", {}, QX_OX952_BEZBAR05), 614u);
    EXPECT_EQ(D().OX952_LibHandle, nullptr);
}

TEST_F(Pci3890u, CardWithAnotherIdentifierIsClosedAndTheNextTaken) {
    ASSERT_EQ(Open("ox952=card,did=0x0400,bus=1,slot=2 ox952=card,did=0x0401,bus=3,slot=4"), 0u);
    std::string log = m_lib.TakeLog();
    // Everything before the first register write: card 0 is closed and card 1 opened.
    EXPECT_EQ(log.substr(0, log.find("W ")), "Close 0\nOpenMulti 1\n");
    EXPECT_EQ(D().Index, 1u);
    // Par_BUS and Par_SLOT record where the card taken sits.
    EXPECT_EQ(D().Par_BUS, 3u);
    EXPECT_EQ(D().Par_SLOT, 4u);
}

TEST_F(Pci3890u, ChosenCardByBusAndSlot) {
    const std::string cards = "ox952=card,bus=1,slot=2 ox952=card,bus=3,slot=4";
    ASSERT_EQ(Open(cards, {1, 3, 4, 0}), 0u);
    std::string log = m_lib.TakeLog();
    // The first card was opened to be looked at, and closed again.
    EXPECT_EQ(log.substr(0, log.find("W ")), "OpenMulti 0\nClose 0\nOpenMulti 1\n");
    EXPECT_EQ(D().Index, 1u);
}

TEST_F(Pci3890u, OpenMultiAlreadyOpenCountsAsSuccess) {
    // This OpenMulti answer is treated as success, with the card counted as open.
    ASSERT_EQ(Open("ox952=card,open=0x40000"), 0u);
    EXPECT_EQ(D().Otevreno, 1u);
}

TEST_F(Pci3890u, OpenMultiOtherAnswerIsHandedBackUnchanged) {
    EXPECT_EQ(Open("ox952=card,open=7"), 7u);
    // The same text qxlog prints when this card cannot be opened.
    EXPECT_EQ(OvladacUpci3890u.TextKodu(D().Status), "Reply parity error");
}

TEST_F(Pci3890u, OpenReadsPortInitialisationAndInformationArea) {
    ASSERT_EQ(Open("", {0, 0, 0, 1}), 0u);
    EXPECT_EQ(D().VerzeDLL, 300u);
    EXPECT_EQ(D().Otevreno, 1u);
    EXPECT_NE(D().Baze, 0u);
    // The card window is 4096 bytes; the four identity fields are 16 characters, padded with
    // spaces.
    EXPECT_EQ(D().Rozsah, 4096u);
    EXPECT_EQ(D().Handle, m_h);
    auto text = [](const TPole16& p) { return std::string(p.begin(), p.end()); };
    EXPECT_EQ(text(D().TypFW), "FW 3.11         ");
    EXPECT_EQ(text(D().TypFPGA), "FPGA 2.04       ");
    EXPECT_EQ(text(D().TypKarty), "PCI-3890U       ");
    EXPECT_EQ(text(D().VyrCislo), "SN 000417       ");

    std::vector<Pristup> p = Pristupy(m_lib.TakeLog());
    // Port 1's initialisation: 1 to register 15, 254 to register 14.
    ASSERT_GE(p.size(), 2u);
    // 64 + 60 is RegistrPortu(1, 15) and 64 + 56 is RegistrPortu(1, 14).
    EXPECT_EQ(p[0].offset, 64u + 60u);
    EXPECT_EQ(p[0].hodnota, 1);
    EXPECT_EQ(p[1].offset, 64u + 56u);
    EXPECT_EQ(p[1].hodnota, 254);
    // The information area: 1024 reads through the common block's register 4.
    size_t reads = 0;
    for (const Pristup& a : p)
        if (a.smer == 'R' && a.offset == 768u + 16u) ++reads;
    EXPECT_EQ(reads, 1024u);
}

TEST_F(Pci3890u, TransactionOnEachPortUsesOnlyItsBlock) {
    for (uint32_t port = 0; port < 4; ++port) {
        SCOPED_TRACE(port);
        OpenFast(kModul, port);
        Vysledek v = Transfer();
        EXPECT_EQ(v.ret, 0u);
        EXPECT_EQ(v.kod, 0u);
        EXPECT_EQ(v.status, 0x81u);
        EXPECT_EQ(v.reply[0], 0xD2);
        EXPECT_EQ(v.reply[1], 0x04);
        EXPECT_EQ(v.reply[16], 0xAA);

        std::vector<Pristup> p = Pristupy(m_lib.TakeLog());
        ASSERT_FALSE(p.empty());
        // Port n's block spans offsets 64 * n to 64 * n + 60, i.e. its registers 0 to 15.
        const uint32_t blok = 64 * port;
        for (const Pristup& a : p) {
            EXPECT_GE(a.offset, blok);
            EXPECT_LE(a.offset, blok + 60);
        }
        // Request through register 0 from position 0, the settings from
        // position 1014 (246 + 3 * 256), then the start.
        std::vector<int> zapisy;
        for (const Pristup& a : p)
            if (a.smer == 'W')
                zapisy.push_back(static_cast<int>(a.offset - blok) * 1000 + a.hodnota);
        // Positions go low byte to register 1, high byte to register 2; the 200 ms timeout fits in
        // its low byte, giving 200, 0.
        const std::vector<int> ocekavano = {
            4000,  8000,  28003,                  // position 0, 3 to register 7
            5,     0,     2,     0, 0, 0, 0,   0, // request bytes
            4246,  8003,                          // position 1014
            0,     0,     8,     0, 1, 0, 200, 0, // 0, rate 8, repeats 1, 200 ms
            32000, 36000, 56001,                  // 0 to 8 and 9, start
            20000, 24000, 28003,                  // read position 0, 3 to 7
        };
        EXPECT_EQ(zapisy, ocekavano);
        EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
    }
}

TEST_F(Pci3890u, LineTimeIsJournalledAsTheCardReportsIt) {
    // Tenths of a ms already, 32 bits: taken as they are, and the measured
    // whole time raised to them.
    const std::pair<const char*, uint32_t> cases[] = {
        {"ox952=card,linetime=1234", 1234},
        {"ox952=card,linetime=100000", 100000},
    };
    for (const auto& [card, doba] : cases) {
        SCOPED_TRACE(card);
        OpenFast(card + std::string(kModul));
        Vysledek v = Transfer();
        ASSERT_EQ(v.kod, 0u);
        // 100000 tenths needs more than 16 bits, so a narrower field would truncate it.
        EXPECT_EQ(D().Diag_AktualniZ.Doba485, doba);
        EXPECT_EQ(D().Diag_AktualniZ.DobaRoz, doba);
        EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
    }
}

TEST_F(Pci3890u, ModuleFaultsComeBackAsTheCardsCodes) {
    struct Case {
        const char* fault;
        uint32_t kod, status, opak;
        uint8_t d0;
    };
    // silence ends in code 4 and crc in 9 after the one repeat; with count=1 the repeat succeeds
    // (code 0, Opak 1); the module's own error status 0x85 comes back as data with no repeat.
    const Case cases[] = {
        {" fault=5,kind=silence", 4, 0, 1, 0},
        {" fault=5,kind=crc", 9, 0, 1, 0},
        {" fault=5,kind=crc,count=1", 0, 0x81, 1, 0xD2},
        {" fault=5,kind=error,n=0x85", 0, 0x85, 0, 0xD2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Port 0, 50 ms timeout, one repeat.
        OpenFast(std::string(kModul) + c.fault, 0, 50, 1);
        Vysledek v = Transfer();
        EXPECT_EQ(v.ret, 0u);
        EXPECT_EQ(v.kod, c.kod);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.reply[0], c.d0);
        EXPECT_EQ(D().Diag_AktualniZ.Opak, c.opak);
        // The card's line time, tenths of a ms: a silent module costs two
        // full timeouts.
        if (c.kod == 4) {
            EXPECT_GE(D().Diag_AktualniZ.Doba485, 1000u);
        }
        EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
    }
}

TEST_F(Pci3890u, TransactionThatNeverCompletesGives613AndTheCardStaysOpen) {
    // 10 ms timeout and no repeats keep the wait short.
    OpenFast(std::string("ox952=card,fault=hang") + kModul, 0, 10, 0);
    Vysledek v = Transfer();
    EXPECT_EQ(v.ret, 0u);
    EXPECT_EQ(v.kod, 613u);
    EXPECT_EQ(v.status, 0u);
    // The first 16 reply bytes are cleared, so no 0xAA filler reaches the caller.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v.reply[i], 0) << i;
    // The card reported no line time, since it never finished.
    EXPECT_EQ(D().Diag_AktualniZ.Doba485, 0u);
    // Waited out its limit of (2 + 10) * 1 + 10 ms.
    EXPECT_GE(D().Diag_AktualniZ.DobaRoz, 220u);
    // A hang does not close the card; the next transaction can still use it.
    EXPECT_EQ(D().Otevreno, 1u);
}

TEST_F(Pci3890u, CloseClosesTheOpenCard) {
    ASSERT_EQ(Open("", {0, 0, 0, 3}), 0u);
    m_lib.TakeLog();
    EXPECT_EQ(OvladacUpci3890u.Zavri(&m_h), 0u);
    EXPECT_EQ(m_h, nullptr);
    // Only card 0's Close is called; no register access happens on close.
    EXPECT_EQ(m_lib.TakeLog(), "Close 0\n");
}

// The same read through the generic entry points picked by KodPCI3890U, on port 2.
TEST_F(Pci3890u, ChannelReadThroughTheDispatcher) {
    ASSERT_TRUE(m_lib.Configure(kModul));
    TPar par;
    par.Slot[3] = 2;
    par.Zarizeni.OX952 = QX_OX952_STANDIN;
    ASSERT_EQ(OtevriRozhrani(KodPCI3890U, &m_h, par), 0u);
    ASSERT_EQ(NastavRozhrani(KodPCI3890U, m_h, 115200, 200, 1), 0u);
    uint8_t parametr = 0, d0 = 9, d1 = 9, d2 = 9, d3 = 9, status = 99;
    TBuffer reply{};
    CtiKanal(KodPCI3890U, m_h, 5, 0, 2, parametr, d0, d1, d2, d3, status, reply.data());
    // status is the transfer's code and parametr the module's status byte; d0 to d3 hold 1234 low
    // byte first.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parametr, 0x81);
    EXPECT_EQ((std::array<uint8_t, 4>{d0, d1, d2, d3}), (std::array<uint8_t, 4>{0xD2, 0x04, 0, 0}));
    EXPECT_EQ(ZavriRozhrani(KodPCI3890U, &m_h), 0u);
}

} // namespace
