// The archive reader against files written by this program's own writers,
// and against hand-made files for what the writers never make (damage, other
// code pages, a second header inside a file).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Pomocnik.h"
#include "Vzorky.h"
#include "archive/Cteni.h"
#include "archive/CteniPole.h"
#include "archive/Prubeh.h"

using namespace archiv_cteni;

// ---------------------------------------------------------------------------
// Field parsers

TEST(CteniPole, RealNumbersInEveryFormTheLoggerWrites) {
    struct Pripad {
        const char* text;
        bool ok;
        double hodnota;
    } pripady[] = {
        {"21,50", true, 21.5},
        {"-12345.678", true, -12345.678},
        {"  -12345.678", true, -12345.678},
        {"3 ", true, 3},
        {"0,000", true, 0},
        {"1,5E+17", true, 1.5e17},
        {"1E-5", true, 1e-5},
        {"4294967295", true, 4294967295.0},
        {"0.1", true, 0.1},
        {"123456789012345678901", true, 123456789012345678901.0},
        {"0,30000000000000004", true, 0.30000000000000004},
        {"", false, 0},
        {"abc", false, 0},
        {"1,2,3", false, 0},
        {"12a", false, 0},
        {"-", false, 0},
        {",", false, 0},
        {"1E", false, 0},
    };
    for (const Pripad& p : pripady) {
        double v = -1;
        EXPECT_EQ(CtiRealne(p.text, v), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(v, p.hodnota) << p.text;
        }
    }
    double v;
    ASSERT_TRUE(CtiRealne("INF", v));
    EXPECT_EQ(v, INFINITY);
    ASSERT_TRUE(CtiRealne("-INF", v));
    EXPECT_EQ(v, -INFINITY);
    ASSERT_TRUE(CtiRealne("NAN", v));
    EXPECT_TRUE(std::isnan(v));
}

// A table field is first read against the shape of the value before it in
// the same field; whatever way it takes, it must give what the general
// right-aligned parser gives, and a field of another shape must not pass.
TEST(CteniPole, FixedWidthFieldsReadAsTheGeneralParserReadsThem) {
    const char* texty[] = {"12.345", "-12.345",  "98.765",    "-0.001",   "0.5",    "-.5",
                           "7",      "99999999", "12345678",  "-1234567", "1234.5", "4321.0",
                           "0",      "1.",       "123456789", "1,5",      "1E5",    "-9999.99"};
    for (size_t sirka : {8u, 10u, 14u, 16u}) {
        auto pole = [&](const char* t) {
            std::string f(sirka, ' ');
            const size_t n = std::strlen(t);
            return n > sirka ? std::string() : f.replace(sirka - n, n, t);
        };
        for (const char* a : texty) {
            const std::string fa = pole(a);
            if (fa.empty()) continue;
            double va = 0;
            int desetinA = 0;
            const TvarPole ta = CisloVPoli(fa.data(), sirka, va, desetinA);
            double obecne = 0;
            ASSERT_EQ(ta == TvarPole::Cislo, CtiRealneVpravo(fa, obecne) &&
                                                 std::strchr(a, ',') == nullptr &&
                                                 std::strchr(a, 'E') == nullptr)
                << a;
            if (ta != TvarPole::Cislo) continue;
            EXPECT_EQ(va, obecne) << a;
            const TTvarCisla tvar = TvarCisla(fa.data(), sirka);
            for (const char* b : texty) {
                const std::string fb = pole(b);
                if (fb.empty()) continue;
                uint64_t m = 0;
                const bool podle = tvar.platny && CisliceTvaru(fb.data(), sirka, tvar, m);
                const bool stejnyTvar =
                    tvar.platny && std::strlen(a) == std::strlen(b) &&
                    std::strcspn(a, "-.") == std::strcspn(b, "-.") &&
                    (std::strchr(a, '-') != nullptr) == (std::strchr(b, '-') != nullptr) &&
                    (std::strchr(a, '.') != nullptr) == (std::strchr(b, '.') != nullptr) &&
                    std::strchr(b, ',') == nullptr && std::strchr(b, 'E') == nullptr;
                EXPECT_EQ(podle, stejnyTvar) << a << " then " << b << " in " << sirka;
                if (!podle) continue;
                double vb = 0;
                ASSERT_TRUE(CtiRealneVpravo(fb, vb)) << b;
                const double a2 = double(m) / kMocninyDeseti[tvar.desetin];
                EXPECT_EQ(tvar.zaporne ? -a2 : a2, vb) << a << " then " << b << " in " << sirka;
            }
        }
    }
}

TEST(CteniPole, TimesOfDayWithAnySeparator) {
    struct Pripad {
        const char* text;
        bool ok;
        double s;
    } pripady[] = {
        {"07:08:09.000", true, 7 * 3600 + 8 * 60 + 9},
        {"23:59:59.999", true, 86399.999},
        {"7.08.09,5", true, 7 * 3600 + 8 * 60 + 9.5},
        {"07:08:09", true, 25689},
        {"24:00:00.000", false, 0},
        {"07:08", false, 0},
        {"07:08:09.", false, 0},
        {"7:8:9x", false, 0},
    };
    for (const Pripad& p : pripady) {
        double s = -1;
        EXPECT_EQ(CtiCasDne(p.text, s), p.ok) << p.text;
        if (p.ok) {
            EXPECT_NEAR(s, p.s, 1e-9) << p.text;
        }
    }
}

