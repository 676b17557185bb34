// dBASE III tables: header, field descriptors, records and the end mark.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "Pomocnik.h"

namespace {

// Reads a little-endian 16-bit value at offset o, the byte order dBASE uses for the binary numbers
// in the header and descriptors.
uint32_t U16(const std::string& b, size_t o) {
    return static_cast<unsigned char>(b[o]) | (static_cast<unsigned char>(b[o + 1]) << 8);
}
// Joins two 16-bit halves, low half first, so bytes 4 to 7 of a header give the 32-bit record
// count.
uint32_t U32(const std::string& b, size_t o) {
    return U16(b, o) | (U16(b, o + 2) << 16);
}

// One decoded field descriptor; pos is the field's offset inside a record, counted from the
// deletion flag, so the first field sits at 1.
struct Field {
    std::string name;
    char type;
    uint32_t pos;
    int decimals;
};

std::vector<Field> Descriptors(const std::string& b) {
    std::vector<Field> out;
    // The header is 32 bytes, then 32 per descriptor, then one 0x0D terminator; a header length of
    // 129 gives (129 - 33) / 32 = 3 descriptors.
    const size_t n = (U16(b, 8) - 33) / 32;
    for (size_t i = 0; i < n; ++i) {
        const size_t o = 32 + 32 * i;
        // Names take 11 NUL-padded bytes; if no NUL is found, find returns npos and all 11 bytes
        // are kept.
        std::string name = b.substr(o, 11);
        name = name.substr(0, name.find('\0'));
        // Bytes 12 to 15 hold the offset and byte 17 the decimal count; byte 16, the width, is not
        // decoded here.
        out.push_back({name, b[o + 11], U32(b, o + 12), static_cast<unsigned char>(b[o + 17])});
    }
    return out;
}

// Record i (from 0) without its deletion flag.
std::string Record(const std::string& b, size_t i) {
    const size_t h = U16(b, 8), r = U16(b, 10);
    // Records follow the header, r bytes each; the +1 skips the deletion flag, so record 2 of a
    // 129/43 table starts its fields at 129 + 86 + 1 = 216.
    return b.substr(h + i * r + 1, r - 1);
}

} // namespace

// Three 14-wide numeric fields give a record of 1 + 3 * 14 = 43 bytes and a header of 32 + 3 * 32
// + 1 = 129 bytes.
TEST(ZapisDBF, ThreeChannelTableByteForByte) {
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "t.dbf", 3, 0);
    a.Vzorek.HodnotaS[0] = "21,50";
    a.Vzorek.HodnotaS[1] = "-12345,678";
    a.Vzorek.HodnotaS[2] = "1234567890,123456";
    a.Vzorek.Desetiny[0] = 2;
    a.Vzorek.Desetiny[1] = 3;
    a.Vzorek.Desetiny[2] = 6;
    ASSERT_EQ(ArchivujVzorek(a, CivilTime{2017, 3, 5}), "");

    std::string expected;
    // Byte 0x03, then the passed date as year modulo 100, month and day: 2017-3-5 becomes 0x11
    // 0x03 0x05.
    expected += std::string("\x03\x11\x03\x05", 4);
    expected += std::string("\x01\x00\x00\x00", 4); // one record
    expected += std::string("\x81\x00\x2B\x00", 4); // header 129, record 43
    expected += std::string(20, '\0');
    const struct {
        const char* name;
        char pos, decimals;
    } fields[] = {{"CH0", 1, 2}, {"CH1", 15, 3}, {"CH2", 29, 6}};
    for (const auto& f : fields) {
        std::string desc(32, '\0');
        desc.replace(0, std::string(f.name).size(), f.name);
        desc[11] = 'N';
        desc[12] = f.pos;
        // Every numeric field is 14 characters wide, so positions step by 14 from 1: 1, 15, 29.
        desc[16] = 14;
        desc[17] = f.decimals;
        expected += desc;
    }
    expected += '\x0D';
    // A space for the deletion flag, then each value right-aligned in 14 characters with its comma
    // turned into a dot; the 17-character third value keeps only its first 14.
    expected += std::string(" ") + "         21.50" + "    -12345.678" + "1234567890.123";
    expected += '\x1A';
    const std::string got = ReadAll(d.Path("t.dbf"));
    // Header, one record and the 0x1A end mark.
    EXPECT_EQ(got.size(), 129u + 43u + 1u);
    EXPECT_EQ(got, expected);
}

