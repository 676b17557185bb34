// Choice, naming and rotation of archive files.

#include <gtest/gtest.h>

#include "Pomocnik.h"

namespace {

// Builds a task for one channel with the scheme and file type given and the "QX_" prefix, so that
// each test changes only the fields it is about.
TCFG CfgFor(const ScratchDir& d, int scheme, int typ) {
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = scheme;
    cfg.AdresarArchivu = d.Folder();
    cfg.TypSouboru = typ;
    cfg.PrefixSouboru = "QX_";
    cfg.PocetKanalu = 1;
    cfg.Volby = VolbaIndex; // each line starts with its index: easy to trace
    return cfg;
}

// Stamps the pending sample with a civil time in Czech settings; the timed schemes name and switch
// files from this stamp, not from kToday.
void SetTime(TArchivDat& a, int y, int mo, int d, int h, int mi, int s) {
    OznacVzorek(a.Vzorek, CivilTime{y, mo, d, h, mi, s, 0}, RegionalSettings::Czech());
}

// Index column of every line of a CSV file written with VolbaIndex only.
std::vector<std::string> Indexes(const std::string& path) {
    // Keeps the text before the first ';' of each line, which with VolbaIndex alone is the index;
    // a line with no ';' is kept whole.
    std::vector<std::string> out;
    for (const auto& l : Lines(ReadAll(path)))
        out.push_back(l.substr(0, l.find(';')));
    return out;
}

} // namespace

// PripravArchiv copies every task field into the state, resets the stored count and leaves the
// sample's values alone.
TEST(PripravArchiv, CopiesTheTaskAndArmsTheFirstFile) {
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = 1;
    cfg.AdresarArchivu = "/data/";
    cfg.JmenoSouboru = "a.csv";
    cfg.PrefixSouboru = "P_";
    cfg.TypSouboru = 2;
    cfg.PocetSouboru = 7;
    cfg.PocetZaznamuS = 50;
    cfg.Volby = 31;
    cfg.PocetKanalu = 12;
    TArchivDat a;
    a.Ulozeno = 99;
    a.Vzorek.HodnotaS[0] = "kept";
    PripravArchiv(a, cfg);
    EXPECT_EQ(a.TypArchivu, 1);
    EXPECT_EQ(a.AdresarArchivu, "/data/");
    EXPECT_EQ(a.JmenoSouboru, "a.csv");
    EXPECT_EQ(a.JmenoAktualni, "a.csv");
    EXPECT_EQ(a.PrefixSouboru, "P_");
    EXPECT_EQ(a.TypSouboru, 2);
    EXPECT_EQ(a.PocetSouboru, 7);
    EXPECT_EQ(a.PocetZaznamuS, 50);
    EXPECT_EQ(a.Volby, 31u);
    EXPECT_EQ(a.PocetKanalu, 12);
    // With 7 files and 50 records per file the counters are set to 1007 and 51, both past anything
    // the cycle reaches, so the first sample opens file 000 as record 1 (see the cycle test
    // below).
    EXPECT_EQ(a.CisloAktualni, 1007);
    EXPECT_EQ(a.ZaznamAktualni, 51);
    EXPECT_EQ(a.Ulozeno, 0u);
    EXPECT_EQ(a.Vzorek.HodnotaS[0], "kept");
}

// The name is the prefix, then yymmdd_hhmmss: 2017 gives 17 and 2109 gives 09, and the
// milliseconds are dropped, not rounded, so 59.999 s stays 59.
TEST(JmenoPodleCasu, TwoDigitFieldsWithoutMilliseconds) {
    struct Case {
        std::string prefix;
        CivilTime t;
        std::string name;
    };
    const Case cases[] = {
        {"QX_", {2017, 3, 5, 7, 8, 9, 500}, "QX_170305_070809"},
        {"", {2000, 12, 31, 23, 59, 59, 999}, "001231_235959"},
        {"a", {2109, 1, 1, 0, 0, 0, 0}, "a090101_000000"},
    };
    for (const auto& c : cases) {
        TArchivDat a;
        a.PrefixSouboru = c.prefix;
        OznacVzorek(a.Vzorek, c.t, RegionalSettings::Czech());
        EXPECT_EQ(JmenoPodleCasu(a), c.name);
    }
}