TEST(CteniPole, DatesInTheUsersFormTheCzechAndEnglishFormsAndIso) {
    RegionalSettings uk = RegionalSettings::English();
    uk.shortDateFormat = "%d/%m/%Y";
    const int64_t brezen5 = DnyOdEpochy(2017, 3, 5);
    struct Pripad {
        const char* text;
        RegionalSettings rs;
        int64_t dny; // -1: no date
    } pripady[] = {
        {"5.3.2017", RegionalSettings::Czech(), brezen5},
        {"5. 3. 2017", RegionalSettings::Czech(), brezen5},
        {"05.03.17", RegionalSettings::Czech(), brezen5},
        {"3/5/2017", RegionalSettings::Czech(), brezen5}, // English form read on a Czech machine
        {"3/5/2017", RegionalSettings::English(), brezen5},
        {"5.3.2017", RegionalSettings::English(), brezen5}, // Czech form read on an English machine
        {"2017-03-05", RegionalSettings::English(), brezen5},
        {"2017-03-05", RegionalSettings::Czech(), brezen5},
        {"05/03/2017", uk, brezen5}, // the user's own order wins
        {"13/3/2017", RegionalSettings::English(), DnyOdEpochy(2017, 3, 13)}, // no 13th month
        {"29.2.2016", RegionalSettings::Czech(), DnyOdEpochy(2016, 2, 29)},
        {"29.2.2017", RegionalSettings::Czech(), -1},
        {"5.3", RegionalSettings::Czech(), -1},
        {"5.3/2017", RegionalSettings::Czech(), -1},
        {"21,50", RegionalSettings::Czech(), -1},
    };
    for (const Pripad& p : pripady) {
        int64_t d = -7;
        const bool ok = CtiDatum(p.text, TvarDatumu(p.rs), d);
        EXPECT_EQ(ok, p.dny >= 0) << p.text;
        if (ok) {
            EXPECT_EQ(d, p.dny) << p.text;
        }
    }
    int r, m, den;
    DatumZeDnu(brezen5, r, m, den);
    EXPECT_EQ((std::vector<int>{r, m, den}), (std::vector<int>{2017, 3, 5}));
}

// ---------------------------------------------------------------------------
// Every format and every combination of the optional columns

struct TPripadCteni {
    const char* pripona;
    uint32_t volby;
    int kanalu;
};

class CteniArchivu : public ::testing::TestWithParam<TPripadCteni> {};

TEST_P(CteniArchivu, ReadsBackWhatTheWriterWrote) {
    const TPripadCteni p = GetParam();
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), std::string("a") + p.pripona, p.kanalu, p.volby);
    a.Vzorek.Nazev[0] = "Teplota vody v kotli";
    if (p.kanalu > 2) a.Vzorek.Nazev[2] = "";
    constexpr int kVzorku = 5;
    ZapisVzorky(a, kVzorku);

    const bool dbf = std::string(p.pripona) == ".dbf";
    const bool hlavicka = dbf || (p.volby & VolbaZahlavi);
    const TNapovedaArchivu napoveda{p.volby, p.kanalu};
    const TDataArchivu r = CtiArchiv(d.Path(std::string("a") + p.pripona),
                                     RegionalSettings::Czech(), hlavicka ? nullptr : &napoveda);
    EXPECT_TRUE(r.Vynechano.empty());
    ASSERT_EQ(r.PocetRadku(), size_t(kVzorku));
    ASSERT_EQ(r.Kanaly.size(), size_t(p.kanalu));

    // Names: the header's (cut to 14 in a text file), "CH<k>" in a DBF
    // table, "Ch<k>" without a header.
    if (dbf) {
        EXPECT_EQ(r.Kanaly[0].Nazev, "CH0");
    } else if (hlavicka) {
        EXPECT_EQ(r.Kanaly[0].Nazev,
                  std::string(p.pripona) == ".txt" ? "Teplota vody v" : "Teplota vody v kotli");
        if (p.kanalu > 2) {
            EXPECT_EQ(r.Kanaly[2].Nazev, "Ch2");
        }
        if (p.kanalu > 1) {
            EXPECT_EQ(r.Kanaly[1].Nazev, "K1");
        }
    } else {
        EXPECT_EQ(r.Kanaly[0].Nazev, "Ch0");
    }

    const OsaArchivu osa = (p.volby & VolbaDatum) && (p.volby & VolbaCas) ? OsaArchivu::DatumCas
                           : (p.volby & VolbaIndex)                       ? OsaArchivu::Index
                                                                          : OsaArchivu::Radek;
    EXPECT_EQ(r.Osa, osa);
    const double start = XZCasu({2017, 3, 5, 23, 59, 57, 0});
    for (int s = 0; s < kVzorku; ++s) {
        // Across midnight the date column carries the day on.
        EXPECT_DOUBLE_EQ(r.X[size_t(s)], osa == OsaArchivu::DatumCas ? start + s : s + 1) << s;
        for (int k = 0; k < p.kanalu; ++k) {
            const double v = r.Kanaly[size_t(k)].Hodnoty[size_t(s)];
            if ((p.volby & VolbaChyba) && Selhalo(s, k))
                EXPECT_TRUE(std::isnan(v)) << "sample " << s << " channel " << k;
            else
                EXPECT_DOUBLE_EQ(v, Hodnota(s, k)) << "sample " << s << " channel " << k;
        }
    }
}