TEST(ZapisDBF, FieldListFollowsTheOptionBits) {
    struct Case {
        uint32_t volby;
        int channels;
        size_t fields;
        uint32_t headerLength, recordLength;
        std::vector<std::string> firstNames;
        std::string lastName;
    };
    // Option 2 adds INDEX, 4 DATE, 8 TIME and 16 one ERR field per 32 channels; 1 adds no field.
    // For 30 with 40 channels: 3 + 2 + 40 = 45 fields, header 32 + 45 * 32 + 1 = 1473, record 1 +
    // 45 * 14 = 631.
    const Case cases[] = {
        {0, 3, 3, 129, 43, {"CH0", "CH1", "CH2"}, "CH2"},
        {1, 3, 3, 129, 43, {"CH0"}, "CH2"},
        {30, 40, 45, 1473, 631, {"INDEX", "DATE", "TIME", "ERR0_31", "ERR32_63", "CH0"}, "CH39"},
        {31, 256, 267, 8577, 3739, {"INDEX", "DATE", "TIME", "ERR0_31"}, "CH255"},
        {16, 256, 264, 8481, 3697, {"ERR0_31"}, "CH255"},
        {6, 0, 3, 129, 43, {"INDEX", "DATE", "CH0"}, "CH0"}, // no channels counts as one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volby) + "/" + std::to_string(c.channels));
        ScratchDir d;
        TArchivDat a = StateFor(d.Folder(), "f.dbf", c.channels, c.volby);
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        const std::string b = ReadAll(d.Path("f.dbf"));
        EXPECT_EQ(U16(b, 8), c.headerLength);
        EXPECT_EQ(U16(b, 10), c.recordLength);
        EXPECT_EQ(b.size(), c.headerLength + c.recordLength + 1);
        // The byte just before the first record must be the 0x0D that closes the descriptors.
        EXPECT_EQ(b[c.headerLength - 1], '\x0D');
        const auto desc = Descriptors(b);
        ASSERT_EQ(desc.size(), c.fields);
        for (size_t i = 0; i < c.firstNames.size(); ++i)
            EXPECT_EQ(desc[i].name, c.firstNames[i]);
        EXPECT_EQ(desc.back().name, c.lastName);
        for (size_t i = 0; i < desc.size(); ++i) {
            EXPECT_EQ(desc[i].pos, 1 + 14 * i);
            // Only DATE and TIME are character fields; index, error and channel fields are
            // numeric.
            EXPECT_EQ(desc[i].type, desc[i].name == "DATE" || desc[i].name == "TIME" ? 'C' : 'N');
        }
    }
    // The last error field of a full table fills the ten characters of a name.
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "f.dbf", 256, 16);
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    // With 256 channels and only option 16, the eight error fields come first, so index 7 is the
    // last, for channels 224 to 255.
    EXPECT_EQ(Descriptors(ReadAll(d.Path("f.dbf")))[7].name, "ERR224_255");
}

