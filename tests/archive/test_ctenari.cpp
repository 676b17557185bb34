// The files as independent readers see them: dbfread for DBF tables and
// Python's csv module for CSV files.

#include "Ctenar.h"

namespace {

// Each test stops in SetUp, before its body, when the outside readers can't be run or the scratch
// folder wasn't made.
class Readers : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ReadersAvailable()) << kReadersMissing;
        ASSERT_TRUE(m_dir.Ok());
    }
    ScratchDir m_dir;
};

} // namespace

TEST_F(Readers, DbfreadSeesFieldsDecimalsCountAndValues) {
    TArchivDat a = StateFor(m_dir.Folder(), "r.dbf", 3, 31);
    const struct {
        const char* v0;
        const char* v1;
        const char* v2;
        uint8_t st1;
    } samples[] = {
        {"21,50", "-12345,678", "1", 0},
        {"-0,25", "0,000", "0", 4},
        {"99999,99", "1,5", "1", 0},
    };
    // The decimals of each channel become its field's decimal count: CH0:N:14:2, CH1:N:14:3,
    // CH2:N:14:0.
    a.Vzorek.Desetiny[0] = 2;
    a.Vzorek.Desetiny[1] = 3;
    a.Vzorek.Desetiny[2] = 0;
    for (const auto& s : samples) {
        a.Vzorek.HodnotaS[0] = s.v0;
        a.Vzorek.HodnotaS[1] = s.v1;
        a.Vzorek.HodnotaS[2] = s.v2;
        // A failed channel sets its own bit in the error word: channel 1 failing in the second
        // sample gives ERR0_31 = 1 << 1 = 2 in row 2.
        a.Vzorek.Status[1] = s.st1;
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    }
    bool ok = false;
    auto dump = ReaderDump("dbf", m_dir.Path("r.dbf"), &ok);
    ASSERT_TRUE(ok);
    const std::vector<std::string> expected = {
        "fields INDEX:N:14:0 DATE:C:14:0 TIME:C:14:0 ERR0_31:N:14:0 CH0:N:14:2 CH1:N:14:3 "
        "CH2:N:14:0",
        "header_records 3",
        "rows 3",
        "row 1|'      5.3.2017'|'  07:08:09.000'|0|21.5|-12345.678|1",
        "row 2|'      5.3.2017'|'  07:08:09.000'|2|-0.25|0.0|0",
        "row 3|'      5.3.2017'|'  07:08:09.000'|0|99999.99|1.5|1",
    };
    // dbfread reads the values with a point and drops trailing zeros: "21,50" becomes 21.5 and
    // "0,000" becomes 0.0.
    EXPECT_EQ(dump, expected);
    ExpectSoundTable(ReadAll(m_dir.Path("r.dbf")));
}

TEST_F(Readers, DbfreadReadsAFullTable) {
    TArchivDat a = StateFor(m_dir.Folder(), "f.dbf", 256, 31);
    for (int k = 0; k < 256; ++k) {
        a.Vzorek.HodnotaS[k] = std::to_string(k) + ",5";
        a.Vzorek.Desetiny[k] = 1;
    }
    // Channel 255 is bit 31 of the eighth error word ERR224_255, so that word reads 1 << 31 =
    // 2147483648.
    a.Vzorek.Status[255] = 1;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    bool ok = false;
    auto dump = ReaderDump("dbf", m_dir.Path("f.dbf"), &ok);
    ASSERT_TRUE(ok);
    // The dump holds five lines: the fields, the header's count, the row count and the two rows.
    ASSERT_EQ(dump.size(), 5u);
    EXPECT_NE(dump[0].find("ERR224_255:N:14:0 CH0:N:14:1"), std::string::npos);
    EXPECT_NE(dump[0].find(" CH255:N:14:1"), std::string::npos);
    EXPECT_EQ(dump[1], "header_records 2");
    EXPECT_EQ(dump[2], "rows 2");
    // INDEX, DATE, TIME, eight error words, then the channels
    EXPECT_EQ(dump[4].substr(0, 6), "row 2|");
    EXPECT_NE(dump[4].find("|0|0|0|0|0|0|0|2147483648|0.5|1.5|"), std::string::npos);
    EXPECT_EQ(dump[4].substr(dump[4].size() - 6), "|255.5");
}

TEST_F(Readers, CsvModuleSeesTheSameCells) {
    TArchivDat a = StateFor(m_dir.Folder(), "r.csv", 2, 31);
    // The separator inside a name is written as a space, so the header cell becomes "Teplota vody
    // kotel".
    a.Vzorek.Nazev[0] = "Teplota vody;kotel";
    a.Vzorek.Nazev[1] = "Čerpadlo";
    a.Vzorek.HodnotaS[0] = "21,50";
    a.Vzorek.HodnotaS[1] = "3";
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    // Any nonzero status, here 9, sets only the channel's bit, so row 2 carries 1 << 0 = 1.
    a.Vzorek.Status[0] = 9;
    ASSERT_EQ(ArchivujVzorek(a, kToday), "");
    bool ok = false;
    auto dump = ReaderDump("csv", m_dir.Path("r.csv"), &ok);
    ASSERT_TRUE(ok);
    const std::vector<std::string> expected = {
        "row Index|Datum|Čas|Chyba0-31|Teplota vody kotel|Čerpadlo",
        "row 1|5.3.2017|07:08:09.000|0|21,50|3",
        "row 2|5.3.2017|07:08:09.000|1|21,50|3",
    };
    EXPECT_EQ(dump, expected);
}
