// Line layout of the fixed-width text and the CSV archive files.

#include <gtest/gtest.h>

#include "Pomocnik.h"
#include "task/Cp1250.h"

namespace {

const std::string kC = "\xC8"; // "Č" in Windows-1250

// Appends 14 spaces and keeps the first 14 bytes, so short text is padded and long text is cut:
// "Ch1" becomes "Ch1" plus 11 spaces, and a 20-byte name keeps its first 14 bytes. It counts
// bytes, not characters.
std::string Pad(const std::string& s) {
    return (s + std::string(14, ' ')).substr(0, 14);
}

// The example of two channels, Teplota and an unnamed one, 21,50 and 3.
TArchivDat Example(const ScratchDir& d, const std::string& file, uint32_t volby) {
    // Two channels in the scratch folder; the file's extension decides whether the text or the CSV
    // writer runs.
    TArchivDat a = StateFor(d.Folder(), file, 2, volby);
    a.Vzorek.Nazev[0] = "Teplota";
    // An empty name shows up in the header as Ch1, built from the channel's index.
    a.Vzorek.Nazev[1] = "";
    a.Vzorek.HodnotaS[0] = "21,50";
    a.Vzorek.HodnotaS[1] = "3";
    return a;
}

} // namespace

TEST(ZapisCSV, ExampleFileWithEveryColumn) {
    ScratchDir d;
    // 31 sets all five option bits (1 header, 2 index, 4 date, 8 time, 16 error words), as the
    // option-bit cases show one by one.
    TArchivDat a = Example(d, "a.csv", 31);
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    // A nonzero status on channel 1 sets bit 1 of the error word, so the second line carries 2
    // while the first carries 0.
    a.Vzorek.Status[1] = 5;
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    // One header, then index 1 and 2 from two calls on the same state, with semicolons and CRLF
    // line ends.
    EXPECT_EQ(ReadAll(d.Path("a.csv")), "Index;Datum;" + kC +
                                            "as;Chyba0-31;Teplota;Ch1\r\n"
                                            "1;5.3.2017;07:08:09.000;0;21,50;3\r\n"
                                            "2;5.3.2017;07:08:09.000;2;21,50;3\r\n");
}

TEST(ZapisTXT, ExampleFileWithEveryColumn) {
    ScratchDir d;
    TArchivDat a = Example(d, "a.txt", 31);
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    // The first three header cells are 12 bytes wide, the rest 14. Both reach the same tab stop: a
    // tab at column 12 or 14 moves to column 16.
    const std::string header = "Index       \tDatum       \t" + kC + "as         \t" +
                               Pad("Chyba0-31") + "\t" + Pad("Teplota") + "\t" + Pad("Ch1") +
                               "\r\n";
    // Every data cell is padded to 14, so each tab lands at column 14 of its cell.
    const std::string line = Pad("1") + "\t" + Pad("5.3.2017") + "\t" + Pad("07:08:09.000") + "\t" +
                             Pad("0") + "\t" + Pad("21,50") + "\t" + Pad("3") + "\r\n";
    EXPECT_EQ(ReadAll(d.Path("a.txt")), header + line);
    // With tab stops every 8 characters, every column starts 16 after the
    // previous one, in the header and in the data alike.
    for (const std::string& l : {header, line}) {
        std::vector<size_t> starts{0};
        size_t col = 0;
        // `i + 2 < l.size()` stops before the trailing "\r\n".
        for (size_t i = 0; i + 2 < l.size(); ++i) {
            // A tab jumps to the next multiple of 8, e.g. (14 / 8 + 1) * 8 = 16; any other byte
            // moves one column, so the single byte kC counts as one.
            col = l[i] == '\t' ? (col / 8 + 1) * 8 : col + 1;
            if (l[i] == '\t') starts.push_back(col);
        }
        EXPECT_EQ(starts, (std::vector<size_t>{0, 16, 32, 48, 64, 80}));
    }
}