std::vector<TPripadCteni> VsechnyPripady() {
    std::vector<TPripadCteni> v;
    for (const char* pripona : {".txt", ".csv", ".dbf"})
        for (uint32_t volby = 0; volby < 32; ++volby)
            for (int kanalu : {1, 33})
                v.push_back({pripona, volby, kanalu});
    return v;
}

INSTANTIATE_TEST_SUITE_P(FormatyAVolby, CteniArchivu, ::testing::ValuesIn(VsechnyPripady()),
                         [](const ::testing::TestParamInfo<TPripadCteni>& i) {
                             return std::string(i.param.pripona + 1) + "_volby" +
                                    std::to_string(i.param.volby) + "_" +
                                    std::to_string(i.param.kanalu) + "kanalu";
                         });

// ---------------------------------------------------------------------------
// Files the writers do not make in one go

TEST(CteniArchivu, WithoutHeaderOrHintTheIndexDateAndTimeAreKnownByTheirShape) {
    for (const char* pripona : {".txt", ".csv"}) {
        ScratchDir d;
        TArchivDat a =
            StateFor(d.Folder(), std::string("a") + pripona, 3, VolbaIndex | VolbaDatum | VolbaCas);
        ZapisVzorky(a, 3);
        const TDataArchivu r =
            CtiArchiv(d.Path(std::string("a") + pripona), RegionalSettings::Czech());
        EXPECT_EQ(r.Osa, OsaArchivu::DatumCas) << pripona;
        ASSERT_EQ(r.Kanaly.size(), 3u) << pripona;
        EXPECT_DOUBLE_EQ(r.Kanaly[2].Hodnoty[1], Hodnota(1, 2));
        ASSERT_EQ(r.Vynechano.size(), 1u);
        EXPECT_EQ(r.Vynechano[0].Druh, DruhVynechani::OdhadnuteSloupce);
    }
}

TEST(CteniArchivu, TwoRunsAppendedToOneFileKeepTheIndexAxisRising) {
    for (const char* pripona : {".txt", ".csv", ".dbf"}) {
        ScratchDir d;
        const std::string jmeno = std::string("a") + pripona;
        TArchivDat a = StateFor(d.Folder(), jmeno, 2, VolbaZahlavi | VolbaIndex);
        ZapisVzorky(a, 3);
        // The second run appends without a header; its index starts at 1 again.
        TCFG cfg = VychoziCFG();
        cfg.AdresarArchivu = d.Folder();
        cfg.JmenoSouboru = jmeno;
        cfg.PocetKanalu = 2;
        cfg.Volby = VolbaZahlavi | VolbaIndex;
        PripravArchiv(a, cfg);
        ZapisVzorky(a, 2, {2017, 3, 5, 10, 0, 0, 0}, 10);
        const TDataArchivu r = CtiArchiv(d.Path(jmeno), RegionalSettings::Czech());
        EXPECT_TRUE(r.Vynechano.empty()) << pripona;
        EXPECT_EQ(r.Osa, OsaArchivu::Index);
        EXPECT_EQ(r.X, (std::vector<double>{1, 2, 3, 4, 5})) << pripona;
        EXPECT_DOUBLE_EQ(r.Kanaly[1].Hodnoty[3], Hodnota(10, 1));
    }
}

TEST(CteniArchivu, ASecondHeaderInsideAFileStartsItsOwnChannels) {
    ScratchDir d;
    Zapis(d.Path("a.csv"), "Index;Datum;\xC8"
                           "as;Teplota;Tlak\r\n"
                           "1;5.3.2017;10:00:00.000;21,50;1,013\r\n"
                           "2;5.3.2017;10:00:01.000;21,60;1,014\r\n"
                           "Index;Datum;\xC8"
                           "as;Tlak;Vlhkost;Teplota\r\n"
                           "1;5.3.2017;11:00:00.000;1,020;55;22,00\r\n");
    const TDataArchivu r = CtiArchiv(d.Path("a.csv"), RegionalSettings::Czech());
    EXPECT_TRUE(r.Vynechano.empty());
    EXPECT_EQ(r.Osa, OsaArchivu::DatumCas);
    ASSERT_EQ(r.Kanaly.size(), 3u);
    EXPECT_EQ(r.Kanaly[0].Nazev, "Teplota");
    EXPECT_EQ(r.Kanaly[2].Nazev, "Vlhkost");
    EXPECT_EQ(r.Kanaly[0].Hodnoty, (std::vector<double>{21.5, 21.6, 22.0}));
    EXPECT_DOUBLE_EQ(r.Kanaly[1].Hodnoty[2], 1.02);
    EXPECT_TRUE(std::isnan(r.Kanaly[2].Hodnoty[0]));
    EXPECT_EQ(r.Kanaly[2].Hodnoty[2], 55);
}