TEST(ZapisDBF, FieldContents) {
    struct Case {
        std::string value;
        std::string stored;
    };
    const Case cases[] = {
        {"-12345,678", "    -12345.678"},
        {"3", "             3"},
        {"12345678901234,5", "12345678901234"}, // 16 characters: the first 14
        {"1,2,3", "         1.2.3"},
        {"", "              "},
        {"12345678901,23", "12345678901.23"},
    };
    ScratchDir d;
    // Options 30 on one channel lay a record out as INDEX, DATE, TIME, ERR0_31 and CH0, each 14
    // wide, so the channel value starts at offset 56.
    TArchivDat a = StateFor(d.Folder(), "v.dbf", 1, 30);
    a.Vzorek.Status[0] = 3;
    for (const auto& c : cases) {
        a.Vzorek.HodnotaS[0] = c.value;
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    }
    const std::string b = ReadAll(d.Path("v.dbf"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        const std::string r = Record(b, i);
        // The index counts appended samples from 1, right-aligned in 14; a two-digit index takes
        // one space less.
        EXPECT_EQ(r.substr(0, 14), std::string(13 - (i + 1 >= 10), ' ') + std::to_string(i + 1));
        EXPECT_EQ(r.substr(14, 14), "      5.3.2017");
        EXPECT_EQ(r.substr(28, 14), "  07:08:09.000");
        // With status 3 on channel 0 the error field holds 1.
        EXPECT_EQ(r.substr(42, 14), "             1");
        EXPECT_EQ(r.substr(56, 14), cases[i].stored);
    }
}

TEST(ZapisDBF, HeaderCountsRecordsAndCarriesTodaysDate) {
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "c.dbf", 2, 2);
    ASSERT_EQ(ArchivujVzorek(a, CivilTime{2016, 12, 31}), "");
    std::string b = ReadAll(d.Path("c.dbf"));
    // The header date comes from the date passed to the append: 2016-12-31 gives 16, 12, 31.
    EXPECT_EQ(b.substr(1, 3), std::string("\x10\x0C\x1F", 3));
    ASSERT_EQ(ArchivujVzorek(a, CivilTime{2017, 1, 2}), "");
    ASSERT_EQ(ArchivujVzorek(a, CivilTime{2100, 1, 2}), "");
    b = ReadAll(d.Path("c.dbf"));
    // Each append rewrites it, so the last date, 2100-1-2, remains, its year reduced to 0.
    EXPECT_EQ(b.substr(1, 3), std::string("\x00\x01\x02", 3)); // not the sample's date
    EXPECT_EQ(U32(b, 4), 3u);
    EXPECT_EQ(b.size(), 129u + 3 * 43 + 1);
    EXPECT_EQ(b.back(), '\x1A');
    // The third record's index agrees with the header count of 3.
    EXPECT_EQ(Record(b, 2).substr(0, 14), "             3");
}

TEST(ZapisDBF, DescriptorsKeepTheDecimalsOfTheFirstSample) {
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "b.dbf", 2, 0);
    a.Vzorek.Desetiny[0] = 3; // a bool32 channel keeps its decimals though its values have none
    a.Vzorek.Desetiny[1] = 0;
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    // Decimals go into the descriptors only when the table is created; this second append with 1
    // decimal leaves 3 in place.
    a.Vzorek.Desetiny[0] = 1;
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    auto desc = Descriptors(ReadAll(d.Path("b.dbf")));
    EXPECT_EQ(desc[0].decimals, 3);
    EXPECT_EQ(desc[1].decimals, 0);
}

TEST(ZapisDBF, CycleFilesCountOwnRecordsWhileIndexContinues) {
    ScratchDir d;
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = 1;
    cfg.AdresarArchivu = d.Folder();
    cfg.PrefixSouboru = "QX_";
    cfg.TypSouboru = 2;
    cfg.PocetSouboru = 3;
    // Two records per file across three files: the third sample opens QX_001.dbf, whose header
    // counts 1 while its INDEX continues at 3.
    cfg.PocetZaznamuS = 2;
    cfg.PocetKanalu = 1;
    cfg.Volby = VolbaIndex;
    TArchivDat a;
    PripravArchiv(a, cfg);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    const std::string b = ReadAll(d.Path("QX_001.dbf"));
    EXPECT_EQ(U32(b, 4), 1u);
    EXPECT_EQ(Record(b, 0).substr(0, 14), "             3");
    EXPECT_EQ(U32(ReadAll(d.Path("QX_000.dbf")), 4), 2u);
}