TEST(ZapisTextAndCSV, ColumnsFollowTheOptionBits) {
    struct Case {
        uint32_t volby;
        std::string csv; // whole file after one sample
        std::string txt;
    };
    // The two channel cells end every text file, whatever the options are.
    const std::string v2 = Pad("21,50") + "\t" + Pad("3") + "\r\n";
    // Each case ORs option bits. Columns come in the order index, date, time, error word, then
    // channels, and the header line appears only with bit 1.
    const Case cases[] = {
        {0, "21,50;3\r\n", v2},
        {1, "Teplota;Ch1\r\n21,50;3\r\n", Pad("Teplota") + "\t" + Pad("Ch1") + "\r\n" + v2},
        {2, "1;21,50;3\r\n", Pad("1") + "\t" + v2},
        {4 | 1, "Datum;Teplota;Ch1\r\n5.3.2017;21,50;3\r\n",
         "Datum       \t" + Pad("Teplota") + "\t" + Pad("Ch1") + "\r\n" + Pad("5.3.2017") + "\t" +
             v2},
        {8, "07:08:09.000;21,50;3\r\n", Pad("07:08:09.000") + "\t" + v2},
        {16 | 1, "Chyba0-31;Teplota;Ch1\r\n0;21,50;3\r\n",
         Pad("Chyba0-31") + "\t" + Pad("Teplota") + "\t" + Pad("Ch1") + "\r\n" + Pad("0") + "\t" +
             v2},
        {8 | 2 | 1, "Index;" + kC + "as;Teplota;Ch1\r\n1;07:08:09.000;21,50;3\r\n",
         "Index       \t" + kC + "as         \t" + Pad("Teplota") + "\t" + Pad("Ch1") + "\r\n" +
             Pad("1") + "\t" + Pad("07:08:09.000") + "\t" + v2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volby);
        // A fresh folder per case, so both files are new and get a header whenever bit 1 asks for
        // it.
        ScratchDir d;
        TArchivDat csv = Example(d, "a.csv", c.volby);
        ASSERT_EQ(ArchivujVzorek(csv, kToday), "");
        EXPECT_EQ(ReadAll(d.Path("a.csv")), c.csv);
        TArchivDat txt = Example(d, "a.txt", c.volby);
        ASSERT_EQ(ArchivujVzorek(txt, kToday), "");
        EXPECT_EQ(ReadAll(d.Path("a.txt")), c.txt);
    }
}