// The date follows the regional order and padding (5.3.2017 against 03/05/2017), while the time
// always carries three millisecond digits; DatumCas keeps the raw fields.
TEST(OznacVzorek, DateFollowsRegionalSettingsAndTimeHasMilliseconds) {
    TVzorek v;
    OznacVzorek(v, CivilTime{2017, 3, 5, 7, 8, 9, 45}, RegionalSettings::Czech());
    EXPECT_EQ(v.Datum, "5.3.2017");
    EXPECT_EQ(v.Cas, "07:08:09.045");
    EXPECT_EQ(v.DatumCas, (std::array<uint16_t, 7>{2017, 3, 5, 7, 8, 9, 45}));
    RegionalSettings other = RegionalSettings::English();
    // Changing only the separator shows that the time's separators come from the settings.
    other.timeSeparator = '.';
    OznacVzorek(v, CivilTime{2017, 3, 5, 17, 0, 1, 500}, other);
    EXPECT_EQ(v.Datum, "03/05/2017");
    EXPECT_EQ(v.Cas, "17.00.01.500");
}

// Scheme 0 writes one file under the task's own name; the writer is picked from the last extension
// without regard to case, so "v.1.csv.bak" and a name without an extension get the text writer.
TEST(Rotace, SingleFileWriterFollowsTheExtensionAndTheNameKeepsItsCase) {
    struct Case {
        std::string name;
        std::string firstBytes; // what the chosen writer puts first
    };
    // Text pads each field to 14 characters and ends it with a tab, CSV separates fields with ';',
    // and a table starts with the byte 0x03.
    const Case cases[] = {
        {"Data.CSV", "1;1\r\n"},
        {"data.csv", "1;1\r\n"},
        {"Data.Dbf", std::string(1, '\x03')},
        {"data.log", "1             \t1             \r\n"},
        {"data", "1             \t1             \r\n"},
        {"data.txt", "1             \t1             \r\n"},
        {"v.1.csv.bak", "1             \t1             \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir d;
        TCFG cfg = CfgFor(d, 0, 0);
        cfg.JmenoSouboru = c.name;
        TArchivDat a;
        PripravArchiv(a, cfg);
        a.Vzorek.HodnotaS[0] = "1";
        // An empty string means the sample was written.
        EXPECT_EQ(ArchivujVzorek(a, kToday), "");
        EXPECT_EQ(a.JmenoAktualni, d.Path(c.name));
        EXPECT_EQ(FilesIn(d.Folder()), std::vector<std::string>{c.name});
        EXPECT_EQ(ReadAll(d.Path(c.name)).substr(0, c.firstBytes.size()), c.firstBytes);
    }
}

// Scheme 1 cycles through numbered files; a file takes PocetZaznamuS samples, and on wrapping, the
// 7th sample empties 000 before writing to it.
TEST(Rotace, CycleOfThreeFilesOfTwoRecords) {
    ScratchDir d;
    TCFG cfg = CfgFor(d, 1, 1);
    cfg.PocetSouboru = 3;
    cfg.PocetZaznamuS = 2;
    TArchivDat a;
    PripravArchiv(a, cfg);
    const char* expected[] = {"QX_000.csv", "QX_000.csv", "QX_001.csv", "QX_001.csv",
                              "QX_002.csv", "QX_002.csv", "QX_000.csv", "QX_000.csv"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        EXPECT_EQ(a.JmenoAktualni, d.Path(expected[i]));
        EXPECT_EQ(a.Ulozeno, static_cast<uint32_t>(i + 1));
        // ZaznamAktualni is the record number inside the current file: 1, 2, 1, 2 ...
        EXPECT_EQ(a.ZaznamAktualni, i % 2 + 1);
    }
    // File 000 was emptied before sample 7; the index keeps counting across files.
    EXPECT_EQ(Indexes(d.Path("QX_000.csv")), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(Indexes(d.Path("QX_001.csv")), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(Indexes(d.Path("QX_002.csv")), (std::vector<std::string>{"5", "6"}));
}

// Type 0 gives .txt, 1 gives .csv and 2 gives .dbf; a type outside 0..2 is written as text and
// stored back as 0.
TEST(Rotace, CycleNamesHaveAtLeastThreeDigitsAndTheTypeExtension) {
    struct Case {
        std::string prefix;
        int typ;
        int files;
        int samples;
        std::string last; // name of the file of the last sample
    };
    // With one record per file, sample k lands in file k-1; 1001 files need four digits, so
    // "big1000".
    const Case cases[] = {
        {"QX_", 1, 10, 8, "QX_007.csv"}, {"", 1, 10, 1, "000.csv"},
        {"", 0, 50, 43, "042.txt"},      {"m", 2, 12, 12, "m011.dbf"},
        {"x", 7, 3, 2, "x001.txt"}, // unknown type: text, and repaired
        {"y", -1, 3, 1, "y000.txt"},     {"big", 0, 1001, 1001, "big1000.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        ScratchDir d;
        TCFG cfg = CfgFor(d, 1, c.typ);
        cfg.PrefixSouboru = c.prefix;
        cfg.PocetSouboru = c.files;
        cfg.PocetZaznamuS = 1;
        TArchivDat a;
        PripravArchiv(a, cfg);
        for (int i = 0; i < c.samples; ++i)
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        EXPECT_EQ(a.JmenoAktualni, d.Path(c.last));
        // The stored type shows the repair of types 7 and -1.
        EXPECT_EQ(a.TypSouboru, c.typ >= 0 && c.typ <= 2 ? c.typ : 0);
    }
}

// A fresh PripravArchiv resets the counters, so the next sample goes to file 000 again, with its
// index starting over at 1.
TEST(Rotace, SecondRunRestartsAtTheFirstFileAndEmptiesIt) {
    ScratchDir d;
    TCFG cfg = CfgFor(d, 1, 1);
    cfg.PocetSouboru = 3;
    cfg.PocetZaznamuS = 2;
    TArchivDat a;
    PripravArchiv(a, cfg);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ArchivujVzorek(a, kToday), ""); // reaches file 002
    // The first run ended on record 1 of file 002.
    PripravArchiv(a, cfg);
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    EXPECT_EQ(a.JmenoAktualni, d.Path("QX_000.csv"));
    EXPECT_EQ(Indexes(d.Path("QX_000.csv")), std::vector<std::string>{"1"});
    // The rest of the first run's cycle is still there until the cycle reaches it.
    EXPECT_EQ(Indexes(d.Path("QX_001.csv")), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(Indexes(d.Path("QX_002.csv")), (std::vector<std::string>{"5"}));
}

// Each timed scheme opens a new file, named by the sample that starts it, only when one field
// changes: scheme 2 the hour, 3 the day, 4 the month.
TEST(Rotace, TimedFilesStartWhenTheComparedPartChanges) {
    struct Step {
        int y, mo, d, h, mi, s;
        const char* file;
    };
    struct Case {
        int scheme;
        std::vector<Step> steps;
    };
    // In scheme 2 a jump of exactly one day keeps the same hour, so the file is kept.
    const Case cases[] = {
        {2,
         {{2017, 3, 5, 10, 59, 58, "QX_170305_105958.txt"},
          {2017, 3, 5, 10, 59, 59, "QX_170305_105958.txt"},
          {2017, 3, 5, 11, 0, 0, "QX_170305_110000.txt"},
          {2017, 3, 6, 11, 0, 1, "QX_170305_110000.txt"}}}, // same hour of another day
        {3,
         {{2017, 3, 5, 14, 30, 5, "QX_170305_143005.txt"},
          {2017, 3, 5, 23, 59, 59, "QX_170305_143005.txt"},
          {2017, 3, 6, 0, 0, 7, "QX_170306_000007.txt"},
          {2017, 3, 6, 9, 0, 0, "QX_170306_000007.txt"}}},
        {4,
         {{2017, 3, 31, 23, 0, 0, "QX_170331_230000.txt"},
          {2017, 4, 1, 0, 0, 0, "QX_170401_000000.txt"},
          {2017, 4, 30, 8, 0, 0, "QX_170401_000000.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        ScratchDir d;
        TArchivDat a;
        PripravArchiv(a, CfgFor(d, c.scheme, 0));
        for (const auto& s : c.steps) {
            SetTime(a, s.y, s.mo, s.d, s.h, s.mi, s.s);
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
            EXPECT_EQ(a.JmenoAktualni, d.Path(s.file));
        }
    }
}

// Both runs get the same timed name; the second run appends to the file that already exists, with
// no second header, and its index restarts at 1.
TEST(Rotace, TwoRunsInTheSameSecondShareOneFileWithOneHeader) {
    ScratchDir d;
    TCFG cfg = CfgFor(d, 2, 1);
    cfg.Volby = VolbaZahlavi | VolbaIndex;
    TArchivDat a;
    for (int run = 0; run < 2; ++run) {
        PripravArchiv(a, cfg);
        a.Vzorek.HodnotaS[0] = "7";
        SetTime(a, 2017, 3, 5, 10, 0, 0);
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    }
    EXPECT_EQ(FilesIn(d.Folder()), std::vector<std::string>{"QX_170305_100000.csv"});
    // Lines end in CRLF, and the header names the index column and channel 0.
    EXPECT_EQ(ReadAll(d.Path("QX_170305_100000.csv")), "Index;Ch0\r\n1;7\r\n2;7\r\n1;7\r\n2;7\r\n");
}

// The folder does not exist yet, so creating the first file fails.
TEST(Rotace, FailedWritesStillCountAndTheNextSampleTriesAgain) {
    ScratchDir d;
    TCFG cfg = CfgFor(d, 1, 1);
    cfg.AdresarArchivu = d.Folder() + "gone/";
    cfg.PocetSouboru = 2;
    cfg.PocetZaznamuS = 2;
    TArchivDat a;
    PripravArchiv(a, cfg);
    // A failed write still counts as stored and uses up record 1 of file 000.
    EXPECT_EQ(ArchivujVzorek(a, kToday), "Chyba zápisu do souboru");
    EXPECT_EQ(a.Ulozeno, 1u);
    EXPECT_EQ(a.ZaznamAktualni, 1);
    fs::create_directory(d.Path("gone"));
    // Sample 2 is record 2 of file 000, so sample 3 starts file 001.
    EXPECT_EQ(ArchivujVzorek(a, kToday), "");
    EXPECT_EQ(ArchivujVzorek(a, kToday), "");
    // Index 1 is missing from the files and nothing else is.
    EXPECT_EQ(Indexes(d.Path("gone/QX_000.csv")), std::vector<std::string>{"2"});
    EXPECT_EQ(Indexes(d.Path("gone/QX_001.csv")), std::vector<std::string>{"3"});
}

// Counts of zero or less are taken in a way that keeps every sample in file 000, as does a cycle
// of one file with one record.
TEST(Rotace, DegenerateCycleSettingsNeverLeaveTheCycle) {
    struct Case {
        int files, records;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{-5, -5}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.files) + "/" + std::to_string(c.records));
        ScratchDir d;
        TCFG cfg = CfgFor(d, 1, 1);
        cfg.PocetSouboru = c.files;
        cfg.PocetZaznamuS = c.records;
        TArchivDat a;
        PripravArchiv(a, cfg);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        // Only the first file of the cycle was ever created.
        EXPECT_EQ(FilesIn(d.Folder()), std::vector<std::string>{"QX_000.csv"});
    }
}