TEST(ZapisDBF, TableOfAnotherLayoutIsLeftAlone) {
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "o.dbf", 3, 0);
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    const std::string before = ReadAll(d.Path("o.dbf"));
    TArchivDat other = StateFor(d.Folder(), "o.dbf", 4, 0);
    // Four channels need a 57-byte record and a 161-byte header, not 43 and 129, so the append is
    // refused with this error text and the file's bytes are unchanged.
    EXPECT_EQ(ArchivujVzorek(other, kToday), "Chyba zápisu do souboru");
    EXPECT_EQ(ReadAll(d.Path("o.dbf")), before);
    // Same record length under other options: appended, as a table of the
    // same layout can carry it.
    TArchivDat same = StateFor(d.Folder(), "o.dbf", 2, VolbaIndex);
    // Two channels plus INDEX again make three fields, header 129 and record 43, so the record is
    // added and the count goes from 1 to 2.
    EXPECT_EQ(ArchivujVzorek(same, kToday), "");
    EXPECT_EQ(U32(ReadAll(d.Path("o.dbf")), 4), 2u);
}

// One channel with INDEX gives two fields: header 32 + 2 * 32 + 1 = 97, record 1 + 2 * 14 = 29, so
// an intact two-record file is 156 bytes.
TEST(ZapisDBF, DamagedTablesAreRepairedByTheNextAppend) {
    struct Case {
        const char* what;
        int cut;              // bytes cut from the end of a two-record table
        std::string extra;    // bytes added after the cut
        uint32_t countBefore; // header count written over the real one
    };
    const Case cases[] = {
        // a crash between the record and the header update: count behind
        {"count behind", 0, "", 1},
        // an outside writer left a torn record and no end mark
        {"torn record", 1, std::string(10, 'x'), 2},
        // no end mark at all
        {"no end mark", 1, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir d;
        TArchivDat a = StateFor(d.Folder(), "r.dbf", 1, VolbaIndex);
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        std::string b = ReadAll(d.Path("r.dbf"));
        b.resize(b.size() - static_cast<size_t>(c.cut));
        b += c.extra;
        // Only the low byte of the count is overwritten; the counts used here stay below 256.
        b[4] = static_cast<char>(c.countBefore);
        {
            std::ofstream f(d.Path("r.dbf"), std::ios::binary | std::ios::trunc);
            f << b;
        }
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        const std::string after = ReadAll(d.Path("r.dbf"));
        EXPECT_EQ(U32(after, 4), 3u);
        // Each case ends with exactly three whole records and one end mark, so the ten stray bytes
        // and a missing 0x1A leave nothing behind.
        EXPECT_EQ(after.size(), 97u + 3 * 29 + 1);
        EXPECT_EQ(after.back(), '\x1A');
        // The new record gets index 3 even when the header claimed only one record.
        EXPECT_EQ(Record(after, 2).substr(0, 14), "             3");
    }
}

TEST(ZapisDBF, UnusableFilesReportTheErrorText) {
    ScratchDir d;
    fs::create_directory(d.Path("dir.dbf"));
    {
        std::ofstream f(d.Path("short.dbf"), std::ios::binary);
        f << "abc";
    }
    // A path in a missing folder, a folder named like the table and a 3-byte file too short for a
    // header each fail with the error text.
    for (const char* name : {"missing/a.dbf", "dir.dbf", "short.dbf"}) {
        SCOPED_TRACE(name);
        TArchivDat a = StateFor(d.Folder(), name, 1, 0);
        EXPECT_EQ(ArchivujVzorek(a, kToday), "Chyba zápisu do souboru");
    }
    // The failed append neither overwrites nor extends the short file.
    EXPECT_EQ(ReadAll(d.Path("short.dbf")), "abc");
}
