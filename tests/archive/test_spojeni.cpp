// The joining of a scheme's files: the set found from any one of them, read
// in time order onto one axis, and the reading's progress over the set.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "Pomocnik.h"
#include "Vzorky.h"
#include "archive/Cteni.h"
#include "archive/Sada.h"

// For each of the text, CSV and DBF types, a cycle of three files with two records each gets seven
// samples, so the writer wraps past its last file. Whichever file the set is found from, the set
// is read oldest file first. Samples 0 and 1 have been overwritten, so only five rows remain.
TEST(SadaArchivu, ACycleThatHasWrappedIsReadInTimeOrder) {
    for (const char* typ : {"txt", "csv", "dbf"}) {
        ScratchDir d;
        TCFG cfg = VychoziCFG();
        cfg.TypArchivu = 1;
        cfg.AdresarArchivu = d.Folder();
        cfg.PrefixSouboru = "QX_";
        // Maps the type to TypSouboru: txt gives 0, csv gives 1 and dbf gives 2.
        cfg.TypSouboru = std::string(typ) == "txt" ? 0 : std::string(typ) == "csv" ? 1 : 2;
        cfg.PocetSouboru = 3;
        cfg.PocetZaznamuS = 2;
        cfg.PocetKanalu = 2;
        cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas;
        TArchivDat a;
        PripravArchiv(a, cfg);
        a.Vzorek.Nazev[0] = "A";
        a.Vzorek.Nazev[1] = "B";
        // Samples 0..6: file 000 holds 6 after the wrap, 001 holds 2-3, 002 holds 4-5.
        ZapisVzorky(a, 7);
        const std::string pripona = std::string(".") + typ;
        // Each of the three files, used as the starting point, must find the same set and read it
        // in the same order.
        for (const std::string ktery : {"QX_000", "QX_001", "QX_002"}) {
            const TSadaArchivu s = NajdiSadu(d.Path(ktery + pripona));
            EXPECT_EQ(s.Schema, SchemaSady::Cyklus);
            EXPECT_EQ(s.Prefix, "QX_");
            ASSERT_EQ(s.Soubory.size(), 3u) << typ;
            const TDataArchivu r = CtiArchivy(s.Soubory, RegionalSettings::Czech());
            EXPECT_EQ(r.Soubory, (std::vector<std::string>{d.Path("QX_001" + pripona),
                                                           d.Path("QX_002" + pripona),
                                                           d.Path("QX_000" + pripona)}));
            ASSERT_EQ(r.PocetRadku(), 5u) << typ;
            // start is the time of sample 0. The expectation spaces the samples a second apart, so
            // row 0 is sample 2 at start + 2 and row 4 is sample 6 at start + 6.
            const double start = XZCasu({2017, 3, 5, 23, 59, 57, 0});
            for (int i = 0; i < 5; ++i) {
                EXPECT_DOUBLE_EQ(r.X[size_t(i)], start + 2 + i) << typ;
                // A channel's value is compared only where Selhalo gives false for that sample and
                // channel 0.
                if (!Selhalo(2 + i, 0)) {
                    EXPECT_DOUBLE_EQ(r.Kanaly[0].Hodnoty[size_t(i)], Hodnota(2 + i, 0));
                }
            }
        }
    }
}

