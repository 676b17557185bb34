// Run control: start, the record-limit tick, stop and close, against the
// module simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <numeric>
#include <sstream>
#include <sys/stat.h>

#include "archive/Archiv.h"
#include "engine/Mereni.h"
#include "tests/archive/Ctenar.h"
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
        {9600, 100, 2, 339}, {4800, 100, 0, 125},  {19200, 10, 1, 34}, {38400, 10, 0, 14},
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
// Reads that return at once, good, before the hold begins.
int volnych = 0;
void Cti(uint8_t, HNDL, uint8_t, uint8_t, uint8_t, uint8_t& p, uint8_t& d0, uint8_t& d1,
         uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t*, TVysledekCteni&) {
    std::unique_lock<std::mutex> l(m);
    if (volnych > 0) {
        --volnych;
        p = d0 = d1 = d2 = d3 = 0;
        status = 0;
        return;
    }
    vCteni = true;
    cv.notify_all();
    cv.wait(l, [] { return !drzet; });
    p = d0 = d1 = d2 = d3 = 0;
    status = 4;
}
// A fresh hold for every test: nothing of an earlier test (or an earlier
// repetition of the suite) may leak into the next.
void Obnov() {
    std::lock_guard<std::mutex> l(m);
    drzet = true;
    vCteni = false;
    volnych = 0;
}
void Pust() {
    {
        std::lock_guard<std::mutex> l(m);
        drzet = false;
    }
    cv.notify_all();
}
bool VCteni() {
    std::lock_guard<std::mutex> l(m);
    return vCteni;
}
} // namespace drzene

class MereniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drzene::Obnov();
        slozka = fs::path(::testing::TempDir()) /
                 ("qx_mereni_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
        fs::remove_all(slozka);
        fs::create_directories(slozka);
        ASSERT_TRUE(
            sim.Configure("module=1,format=float32,value=21.5 module=2,format=uint32,value=7"));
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
    // Every sample written is whole; at most the one taken as the stop came
    // is not written.
    std::istringstream s(Precti(slozka / "data.csv"));
    std::string radek;
    uint32_t radky = 0;
    while (std::getline(s, radek))
        ++radky;
    EXPECT_EQ(radky, m.PocetZapsanych());
    EXPECT_EQ(archiv.Ulozeno, m.PocetZapsanych());
    EXPECT_LE(m.PocetVzorku() - m.PocetZapsanych(), 1u);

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
    EXPECT_EQ(fe.otazky,
              std::vector<std::string>{"Soubor data.csv již existuje.|Opravdu ho chcete přepsat?"});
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
    // The read is let go once the stop has said it waits past MaxCekani.
    std::thread uvolni([&] {
        Pockej(
            [&] {
                return fe.S([&] {
                    return std::find(fe.stavy.begin(), fe.stavy.end(),
                                     "Čekání na dokončení přenosu ... 1 s") != fe.stavy.end();
                });
            },
            std::chrono::milliseconds(60000));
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
    // Past MaxCekani the status says how long the stop has waited.
    EXPECT_NE(std::find(stavy.begin(), stavy.end(), "Čekání na dokončení přenosu ... 1 s"),
              stavy.end());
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
        ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()),
                  VysledekStartu::Spusteno);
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

// Samples taken, samples written and failed writes are three counts: a run
// whose archive cannot be written still takes its samples, and says why
// nothing was stored.
TEST_F(MereniTest, WrittenAndFailedSamplesAreCountedApart) {
    cfg.TypArchivu = 1;
    cfg.TypSouboru = 1;
    cfg.PocetSouboru = 2;
    cfg.PocetZaznamuS = 1;
    cfg.PrefixSouboru = "chybi/QX_";
    Mereni m(fe, kCz);
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    ASSERT_TRUE(Pockej([&] { return m.PocetChybZapisu() >= 3; }));
    m.Stop();
    EXPECT_EQ(m.PocetZapsanych(), 0u);
    EXPECT_LE(m.PocetVzorku() - m.PocetChybZapisu(), 1u) << "a failed write that was not counted";
    const std::string chyba = m.PosledniChybaZapisu();
    EXPECT_TRUE(chyba.starts_with("Chyba zápisu do souboru (" + slozka.string() + "/chybi/QX_00"))
        << chyba;
    EXPECT_NE(chyba.find(".csv: "), std::string::npos) << chyba;
    // The window was never told of a sample stored, and the end says how
    // many were lost.
    EXPECT_EQ(fe.S([&] { return *std::max_element(fe.vzorky.begin(), fe.vzorky.end()); }), 0u);
    EXPECT_EQ(fe.S([&] { return fe.chybyZapisu.back(); }), m.PocetChybZapisu());
    EXPECT_EQ(fe.posledniStav,
              "Měření zastaveno (nezapsáno vzorků: " + std::to_string(m.PocetChybZapisu()) + ")");

    // The next run starts both counts again.
    cfg.PrefixSouboru = "QX_";
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    ASSERT_TRUE(Pockej([&] { return m.PocetZapsanych() >= 2; }));
    m.Stop();
    EXPECT_EQ(m.PocetChybZapisu(), 0u);
    EXPECT_EQ(m.PocetZapsanych(), m.PocetVzorku());
    EXPECT_EQ(m.PosledniChybaZapisu(), "");
    EXPECT_EQ(fe.posledniStav, "Měření zastaveno");
}

// A module that holds the bus: the user may end without waiting for it. The
// run control still lets the archive write under way finish first, never
// closes the interface under the transaction, and hands the end to the
// front end.
namespace {
struct DrzenyZapis : TOdberMereni {
    std::mutex m;
    std::condition_variable cv;
    bool drzet = true, vZapisu = false;
    std::vector<std::string>* udalosti = nullptr;
    void PoVzorku(const TArchivDat&, const std::string&) override {
        std::unique_lock<std::mutex> l(m);
        if (vZapisu) return; // only the first sample is held
        vZapisu = true;
        cv.notify_all();
        cv.wait(l, [&] { return !drzet; });
        udalosti->push_back("zapis dokoncen");
    }
};
} // namespace

TEST_F(MereniTest, EndingWithoutWaitingComesAfterTheArchiveWriteUnderWay) {
    drzene::volnych = 2; // one good cycle over both channels, then the hold
    std::vector<std::string> udalosti;
    DrzenyZapis zapis;
    zapis.udalosti = &udalosti;
    Mereni m(fe, kCz);
    m.PridejOdber(&zapis);
    m.NastavCteni(drzene::Cti);
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    ASSERT_TRUE(Pockej([&] {
        std::lock_guard<std::mutex> l(zapis.m);
        return drzene::VCteni() && zapis.vZapisu;
    }));

    std::thread pust;
    fe.priUdalostech = [&] {
        if (pust.joinable()) return;
        // The user's answer comes while the write is still held; the write
        // is let go a little later.
        m.NecekejNaModul();
        pust = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            {
                std::lock_guard<std::mutex> l(zapis.m);
                zapis.drzet = false;
            }
            zapis.cv.notify_all();
        });
    };
    fe.priUkonceni = [&] { udalosti.push_back("konec programu"); };
    m.Stop();
    pust.join();
    fe.priUdalostech = nullptr;
    EXPECT_EQ(udalosti, (std::vector<std::string>{"zapis dokoncen", "konec programu"}));
    EXPECT_EQ(fe.ukonceni, 1);
    // The read is still under way: the run is left as it was, the interface
    // open under it.
    EXPECT_TRUE(m.Bezi());
    EXPECT_TRUE(m.MereniBezi());

    // Once the module lets go, a stop ends the run as always.
    drzene::Pust();
    m.Stop();
    EXPECT_FALSE(m.Bezi());
    EXPECT_EQ(fe.ukonceni, 1);
    EXPECT_EQ(fe.S([&] { return fe.stavy.back(); }), "Měření zastaveno");
}

