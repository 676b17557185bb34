// The polling and logging threads on their own: a stand-in for the one-channel
// read drives the polling thread, a stepping clock drives the logging thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/Vlakna.h"
#include "tests/engine/ZaznamFrontEnd.h"

namespace {

const RegionalSettings kCz = RegionalSettings::Czech();

// ---------------------------------------------------------------------------
// Stand-in read: answers per module address; can hold a read until released.

namespace nahrada {
struct Odpoved {
    uint8_t status = 0;
    std::array<uint8_t, 4> d{};
    bool vyjimka = false;
};
std::mutex m;
std::condition_variable cv;
std::map<uint8_t, Odpoved> odpovedi;
bool drzet = false;
bool vCteni = false;

void Reset() {
    std::lock_guard<std::mutex> l(m);
    odpovedi.clear();
    drzet = false;
    vCteni = false;
}

void Cti(uint8_t, HNDL, uint8_t adresa, uint8_t, uint8_t, uint8_t& parametr, uint8_t& d0,
         uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t* reply, TVysledekCteni&) {
    std::unique_lock<std::mutex> l(m);
    vCteni = true;
    cv.notify_all();
    cv.wait(l, [] { return !drzet; });
    vCteni = false;
    const Odpoved o = odpovedi[adresa];
    if (o.vyjimka) throw std::runtime_error("driver fault");
    status = o.status;
    if (o.status == 0) {
        parametr = 0;
        d0 = o.d[0], d1 = o.d[1], d2 = o.d[2], d3 = o.d[3];
        std::copy(o.d.begin(), o.d.end(), reply);
    } else {
        parametr = d0 = d1 = d2 = d3 = 0;
    }
}
} // namespace nahrada

int dummyHandle;

TKanal Kanal(uint8_t adresa, const char* format, int32_t desetiny) {
    TKanal k = VychoziKanal(adresa);
    k.Adresa = adresa;
    k.Format = format;
    k.Desetiny = desetiny;
    return k;
}

struct KomFixture : ::testing::Test {
    void SetUp() override {
        nahrada::Reset();
        cfg = VychoziCFG();
        kanaly = VychoziKanaly();
    }
    std::unique_ptr<TKomThread> Vlakno() {
        return std::make_unique<TKomThread>(cfg, 0, &dummyHandle, kanaly, stav, fe, kCz,
                                            nahrada::Cti);
    }
    TCFG cfg;
    TPoleKanal kanaly;
    TStavMereni stav;
    ZaznamFrontEnd fe;
};

TEST_F(KomFixture, ChannelsOfEveryFormatAndFailuresInOneCycle) {
    cfg.PocetKanalu = 5;
    cfg.ChybovaHodnota = 0;
    kanaly[0] = Kanal(1, "uint32", 1);
    kanaly[0].KonstK = 0.5;
    kanaly[1] = Kanal(2, "float32", 2);
    kanaly[2] = Kanal(3, "bool32", 0);
    kanaly[2].Maska = 240;
    kanaly[2].Posun = 4;
    kanaly[3] = Kanal(4, "text", 2);
    kanaly[4] = Kanal(9, "float32", 3);
    // A channel keeps whatever a previous run left until it is first read.
    for (int i = 0; i < 5; ++i)
        kanaly[size_t(i)].HodnotaS = "stare";
    nahrada::odpovedi[1] = {0, {5, 0, 0, 0}};
    nahrada::odpovedi[2] = {4, {}};                 // no reply
    nahrada::odpovedi[3] = {0, {0x2C, 0x01, 0, 0}}; // 300
    nahrada::odpovedi[4] = {0, {1, 2, 3, 4}};
    nahrada::odpovedi[9] = {0, {}, true}; // the read raises

    auto v = Vlakno();
    v->Start();
    ASSERT_TRUE(Pockej([&] { return stav.PocetCyklu.load() >= 2; }));
    EXPECT_TRUE(stav.MereniBezi.load());
    v->Terminate();
    v->Join();

    EXPECT_FALSE(stav.MereniBezi.load());
    EXPECT_FALSE(stav.CyklusDokoncen.load());
    EXPECT_TRUE(stav.NovyCyklus.load());
    // The first refresh shows the first channel read and "0" everywhere else.
    EXPECT_EQ(fe.prvniObnova, (std::vector<std::string>{"2,5", "0", "0", "0", "0"}));
    EXPECT_EQ(kanaly[0].HodnotaS, "2,5");
    EXPECT_EQ(kanaly[0].Hodnota_uint32, 2u);
    EXPECT_EQ(kanaly[1].HodnotaS, "0,00");
    EXPECT_EQ(kanaly[1].Status, 4);
    EXPECT_EQ(kanaly[2].HodnotaS, "2");
    EXPECT_EQ(kanaly[2].Hodnota_bool32, 2u);
    EXPECT_EQ(kanaly[3].HodnotaS, "0");
    EXPECT_EQ(kanaly[3].Status, 0);
    EXPECT_EQ(kanaly[4].HodnotaS, "0,000");
    EXPECT_EQ(kanaly[4].Status, 4);
    // The status line follows the most recent read only.
    EXPECT_EQ(fe.stavyMereni,
              (std::vector<std::string>{"Probíhá měření ...",
                                        "Chyba komunikace (4 - Timeout - no reply)"}));
    EXPECT_EQ(fe.panely, (std::vector<std::string>{"Probíhá měření", "CHYBA"}));
    EXPECT_EQ(fe.posledniStav, "Chyba komunikace (4 - Timeout - no reply)");
}

// One channel of three fails: the state panel says "CHYBA" from the first
// failure on and stays so while every cycle has one, through the good reads
// between; a whole cycle without a failure brings the running state back.
TEST_F(KomFixture, TheErrorPanelFollowsWholeCyclesNotSingleReads) {
    cfg.PocetKanalu = 3;
    for (uint8_t a = 1; a <= 3; ++a)
        kanaly[a - 1u] = Kanal(a, "uint32", 0);
    {
        std::lock_guard<std::mutex> l(nahrada::m);
        nahrada::odpovedi[1] = {0, {1, 0, 0, 0}};
        nahrada::odpovedi[2] = {4, {}};
        nahrada::odpovedi[3] = {0, {3, 0, 0, 0}};
    }
    auto v = Vlakno();
    v->Start();
    ASSERT_TRUE(Pockej([&] { return stav.PocetCyklu.load() >= 4; }));
    fe.S([&] { EXPECT_EQ(fe.sledPanelu, (std::vector<std::string>{"Probíhá měření", "CHYBA"})); });
    {
        std::lock_guard<std::mutex> l(nahrada::m);
        nahrada::odpovedi[2] = {0, {2, 0, 0, 0}};
    }
    const uint32_t cyklu = stav.PocetCyklu.load();
    ASSERT_TRUE(Pockej([&] { return stav.PocetCyklu.load() >= cyklu + 4; }));
    v->Terminate();
    v->Join();
    EXPECT_EQ(fe.sledPanelu,
              (std::vector<std::string>{"Probíhá měření", "CHYBA", "Probíhá měření"}));
    EXPECT_EQ(fe.posledniStav, "Probíhá měření ...");
}

TEST_F(KomFixture, FailedChannelKeepsLastGoodValueWhenAsked) {
    cfg.PocetKanalu = 1;
    cfg.ChybovaHodnota = 1;
    kanaly[0] = Kanal(1, "float32", 2);
    nahrada::odpovedi[1] = {0, {0x39, 0x30, 0x80, 0x02}};
    auto v = Vlakno();
    v->Start();
    ASSERT_TRUE(Pockej([&] { return stav.PocetCyklu.load() >= 1; }));
    {
        std::lock_guard<std::mutex> l(nahrada::m);
        nahrada::odpovedi[1].status = 58;
    }
    const uint32_t c = stav.PocetCyklu.load();
    ASSERT_TRUE(Pockej([&] { return stav.PocetCyklu.load() >= c + 2; }));
    v->Terminate();
    v->Join();
    EXPECT_EQ(kanaly[0].HodnotaS, "-123,45");
    EXPECT_EQ(kanaly[0].Hodnota_float32, -12345.0 / 10.0 / 10.0);
    EXPECT_EQ(kanaly[0].Status, 58);
    EXPECT_EQ(fe.posledniStav, "Chyba komunikace (58 - Unknown error code)");
}

TEST_F(KomFixture, TerminateDuringReadDropsTheRead) {
    cfg.PocetKanalu = 2;
    kanaly[0] = Kanal(1, "float32", 1);
    nahrada::drzet = true;
    auto v = Vlakno();
    v->Start();
    ASSERT_TRUE(Pockej([&] {
        std::lock_guard<std::mutex> l(nahrada::m);
        return nahrada::vCteni;
    }));
    v->Terminate();
    {
        std::lock_guard<std::mutex> l(nahrada::m);
        nahrada::odpovedi[1] = {0, {42, 0, 0, 0}};
        nahrada::drzet = false;
    }
    nahrada::cv.notify_all();
    v->Join();
    EXPECT_EQ(kanaly[0].HodnotaS, "0");
    EXPECT_EQ(kanaly[0].Status, 0);
    EXPECT_EQ(fe.obnov, 0);
    EXPECT_FALSE(stav.MereniBezi.load());
    EXPECT_EQ(stav.PocetCyklu.load(), 0u);
}

// ---------------------------------------------------------------------------
// The logging period's grid.

CivilTime Cas(int h, int m, int s, int ms, int d = 15) {
    return CivilTime{2026, 12, d, h, m, s, ms};
}

TEST(CasNaMrizce, RoundsMillisecondsToThePeriod) {
    const struct {
        int32_t perioda;
        int ms, expected;
    } cases[] = {
        {1, 123, 123},   {1, 999, 999},  {500, 499, 0},   {500, 500, 500},
        {500, 999, 500}, {1000, 999, 0}, {60000, 500, 0}, {2, 700, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.perioda << " " << c.ms);
        EXPECT_EQ(CasNaMrizce(Cas(10, 0, 0, c.ms), c.perioda).millisecond, c.expected);
    }
}

TEST(RozdilMs, AcrossMidnightMonthAndYear) {
    EXPECT_EQ(RozdilMs(Cas(23, 59, 59, 900, 15), Cas(0, 0, 0, 100, 16)), 200);
    EXPECT_EQ(RozdilMs(CivilTime{2026, 12, 31, 23, 59, 59, 999}, CivilTime{2027, 1, 1, 0, 0, 0, 0}),
              1);
    EXPECT_EQ(RozdilMs(Cas(10, 0, 1, 0), Cas(10, 0, 0, 0)), -1000);
    EXPECT_GT(RozdilMs(CivilTime{1900, 1, 1, 0, 0, 0, 0}, Cas(0, 0, 0, 0)), 0);
}

TEST(PeriodaMsZKodu, TableAndFallback) {
    EXPECT_EQ(PeriodaMsZKodu(0), 1);
    EXPECT_EQ(PeriodaMsZKodu(1), 500);
    EXPECT_EQ(PeriodaMsZKodu(7), 60000);
    EXPECT_EQ(PeriodaMsZKodu(12), 3600000);
    EXPECT_EQ(PeriodaMsZKodu(13), 1000);
    EXPECT_EQ(PeriodaMsZKodu(-1), 1000);
}

// A clock that moves on by a fixed step at every reading.
struct KrokoveHodiny {
    std::shared_ptr<std::atomic<int64_t>> ms;
    int64_t krok;
    CivilTime operator()() const {
        using namespace std::chrono;
        const int64_t t = ms->fetch_add(krok);
        const sys_days dny{days{t / 86400000}};
        const year_month_day ymd{dny};
        const int64_t zbytek = t % 86400000;
        return CivilTime{int(ymd.year()),          int(unsigned(ymd.month())),
                         int(unsigned(ymd.day())), int(zbytek / 3600000),
                         int(zbytek / 60000 % 60), int(zbytek / 1000 % 60),
                         int(zbytek % 1000)};
    }
};

KrokoveHodiny Hodiny(const CivilTime& start, int64_t krok) {
    return KrokoveHodiny{
        std::make_shared<std::atomic<int64_t>>(RozdilMs(CivilTime{1970, 1, 1, 0, 0, 0, 0}, start)),
        krok};
}

struct FileFixture : ::testing::Test {
    void SetUp() override {
        slozka = std::filesystem::path(::testing::TempDir()) /
                 ("qx_engine_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(slozka);
        std::filesystem::create_directories(slozka);
        cfg = VychoziCFG();
        cfg.PocetKanalu = 2;
        cfg.AdresarArchivu = slozka.string() + "/";
        cfg.JmenoSouboru = "a.csv";
        cfg.Volby = VolbaDatum | VolbaCas;
        kanaly = VychoziKanaly();
        kanaly[0].HodnotaS = "1,5";
        kanaly[1].HodnotaS = "2,5";
        kanaly[1].Status = 4;
        PripravArchiv(archiv, cfg);
        fe.archiv = &archiv;
    }
    void TearDown() override { std::filesystem::remove_all(slozka); }

    std::filesystem::path slozka;
    TCFG cfg;
    TPoleKanal kanaly;
    TArchivDat archiv;
    TStavMereni stav;
    ZaznamFrontEnd fe;
};

TEST_F(FileFixture, SampleTimesFallOnThePeriodsGridAnchoredAtTheFirstSample) {
    using T = std::array<uint16_t, 7>;
    const struct {
        int32_t perioda;
        CivilTime start;
        int64_t krok;
        std::vector<T> expected;
    } cases[] = {
        {500,
         Cas(10, 0, 0, 900),
         3,
         {{2026, 12, 15, 10, 0, 1, 0},
          {2026, 12, 15, 10, 0, 1, 500},
          {2026, 12, 15, 10, 0, 2, 0},
          {2026, 12, 15, 10, 0, 2, 500}}},
        {1000,
         Cas(10, 0, 17, 10),
         250,
         {{2026, 12, 15, 10, 0, 17, 0},
          {2026, 12, 15, 10, 0, 18, 0},
          {2026, 12, 15, 10, 0, 19, 0}}},
        {60000,
         Cas(10, 0, 17, 10),
         1000,
         {{2026, 12, 15, 10, 0, 18, 0},
          {2026, 12, 15, 10, 1, 18, 0},
          {2026, 12, 15, 10, 2, 18, 0}}},
        // The clock jumps by an hour at every reading: each reading is due.
        {2000,
         Cas(10, 0, 0, 30),
         3600000,
         {{2026, 12, 15, 11, 0, 0, 0}, {2026, 12, 15, 12, 0, 0, 0}, {2026, 12, 15, 13, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perioda);
        TStavMereni s;
        ZaznamFrontEnd f;
        f.archiv = &archiv;
        s.PeriodaMs.store(c.perioda);
        s.CyklusDokoncen.store(true);
        s.NovyCyklus.store(true);
        s.PocetVzorku.store(0);
        PripravArchiv(archiv, cfg);
        TFileThread v(cfg, kanaly, archiv, s, f, kCz, Hodiny(c.start, c.krok));
        v.Start();
        // The count rises before the sample reaches the front end: wait for what it shows.
        ASSERT_TRUE(
            Pockej([&] { return f.S([&] { return f.casy.size(); }) >= c.expected.size(); }));
        v.Terminate();
        v.Join();
        ASSERT_GE(f.casy.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(f.casy[i], c.expected[i]) << i;
        // Every sample counted, in order, and written.
        for (size_t i = 0; i < f.vzorky.size(); ++i)
            EXPECT_EQ(f.vzorky[i], i + 1);
        EXPECT_EQ(archiv.Ulozeno, f.vzorky.size());
    }
}

TEST_F(FileFixture, EveryCycleTakesOneSampleWithFullMilliseconds) {
    stav.PeriodaMs.store(1);
    stav.CyklusDokoncen.store(false);
    stav.NovyCyklus.store(true);
    TFileThread v(cfg, kanaly, archiv, stav, fe, kCz, Hodiny(Cas(10, 0, 0, 123), 1));
    v.Start();
    // No sample before the first cycle has completed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stav.PocetVzorku.load(), 0u);
    stav.CyklusDokoncen.store(true);
    ASSERT_TRUE(Pockej([&] { return stav.PocetVzorku.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stav.PocetVzorku.load(), 1u);
    EXPECT_FALSE(stav.NovyCyklus.load());
    stav.NovyCyklus.store(true);
    ASSERT_TRUE(Pockej([&] { return fe.S([&] { return fe.textyCasu.size(); }) >= 2; }));
    v.Terminate();
    v.Join();
    ASSERT_GE(fe.textyCasu.size(), 2u);
    // Not rounded: the stamp keeps the clock's millisecond.
    EXPECT_NE(fe.casy[0][DC_Milisekunda] % 500, 0);
    EXPECT_EQ(fe.textyCasu[0].size(), 12u);
    EXPECT_EQ(fe.textyCasu[0].substr(0, 9), "10:00:00.");
    // The sample carries the channels' texts and statuses.
    EXPECT_EQ(archiv.Vzorek.HodnotaS[0], "1,5");
    EXPECT_EQ(archiv.Vzorek.HodnotaS[1], "2,5");
    EXPECT_EQ(archiv.Vzorek.Status[1], 4);
    EXPECT_EQ(archiv.Vzorek.Desetiny[0], 3);
    EXPECT_TRUE(std::filesystem::exists(slozka / "a.csv"));
}

TEST_F(FileFixture, FailedWriteIsShownAndTheSampleStillCounts) {
    cfg.AdresarArchivu = (slozka / "chybi").string() + "/";
    PripravArchiv(archiv, cfg);
    stav.PeriodaMs.store(1);
    stav.CyklusDokoncen.store(true);
    stav.NovyCyklus.store(true);
    TFileThread v(cfg, kanaly, archiv, stav, fe, kCz, Hodiny(Cas(10, 0, 0, 0), 1));
    v.Start();
    // The count rises before the sample is written and before the thread
    // clears NovyCyklus, so wait for the write the front end saw instead.
    ASSERT_TRUE(Pockej([&] { return fe.S([&] { return fe.stavy.size(); }) >= 1; }));
    stav.NovyCyklus.store(true);
    ASSERT_TRUE(Pockej([&] { return fe.S([&] { return fe.stavy.size(); }) >= 2; }));
    v.Terminate();
    v.Join();
    // Shown with the file and the cause; taken samples count in the index,
    // not as written.
    ASSERT_EQ(fe.stavy.size(), 2u);
    for (const std::string& s : fe.stavy)
        EXPECT_TRUE(s.starts_with("Chyba zápisu do souboru (" + (slozka / "chybi").string())) << s;
    EXPECT_EQ(fe.vzorky, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(fe.chybyZapisu, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(archiv.Ulozeno, 2u);
}

// The task's record limit: the thread takes no sample past it, however fast
// the cycles come and however late the front end's check stops the run
// (qxlog looks every 100 ms; a Modbus TCP cycle takes a millisecond).
TEST_F(FileFixture, NoSamplePastTheTasksRecordLimit) {
    for (const int32_t perioda : {1, 1000}) {
        SCOPED_TRACE(perioda);
        TStavMereni s;
        ZaznamFrontEnd f;
        f.archiv = &archiv;
        cfg.PocetMereni = 3;
        s.PeriodaMs.store(perioda);
        s.CyklusDokoncen.store(true);
        s.NovyCyklus.store(true);
        PripravArchiv(archiv, cfg);
        // Every reading an hour on: each one is due, at either period.
        KrokoveHodiny hodiny = Hodiny(Cas(10, 0, 0, 30), 3600000);
        TFileThread v(cfg, kanaly, archiv, s, f, kCz, hodiny);
        v.Start();
        // A fresh cycle all the time: at the period of one cycle each one is
        // a sample.
        ASSERT_TRUE(Pockej([&] {
            s.NovyCyklus.store(true);
            return f.S([&] { return f.vzorky.size(); }) >= 3;
        }));
        // Fifty more readings of the clock, each with a fresh cycle.
        const int64_t po = hodiny.ms->load();
        ASSERT_TRUE(Pockej([&] {
            s.NovyCyklus.store(true);
            return hodiny.ms->load() - po >= 50 * 3600000LL;
        }));
        v.Terminate();
        v.Join();
        EXPECT_EQ(s.PocetVzorku.load(), 3u);
        EXPECT_EQ(f.S([&] { return f.vzorky.size(); }), 3u);
    }
}

// A cycle is complete and fresh, but the clock never comes early enough in
// a second to begin: the thread is aligning. A stop then ends it there; were
// it to wait for the clock, it would never end.
TEST_F(FileFixture, TerminateWhileAligningEndsAtOnce) {
    stav.PeriodaMs.store(1000);
    stav.CyklusDokoncen.store(true);
    stav.NovyCyklus.store(true);
    auto cteni = std::make_shared<std::atomic<int>>(0);
    auto pust = std::make_shared<std::atomic<bool>>(false);
    TFileThread v(cfg, kanaly, archiv, stav, fe, kCz, [cteni, pust] {
        cteni->fetch_add(1);
        return pust->load() ? Cas(10, 0, 1, 0) : Cas(10, 0, 0, 500);
    });
    v.Start();
    ASSERT_TRUE(Pockej([&] { return cteni->load() >= 2; })) << "the thread never read the clock";
    v.Terminate();
    const bool skoncilo = Pockej([&] { return v.Skoncilo(); });
    EXPECT_TRUE(skoncilo) << "a stop while aligning waits for the clock";
    // Let a thread that missed the stop go on, so that it can end at all.
    pust->store(true);
    v.Join();
    EXPECT_EQ(stav.PocetVzorku.load(), 0u);
    EXPECT_TRUE(fe.vzorky.empty());
}

} // namespace
