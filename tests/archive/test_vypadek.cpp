// Power cuts at any instant (tests/archive/Vypadek.h builds the states a
// file system may be left in): runs of the three archive writers under every
// scheme's rotation, and saves of the task and settings files, each checked
// in every crash state the record allows:
// 1. every archive file opens (our reader; dbfread and pandas on a spread of
//    the states);
// 2. a DBF header never counts a record that is not wholly on the disk;
// 3. a text or CSV file ends with whole lines, or with one torn line, or
//    with zeros and lines after them (a hole), which the next append cuts
//    off before it writes (a torn line is never glued to a new sample); the
//    next append to a DBF table counts every record it holds and cuts a
//    torn one;
// 4. nothing written before the last completed sync is lost;
// 5. a task or settings file is the old or the new one, never empty or mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "archive/Synchronizace.h"
#include "task/Nastaveni.h"
#include "task/SouborUlohy.h"
#include "tests/archive/Pomocnik.h"
#include "tests/archive/Vypadek.h"
#include "tests/common/Proces.h"

namespace {

using vypadek::TStav;

constexpr int kKanalu = 40; // lines and records longer than a sector
constexpr uint32_t kVolby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
const char* const kPripony[] = {".txt", ".csv", ".dbf"};

uint32_t Le(const std::string& b, size_t od, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint32_t(static_cast<unsigned char>(b[od + i])) << (8 * i);
    return v;
}

// ---------------------------------------------------------------------------
// What one state of one file must hold

struct TNalez {
    std::string soubor, co;
};

// Whole records of a DBF table from its header on: each starts with a
// deletion flag and holds no zero byte (the writer never writes one).
size_t ZaznamuDBF(const std::string& b, size_t hlavicka, size_t delka) {
    size_t n = 0;
    for (size_t p = hlavicka; p + delka <= b.size(); p += delka, ++n) {
        if (b[p] != ' ' && b[p] != '*') break;
        if (std::find(b.begin() + long(p), b.begin() + long(p + delka), '\0') !=
            b.begin() + long(p + delka))
            break;
    }
    return n;
}

// Invariants 1 (the table's own structure) and 2.
std::string KontrolaDBF(const std::string& b) {
    if (b.size() < 32)
        return "shorter than a DBF header (" + std::to_string(b.size()) + " bytes): does not open";
    const size_t hlavicka = Le(b, 8, 2), delka = Le(b, 10, 2);
    if (b[0] != 3 || hlavicka < 33 || (hlavicka - 33) % 32 != 0 || delka < 2 ||
        b.size() < hlavicka || b[hlavicka - 1] != 0x0D)
        return "the header is not whole: does not open";
    const uint32_t pocet = Le(b, 4, 4);
    const size_t zaznamu = ZaznamuDBF(b, hlavicka, delka);
    if (pocet > zaznamu)
        return "the header counts " + std::to_string(pocet) + " records, " +
               std::to_string(zaznamu) + " are on the disk";
    return {};
}

// Invariant 4: what a round of syncs put on the disk is still there: the
// synced file's whole lines or records, unchanged, at the start of the state's.
std::string Ztrata(const std::string& synchronizovany, const std::string& obsah, bool existuje,
                   int typ) {
    if (!existuje) return "a synced file is missing";
    if (typ != 2) {
        const size_t cele = synchronizovany.rfind("\r\n");
        if (cele != std::string::npos &&
            obsah.compare(0, cele + 2, synchronizovany, 0, cele + 2) != 0)
            return "synced lines are lost";
        return {};
    }
    if (synchronizovany.size() < 32 || obsah.size() < 32) return "a synced table is lost";
    const size_t hlavicka = Le(synchronizovany, 8, 2), delka = Le(synchronizovany, 10, 2);
    const size_t zaznamu = ZaznamuDBF(synchronizovany, hlavicka, delka);
    if (ZaznamuDBF(obsah, hlavicka, delka) < zaznamu ||
        obsah.compare(hlavicka, zaznamu * delka, synchronizovany, hlavicka, zaznamu * delka) != 0)
        return "synced records are lost";
    return {};
}

// Invariants 1 and 3 for a text or CSV file: no zero bytes, every whole line
// is the header or a sample with all its columns; at most the last is torn.
// Zeros (a hole a power cut left in what was not yet synced, invariant 4
// keeps them out of what was) end what is checked: the next append cuts
// there.
std::string KontrolaTextu(const std::string& soubor, const std::string& zahlavi, char oddelovac,
                          size_t poli) {
    const std::string b = soubor.substr(0, soubor.find('\0'));
    if (b.empty()) return "empty file: does not open";
    size_t p = 0;
    bool prvni = true;
    while (true) {
        const size_t e = b.find("\r\n", p);
        if (e == std::string::npos) break;
        const std::string radek = b.substr(p, e - p);
        if (!(prvni && radek == zahlavi) &&
            size_t(std::count(radek.begin(), radek.end(), oddelovac)) + 1 != poli)
            return "a line that is not a whole sample: \"" + radek.substr(0, 60) + "\"";
        prvni = false;
        p = e + 2;
    }
    return {};
}

// ---------------------------------------------------------------------------
// A run of a writer

struct TScenar {
    const char* nazev;
    int typ;    // 0 .txt, 1 .csv, 2 .dbf
    int schema; // TypArchivu
    int vzorku;
};

// The sample times: across an hour, a day and a month for schemes 2 to 4.
CivilTime CasVzorku(int schema, int i) {
    CivilTime t = schema == 3   ? CivilTime{2017, 3, 5, 23, 59, 58, 0}
                  : schema == 4 ? CivilTime{2017, 3, 31, 23, 59, 58, 0}
                                : CivilTime{2017, 3, 5, 10, 59, 58, 0};
    t.second += i;
    while (t.second >= 60) {
        t.second -= 60;
        if (++t.minute == 60) {
            t.minute = 0;
            if (++t.hour == 24) {
                t.hour = 0;
                if (++t.day > (t.month == 3 ? 31 : 30)) {
                    t.day = 1;
                    ++t.month;
                }
            }
        }
    }
    return t;
}

TArchivDat StavArchivu(const std::string& slozka, int typ, int schema) {
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = schema;
    cfg.AdresarArchivu = slozka;
    cfg.JmenoSouboru = std::string("data") + kPripony[typ];
    cfg.PrefixSouboru = "QX_";
    cfg.TypSouboru = typ;
    cfg.PocetSouboru = 3;
    cfg.PocetZaznamuS = 2;
    cfg.PocetKanalu = kKanalu;
    cfg.Volby = int32_t(kVolby);
    TArchivDat a;
    PripravArchiv(a, cfg);
    for (int k = 0; k < kKanalu; ++k) {
        a.Vzorek.Nazev[size_t(k)] = "Kanál " + std::to_string(k);
        a.Vzorek.Desetiny[size_t(k)] = 2;
    }
    return a;
}

void NaplnVzorek(TArchivDat& a, int schema, int i) {
    OznacVzorek(a.Vzorek, CasVzorku(schema, i), RegionalSettings::Czech());
    for (int k = 0; k < kKanalu; ++k) {
        a.Vzorek.HodnotaS[size_t(k)] = std::to_string(i * 100 + k) + ",25";
        a.Vzorek.Status[size_t(k)] = uint8_t((i + k) % 7 == 0 ? 4 : 0);
    }
}

// Crash states checked, per writer, for the closing report.
std::map<std::string, size_t>& Pocty() {
    static std::map<std::string, size_t> p;
    return p;
}

class Vypadek : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        for (const auto& [co, n] : Pocty())
            std::printf("crash states checked, %s: %zu\n", co.c_str(), n);
    }

    // Runs the scenario under the recorder, then checks every state. The
    // faults found, each once.
    // Without `synchronizovat` the writers run with no sync table, as tests
    // and benchmarks use them: nothing reaches the disk in order.
    // `kazdy`: a round of syncs after every so many samples (2 puts them on
    // the rotation boundaries of the numbered files, 3 between them);
    // `selhava`: the round whose syncs of files fail (-1: none).
    std::vector<TNalez> Over(const TScenar& s, bool synchronizovat = true, int kazdy = 2,
                             int selhava = -1) {
        ScratchDir d;
        const std::string slozka = d.Folder();
        std::vector<size_t> synchronizovano; // events after each round of syncs
        std::vector<vypadek::TUdalost> udalosti;
        TStav pocatek;
        std::map<std::string, int> inody;
        {
            vypadek::Zaznamnik z(slozka);
            // The sync table's rounds come where the test puts them: after
            // every `kazdy` samples, so that the record holds appends both
            // before and after a sync, and the run's last round at its end.
            TSynchronizace sync(0, false);
            TArchivDat a = StavArchivu(slozka, s.typ, s.schema);
            if (synchronizovat) a.Synchronizace = &sync;
            int kolo = 0;
            for (int i = 0; i < s.vzorku; ++i) {
                NaplnVzorek(a, s.schema, i);
                const std::string chyba = ArchivujVzorek(a, CasVzorku(s.schema, i));
                // A failed sync is reported with the next sample.
                if (selhava < 0 || a.PricinaChyby.find(": sync: ") == std::string::npos) {
                    EXPECT_EQ(chyba, "") << i << " " << a.PricinaChyby;
                }
                if (i % kazdy == kazdy - 1) {
                    z.SelhatSynchronizace(kolo == selhava);
                    sync.Kolo();
                    z.SelhatSynchronizace(false);
                    // What a failed round synced is not sure.
                    if (kolo != selhava) synchronizovano.push_back(z.Pocet());
                    ++kolo;
                }
            }
            // A failed sync no sample has reported yet is the run's last
            // word; a damaged file never is.
            for (const std::string& c : sync.Dokonci()) {
                EXPECT_TRUE(selhava >= 0 && c.find(": sync: ") != std::string::npos) << c;
            }
            EXPECT_EQ(sync.Souboru(), 0u);
            synchronizovano.push_back(z.Pocet());
            udalosti = z.Udalosti();
            pocatek = z.Pocatek();
            inody = z.PocatecniInody();
        }
        const vypadek::Model m(pocatek, inody, udalosti);
        std::mt19937 rng(20170305);
        std::set<std::string> nalezy;
        std::vector<TNalez> vysledek;
        auto zapis = [&](const std::string& soubor, const std::string& co) {
            if (co.empty() || !nalezy.insert(co).second) return;
            vysledek.push_back({soubor, co});
        };
        std::set<std::string> overeneDalsi;
        size_t stavu = 0;
        const TArchivDat vzor = StavArchivu(slozka, s.typ, s.schema);
        const char oddelovac = s.typ == 1 ? ';' : '\t';
        const size_t poli = 3 + size_t((kKanalu + 31) / 32) + kKanalu;
        TArchivDat hlavicky = vzor;
        NaplnVzorek(hlavicky, s.schema, 0);
        const std::string zahlavi =
            s.typ == 0 ? RadekZahlaviTXT(hlavicky) : RadekZahlaviCSV(hlavicky);
        for (size_t n = 0; n <= udalosti.size(); ++n) {
            // What the last round of syncs before this instant put on the
            // disk, of the files still there now.
            // A file of a cycle removed since then is meant to go.
            TStav jisty;
            size_t od = 0;
            for (size_t mez : synchronizovano)
                if (mez <= n) {
                    // What the round's syncs covered: a DBF's flags and count
                    // written after them are not on the disk yet.
                    jisty = m.Trvaly(mez);
                    od = mez;
                }
            for (size_t u = od; u < n; ++u)
                if (udalosti[u].druh == vypadek::TUdalost::Smazani) jisty.erase(udalosti[u].cesta);
            const TStav ted = m.Uplny(n);
            m.Stavy(n, rng, 48, [&](const TStav& stav) {
                ++stavu;
                for (const auto& [cesta, obsah] : jisty)
                    if (ted.count(cesta) && !cesta.starts_with("."))
                        zapis(cesta,
                              Ztrata(obsah, stav.count(cesta) ? stav.at(cesta) : std::string(),
                                     stav.count(cesta), s.typ));
                for (const auto& [cesta, obsah] : stav) {
                    if (cesta.starts_with(".")) continue; // a file not yet in place
                    const std::string chyba = s.typ == 2
                                                  ? KontrolaDBF(obsah)
                                                  : KontrolaTextu(obsah, zahlavi, oddelovac, poli);
                    zapis(cesta, chyba);
                    if (!chyba.empty()) continue;
                    if (overeneDalsi.insert(obsah).second) {
                        zapis(cesta, DalsiZapis(d, obsah, s, zahlavi, oddelovac, poli));
                        if (overeneDalsi.size() <= 4 || overeneDalsi.size() % 8 == 0)
                            m_proCtenare.push_back(
                                UlozKopii(m_kopie, obsah, m_proCtenare.size(), s.typ));
                    }
                }
            });
        }
        if (synchronizovat) Pocty()[kPripony[s.typ]] += stavu;
        return vysledek;
    }

    // Appends the next sample to a copy of the state's file with the writer
    // itself; the result must hold every whole line or record of the state,
    // then the new one, and nothing torn.
    std::string DalsiZapis(const ScratchDir& d, const std::string& obsah, const TScenar& s,
                           const std::string& zahlavi, char oddelovac, size_t poli) {
        const std::string cesta = d.Path(std::string("dalsi") + kPripony[s.typ]);
        std::ofstream(cesta, std::ios::binary | std::ios::trunc) << obsah;
        TArchivDat a = StavArchivu(d.Folder(), s.typ, 0);
        a.JmenoAktualni = cesta;
        a.Ulozeno = 999;
        NaplnVzorek(a, 0, 99);
        // As the next run appends: with its sync table, to the end.
        TSynchronizace sync(0, false);
        a.Synchronizace = &sync;
        const std::string chyba = s.typ == 0   ? ZapisTXT(a)
                                  : s.typ == 1 ? ZapisCSV(a)
                                               : ZapisDBF(a, kToday);
        const std::vector<std::string> chybySync = sync.Dokonci();
        a.Synchronizace = nullptr;
        if (!chyba.empty()) return "the next append failed: " + a.PricinaChyby;
        if (!chybySync.empty()) return "the next append's sync failed: " + chybySync[0];
        const std::string po = ReadAll(cesta);
        if (s.typ == 2) {
            const size_t hlavicka = Le(obsah, 8, 2), delka = Le(obsah, 10, 2);
            const size_t pred = ZaznamuDBF(obsah, hlavicka, delka);
            const std::string novy = ZaznamDBF(a);
            if (Le(po, 4, 4) != pred + 1 || po.size() != hlavicka + (pred + 1) * delka + 1 ||
                po.back() != 0x1A)
                return "after the next append the table does not count exactly its whole records";
            if (po.compare(hlavicka + pred * delka, delka, novy) != 0 ||
                po.compare(hlavicka, pred * delka, obsah, hlavicka, pred * delka) != 0)
                return "the next append changed a whole record or wrote the new one wrongly";
            return {};
        }
        // Whole lines before a torn one, or before zeros.
        const std::string cista = obsah.substr(0, obsah.find('\0'));
        const size_t cele = cista.rfind("\r\n") == std::string::npos ? 0 : cista.rfind("\r\n") + 2;
        const std::string radek = (s.typ == 0 ? RadekVzorkuTXT(a) : RadekVzorkuCSV(a)) + "\r\n";
        std::string ocekavano = obsah.substr(0, cele);
        if (ocekavano.empty()) ocekavano = zahlavi + "\r\n";
        if (po != ocekavano + radek) {
            if (po.size() > cele && po.compare(0, cele, obsah, 0, cele) == 0 &&
                po.ends_with(radek) && po.size() != cele + radek.size())
                return "a torn line was glued to the next sample";
            return "the next append did not leave the whole lines and the new one";
        }
        return KontrolaTextu(po, zahlavi, oddelovac, poli);
    }

    static std::string UlozKopii(const ScratchDir& d, const std::string& obsah, size_t n, int typ) {
        const std::string cesta = d.Path("stav" + std::to_string(n) + kPripony[typ]);
        std::ofstream(cesta, std::ios::binary | std::ios::trunc) << obsah;
        return cesta;
    }

    // Invariant 1 in the readers' own hands: ours, dbfread and pandas, on a
    // spread of the states' files (one Python run for all of them).
    std::vector<std::string> OtevriVeCtenarich() {
        const std::vector<std::string>& soubory = m_proCtenare;
        std::vector<std::string> nalezy;
        for (const std::string& c : soubory) {
            const TDataArchivu data = CtiArchiv(c, RegionalSettings::Czech());
            for (const TVynechano& v : data.Vynechano)
                if (v.Druh == DruhVynechani::NelzeOtevrit || v.Druh == DruhVynechani::NeniArchiv)
                    nalezy.push_back("our reader does not open " + c);
        }
        if (soubory.empty()) return nalezy;
        std::vector<std::string> argv = {"/usr/bin/python3", QX_OTEVRI_ARCHIVY};
        argv.insert(argv.end(), soubory.begin(), soubory.end());
        const auto [status, vystup] = qxtest::VystupProgramu(argv);
        if (status == 77) {
            // scripts/setup installs both: a reader never run proves nothing.
            nalezy.push_back(
                "python3-dbfread or python3-pandas is not installed: run scripts/setup");
        } else if (status != 0) {
            for (size_t p = vystup.find("FAIL "); p != std::string::npos;
                 p = vystup.find("FAIL ", p + 1))
                nalezy.push_back("a Python reader: " + vystup.substr(p, vystup.find('\n', p) - p));
        }
        return nalezy;
    }

    ScratchDir m_kopie;
    std::vector<std::string> m_proCtenare;
};

