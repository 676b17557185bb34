// Run control: start, the record-limit tick, stop and close, against the
// module simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/Archiv.h"
#include "engine/Mereni.h"
#include "tests/engine/ZaznamFrontEnd.h"
#include "tools/sim/Simulator.h"

namespace fs = std::filesystem;

namespace {

const RegionalSettings kCz = RegionalSettings::Czech();

std::string Precti(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(MaxCekaniUlohy, FrameTimePlusTimeoutTimesAttempts) {
    const struct {
        int32_t baud, timeout, opakovani, expected;
    } cases[] = {
        {9600, 100, 2, 339}, {4800, 100, 0, 125}, {19200, 10, 1, 34}, {38400, 10, 0, 14},
        {57600, 1, 15, 64},  {115200, 50, 3, 208}, {1234, 1, 0, 26},
    };
    for (const auto& c : cases) {
        TCFG cfg = VychoziCFG();
        cfg.RS485_Baud = c.baud;
        cfg.RS485_Timeout = c.timeout;
        cfg.RS485_Opakovani = c.opakovani;
        EXPECT_EQ(MaxCekaniUlohy(cfg), c.expected) << c.baud;
    }
}

// A read that the test holds until it lets it go.
namespace drzene {
std::mutex m;
std::condition_variable cv;
bool drzet = true, vCteni = false;
void Cti(uint8_t, HNDL, uint8_t, uint8_t, uint8_t, uint8_t& p, uint8_t& d0, uint8_t& d1,
         uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t*, TVysledekCteni&) {
    std::unique_lock<std::mutex> l(m);
    vCteni = true;
    cv.notify_all();
    cv.wait(l, [] { return !drzet; });
    p = d0 = d1 = d2 = d3 = 0;
    status = 4;
}
} // namespace drzene

class MereniTest : public ::testing::Test {
protected:
    void SetUp() override {
        slozka = fs::path(::testing::TempDir()) /
                 ("qx_mereni_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
        fs::remove_all(slozka);
        fs::create_directories(slozka);
        ASSERT_TRUE(sim.Configure("module=1,format=float32,value=21.5 module=2,format=uint32,value=7"));
        std::string chyba;
        ASSERT_TRUE(pty.Start(&chyba)) << chyba;
        zarizeni.ComPorty[4] = pty.Path();
        cfg = VychoziCFG();
        cfg.COMx_Port = 4;
        cfg.RS485_Baud = 115200;
        cfg.RS485_Timeout = 50;
        cfg.RS485_Opakovani = 0;
        cfg.PocetKanalu = 2;
        cfg.PeriodaMereni = 0;
        cfg.JmenoSouboru = "data.csv";
        cfg.Volby = VolbaIndex | VolbaChyba;
        kanaly = VychoziKanaly();
        kanaly[0].Adresa = 1;
        kanaly[1].Adresa = 2;
        kanaly[1].Format = "uint32";
        kanaly[1].Desetiny = 0;
    }
    void TearDown() override {
        pty.Stop();
        fs::remove_all(slozka);
    }

    fs::path slozka;
    qxsim::Simulator sim;
    qxsim::PtyServer pty{sim};
    TZarizeni zarizeni;
    TCFG cfg;
    TPoleKanal kanaly;
    TArchivDat archiv;
    ZaznamFrontEnd fe;
};

TEST_F(MereniTest, RecordLimitStopsOnTheTimerTick) {
    cfg.PocetMereni = 5;
    Mereni m(fe, kCz);
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    // An empty archive folder is the program folder, with its separator.
    EXPECT_EQ(cfg.AdresarArchivu, slozka.string() + "/");
    EXPECT_TRUE(m.Bezi());
    EXPECT_EQ(fe.initOkna, 1);
    bool zastaveno = false;
    ASSERT_TRUE(Pockej([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zastaveno = m.Tik();
        return zastaveno || !m.Bezi();
    }));
    EXPECT_TRUE(zastaveno);
    EXPECT_FALSE(m.Bezi());
    EXPECT_FALSE(m.MereniBezi());
    EXPECT_GE(m.PocetVzorku(), 5u);
    EXPECT_EQ(fe.behy, (std::vector<bool>{true, false}));
    EXPECT_EQ(fe.S([&] { return fe.stavy.back(); }), "Měření zastaveno");
    EXPECT_EQ(kanaly[0].HodnotaS, "21,500");
    EXPECT_EQ(kanaly[1].HodnotaS, "7");
    // Every sample taken was written, none cut short.
    std::istringstream s(Precti(slozka / "data.csv"));
    std::string radek;
    uint32_t radky = 0;
    while (std::getline(s, radek)) ++radky;
    EXPECT_EQ(radky, m.PocetVzorku());
    EXPECT_EQ(archiv.Ulozeno, m.PocetVzorku());

    // The interface was closed: a new run opens the same port again.
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Zruseno)
        << "the file exists and the question is answered no";
    fe.odpoved = true;
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    m.Stop();
}

TEST_F(MereniTest, OverwriteAnsweredNoLeavesEverythingAsItWas) {
    std::ofstream(slozka / "data.csv") << "stary obsah\r\n";
    Mereni m(fe, kCz);
    fe.odpoved = false;
    EXPECT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Zruseno);
    EXPECT_EQ(fe.otazky, std::vector<std::string>{"Soubor data.csv již existuje.|Opravdu ho chcete přepsat?"});
    EXPECT_TRUE(fe.stavy.empty());
    EXPECT_FALSE(m.Bezi());
    EXPECT_EQ(Precti(slozka / "data.csv"), "stary obsah\r\n");
}

TEST_F(MereniTest, SetUpErrorClosesTheInterfaceForTheNextStart) {
    Mereni m(fe, kCz);
    cfg.RS485_Baud = 1234;
    EXPECT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Chyba);
    const std::string chyba = fe.stavy.back();
    EXPECT_NE(chyba.find(" - "), std::string::npos) << chyba;
    EXPECT_FALSE(m.Bezi());
    cfg.RS485_Baud = 115200;
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno)
        << fe.stavy.back();
    m.Stop();
}