// A named pipe where the single archive file goes: the start's check that
// the file can be written must not wait for a reader; it refuses at once.
TEST_F(MereniTest, SingleFileThatIsAPipeIsRefusedAtTheStart) {
    const fs::path trubka = slozka / "data.csv";
    ASSERT_EQ(::mkfifo(trubka.c_str(), 0644), 0);
    fe.odpoved = true;
    Mereni m(fe, kCz);
    std::promise<VysledekStartu> vysledek;
    std::future<VysledekStartu> f = vysledek.get_future();
    std::thread t(
        [&] { vysledek.set_value(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string())); });
    if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the start waits for a reader of the pipe";
        const int fd = ::open(trubka.c_str(), O_RDONLY | O_NONBLOCK);
        t.join();
        if (fd >= 0) ::close(fd);
        m.Stop();
        return;
    }
    t.join();
    EXPECT_EQ(f.get(), VysledekStartu::Chyba);
    EXPECT_EQ(fe.S([&] { return fe.stavy.back(); }),
              "Nelze vytvořit soubor \"" + trubka.string() + "\"");
    EXPECT_TRUE(fs::is_fifo(trubka));
    EXPECT_FALSE(m.Bezi());
}

// "Ano" to the overwrite question, then the start fails: the old archive is
// still there, byte for byte, and no trace of the check is left behind.
TEST_F(MereniTest, FailedStartAfterTheOverwriteQuestionKeepsTheOldFile) {
    const std::string stary = "Index;Chyba0-31;K0;K1\r\n1;0;21,500;7\r\n";
    std::ofstream(slozka / "data.csv", std::ios::binary) << stary;
    fe.odpoved = true;
    Mereni m(fe, kCz);

    // the port does not open
    TZarizeni bezPortu = zarizeni;
    bezPortu.ComPorty[4] = (slozka / "zadny-port").string();
    EXPECT_EQ(m.Start(cfg, kanaly, archiv, bezPortu, slozka.string()), VysledekStartu::Chyba);
    EXPECT_TRUE(fe.stavy.back().starts_with("113 - ")) << fe.stavy.back();
    EXPECT_EQ(Precti(slozka / "data.csv"), stary);

    // the port opens, its set-up fails
    cfg.RS485_Baud = 1234;
    EXPECT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Chyba);
    EXPECT_EQ(Precti(slozka / "data.csv"), stary);
    EXPECT_EQ(fe.otazky.size(), 2u);

    std::vector<std::string> soubory;
    for (const auto& e : fs::directory_iterator(slozka))
        soubory.push_back(e.path().filename().string());
    EXPECT_EQ(soubory, std::vector<std::string>{"data.csv"});

    // A start that succeeds replaces it: the first sample begins a new file.
    cfg.RS485_Baud = 115200;
    ASSERT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno);
    ASSERT_TRUE(Pockej([&] { return m.PocetZapsanych() >= 1; }));
    m.Stop();
    EXPECT_TRUE(Precti(slozka / "data.csv").starts_with("1;0;")) << Precti(slozka / "data.csv");
}

// "Připojit" at a start: the existing single file takes the new run's
// samples after its own, with no second header; a DBF table only when its
// fields are those of the task, and it stays whole for a reader.
// The index column of every sample in an archive file, in the file's order,
// as an independent reader sees it (the first field of a text line, the
// INDEX field of a DBF record).
std::vector<uint64_t> IndexyVSouboru(const fs::path& cesta) {
    std::vector<uint64_t> v;
    if (cesta.extension() == ".dbf") {
        bool ok = false;
        for (const std::string& r : ReaderDump("dbf", cesta.string(), &ok))
            if (r.starts_with("row ")) v.push_back(std::stoull(r.substr(4, r.find('|') - 4)));
        EXPECT_TRUE(ok);
        return v;
    }
    for (const std::string& r : Lines(Precti(cesta)))
        if (!r.starts_with("Index")) v.push_back(std::stoull(r));
    return v;
}