TEST(ZapisTextAndCSV, NamesAndValuesAreCutPaddedAndCleanedPerFormat) {
    struct Case {
        std::string name, value;
        std::string txtHeader, txtLine, csvHeader, csvLine;
    };
    // Per case: the name and value written, then the expected text and CSV lines. In the text file
    // a tab in a name turns into a space and names are cut to 14 bytes. In the CSV a semicolon in
    // a name turns into a space. Values keep tabs and semicolons in both. A 17-byte value is cut
    // to exactly 14 bytes in the text file, so it needs no padding.
    const Case cases[] = {
        {"Teplota vody v kotli", "1", "Teplota vody v", Pad("1"), "Teplota vody v kotli", "1"},
        {"a\tb;c", "x\ty;z", Pad("a b;c"), Pad("x\ty;z"), "a\tb c", "x\ty;z"},
        {"", "-123456789,012345", Pad("Ch0"), "-123456789,012", "Ch0", "-123456789,012345"},
        // Czech letters are one byte each, so they count as one character.
        {"Žluťoučký kůň úpěl", "1", "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 ", Pad("1"),
         "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl", "1"},
        // A character the code page cannot hold becomes "?".
        {"T\xE2\x88\x9E", "1", Pad("T?"), Pad("1"), "T?", "1"},
        // Bytes that are no UTF-8 at all come out one "?" each, never longer.
        {"x",
         "\xFF\xFE"
         "1,5\xC3",
         Pad("x"), Pad("??1,5?"), "x", "??1,5?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir d;
        for (const char* file : {"a.txt", "a.csv"}) {
            // Only the header bit is set, so each file holds exactly a header line and one data
            // line.
            TArchivDat a = StateFor(d.Folder(), file, 1, VolbaZahlavi);
            a.Vzorek.Nazev[0] = c.name;
            a.Vzorek.HodnotaS[0] = c.value;
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        }
        EXPECT_EQ(Lines(ReadAll(d.Path("a.txt"))),
                  (std::vector<std::string>{c.txtHeader, c.txtLine}));
        EXPECT_EQ(Lines(ReadAll(d.Path("a.csv"))),
                  (std::vector<std::string>{c.csvHeader, c.csvLine}));
    }
}

TEST(ZapisTextAndCSV, ErrorWordsFlagFailedChannelsPerGroupOf32) {
    struct Case {
        int channels;
        std::vector<int> failing;
        std::vector<std::string> header; // error columns of the CSV header
        std::vector<std::string> words;
    };
    // Channel k sets bit k % 32 of word k / 32. Channels 0 and 4 give 1 + 16 = 17, channel 31
    // gives 2147483648, and 33 channels need a second word. 256 channels need eight words, and
    // channel 255 sets bit 31 of the last one.
    const Case cases[] = {
        {1, {}, {"Chyba0-31"}, {"0"}},
        {1, {0}, {"Chyba0-31"}, {"1"}},
        {5, {0, 4}, {"Chyba0-31"}, {"17"}},
        {32, {31}, {"Chyba0-31"}, {"2147483648"}},
        {33, {32}, {"Chyba0-31", "Chyba32-63"}, {"0", "1"}},
        {33, {1, 2}, {"Chyba0-31", "Chyba32-63"}, {"6", "0"}},
        {256,
         {0, 63, 64, 255},
         {"Chyba0-31", "Chyba32-63", "Chyba64-95", "Chyba96-127", "Chyba128-159", "Chyba160-191",
          "Chyba192-223", "Chyba224-255"},
         {"1", "2147483648", "1", "0", "0", "0", "0", "2147483648"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        ScratchDir d;
        TArchivDat a = StateFor(d.Folder(), "e.csv", c.channels, VolbaZahlavi | VolbaChyba);
        for (int k : c.failing)
            a.Vzorek.Status[k] = 0x80;
        // With 32 channels, counting this entry would wrongly set a second word.
        a.Vzorek.Status[c.channels] = 1; // beyond the task: never counted
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        auto lines = Lines(ReadAll(d.Path("e.csv")));
        ASSERT_EQ(lines.size(), 2u);
        std::string header, words;
        for (size_t i = 0; i < c.header.size(); ++i) {
            header += c.header[i] + ";";
            words += c.words[i] + ";";
        }
        EXPECT_EQ(lines[0].substr(0, header.size()), header);
        // The first channel's name follows the error columns directly.
        EXPECT_EQ(lines[0].substr(header.size(), 2), "K0");
        EXPECT_EQ(lines[1].substr(0, words.size()), words);
        // After the words come one value per channel and separators between them: n values plus n
        // - 1 semicolons, which means each default value is one byte.
        EXPECT_EQ(lines[1].size(), words.size() + 2 * c.channels - 1);
        // The text file carries the same words, padded to 14.
        TArchivDat t = a;
        t.JmenoSouboru = "e.txt";
        // The index comes from Ulozeno in the state, not from the file, so clearing it makes the
        // copy start at 1 like a fresh run.
        t.Ulozeno = 0;
        ASSERT_EQ(ArchivujVzorek(t, kToday), "");
        std::string padded;
        for (const auto& w : c.words)
            padded += Pad(w) + "\t";
        // The same words appear in the text line, padded to 14 and separated by tabs.
        EXPECT_EQ(Lines(ReadAll(d.Path("e.txt")))[1].substr(0, padded.size()), padded);
    }
}

TEST(ZapisTextAndCSV, ExistingFileGetsNoSecondHeaderAndIndexesRestart) {
    ScratchDir d;
    for (const char* file : {"r.csv", "r.txt"}) {
        SCOPED_TRACE(file);
        for (int run = 0; run < 2; ++run) {
            // A fresh state each run. The second run finds the file already there, so it writes no
            // header, and its index restarts at 1.
            TArchivDat a = StateFor(d.Folder(), file, 1, VolbaZahlavi | VolbaIndex);
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        }
        auto lines = Lines(ReadAll(d.Path(file)));
        ASSERT_EQ(lines.size(), 5u);
        std::vector<std::string> idx;
        for (size_t i = 1; i < lines.size(); ++i)
            idx.push_back(lines[i].substr(0, 1));
        EXPECT_EQ(idx, (std::vector<std::string>{"1", "2", "1", "2"}));
        EXPECT_EQ(lines[0].substr(0, 5), "Index");
    }
}

TEST(ZapisTextAndCSV, RefusedPathsReportTheErrorText) {
    ScratchDir d;
    // A directory with a CSV name cannot be opened as a file, and neither can a path inside a
    // folder that does not exist.
    fs::create_directory(d.Path("dir.csv"));
    for (const auto& name :
         {std::string("missing/a.csv"), std::string("dir.csv"), std::string("missing/a.txt")}) {
        SCOPED_TRACE(name);
        TArchivDat a = StateFor(d.Folder(), name, 1, 0);
        EXPECT_EQ(ArchivujVzorek(a, kToday), "Chyba zápisu do souboru");
    }
}

// UTF-8 archives: the same columns, the texts in UTF-8, a byte-order mark
// only at the start of a CSV file; a column of the text file keeps its
// width in characters, not bytes.
TEST(ZapisTextAndCSV, Utf8FilesByteForByte) {
    ScratchDir d;
    const std::string prutok = "Průtok m³/h";               // ³ has no place in Windows-1250
    const std::string dlouhy = "Teplota vody v kotli č. 2"; // cut at 14 characters
    auto stav = [&](const std::string& soubor) {
        TArchivDat a = StateFor(d.Folder(), soubor, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
        // With UTF-8 the texts stay as given instead of being converted to Windows-1250.
        a.KodovaniArchivu = KodovaniArchivuUtf8;
        a.Vzorek.Nazev[0] = prutok;
        a.Vzorek.Nazev[1] = dlouhy;
        a.Vzorek.Nazev[2] = "";
        a.Vzorek.HodnotaS[0] = "12,5";
        a.Vzorek.HodnotaS[1] = "−3,25 °C"; // a value text that is not ASCII
        a.Vzorek.HodnotaS[2] = "7";
        return a;
    };
    TArchivDat csv = stav("a.csv");
    ASSERT_EQ(ArchivujVzorek(csv, kToday), "");
    // Two samples but only one byte-order mark, since the mark is written only when the file is
    // created.
    ASSERT_EQ(ArchivujVzorek(csv, kToday), "");
    EXPECT_EQ(ReadAll(d.Path("a.csv")), "\xEF\xBB\xBF"
                                        "Index;Čas;" +
                                            prutok + ";" + dlouhy +
                                            ";Ch2\r\n"
                                            "1;07:08:09.000;12,5;−3,25 °C;7\r\n"
                                            "2;07:08:09.000;12,5;−3,25 °C;7\r\n");

    TArchivDat txt = stav("a.txt");
    ASSERT_EQ(ArchivujVzorek(txt, kToday), "");
    // Switching to ASCII for the second sample shows that plain text is laid out exactly as Pad
    // does.
    txt.Vzorek.HodnotaS[1] = "-3,25"; // plain ASCII: the same layout
    ASSERT_EQ(ArchivujVzorek(txt, kToday), "");
    // No mark in the text file. The name is 11 characters, so it gets 3 spaces even though it
    // takes more bytes. The long name is cut at 14 characters, and "−3,25 °C" (8 characters) gets
    // 6 spaces. Pad would get these widths wrong because it counts bytes.
    EXPECT_EQ(ReadAll(d.Path("a.txt")),
              "Index       \tČas         \t" + prutok + "   \tTeplota vody v\t" + Pad("Ch2") +
                  "\r\n" + Pad("1") + "\t" + Pad("07:08:09.000") + "\t" + Pad("12,5") +
                  "\t−3,25 °C      \t" + Pad("7") + "\r\n" + Pad("2") + "\t" + Pad("07:08:09.000") +
                  "\t" + Pad("12,5") + "\t" + Pad("-3,25") + "\t" + Pad("7") + "\r\n");

    // Without a header a new CSV file still opens with the mark.
    TArchivDat bez = stav("b.csv");
    // Clearing the options removes the header and the index and time columns, leaving only the
    // values.
    bez.Volby = 0;
    ASSERT_EQ(ArchivujVzorek(bez, kToday), "");
    EXPECT_EQ(ReadAll(d.Path("b.csv")), "\xEF\xBB\xBF"
                                        "12,5;−3,25 °C;7\r\n");
}

// The code page choice leaves DBF tables in Windows-1250, byte for byte.
TEST(ZapisDBFUtf8, TableIgnoresTheArchiveCodePage) {
    ScratchDir d;
    std::string soubory[2];
    for (int32_t kodovani : {KodovaniArchivuCp1250, KodovaniArchivuUtf8}) {
        // A file name built from the code page value keeps the two tables apart in one folder.
        TArchivDat a = StateFor(d.Folder(), "t" + std::to_string(kodovani) + ".dbf", 2, 31);
        a.KodovaniArchivu = kodovani;
        // A value with a comma and a character outside ASCII, so any effect of the code page on
        // the table would show.
        a.Vzorek.HodnotaS[0] = "21,5 °C";
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        soubory[kodovani] = ReadAll(a.JmenoAktualni);
    }
    EXPECT_EQ(soubory[0], soubory[1]);
    // The comma turns into a point and the text is stored as single bytes, identically in both
    // tables.
    EXPECT_NE(soubory[0].find("21.5 \xB0\x43"), std::string::npos);
}