TEST(CteniArchivu, NamesInWindows1250AndInUtf8WithAByteOrderMark) {
    struct Pripad {
        std::string obsah;
        const char* jmeno;
    } pripady[] = {
        {"\xC8"
         "as;Teplota \xE8"
         "erpadla;\x8Atoudev\r\n07:00:00.000;1;2\r\n",
         "Teplota čerpadla"},
        {"\xEF\xBB\xBF"
         "Čas;Teplota čerpadla;Štoudev\r\n07:00:00.000;1;2\r\n",
         "Teplota čerpadla"},
        {"Čas;Teplota čerpadla;Štoudev\n07:00:00.000;1;2\n", "Teplota čerpadla"},
    };
    for (const Pripad& p : pripady) {
        ScratchDir d;
        Zapis(d.Path("a.csv"), p.obsah);
        const TDataArchivu r = CtiArchiv(d.Path("a.csv"), RegionalSettings::Czech());
        ASSERT_EQ(r.Kanaly.size(), 2u);
        EXPECT_EQ(r.Kanaly[0].Nazev, p.jmeno);
        EXPECT_EQ(r.Kanaly[1].Nazev, "Štoudev");
        EXPECT_EQ(r.Kanaly[1].Hodnoty, std::vector<double>{2});
    }
}

TEST(CteniArchivu, DatesInTheEnglishFormAndIsoDates) {
    for (const char* datum : {"3/5/2017", "2017-03-05", "5.3.2017"}) {
        ScratchDir d;
        Zapis(d.Path("a.csv"), std::string("Datum;\xC8"
                                           "as;A\r\n") +
                                   datum + ";07:00:00.000;1\r\n");
        for (const RegionalSettings& rs :
             {RegionalSettings::Czech(), RegionalSettings::English()}) {
            const TDataArchivu r = CtiArchiv(d.Path("a.csv"), rs);
            ASSERT_EQ(r.PocetRadku(), 1u) << datum;
            EXPECT_DOUBLE_EQ(r.X[0], XZCasu({2017, 3, 5, 7, 0, 0, 0})) << datum;
        }
    }
}

TEST(CteniArchivu, DamageIsSkippedAndSaid) {
    ScratchDir d;
    struct Pripad {
        const char* jmeno;
        std::string obsah;
        size_t radku;
        std::vector<DruhVynechani> druhy;
    } pripady[] = {
        {"torn.csv", "A;B\r\n1;2\r\n3;4\r\n5;", 2, {DruhVynechani::NeuplnyRadek}},
        {"torn.txt",
         "1             \t2             \r\n3             \t4   ",
         1,
         {DruhVynechani::NeuplnyRadek}},
        {"short.csv", "A;B\r\n1;2\r\n3\r\n5;6\r\n", 2, {DruhVynechani::ChybnyRadek}},
        {"stray.csv", "A;B\r\n1;2\r\nsome words\r\n5;6\r\n", 2, {DruhVynechani::ChybnyRadek}},
        {"binary.csv",
         std::string("\x00\x01\x02\xFF\xFE\r\n\x7F\x80", 10),
         0,
         {DruhVynechani::NeniArchiv}},
        {"empty.csv", "", 0, {}},
        {"missing.csv", "", 0, {DruhVynechani::NelzeOtevrit}},
        {"fake.dbf",
         "not a table at all, just a long line of text\r\n",
         0,
         {DruhVynechani::NeniArchiv}},
    };
    for (const Pripad& p : pripady) {
        if (std::string(p.jmeno) != "missing.csv") Zapis(d.Path(p.jmeno), p.obsah);
        const TDataArchivu r = CtiArchiv(d.Path(p.jmeno), RegionalSettings::Czech());
        EXPECT_EQ(r.PocetRadku(), p.radku) << p.jmeno;
        std::vector<DruhVynechani> druhy;
        for (const TVynechano& v : r.Vynechano)
            if (v.Druh != DruhVynechani::OdhadnuteSloupce) druhy.push_back(v.Druh);
        EXPECT_EQ(druhy, p.druhy) << p.jmeno;
    }
}