TEST_F(MereniTest, MaxCekaniOfTheSerialPortAndTheLanConverter) {
    Mereni m(fe, kCz);
    cfg.RS485_Baud = 9600;
    cfg.RS485_Timeout = 100;
    cfg.RS485_Opakovani = 2;
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    EXPECT_EQ(m.MaxCekani(), 439);
    m.Stop();

    // A LAN converter that never answers: whatever its open makes of that,
    // the LAN timeout has raised MaxCekani.
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t l = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    cfg.Rozhrani = "QX-3870U";
    cfg.QX3870U_IP = "127.0.0.1";
    cfg.QX3870U_Port = ntohs(a.sin_port);
    cfg.QX3870U_Timeout = 1000;
    fe.odpoved = true;
    m.Start(cfg, kanaly, archiv, zarizeni, slozka.string());
    EXPECT_EQ(m.MaxCekani(), 1100);
    m.Stop();
    close(s);
}

TEST_F(MereniTest, StopWaitsPastMaxCekaniUntilTheReadHasReturned) {
    Mereni m(fe, kCz);
    m.NastavCteni(drzene::Cti);
    cfg.RS485_Timeout = 1;
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    EXPECT_EQ(m.MaxCekani(), 103);
    ASSERT_TRUE(Pockej([] {
        std::lock_guard<std::mutex> l(drzene::m);
        return drzene::vCteni;
    }));
    std::atomic<bool> uvolneno{false};
    std::thread uvolni([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        {
            std::lock_guard<std::mutex> l(drzene::m);
            drzene::drzet = false;
            uvolneno.store(true);
        }
        drzene::cv.notify_all();
    });
    m.Stop();
    EXPECT_TRUE(uvolneno.load()) << "the stop returned while the read was still under way";
    uvolni.join();
    EXPECT_FALSE(m.Bezi());
    const auto stavy = fe.S([&] { return fe.stavy; });
    EXPECT_NE(std::find(stavy.begin(), stavy.end(), "Čekání na dokončení přenosu ..."), stavy.end());
    EXPECT_EQ(stavy.back(), "Měření zastaveno");
    EXPECT_GT(fe.udalosti, 0);
    // The held read ended after the stop request: its result was dropped.
    EXPECT_EQ(kanaly[0].Status, 0);
}

