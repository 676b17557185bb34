#include "task/Regional.h"

#include <gtest/gtest.h>

TEST(Regional, PinnedSettingsFormatDatesAndTimes) {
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
    EXPECT_EQ(Utf8ToCp1250("a\xE2\x88\x9E" "b", &lossless), "a?b"); // infinity sign
    EXPECT_FALSE(lossless);
    EXPECT_TRUE(IsValidUtf8(czech));
    EXPECT_FALSE(IsValidUtf8(bytes));
}