const TScenar kScenare[] = {
    {"txt, one file", 0, 0, 4},       {"txt, numbered files", 0, 1, 7},
    {"txt, hourly files", 0, 2, 4},   {"txt, daily files", 0, 3, 4},
    {"txt, monthly files", 0, 4, 4},  {"csv, one file", 1, 0, 4},
    {"csv, numbered files", 1, 1, 7}, {"csv, hourly files", 1, 2, 4},
    {"csv, daily files", 1, 3, 4},    {"csv, monthly files", 1, 4, 4},
    {"dbf, one file", 2, 0, 4},       {"dbf, numbered files", 2, 1, 7},
    {"dbf, hourly files", 2, 2, 4},   {"dbf, daily files", 2, 3, 4},
    {"dbf, monthly files", 2, 4, 4},
};

// The rounds of syncs: on the numbered files' rotation boundaries and
// between them; a failing first round (new files not yet in place) and a
// failing later one (appends in place).
struct TKola {
    const char* nazev;
    int kazdy, selhava;
};
const TKola kKola[] = {
    {"a round every 2nd sample", 2, -1},
    {"a round every 3rd sample", 3, -1},
    {"every 3rd, the first round's syncs fail", 3, 0},
    {"every 2nd, the second round's syncs fail", 2, 1},
};