TEST_F(MereniTest, ClosingEndsARunAndIdleCloseTouchesNothing) {
    {
        Mereni m(fe, kCz);
        m.Zavri();
        EXPECT_EQ(fe.stavy, std::vector<std::string>{"Probíhá ukončení programu ..."});
        EXPECT_TRUE(fe.behy.empty());
    }
    Mereni m(fe, kCz);
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    ASSERT_TRUE(Pockej([&] { return m.PocetVzorku() >= 2; }));
    m.Zavri();
    EXPECT_FALSE(m.Bezi());
    EXPECT_FALSE(m.MereniBezi());
    EXPECT_EQ(fe.behy, std::vector<bool>{true});
    EXPECT_EQ(fe.S([&] { return fe.stavy.back(); }), "Probíhá ukončení programu ...");
}

TEST_F(MereniTest, DestroyingTheRunControlEndsARun) {
    {
        Mereni m(fe, kCz);
        ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
        ASSERT_TRUE(Pockej([&] { return m.PocetCyklu() >= 1; }));
    }
    Mereni m(fe, kCz);
    fe.odpoved = true;
    EXPECT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    m.Stop();
}

} // namespace

// A listener follows a whole run: its start, every read of every channel in
// channel order, each completed cycle with its count, each archived sample
// with the writer's result, and the end, in that order around the workers.
namespace {
struct ZaznamOdberu : TOdberMereni {
    std::mutex m;
    std::vector<std::string> udalosti;
    int32_t pocetKanalu = -1, dalsiKanal = 0, spatnePoradi = 0;
    uint32_t posledniCyklus = 0;
    int zapsanych = 0;
    void Pridej(std::string s) {
        std::lock_guard<std::mutex> l(m);
        if (udalosti.empty() || udalosti.back() != s) udalosti.push_back(std::move(s));
    }
    void ZacatekBehu(const TCFG&, int32_t n) override {
        pocetKanalu = n;
        Pridej("zacatek");
    }
    void PoCteni(int32_t k, const TKanal&, const TCteni&) override {
        if (k != dalsiKanal) ++spatnePoradi;
        dalsiKanal = (k + 1) % pocetKanalu;
        Pridej("cteni");
    }
    void PoCyklu(const TPoleKanal&, int32_t, uint32_t cyklu, int64_t doba_us) override {
        if (cyklu != posledniCyklus + 1 || doba_us <= 0) ++spatnePoradi;
        posledniCyklus = cyklu;
        Pridej("cyklus");
    }
    void PoVzorku(const TArchivDat& a, const std::string& chyba) override {
        if (chyba.empty() && a.PocetKanalu == pocetKanalu) ++zapsanych;
        Pridej("vzorek");
    }
    void KonecBehu() override { Pridej("konec"); }
};
} // namespace

TEST_F(MereniTest, ListenerFollowsReadsCyclesSamplesAndTheEnd) {
    cfg.PocetMereni = 3;
    ZaznamOdberu o;
    Mereni m(fe, kCz);
    m.PridejOdber(&o);
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    ASSERT_TRUE(Pockej([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m.Tik();
        return !m.Bezi();
    }));
    EXPECT_EQ(o.pocetKanalu, 2);
    EXPECT_EQ(o.spatnePoradi, 0);
    EXPECT_GE(o.zapsanych, 3);
    EXPECT_GE(o.posledniCyklus, 3u);
    ASSERT_GE(o.udalosti.size(), 4u);
    EXPECT_EQ(o.udalosti.front(), "zacatek");
    EXPECT_EQ(o.udalosti[1], "cteni");
    EXPECT_EQ(o.udalosti.back(), "konec");
    // Removed while idle, it hears nothing of the next run.
    m.OdeberOdber(&o);
    const size_t pred = o.udalosti.size();
    cfg.JmenoSouboru = "dalsi.csv";
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    m.Stop();
    EXPECT_EQ(o.udalosti.size(), pred);
}
