#include "task/Regional.h"

#include <gtest/gtest.h>

TEST(Regional, PinnedSettingsFormatDatesAndTimes) {
    CivilTime t{2017, 3, 5, 7, 4, 5, 9};
    EXPECT_EQ(FormatShortDate(RegionalSettings::Czech(), t), "5.3.2017");
    EXPECT_EQ(FormatLongTime(RegionalSettings::Czech(), t), "07:04:05");
    EXPECT_EQ(FormatShortDate(RegionalSettings::English(), t), "03/05/2017");
    EXPECT_EQ(RegionalSettings::Czech().decimalSeparator, ',');
}