TEST_F(Vypadek, ArchiveWritersInEveryScheme) {
    for (const TKola& k : kKola) {
        for (const TScenar& s : kScenare) {
            SCOPED_TRACE(std::string(s.nazev) + ", " + k.nazev);
            const auto nalezy = Over(s, true, k.kazdy, k.selhava);
            for (const TNalez& n : nalezy)
                std::printf("%s, %s: %s: %s\n", s.nazev, k.nazev, n.soubor.c_str(), n.co.c_str());
            EXPECT_TRUE(nalezy.empty());
        }
    }
    const auto ctenari = OtevriVeCtenarich();
    for (const std::string& n : ctenari)
        std::printf("%s\n", n.c_str());
    std::printf("files opened in the readers: %zu\n", m_proCtenare.size());
    EXPECT_TRUE(ctenari.empty());
}

// The harness sees the faults the sync table prevents: run without it, a new
// file can be left empty and a DBF header can count records that are not on
// the disk.
TEST_F(Vypadek, WithoutSyncsTheFaultsAreFound) {
    std::set<std::string> nalezy;
    for (const TScenar& s : {kScenare[5], kScenare[10]}) {
        SCOPED_TRACE(s.nazev);
        for (const TNalez& n : Over(s, false))
            nalezy.insert(std::string(s.nazev) + ": " + n.co.substr(0, n.co.find(" (")));
    }
    for (const std::string& n : nalezy)
        std::printf("without syncs: %s\n", n.c_str());
    EXPECT_TRUE(nalezy.count("csv, one file: empty file: does not open"));
    EXPECT_TRUE(nalezy.count("dbf, one file: shorter than a DBF header"));
    EXPECT_TRUE(std::any_of(nalezy.begin(), nalezy.end(), [](const std::string& n) {
        return n.find("the header counts") != std::string::npos;
    }));
}