// With no date or time columns, the files are ordered by their modification times, not by their
// numbers in the names.
TEST(SadaArchivu, WithoutDatesTheCycleIsOrderedByWhenEachFileWasWritten) {
    ScratchDir d;
    // Written 001, 002, 000: the index continues the run's count across them.
    const char* soubory[] = {"QX_001.csv", "QX_002.csv", "QX_000.csv"};
    for (int i = 0; i < 3; ++i) {
        // File i holds two index rows, 3 + 2i and 4 + 2i, with A = i in both. For i = 1 the rows
        // are "5;1" and "6;1".
        Zapis(d.Path(soubory[i]), "Index;A\r\n" + std::to_string(3 + 2 * i) + ";" +
                                      std::to_string(i) + "\r\n" + std::to_string(4 + 2 * i) + ";" +
                                      std::to_string(i) + "\r\n");
        // Sets access and modification times to 1000000 + 10i seconds. This makes 001 the oldest,
        // then 002, then 000.
        struct timespec t[2] = {{1000000 + i * 10, 0}, {1000000 + i * 10, 0}};
        ::utimensat(AT_FDCWD, d.Path(soubory[i]).c_str(), t, 0);
    }
    // The set is found from the middle file, 002.
    const TDataArchivu r =
        CtiArchivy(NajdiSadu(d.Path("QX_002.csv")).Soubory, RegionalSettings::Czech());
    EXPECT_EQ(r.Osa, OsaArchivu::Index);
    EXPECT_EQ(r.X, (std::vector<double>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r.Kanaly[0].Hodnoty, (std::vector<double>{0, 0, 1, 1, 2, 2}));
}

// Schemas 2, 3 and 4 each name files by prefix plus a yymmdd_hhmmss timestamp.
TEST(SadaArchivu, HourlyDailyAndMonthlyFilesAreFoundFromAnyOneAndJoined) {
    for (int schema : {2, 3, 4}) {
        ScratchDir d;
        TCFG cfg = VychoziCFG();
        cfg.TypArchivu = schema;
        cfg.AdresarArchivu = d.Folder();
        cfg.PrefixSouboru = "Kotel_";
        cfg.TypSouboru = 1;
        cfg.PocetKanalu = 1;
        cfg.Volby = VolbaZahlavi | VolbaDatum | VolbaCas;
        TArchivDat a;
        PripravArchiv(a, cfg);
        a.Vzorek.Nazev[0] = "T";
        // Three samples each side of the turn of a month (and so of day and hour).
        ZapisVzorky(a, 6, {2017, 3, 31, 23, 59, 57, 0});
        // A file of another prefix and a stray name are left out.
        Zapis(d.Path("Jiny_170401_000000.csv"), "T\r\n1\r\n");
        Zapis(d.Path("Kotel_poznamky.csv"), "T\r\n1\r\n");
        // Each schema makes exactly two files here: one for 31 March from 23:59:57, and one for 1
        // April from 00:00:00.
        const TSadaArchivu s = NajdiSadu(d.Path("Kotel_170331_235957.csv"));
        EXPECT_EQ(s.Schema, SchemaSady::PodleCasu);
        EXPECT_EQ(s.Soubory, (std::vector<std::string>{d.Path("Kotel_170331_235957.csv"),
                                                       d.Path("Kotel_170401_000000.csv")}));
        // Looking up by folder, prefix and extension must give the same list as looking up from
        // one of the files.
        EXPECT_EQ(NajdiSadu(d.Folder(), "Kotel_", ".csv").Soubory, s.Soubory);
        const TDataArchivu r = CtiArchivy(s.Soubory, RegionalSettings::Czech());
        ASSERT_EQ(r.PocetRadku(), 6u);
        // The joined axis runs continuously across the two files, from 23:59:57 to 00:00:02, which
        // is five seconds.
        EXPECT_DOUBLE_EQ(r.X[5] - r.X[0], 5.0);
    }
}

// mereni2.csv does not join mereni.csv's set, and a name that does not exist gives an empty list.
TEST(SadaArchivu, ASingleFileIsASetOfOne) {
    ScratchDir d;
    Zapis(d.Path("mereni.csv"), "A\r\n1\r\n");
    Zapis(d.Path("mereni2.csv"), "A\r\n1\r\n");
    const TSadaArchivu s = NajdiSadu(d.Path("mereni.csv"));
    EXPECT_EQ(s.Schema, SchemaSady::JedenSoubor);
    EXPECT_EQ(s.Soubory, std::vector<std::string>{d.Path("mereni.csv")});
    EXPECT_TRUE(NajdiSadu(d.Path("nic.csv")).Soubory.empty());
}

// poznamky.md and the folder slozka.csv are not listed. QX_.csv is a set of one on its own, and
// QX_003.txt is a cycle of one file.
TEST(SadaArchivu, AFolderListsEachArchiveOnce) {
    ScratchDir d;
    for (const char* j :
         {"QX_000.csv", "QX_001.csv", "QX_002.csv", "Kotel_170331_000000.dbf",
          "Kotel_170401_000000.dbf", "mereni.txt", "QX_003.txt", "poznamky.md", "QX_.csv"})
        Zapis(d.Path(j), "A\r\n1\r\n");
    ::mkdir(d.Path("slozka.csv").c_str(), 0700);
    // The expected sets in the order SadyVAdresari returns them: by prefix, where uppercase sorts
    // before lowercase, then by extension.
    struct Ocekavano {
        const char* prefix;
        const char* pripona;
        SchemaSady schema;
        size_t souboru;
    } ocekavano[] = {
        {"Kotel_", ".dbf", SchemaSady::PodleCasu, 2},   {"QX_", ".csv", SchemaSady::JedenSoubor, 1},
        {"QX_", ".csv", SchemaSady::Cyklus, 3},         {"QX_", ".txt", SchemaSady::Cyklus, 1},
        {"mereni", ".txt", SchemaSady::JedenSoubor, 1},
    };
    const std::vector<TSadaArchivu> sady = SadyVAdresari(d.Folder());
    ASSERT_EQ(sady.size(), std::size(ocekavano));
    for (size_t i = 0; i < sady.size(); ++i) {
        EXPECT_EQ(sady[i].Prefix, ocekavano[i].prefix) << i;
        EXPECT_EQ(sady[i].Pripona, ocekavano[i].pripona) << i;
        EXPECT_EQ(sady[i].Schema, ocekavano[i].schema) << i;
        EXPECT_EQ(sady[i].Soubory.size(), ocekavano[i].souboru) << i;
    }
    // What a set of the folder lists is what any one of its files finds.
    EXPECT_EQ(sady[2].Soubory, NajdiSadu(d.Path("QX_001.csv")).Soubory);
}

// A window reading in the background watches the bytes and may stop it.
TEST(SadaArchivu, ReadingTellsHowFarItCameAndStopsWhenAsked) {
    ScratchDir d;
    std::string velky = "Index;A\r\n";
    // The value "1,5" uses a decimal comma, which is why the readings pass
    // RegionalSettings::Czech().
    for (int i = 1; i <= 20000; ++i)
        velky += std::to_string(i) + ";1,5\r\n";
    Zapis(d.Path("QX_000.csv"), velky);
    // QX_001 continues the index at 20001, so the two files form a cycle of two.
    Zapis(d.Path("QX_001.csv"), "Index;A\r\n20001;2\r\n");
    const std::vector<std::string> sada = NajdiSadu(d.Path("QX_000.csv")).Soubory;
    ASSERT_EQ(sada.size(), 2u);
    // The total is the byte size of both files together, which Celkem_B must equal.
    const uint64_t celkem = velky.size() + std::string("Index;A\r\n20001;2\r\n").size();

    TPostupCteni postup;
    EXPECT_EQ(CtiArchivy(sada, RegionalSettings::Czech(), nullptr, &postup).PocetRadku(), 20001u);
    EXPECT_EQ(postup.Celkem_B.load(), celkem);
    // Progress must pass half of the large file but need not reach the total exactly.
    EXPECT_GT(postup.Precteno_B.load(), uint64_t(velky.size() / 2));
    EXPECT_LE(postup.Precteno_B.load(), celkem);

    // Asked to stop: a set reads no further file, a long file stops inside.
    TPostupCteni zrusene;
    // Stopping is requested before the read starts.
    zrusene.Zrusit = true;
    EXPECT_EQ(CtiArchivy(sada, RegionalSettings::Czech(), nullptr, &zrusene).PocetRadku(), 0u);
    // Read on its own, the long file stops partway, leaving fewer rows than it holds.
    EXPECT_LT(CtiArchiv(sada[0], RegionalSettings::Czech(), nullptr, &zrusene).PocetRadku(),
              20000u);
}
