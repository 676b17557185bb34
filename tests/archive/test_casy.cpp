// Instants a logger that runs for decades meets: past 2038-01-19T03:14:07Z
// (the end of a 32-bit time_t), the leap day of 2096, the turn of 2099 to
// 2100 (not a leap year) and past 2106-02-07 (the end of an unsigned 32-bit
// count of seconds). The clock is injected wherever the code takes one: the
// civil time of an instant (LocalTime), the sample's stamp, the archive's
// names and rotation, the DBF header's date, the bus journal's stamps and the
// logging thread's clock. Local time is Central European, by its POSIX rule,
// so that no time zone data is needed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Pomocnik.h"
#include "bus/Hodiny.h"
#include "bus/Ovladac.h"
#include "engine/Vlakna.h"
#include "engine/ZpravyMqtt.h"
#include "tests/engine/ZaznamFrontEnd.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

const RegionalSettings kCz = RegionalSettings::Czech();

system_clock::time_point Okamzik(int64_t ms) {
    return system_clock::time_point(milliseconds(ms));
}

// Local time of the tests: Central European, summer time by the EU rule.
class MistniCas : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_bylo = tz != nullptr;
        if (tz) m_puvodni = tz;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override {
        if (m_bylo)
            ::setenv("TZ", m_puvodni.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    bool m_bylo = false;
    std::string m_puvodni;
};

struct Instant {
    int64_t utc_ms;    // since 1970-01-01T00:00:00Z
    CivilTime mistni;  // its local time
    const char* datum; // the Czech short date
    const char* cas;   // the sample's time text
};

// Samples in order; the archive tests below refer to them by index.
const Instant kInstanty[] = {
    {2147483647000, {2038, 1, 19, 4, 14, 7, 0}, "19.1.2038", "04:14:07.000"}, // last 32-bit second
    {2147483648000, {2038, 1, 19, 4, 14, 8, 0}, "19.1.2038", "04:14:08.000"}, // first after it
    {2147486400000, {2038, 1, 19, 5, 0, 0, 0}, "19.1.2038", "05:00:00.000"},
    {2147576400000, {2038, 1, 20, 6, 0, 0, 0}, "20.1.2038", "06:00:00.000"},
    {3981351600000, {2096, 2, 29, 12, 0, 0, 0}, "29.2.2096", "12:00:00.000"}, // leap day
    {4102441199999, {2099, 12, 31, 23, 59, 59, 999}, "31.12.2099", "23:59:59.999"},
    {4102441200000, {2100, 1, 1, 0, 0, 0, 0}, "1.1.2100", "00:00:00.000"},
    {4107538799000, {2100, 2, 28, 23, 59, 59, 0}, "28.2.2100", "23:59:59.000"},
    {4107538800000,
     {2100, 3, 1, 0, 0, 0, 0},
     "1.3.2100",
     "00:00:00.000"}, // 2100 has no 29 February
};

bool Stejne(const CivilTime& a, const CivilTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

std::string Text(const CivilTime& t) {
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) +
           " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
           std::to_string(t.second) + "." + std::to_string(t.millisecond);
}

} // namespace

TEST_F(MistniCas, LocalTimeOfInstantsPast2038) {
    for (const Instant& i : kInstanty) {
        const CivilTime t = LocalTime(Okamzik(i.utc_ms));
        EXPECT_TRUE(Stejne(t, i.mistni)) << i.utc_ms << ": " << Text(t);
    }
    // Summer time by the rule, long after any table of transitions ends.
    EXPECT_TRUE(Stejne(LocalTime(Okamzik(2540282400000)), CivilTime{2050, 7, 1, 12, 0, 0, 0}));
    // Past the end of an unsigned 32-bit count of seconds.
    EXPECT_TRUE(Stejne(LocalTime(Okamzik(4294967296000)), CivilTime{2106, 2, 7, 7, 28, 16, 0}));
    // The offset an MQTT sample carries.
    EXPECT_EQ(PosunUtc(std::time_t{4102441199}), 3600);
    EXPECT_EQ(PosunUtc(std::time_t{2540282400}), 7200);
}