TEST(CteniArchivu, ACutTableGivesItsWholeRecords) {
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "a.dbf", 3, VolbaIndex | VolbaChyba);
    ZapisVzorky(a, 4);
    const std::string cele = ReadAll(d.Path("a.dbf"));
    const size_t zaznam = 14 * 5 + 1;
    // Cut inside the last record: three whole records, the header still
    // counting four.
    Zapis(d.Path("b.dbf"), cele.substr(0, cele.size() - 1 - zaznam / 2));
    TDataArchivu r = CtiArchiv(d.Path("b.dbf"), RegionalSettings::Czech());
    EXPECT_EQ(r.X, (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(r.Vynechano.size(), 2u);
    EXPECT_EQ(r.Vynechano[0].Druh, DruhVynechani::NeuplnyZaznam);
    EXPECT_EQ(r.Vynechano[0].Radek, 4u);
    EXPECT_EQ(r.Vynechano[1].Druh, DruhVynechani::PocetZaznamu);
    EXPECT_EQ(r.Vynechano[1].Udaj, 4u);
    // Cut right after a record: the end mark is missing, nothing else.
    Zapis(d.Path("c.dbf"), cele.substr(0, cele.size() - 1));
    r = CtiArchiv(d.Path("c.dbf"), RegionalSettings::Czech());
    EXPECT_EQ(r.PocetRadku(), 4u);
    EXPECT_TRUE(r.Vynechano.empty());
    // Cut inside the header: not a table.
    Zapis(d.Path("e.dbf"), cele.substr(0, 40));
    r = CtiArchiv(d.Path("e.dbf"), RegionalSettings::Czech());
    EXPECT_EQ(r.PocetRadku(), 0u);
    ASSERT_EQ(r.Vynechano.size(), 1u);
    EXPECT_EQ(r.Vynechano[0].Druh, DruhVynechani::NeniArchiv);
}

// ---------------------------------------------------------------------------
// Hostile files: what a file can make the reader hold

namespace {

// A DBF table of the given fields (name, width) and records (each with its
// deletion mark first), laid out as the table header says.
std::string Tabulka(const std::vector<std::pair<std::string, int>>& pole,
                    const std::vector<std::string>& zaznamy) {
    size_t delkaZaznamu = 1;
    for (const auto& p : pole)
        delkaZaznamu += size_t(p.second);
    std::string t(32, '\0');
    auto le = [&](size_t kde, size_t v, int bajtu) {
        for (int i = 0; i < bajtu; ++i)
            t[kde + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    t[0] = 0x03;
    le(4, zaznamy.size(), 4);
    le(8, 32 + 32 * pole.size() + 1, 2);
    le(10, delkaZaznamu, 2);
    for (const auto& [jmeno, sirka] : pole) {
        std::string f(32, '\0');
        f.replace(0, std::min<size_t>(jmeno.size(), 10), jmeno.substr(0, 10));
        f[11] = 'N';
        f[16] = char(sirka);
        t += f;
    }
    t += '\x0D';
    for (const std::string& z : zaznamy)
        t += z;
    return t + '\x1A';
}

// `n` names "<prefix>0", "<prefix>1", ... joined by `oddelovac`.
std::string Jmena(const std::string& prefix, int n, char oddelovac) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += (i ? std::string(1, oddelovac) : std::string()) + prefix + std::to_string(i);
    return r;
}

std::string Opakuj(const std::string& s, size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

// Bytes the heap hands out, mapped blocks included.
size_t Alokovano() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

} // namespace

// More channels than a task has, fields of no width: no archive of this
// program, refused with nothing held. Files whose lines or records are
// mostly no samples keep close to 8 bytes per value of what they gave,
// however many lines or records they have.
TEST(CteniArchivu, HostileFilesAreRefusedOrHoldOnlyWhatTheyGave) {
    ScratchDir d;
    const std::string radek256 = "1" + std::string(255, ';') + "\r\n";
    std::vector<std::string> smazane(10000, "*" + std::string(24, ' '));
    for (size_t i = 0; i < smazane.size(); i += 1000)
        smazane[i] = "      1.5     2.5     3.5";
    std::string hlavicka267 = "Index;Datum;Čas";
    for (int b = 0; b < 256; b += 32)
        hlavicka267 += ";Chyba" + std::to_string(b) + "-" + std::to_string(b + 31);
    hlavicka267 += ";" + Jmena("K", 256, ';') + "\r\n";
    const std::string vzorek267 =
        "1;5.3.2017;07:08:09.000" + Opakuj(";0", 8) + Opakuj(";1,5", 256) + "\r\n";
    struct Pripad {
        const char* jmeno;
        std::string obsah;
        bool odmitnuto;
        size_t radku, kanalu;
    } pripady[] = {
        {"wide.txt",
         "Index\t" + Jmena("K", 300, '\t') + "\r\n" +
             Opakuj("1\t" + Opakuj("1,5\t", 299) + "1,5\r\n", 3),
         true, 0, 0},
        {"wide.csv", Opakuj(Opakuj("1,5;", 299) + "1,5\r\n", 3), true, 0, 0},
        {"zero.dbf",
         Tabulka(std::vector<std::pair<std::string, int>>(200, {"CH", 0}),
                 std::vector<std::string>(100000, " ")),
         true, 0, 0},
        {"wide.dbf",
         Tabulka(std::vector<std::pair<std::string, int>>(300, {"CH", 1}),
                 std::vector<std::string>(3, " " + std::string(300, '1'))),
         true, 0, 0},
        // The largest file this program writes is no hostile one.
        {"full.csv", hlavicka267 + Opakuj(vzorek267, 2), false, 2, 256},
        // A header of 200 channels over 100,000 empty lines.
        {"empty.txt", Jmena("K", 200, '\t') + "\r\n" + Opakuj("\r\n", 100000), false, 0, 200},
        // One sample of 256 channels in every ten lines; the others no samples.
        {"sparse.csv",
         Jmena("K", 256, ';') + "\r\n" +
             Opakuj(radek256 + Opakuj(std::string(255, ';') + "\r\n", 9), 2000),
         false, 2000, 256},
        // Ten records among 10,000 deleted ones.
        {"deleted.dbf", Tabulka({{"CH0", 8}, {"CH1", 8}, {"CH2", 8}}, smazane), false, 10, 3},
    };
    for (const Pripad& p : pripady) {
        Zapis(d.Path(p.jmeno), p.obsah);
        const size_t pred = Alokovano();
        TDataArchivu r = CtiArchiv(d.Path(p.jmeno), RegionalSettings::Czech());
        const size_t drzeno = Alokovano() - std::min(pred, Alokovano());
        EXPECT_EQ(r.PocetRadku(), p.radku) << p.jmeno;
        EXPECT_EQ(r.Kanaly.size(), p.kanalu) << p.jmeno;
        std::vector<DruhVynechani> druhy;
        for (const TVynechano& v : r.Vynechano)
            druhy.push_back(v.Druh);
        if (p.odmitnuto) {
            EXPECT_EQ(druhy, std::vector<DruhVynechani>{DruhVynechani::NeniArchiv}) << p.jmeno;
        }
        // Within 1.5 times 8 bytes per value of the record (its axis too);
        // names and the list of what was skipped beside it.
        const double hodnot = double(r.PocetRadku()) * double(r.Kanaly.size() + 1);
        EXPECT_LE(double(PametDat(r)), 1.5 * 8 * hodnot) << p.jmeno;
        EXPECT_LE(double(drzeno), 1.5 * 8 * hodnot + 256 * 1024) << p.jmeno;
    }
}

// A later header whose channels would bring the file over a task's count
// is a damaged line, and the lines under it too: they would otherwise be
// read as the first run's channels.
TEST(CteniArchivu, ALaterHeaderOfTooManyChannelsEndsTheFilesSamples) {
    ScratchDir d;
    const std::string vzorek = Opakuj("1,5;", 199) + "1,5\r\n";
    Zapis(d.Path("runs.csv"), Jmena("A", 200, ';') + "\r\n" + Opakuj(vzorek, 2) +
                                  Jmena("B", 200, ';') + "\r\n" + Opakuj(vzorek, 2));
    const TDataArchivu r = CtiArchiv(d.Path("runs.csv"), RegionalSettings::Czech());
    EXPECT_EQ(r.PocetRadku(), 2u);
    EXPECT_EQ(r.Kanaly.size(), 200u);
    ASSERT_EQ(r.Vynechano.size(), 1u);
    EXPECT_EQ(r.Vynechano[0].Druh, DruhVynechani::ChybnyRadek);
    EXPECT_EQ(r.Vynechano[0].Radek, 4u);
    EXPECT_EQ(r.Vynechano[0].Pocet, 3u);
}

// Memory running out ends the reading of the file that needs it, never the
// process: within the reading's own bound, and under an address space too
// small for the file (in a child process, so that nothing else here feels
// the bound). Another file of the set is still read.
TEST(CteniArchivu, MemoryRunningOutEndsTheFilesReadingNotTheProcess) {
    ScratchDir d;
    // Two bytes a sample, sixteen bytes of columns: 16 MB of text for 128 MB,
    // more than the heap may keep free of earlier tests and the bound together.
    Zapis(d.Path("big.csv"), "A\n" + Opakuj("1\n", size_t(8) << 20));
    Zapis(d.Path("small.csv"), "A\n1\n2\n");
    const std::vector<std::string> sada = {d.Path("small.csv"), d.Path("big.csv")};
    auto tooBig = [&](const TDataArchivu& r) {
        return r.PocetRadku() == 2 && r.Vynechano.size() == 1 &&
               r.Vynechano[0].Druh == DruhVynechani::PrilisVelky &&
               r.Vynechano[0].Soubor == d.Path("big.csv") && PametDat(r) <= 2 * 2 * 8;
    };

    // First, while the heap holds nothing of earlier readings to reuse.
    // AddressSanitizer's allocator ends the process when the address space
    // runs out instead of letting new throw, so under it only the reading's
    // own bound below is tried.
#if !defined(__SANITIZE_ADDRESS__)
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The address space in use now and 24 MB more.
        long stranek = 0;
        std::ifstream("/proc/self/statm") >> stranek;
        const rlimit mez{rlim_t(stranek) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(24) << 20),
                         RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &mez) != 0) ::_exit(3);
        try {
            ::_exit(tooBig(CtiArchivy(sada, RegionalSettings::Czech())) ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int stav = 0;
    ASSERT_EQ(::waitpid(pid, &stav, 0), pid);
    ASSERT_TRUE(WIFEXITED(stav)) << "ended by signal " << WTERMSIG(stav);
    EXPECT_EQ(WEXITSTATUS(stav), 0) << "1: read otherwise, 2: the failed allocation came out";
#endif

    TPostupCteni postup;
    postup.MezPameti_B = 16 << 20;
    EXPECT_TRUE(tooBig(CtiArchivy(sada, RegionalSettings::Czech(), nullptr, &postup)));
    const TDataArchivu sam =
        CtiArchiv(d.Path("big.csv"), RegionalSettings::Czech(), nullptr, &postup);
    EXPECT_EQ(sam.PocetRadku(), 0u);
    ASSERT_EQ(sam.Vynechano.size(), 1u);
    EXPECT_EQ(sam.Vynechano[0].Druh, DruhVynechani::PrilisVelky);
    postup.MezPameti_B = 0; // half the machine's memory
    EXPECT_EQ(
        CtiArchiv(d.Path("big.csv"), RegionalSettings::Czech(), nullptr, &postup).PocetRadku(),
        size_t(8) << 20);
}

// ---------------------------------------------------------------------------
// Drawing by pixel column

TEST(BodyProSloupce, KeepTheExtremesOfEveryColumnAndBreakAtGaps) {
    // 100 points in 10 columns: a spike in column 3, a gap in column 6.
    std::vector<double> x(100), y(100);
    for (int i = 0; i < 100; ++i)
        x[size_t(i)] = i, y[size_t(i)] = i % 10;
    y[35] = 1000;
    y[64] = NAN;
    std::vector<double> vx, vy;
    BodyProSloupce(x.data(), y.data(), x.size(), 0, 100, 10, vx, vy);
    ASSERT_EQ(vx.size(), vy.size());
    EXPECT_LE(vx.size(), 4u * 11 + 2);
    EXPECT_NE(std::find(vy.begin(), vy.end(), 1000.0), vy.end());
    EXPECT_TRUE(std::is_sorted(vx.begin(), vx.end()));
    const size_t mezer =
        size_t(std::count_if(vy.begin(), vy.end(), [](double v) { return std::isnan(v); }));
    EXPECT_EQ(mezer, 1u);
    // Column by column the lowest and highest values are there.
    for (int c = 0; c < 10; ++c) {
        double lo = INFINITY, hi = -INFINITY;
        for (size_t i = 0; i < vx.size(); ++i)
            if (vx[i] >= c * 10 && vx[i] < c * 10 + 10 && !std::isnan(vy[i]))
                lo = std::min(lo, vy[i]), hi = std::max(hi, vy[i]);
        EXPECT_EQ(lo, 0) << c;
        EXPECT_EQ(hi, c == 3 ? 1000 : 9) << c;
    }
}

TEST(BodyProSloupce, TheOutputFollowsTheWidthNotTheNumberOfPoints) {
    for (size_t n : {size_t(10), size_t(1000), size_t(1000000)}) {
        std::vector<double> x(n), y(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = double(i), y[i] = std::sin(double(i));
        std::vector<double> vx, vy;
        BodyProSloupce(x.data(), y.data(), n, 0, double(n), 500, vx, vy);
        EXPECT_LE(vx.size(), std::min(n, size_t(4 * 501 + 2))) << n;
        // A zoom into the middle takes one point beyond each edge.
        BodyProSloupce(x.data(), y.data(), n, double(n) / 2 + 0.5, double(n) / 2 + 2.5, 500, vx,
                       vy);
        const double m = double(n / 2);
        EXPECT_EQ(vx, (std::vector<double>{m, m + 1, m + 2, m + 3})) << n;
    }
}

namespace {

// The points as bit patterns, so that two NaN breaks compare equal.
std::vector<uint64_t> Bity(const std::vector<double>& v) {
    std::vector<uint64_t> b(v.size());
    if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
    return b;
}

// The shapes of a plant's signals, with ties (steps, a coarse sawtooth) for
// the first-of-equal-extremes rule and NaN runs of every length for the breaks.
enum class TvarPrubehu { Sum, Pila, Sinus, SchodySMezerami, DlouheMezery, VseNan };

double HodnotaPrubehu(TvarPrubehu t, size_t i) {
    uint64_t h = (uint64_t(i) + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    switch (t) {
    case TvarPrubehu::Sum:
        return double(h % 1000) / 10.0;
    case TvarPrubehu::Pila:
        return double(i % 700 / 10);
    case TvarPrubehu::Sinus:
        return std::sin(double(i) * 0.0007);
    case TvarPrubehu::SchodySMezerami:
        // A failed read now and then, a run of them at every 5,000th.
        if (h % 97 == 0 || i % 5000 < 37) return NAN;
        return double(i / 900 % 7);
    case TvarPrubehu::DlouheMezery:
        // Runs of NaN longer than a second-level block, and single points
        // between them.
        if (i % 20011 < 9000 || (i % 20011 > 15000 && i % 3 != 0)) return NAN;
        return double(h % 50);
    case TvarPrubehu::VseNan:
        return NAN;
    }
    return 0;
}

} // namespace

TEST(BodyProSloupce, TheSummaryGivesExactlyThePointsOfThePlainPath) {
    const TvarPrubehu tvary[] = {TvarPrubehu::Sum,          TvarPrubehu::Pila,
                                 TvarPrubehu::Sinus,        TvarPrubehu::SchodySMezerami,
                                 TvarPrubehu::DlouheMezery, TvarPrubehu::VseNan};
    // Ranges as fractions of the data's span: whole, cutting blocks, one
    // half-open edge beyond the data, a sliver between two points, beyond
    // either end, empty and reversed.
    const std::pair<double, double> rozsahy[] = {
        {0, 1},          {-0.1, 1.1},      {0.1234567, 0.8765432},
        {0.3, 0.30001},  {0.5, 0.5000001}, {-0.5, -0.1},
        {1.2, 1.5},      {0.4, 0.4},       {0.6, 0.2},
        {0.0001, 0.9999}};
    for (size_t n : {size_t(0), size_t(1), size_t(5), size_t(63), size_t(64), size_t(65),
                     size_t(4097), size_t(10000), size_t(250007)}) {
        for (bool stejneX : {false, true}) {
            // Rising x, unevenly spaced; or three points at each x.
            std::vector<double> x(n);
            for (size_t i = 0; i < n; ++i)
                x[i] = stejneX ? double(i / 3) : double(i) * 1.5 + double(i % 7) * 0.1;
            const double a = n ? x.front() : 0, b = n ? x.back() : 1;
            for (TvarPrubehu t : tvary) {
                std::vector<double> y(n);
                for (size_t i = 0; i < n; ++i)
                    y[i] = HodnotaPrubehu(t, i);
                const TSouhrnPrubehu s = ShrnPrubeh(y.data(), n);
                ASSERT_EQ(s.Bloky.size(), n / kBlokPrubehu);
                for (int sirka : {1, 3, 7, 100, 1200, 400000}) {
                    for (auto [f0, f1] : rozsahy) {
                        const double x0 = a + (b - a) * f0, x1 = a + (b - a) * f1;
                        std::vector<double> vx, vy, rx, ry;
                        BodyProSloupce(x.data(), y.data(), n, x0, x1, sirka, vx, vy);
                        BodyProSloupce(x.data(), y.data(), n, x0, x1, sirka, &s, rx, ry);
                        ASSERT_EQ(Bity(rx), Bity(vx))
                            << "n " << n << " same x " << stejneX << " shape " << int(t)
                            << " width " << sirka << " range " << f0 << ".." << f1;
                        ASSERT_EQ(Bity(ry), Bity(vy))
                            << "n " << n << " same x " << stejneX << " shape " << int(t)
                            << " width " << sirka << " range " << f0 << ".." << f1;
                    }
                }
            }
        }
    }
}

TEST(BodyProSloupce, ASummaryOfFewerPointsIsNotUsed) {
    // A column that grew after it was summed up: its new points are read.
    std::vector<double> x(1000), y(1000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = double(i), y[i] = double(i % 10);
    const TSouhrnPrubehu s = ShrnPrubeh(y.data(), 500);
    y[700] = 99;
    std::vector<double> vx, vy, rx, ry;
    BodyProSloupce(x.data(), y.data(), x.size(), 0, 1000, 2, vx, vy);
    BodyProSloupce(x.data(), y.data(), x.size(), 0, 1000, 2, &s, rx, ry);
    EXPECT_EQ(rx, vx);
    EXPECT_EQ(ry, vy);
    EXPECT_NE(std::find(ry.begin(), ry.end(), 99.0), ry.end());
}

TEST(BodyProSloupce, AnArchiveReadOrJoinedComesSummedUp) {
    ScratchDir d;
    std::string a = "Index;A;B\r\n", b = "Index;A;B\r\n";
    for (int i = 1; i <= 9000; ++i)
        (i <= 5000 ? a : b) += std::to_string(i) + ";" + (i % 400 < 30 ? "x" : TextCisla(i % 77)) +
                               ";" + TextCisla(i * 0.5) + "\r\n";
    Zapis(d.Path("QX_000.csv"), a);
    Zapis(d.Path("QX_001.csv"), b);
    for (const TDataArchivu& r :
         {CtiArchiv(d.Path("QX_000.csv"), RegionalSettings::Czech()),
          CtiArchivy({d.Path("QX_000.csv"), d.Path("QX_001.csv")}, RegionalSettings::Czech())}) {
        ASSERT_EQ(r.Kanaly.size(), 2u);
        for (const TKanalArchivu& k : r.Kanaly) {
            EXPECT_EQ(k.Souhrn.Bodu, r.PocetRadku());
            std::vector<double> vx, vy, rx, ry;
            BodyProSloupce(r.X.data(), k.Hodnoty.data(), r.PocetRadku(), 100.5, 8000, 37, vx, vy);
            BodyProSloupce(r.X.data(), k.Hodnoty.data(), r.PocetRadku(), 100.5, 8000, 37, &k.Souhrn,
                           rx, ry);
            EXPECT_EQ(Bity(rx), Bity(vx));
            EXPECT_EQ(Bity(ry), Bity(vy));
        }
        EXPECT_GT(PametDat(r), r.PocetRadku() * 3 * sizeof(double));
    }
}