// What the program does to save its task ("Uložit", "Konec"): the task's
// fields and its channels in one save.
std::string UlozUlohuJakoProgram(const std::string& slozka, const TCFG& cfg, const TPoleKanal& k) {
    return UlozUlohuAKanaly(slozka, cfg, k, RegionalSettings::Czech());
}

// Saves of the task and settings files: every crash state holds the old
// file or the new one, whole (a file that did not exist may be missing).
TEST_F(Vypadek, TaskAndSettingsSaves) {
    ScratchDir d;
    const std::string slozka = d.Path("");
    TCFG stara = VychoziCFG();
    stara.JmenoUlohy = "Pec.qx";
    TPoleKanal kanaly = VychoziKanaly();
    ASSERT_EQ(UlozUlohuJakoProgram(slozka, stara, kanaly), "");
    ASSERT_EQ(UlozNastaveni(slozka, stara), "");
    const std::string staraUloha = ReadAll(d.Path("Pec.qx"));
    const std::string staraNastaveni = ReadAll(d.Path(JmenoNastaveni));

    TCFG nova = stara;
    nova.RS485_Baud = 19200;
    nova.PocetKanalu = 12;
    nova.JmenoUlohy = "Kotel.qx";
    for (int k = 0; k < 12; ++k)
        kanaly[size_t(k)].Nazev = "Teplota " + std::to_string(k);
    std::vector<vypadek::TUdalost> udalosti;
    TStav pocatek;
    std::map<std::string, int> inody;
    {
        vypadek::Zaznamnik z(slozka);
        nova.JmenoUlohy = "Pec.qx";
        ASSERT_EQ(UlozUlohuJakoProgram(slozka, nova, kanaly), ""); // over the old task
        nova.JmenoUlohy = "Kotel.qx";
        ASSERT_EQ(UlozUlohuJakoProgram(slozka, nova, kanaly), ""); // a new task file
        ASSERT_EQ(UlozNastaveni(slozka, nova), "");                // over the old settings
        udalosti = z.Udalosti();
        pocatek = z.Pocatek();
        inody = z.PocatecniInody();
    }
    const std::map<std::string, std::set<std::string>> dovolene = {
        {"Pec.qx", {staraUloha, ReadAll(d.Path("Pec.qx"))}},
        {"Kotel.qx", {ReadAll(d.Path("Kotel.qx"))}},
        {JmenoNastaveni, {staraNastaveni, ReadAll(d.Path(JmenoNastaveni))}},
    };
    const vypadek::Model m(pocatek, inody, udalosti);
    std::mt19937 rng(1);
    std::set<std::string> nalezy;
    size_t stavu = 0;
    for (size_t n = 0; n <= udalosti.size(); ++n) {
        m.Stavy(n, rng, 48, [&](const TStav& stav) {
            ++stavu;
            for (const auto& [jmeno, mozne] : dovolene) {
                auto it = stav.find(jmeno);
                if (it == stav.end()) {
                    if (jmeno != "Kotel.qx") nalezy.insert(jmeno + " is missing");
                } else if (!mozne.count(it->second)) {
                    nalezy.insert(jmeno + (it->second.empty()
                                               ? " is empty"
                                               : " is neither the old nor the new file"));
                }
            }
        });
    }
    Pocty()["task and settings saves"] += stavu;
    for (const std::string& n : nalezy)
        std::printf("saves: %s\n", n.c_str());
    EXPECT_TRUE(nalezy.empty());
}

} // namespace