TEST_F(MereniTest, AppendToAnExistingArchiveFile) {
    ASSERT_TRUE(ReadersAvailable()) << kReadersMissing;
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaChyba;
    cfg.PocetMereni = 3;
    Mereni m(fe, kCz);
    auto beh = [&]() -> uint32_t {
        EXPECT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()), VysledekStartu::Spusteno)
            << fe.posledniStav;
        EXPECT_TRUE(Pockej([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return m.Tik() || !m.Bezi();
        }));
        m.Stop();
        // What reached the file: a sample counted as the stop came may not be written.
        return m.PocetZapsanych();
    };
    for (const char* jmeno : {"data.txt", "data.csv", "data.dbf"}) {
        SCOPED_TRACE(jmeno);
        cfg.JmenoSouboru = jmeno;
        cfg.PocetKanalu = 2;
        const fs::path cesta = slozka / jmeno;
        fe.prepsani.reset();
        const uint32_t prvni = beh();
        const std::string predtim = Precti(cesta);
        ASSERT_GT(prvni, 0u);

        fe.prepsani = FrontEnd::Odpoved::Pripojit;
        const uint32_t druhy = beh();
        const std::string potom = Precti(cesta);
        EXPECT_EQ(fe.otazky.back(),
                  std::string("Soubor ") + jmeno + " již existuje.|Opravdu ho chcete přepsat?");
        if (fs::path(jmeno).extension() == ".dbf") {
            ExpectSoundTable(potom);
            bool ok = false;
            const std::vector<std::string> radky = ReaderDump("dbf", cesta.string(), &ok);
            ASSERT_TRUE(ok);
            EXPECT_NE(
                std::find(radky.begin(), radky.end(), "rows " + std::to_string(prvni + druhy)),
                radky.end());
            // The records before the append are there as they were.
            const size_t h = static_cast<unsigned char>(predtim[8]) |
                             (static_cast<unsigned char>(predtim[9]) << 8);
            EXPECT_EQ(potom.substr(h, predtim.size() - h - 1),
                      predtim.substr(h, predtim.size() - h - 1));

            // Fields that are not the task's: refused as a file that cannot
            // be created, and the table stays as it was.
            cfg.PocetKanalu = 1;
            EXPECT_EQ(m.Start(cfg, kanaly, archiv, zarizeni, slozka.string()),
                      VysledekStartu::Chyba);
            EXPECT_EQ(fe.posledniStav, "Nelze vytvořit soubor \"" + cesta.string() + "\"");
            EXPECT_FALSE(m.Bezi());
            EXPECT_EQ(Precti(cesta), potom);
        } else {
            ASSERT_TRUE(potom.starts_with(predtim));
            // One header line, then the lines of both runs.
            const std::vector<std::string> radky = Lines(potom);
            ASSERT_EQ(radky.size(), 1 + prvni + druhy);
            EXPECT_EQ(std::count_if(radky.begin(), radky.end(),
                                    [](const std::string& r) { return r.starts_with("Index"); }),
                      1);
        }
        // One file, one index sequence: the appended run goes on from the
        // last sample the file held.
        std::vector<uint64_t> ocekavane(prvni + druhy);
        std::iota(ocekavane.begin(), ocekavane.end(), uint64_t{1});
        EXPECT_EQ(IndexyVSouboru(cesta), ocekavane);
    }
}

// A task written on Windows: its archive folder relative to the program
// folder with backslashes, or on a drive that cannot exist here.
TEST_F(MereniTest, ArchiveFoldersOfWindowsTasks) {
    // The process works in another folder, as a desktop started from a menu does.
    const fs::path jinde = slozka / "jinde";
    fs::create_directories(jinde);
    const fs::path cwd = fs::current_path();
    fs::current_path(jinde);
    Mereni m(fe, kCz);
    cfg.AdresarArchivu = "archiv\\den";
    const VysledekStartu v = m.Start(cfg, kanaly, archiv, zarizeni, slozka.string());
    if (v == VysledekStartu::Spusteno) {
        Pockej([&] { return m.PocetZapsanych() >= 1; });
        m.Stop();
    }
    cfg.AdresarArchivu = "D:\\Měření\\";
    const VysledekStartu disk = m.Start(cfg, kanaly, archiv, zarizeni, slozka.string());
    fs::current_path(cwd);

    ASSERT_EQ(v, VysledekStartu::Spusteno) << fe.stavy.back();
    EXPECT_TRUE(fs::is_regular_file(slozka / "archiv" / "den" / "data.csv"));
    EXPECT_EQ(disk, VysledekStartu::Chyba);
    EXPECT_EQ(fe.stavy.back(), "Nelze vytvořit adresář archivu \"D:\\Měření\\\"");
    // No folder of the drive's literal name anywhere.
    EXPECT_TRUE(fs::is_empty(jinde));
    EXPECT_FALSE(fs::exists(slozka / "D:"));
    EXPECT_FALSE(fs::exists(slozka / "D:\\Měření\\"));
}
