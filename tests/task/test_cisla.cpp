#include "task/Cisla.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ParseInteger, AcceptsDecimalAndBothHexFormsWithin32Bits) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-3", -3},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, // above the signed range: not a number
        {"4294967295", std::nullopt}, // the unsigned form of a full mask is not read
        {"-2147483649", std::nullopt},
        {"$FF", 255},
        {"$ff", 255},
        {"$FFFFFFFF", -1}, // hexadecimal gives the 32 bits as they stand
        {"0xFFFFFFFF", -1},
        {"0X10", 16},
        {"$100000000", std::nullopt}, // more than 32 bits
        {"0x", std::nullopt},         // the 0x form needs more than two characters
        {"$", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(FormatReal, FifteenDigitsNoTrailingZerosExponentOnlyWhenNeeded) {
    struct Case {
        double value;
        const char* czech;
        const char* english;
    };
    const Case cases[] = {
        {1.0, "1", "1"},
        {0.0, "0", "0"},
        {0.5, "0,5", "0.5"},
        {-2.25, "-2,25", "-2.25"},
        {123.456, "123,456", "123.456"},
        {0.00005, "5E-5", "5E-5"},
        {0.0001, "0,0001", "0.0001"}, // the smallest value in plain form
        {0.000099999, "9,9999E-5", "9.9999E-5"},
        {-1e-5, "-1E-5", "-1E-5"},
        {2.5e20, "2,5E20", "2.5E20"},
        {1e14, "100000000000000", "100000000000000"},
        {123456789012345.0, "123456789012345", "123456789012345"}, // 15 integer digits
        {1e15, "1E15", "1E15"},                                    // 16 integer digits
        {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
        {0.1 + 0.2, "0,3", "0.3"}, // rounded to 15 digits
        {2.0 / 3.0 * 1e-7, "6,66666666666667E-8", "6.66666666666667E-8"},
        {1e300, "1E300", "1E300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatReal(c.value, RegionalSettings::Czech()), c.czech) << c.english;
        EXPECT_EQ(FormatReal(c.value, RegionalSettings::English()), c.english) << c.english;
    }
}

TEST(ParseReal, EitherSeparatorUnderAnySettings) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.5", 0.5},
        {"0,5", 0.5},
        {"1", 1.0},
        {"-2,25", -2.25},
        {"+3", 3.0},
        {"5E-5", 5e-5},
        {"2,5E20", 2.5e20},
        {"2.5e+20", 2.5e20},
        {".5", 0.5},
        {"5.", 5.0},
        {" 7,5 ", 7.5},
        {"1E-400", 0.0},         // too small to hold is zero
        {"1E400", std::nullopt}, // too large is no number
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1,000,5", std::nullopt}, // two separators
        {"1E", std::nullopt},
        {"E5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const RegionalSettings& rs : {RegionalSettings::Czech(), RegionalSettings::English()})
        for (const Case& c : cases)
            EXPECT_EQ(ParseReal(c.text, rs), c.value) << c.text;
}

TEST(ParseReal, ReadsBackWhatFormatRealWrote) {
    const double values[] = {1.0,    0.5,       -0.001,  123456.789,       1e-5,
                             2.5e20, -7.25e-12, 1e15,    99999999999999.9, 3.14159265358979,
                             0.0001, 1e-300,    4.2e100, 65535.0};
    for (const RegionalSettings& rs : {RegionalSettings::Czech(), RegionalSettings::English()})
        for (double v : values) {
            auto back = ParseReal(FormatReal(v, rs), rs);
            ASSERT_TRUE(back) << FormatReal(v, rs);
            EXPECT_EQ(*back, v) << FormatReal(v, rs);
        }
}

TEST(FormatReal, NonFiniteValuesDoNotReadBackAsNumbers) {
    const RegionalSettings rs = RegionalSettings::Czech();
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(ParseReal(FormatReal(v, rs), rs)) << FormatReal(v, rs);
}