TEST_F(MistniCas, SampleStampsAndJournal) {
    for (const Instant& i : kInstanty) {
        SCOPED_TRACE(i.utc_ms);
        const CivilTime t = LocalTime(Okamzik(i.utc_ms));
        TVzorek v;
        OznacVzorek(v, t, kCz);
        const std::array<uint16_t, 7> dc = {
            uint16_t(i.mistni.year),       uint16_t(i.mistni.month),  uint16_t(i.mistni.day),
            uint16_t(i.mistni.hour),       uint16_t(i.mistni.minute), uint16_t(i.mistni.second),
            uint16_t(i.mistni.millisecond)};
        EXPECT_EQ(v.DatumCas, dc);
        EXPECT_EQ(v.Datum, i.datum);
        EXPECT_EQ(v.Cas, i.cas);

        TDataZaklad d;
        d.Par.Regional = kCz;
        const uint8_t pozadavek[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ZurnalZacni(d, pozadavek, t);
        EXPECT_EQ(d.Diag_AktualniZ.Datum, i.datum);
        EXPECT_EQ(d.Diag_AktualniZ.Cas, i.cas);
        EXPECT_EQ(d.Diag_AktualniZ.Znacka,
                  uint32_t(((i.mistni.hour * 60 + i.mistni.minute) * 60 + i.mistni.second) * 1000 +
                           i.mistni.millisecond));
        EXPECT_EQ(CasOtevreni(kCz, t),
                  std::string(i.datum) + " " + std::string(i.cas).substr(0, 8));
    }
    // The journal's durations across the midnight into 2100.
    EXPECT_EQ(UplynuloMs(CasDneMs(kInstanty[5].mistni), CasDneMs(kInstanty[6].mistni)), 1u);
}

TEST(CasyVlakna, DifferencesAcrossTheYearsAhead) {
    const struct {
        CivilTime od, do_;
        int64_t ms;
    } pripady[] = {
        {kInstanty[0].mistni, kInstanty[1].mistni, 1000},
        {kInstanty[5].mistni, kInstanty[6].mistni, 1},
        {kInstanty[7].mistni, kInstanty[8].mistni, 1000}, // 2100: no leap day
        {{2096, 2, 28, 12, 0, 0, 0}, {2096, 3, 1, 12, 0, 0, 0}, 2 * 86400000LL}, // 2096: one
        {{1970, 1, 1, 0, 0, 0, 0}, kInstanty[6].mistni, 4102444800000},          // as UTC days
    };
    for (const auto& p : pripady)
        EXPECT_EQ(RozdilMs(p.od, p.do_), p.ms) << Text(p.od) << " " << Text(p.do_);
    const CivilTime t = CasNaMrizce(kInstanty[5].mistni, 500);
    EXPECT_TRUE(Stejne(t, CivilTime{2099, 12, 31, 23, 59, 59, 500}));
}

// ---------------------------------------------------------------------------
// Names and rotation of every scheme

namespace {

struct Schema {
    const char* nazev;
    int32_t typArchivu;
    // files at the end, each with the samples (indexes into kInstanty) it holds
    std::vector<std::pair<std::string, std::vector<int>>> soubory;
};

const Schema kSchemata[] = {
    {"Single", 0, {{"log.csv", {0, 1, 2, 3, 4, 5, 6, 7, 8}}}},
    // Three files of two samples: the first two are reused by the end.
    {"Cycle", 1, {{"QX_000.csv", {6, 7}}, {"QX_001.csv", {8}}, {"QX_002.csv", {4, 5}}}},
    {"Hourly",
     2,
     {{"QX_380119_041407.csv", {0, 1}},
      {"QX_380119_050000.csv", {2}},
      {"QX_380120_060000.csv", {3}},
      {"QX_960229_120000.csv", {4}},
      {"QX_991231_235959.csv", {5}},
      {"QX_000101_000000.csv", {6}},
      {"QX_000228_235959.csv", {7}},
      {"QX_000301_000000.csv", {8}}}},
    {"Daily",
     3,
     {{"QX_380119_041407.csv", {0, 1, 2}},
      {"QX_380120_060000.csv", {3}},
      {"QX_960229_120000.csv", {4}},
      {"QX_991231_235959.csv", {5}},
      {"QX_000101_000000.csv", {6}},
      {"QX_000228_235959.csv", {7}},
      {"QX_000301_000000.csv", {8}}}},
    {"Monthly",
     4,
     {{"QX_380119_041407.csv", {0, 1, 2, 3}},
      {"QX_960229_120000.csv", {4}},
      {"QX_991231_235959.csv", {5}},
      {"QX_000101_000000.csv", {6}},
      {"QX_000228_235959.csv", {7}},
      {"QX_000301_000000.csv", {8}}}},
};

void PrintTo(const Schema& s, std::ostream* os) {
    *os << s.nazev;
}

TArchivDat Archiv(const ScratchDir& d, int32_t typArchivu, int32_t typSouboru) {
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = typArchivu;
    cfg.AdresarArchivu = d.Folder();
    cfg.JmenoSouboru = "log.csv";
    cfg.PrefixSouboru = "QX_";
    cfg.TypSouboru = typSouboru;
    cfg.PocetSouboru = 3;
    cfg.PocetZaznamuS = 2;
    cfg.PocetKanalu = 1;
    cfg.Volby = VolbaDatum | VolbaCas;
    TArchivDat a;
    PripravArchiv(a, cfg);
    a.Vzorek.HodnotaS[0] = "1";
    return a;
}

} // namespace

class Rotace : public MistniCas, public ::testing::WithParamInterface<Schema> {};

TEST_P(Rotace, NamesAndFilesAfter2038AndAround2100) {
    const Schema& s = GetParam();
    ScratchDir d;
    TArchivDat a = Archiv(d, s.typArchivu, 1);
    for (const Instant& i : kInstanty) {
        const CivilTime t = LocalTime(Okamzik(i.utc_ms));
        OznacVzorek(a.Vzorek, t, kCz);
        ASSERT_EQ(ArchivujVzorek(a, t), "") << a.PricinaChyby;
    }
    std::vector<std::string> jmena;
    for (const auto& [jmeno, vzorky] : s.soubory) {
        jmena.push_back(jmeno);
        std::string obsah;
        for (int k : vzorky)
            obsah += std::string(kInstanty[k].datum) + ";" + kInstanty[k].cas + ";1\r\n";
        EXPECT_EQ(ReadAll(d.Path(jmeno)), obsah) << jmeno;
    }
    std::sort(jmena.begin(), jmena.end());
    EXPECT_EQ(FilesIn(d.Folder()), jmena);
}

INSTANTIATE_TEST_SUITE_P(Archiv, Rotace, ::testing::ValuesIn(kSchemata),
                         [](const auto& info) { return std::string(info.param.nazev); });

// The DBF header's date of the last update keeps the year modulo 100.
TEST_F(MistniCas, DbfHeaderDateOfEveryDay) {
    ScratchDir d;
    TArchivDat a = Archiv(d, 3, 2);
    for (size_t k : {size_t(1), size_t(4), size_t(6), size_t(8)}) {
        const Instant& i = kInstanty[k];
        const CivilTime t = LocalTime(Okamzik(i.utc_ms));
        OznacVzorek(a.Vzorek, t, kCz);
        ASSERT_EQ(ArchivujVzorek(a, t), "") << a.PricinaChyby;
        const std::string b = ReadAll(a.JmenoAktualni);
        ASSERT_GT(b.size(), 8u);
        EXPECT_EQ(b.substr(1, 3), std::string({char(i.mistni.year % 100), char(i.mistni.month),
                                               char(i.mistni.day)}))
            << a.JmenoAktualni;
        EXPECT_NE(b.find(std::string(i.datum)), std::string::npos);
    }
}

// The logging thread on a clock that crosses into 2100: samples on the grid,
// each in the file of its hour.
TEST_F(MistniCas, LoggingThreadIntoTheYear2100) {
    ScratchDir d;
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = 2;
    cfg.AdresarArchivu = d.Folder();
    cfg.PrefixSouboru = "QX_";
    cfg.TypSouboru = 1;
    cfg.PocetKanalu = 1;
    cfg.Volby = VolbaDatum | VolbaCas;
    TPoleKanal kanaly = VychoziKanaly();
    kanaly[0].HodnotaS = "1";
    TArchivDat archiv;
    PripravArchiv(archiv, cfg);
    TStavMereni stav;
    stav.PeriodaMs.store(500);
    stav.CyklusDokoncen.store(true);
    stav.NovyCyklus.store(true);
    ZaznamFrontEnd fe;
    fe.archiv = &archiv;
    // 50 ms a reading, from 23:59:58.950 local on the last day of 2099.
    auto ms = std::make_shared<int64_t>(4102441198950);
    TFileThread v(cfg, kanaly, archiv, stav, fe, kCz, [ms] {
        const CivilTime t = LocalTime(Okamzik(*ms));
        *ms += 50;
        return t;
    });
    v.Start();
    ASSERT_TRUE(Pockej([&] { return fe.S([&] { return fe.casy.size(); }) >= 4; }));
    v.Terminate();
    v.Join();
    using T = std::array<uint16_t, 7>;
    const T ocekavane[] = {{2099, 12, 31, 23, 59, 59, 0},
                           {2099, 12, 31, 23, 59, 59, 500},
                           {2100, 1, 1, 0, 0, 0, 0},
                           {2100, 1, 1, 0, 0, 0, 500}};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(fe.casy[k], ocekavane[k]) << k;
    // The clock ran on while the thread was being stopped: the file of the
    // first hour of 2100 may hold more samples.
    EXPECT_EQ(ReadAll(d.Path("QX_991231_235959.csv")),
              "31.12.2099;23:59:59.000;1\r\n31.12.2099;23:59:59.500;1\r\n");
    const std::string zacatek = "1.1.2100;00:00:00.000;1\r\n1.1.2100;00:00:00.500;1\r\n";
    EXPECT_EQ(ReadAll(d.Path("QX_000101_000000.csv")).substr(0, zacatek.size()), zacatek);
}
