/*
 * Checks the regional settings used to print dates, times and numbers, and the Windows-1250 text
 * conversion. Dates and times go through FormatShortDate and FormatLongTime, using either the
 * pinned Czech and English settings or those FromEnvironment derives from LC_ALL. ScopedLcAll sets
 * LC_ALL for one block and restores it when the block ends.
 */
#include "task/Regional.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(Regional, PinnedSettingsFormatDatesAndTimes) {
    // The fields read as year, month, day, hour, minute and second. The Czech short date drops
    // leading zeros (5.3.2017), while the long time pads each part to two digits.
    CivilTime t{2017, 3, 5, 7, 4, 5, 9};
    EXPECT_EQ(FormatShortDate(RegionalSettings::Czech(), t), "5.3.2017");
    EXPECT_EQ(FormatLongTime(RegionalSettings::Czech(), t), "07:04:05");
    EXPECT_EQ(FormatShortDate(RegionalSettings::English(), t), "03/05/2017");
    EXPECT_EQ(RegionalSettings::Czech().decimalSeparator, ',');
}

#include "task/Cp1250.h"

TEST(Cp1250, CzechLettersRoundTripAndForeignOnesBecomeQuestionMarks) {
    const std::string czech = "Čas ěščřžýáíéúůťďňĚŠČŘŽÝÁÍÉÚŮŤĎŇ €";
    bool lossless = false;
    std::string bytes = Utf8ToCp1250(czech, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC8); // Č
    EXPECT_EQ(Cp1250ToUtf8(bytes), czech);
    // One character with no Windows-1250 byte costs exactly one '?' and clears lossless.
    EXPECT_EQ(Utf8ToCp1250("a\xE2\x88\x9E"
                           "b",
                           &lossless),
              "a?b"); // infinity sign
    EXPECT_FALSE(lossless);
    EXPECT_TRUE(IsValidUtf8(czech));
    // The converted bytes are not valid UTF-8, so this check tells the two encodings apart.
    EXPECT_FALSE(IsValidUtf8(bytes));
}

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {
// Sets LC_ALL for the test's lifetime; the process locale itself is never changed.
class ScopedLcAll {
  public:
    explicit ScopedLcAll(const char* value) {
        // m_old stays empty when LC_ALL was unset, so the destructor unsets it again rather than
        // leaving a value behind.
        if (const char* old = std::getenv("LC_ALL")) m_old = old;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (m_old)
            ::setenv("LC_ALL", m_old->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

  private:
    std::optional<std::string> m_old;
};

// Creates the locale only to see whether it exists and frees it at once; the current locale is not
// touched.
bool LocaleInstalled(const char* name) {
    locale_t l = ::newlocale(LC_ALL_MASK, name, nullptr);
    if (l) ::freelocale(l);
    return l != nullptr;
}
} // namespace

TEST(Regional, ReadFromTheEnvironmentsLocale) {
    {
        ScopedLcAll lc("C");
        RegionalSettings rs = RegionalSettings::FromEnvironment();
        EXPECT_EQ(rs.decimalSeparator, '.');
        EXPECT_EQ(rs.timeSeparator, ':');
        // In the C locale the short date has a two-digit year, unlike the pinned English settings.
        EXPECT_EQ(FormatShortDate(rs, CivilTime{2017, 3, 5}), "03/05/17");
    }
    {
        // An unknown locale falls back to the English settings.
        ScopedLcAll lc("xx_NOWHERE.UTF-8");
        EXPECT_EQ(RegionalSettings::FromEnvironment(), RegionalSettings::English());
    }
}

TEST(Regional, CzechLocaleGivesCommaAndDayMonthYear) {
    if (!LocaleInstalled("cs_CZ.UTF-8")) GTEST_SKIP() << "cs_CZ.UTF-8 is not installed";
    ScopedLcAll lc("cs_CZ.UTF-8");
    RegionalSettings rs = RegionalSettings::FromEnvironment();
    EXPECT_EQ(rs.decimalSeparator, ',');
    EXPECT_EQ(rs.timeSeparator, ':');
    EXPECT_EQ(FormatShortDate(rs, CivilTime{2017, 3, 5}), "5.3.2017");
}
