// Decoding of the modules' data bytes, scaling, value texts and the error
// policy of a failed read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Hodnoty.h"

namespace {

// Both settings are built once and shared by every test below; the value texts differ only in the
// decimal separator they take from them, a comma for kCz and a point for kEn.
const RegionalSettings kCz = RegionalSettings::Czech();
const RegionalSettings kEn = RegionalSettings::English();

// One module reply: its four data bytes D0 to D3 in the order they are passed to the decoder, and
// the double the decoder must return exactly.
struct Float32Case {
    uint8_t d[4];
    double expected;
};

TEST(DekodujFloat32, ModuleEncodingsTable) {
    // The expected values show the layout the decoder follows: D0, D1 and the low seven bits of D2
    // form a magnitude of up to 8388607, bit 7 of D2 is its sign, and D3 counts the divisions by
    // ten; the first case is 12345, negated and divided twice.
    const Float32Case cases[] = {
        {{0x39, 0x30, 0x80, 0x02}, -12345.0 / 10.0 / 10.0}, // -123.45
        {{0xFF, 0xFF, 0x7F, 0x00}, 8388607.0},
        {{0xFF, 0xFF, 0xFF, 0x00}, -8388607.0},
        {{0x00, 0x00, 0x80, 0x00}, -0.0},
        {{0x01, 0x00, 0x00, 0x00}, 1.0},
        {{0xE8, 0x03, 0x00, 0x03}, 1000.0 / 10.0 / 10.0 / 10.0},
        // Bit 7 of D3 is no part of the count.
        {{0xE8, 0x03, 0x00, 0x83}, 1000.0 / 10.0 / 10.0 / 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.d[0]) << " " << int(c.d[1]) << " "
                                          << int(c.d[2]) << " " << int(c.d[3]));
        // EXPECT_EQ compares the doubles exactly, so each expected value is written as the same
        // chain of divisions the decoder makes, not as a decimal literal.
        EXPECT_EQ(DekodujFloat32(c.d[0], c.d[1], c.d[2], c.d[3]), c.expected);
    }
    // The decoded -123.45 reads back as its own text at two places, with the point that kEn gives.
    EXPECT_EQ(TextHodnoty(DekodujFloat32(0x39, 0x30, 0x80, 0x02), 2, kEn), "-123.45");
}

TEST(DekodujFloat32, SuccessiveDivisionsNotOnePowerOfTen) {
    // Mantissa 15839 with 2 places: divided by ten twice, each quotient
    // rounded, gives 158.39000000000001; one division by 100 would give
    // 158.39, another double.
    EXPECT_EQ(DekodujFloat32(0xDF, 0x3D, 0x00, 0x02), 158.39000000000001);
    // Keeps the test meaningful: were both roundings the same double, the check above could not
    // tell the two ways of dividing apart.
    EXPECT_NE(158.39000000000001, 15839.0 / 100.0);
    // Negative the same way.
    EXPECT_EQ(DekodujFloat32(0xDF, 0x3D, 0x80, 0x02), -158.39000000000001);
    // The full count of 127 places still gives a finite, tiny number.
    EXPECT_GT(DekodujFloat32(0xFF, 0xFF, 0x7F, 0x7F), 0.0);
}

TEST(DekodujUint32, LittleEndian) {
    EXPECT_EQ(DekodujUint32(0x04, 0x03, 0x02, 0x01), 0x01020304u);
    EXPECT_EQ(DekodujUint32(0xFF, 0xFF, 0xFF, 0xFF), 0xFFFFFFFFu);
}

// Rounds half to even, then keeps the low 32 bits of the integer, so negatives wrap: -2.5 rounds
// to -2, which becomes 2^32 - 2 = 4294967294, and 4294967297.4 rounds to 4294967297, which wraps
// to 1; NaN and infinity give 0.
TEST(ZaokrouhliNaUint32, HalfToEvenAndLowWord) {
    const struct {
        double x;
        uint32_t expected;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, 4294967294u},
        {2.4999, 2},
        {2.5000001, 3},
        {-1.0, 4294967295u},
        {-3.0, 4294967293u},
        {0.5, 0},
        {1.5, 2},
        {4294967295.0, 4294967295u},
        {4294967296.0, 0},
        {4294967297.4, 1},
        // beyond the 64-bit range: the low word of the exact integer, no trap
        {1e20, 1661992960u},
        {-1e30, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ZaokrouhliNaUint32(c.x), c.expected);
    }
}

struct TextCase {
    double x;
    int32_t desetiny;
    const char* cz;
};

TEST(TextHodnoty, FixedPointHalfAwayFromZero) {
    // Texts round half away from zero at the channel's places, unlike the stored uint32; a value
    // that rounds to zero loses its minus sign, so -0.004 at two places shows 0,00 while -0.005
    // shows -0,01. In exponent form the places are ignored.
    const TextCase cases[] = {
        {2.5, 0, "3"},
        {2.5, 1, "2,5"},
        {-2.5, 0, "-3"},
        {3.5, 0, "4"},
        {-1.0, 2, "-1,00"},
        {0.0, 0, "0"},
        {0.0, 3, "0,000"},
        {-0.0, 2, "0,00"},
        {-0.004, 2, "0,00"}, // no "-0,00"
        {-0.005, 2, "-0,01"},
        {0.06, 1, "0,1"},
        {0.6, 0, "1"},
        {0.04, 0, "0"},
        {99.95, 1, "100,0"},
        {-99.96, 0, "-100"},
        {9.999, 2, "10,00"},
        {1234567.891, 3, "1234567,891"},
        {8388607.0, 0, "8388607"},
        {1.005, 2, "1,01"}, // the 16-digit form 1.005000000000000 rounds up
        {2.675, 2, "2,68"},
        {0.1 + 0.2, 7, "0,3000000"},
        {12.5, 7, "12,5000000"},
        {1e-20, 3, "0,000"},
        {0.000123456, 5, "0,00012"},
        // 16 significant digits at most; the rest of the places are zeros
        {1234567890.123456789, 10, "1234567890,1234570000"},
        {9999999999999998.0, 0, "9999999999999998"},
        {9999999999999998.0, 2, "9999999999999998,00"},
        // beyond 16 integer digits: exponent form
        {1e16, 0, "1E+16"},
        {-123456789012345678.0, 2, "-1,234567890123457E+17"},
        {1.5e300, 3, "1,5E+300"},
        // negative places count as none
        {2.5, -3, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " / " << c.desetiny);
        EXPECT_EQ(TextHodnoty(c.x, c.desetiny, kCz), c.cz);
    }
}

TEST(TextHodnoty, SeparatorComesFromRegionalSettings) {
    EXPECT_EQ(TextHodnoty(2.5, 1, kEn), "2.5");
    EXPECT_EQ(TextHodnoty(2.5, 1, kCz), "2,5");
    RegionalSettings jiny = kEn;
    jiny.decimalSeparator = '#';
    EXPECT_EQ(TextHodnoty(-0.25, 2, jiny), "-0#25");
    // The exponent form of 1e17 has no fraction, so the changed separator does not appear in it.
    EXPECT_EQ(TextHodnoty(1e17, 0, jiny), "1E+17");
}

// Scaling by K and Q can overflow or give NaN; such values show as fixed words whatever the
// places.
TEST(TextHodnoty, NonFiniteValuesFromScaling) {
    EXPECT_EQ(TextHodnoty(std::numeric_limits<double>::infinity(), 2, kCz), "INF");
    EXPECT_EQ(TextHodnoty(-std::numeric_limits<double>::infinity(), 2, kCz), "-INF");
    EXPECT_EQ(TextHodnoty(std::numeric_limits<double>::quiet_NaN(), 2, kCz), "NAN");
}

// Builds a channel with only the fields decoding reads here: the format name, the places and the
// scaling value * K + Q; every other field keeps TKanal's defaults.
TKanal Kanal(const char* format, int32_t desetiny, double k = 1.0, double q = 0.0) {
    TKanal kanal;
    kanal.Format = format;
    kanal.Desetiny = desetiny;
    kanal.KonstK = k;
    kanal.KonstQ = q;
    return kanal;
}

// Raw 5 times K = 0.5 gives 2.5: the stored uint32 rounds half to even to 2, while the text rounds
// half away to 3 at no places and shows 2,5 at one place.
TEST(DekodujHodnotu, Uint32StoresHalfEvenShowsHalfAway) {
    const uint8_t r5[4] = {5, 0, 0, 0};
    TZivaHodnota h;
    DekodujHodnotu(Kanal("uint32", 0, 0.5), r5, kCz, h);
    EXPECT_EQ(h.Hodnota_uint32, 2u);
    EXPECT_EQ(h.HodnotaS, "3");
    DekodujHodnotu(Kanal("uint32", 1, 0.5), r5, kCz, h);
    EXPECT_EQ(h.Hodnota_uint32, 2u);
    EXPECT_EQ(h.HodnotaS, "2,5");

    const uint8_t r0[4] = {0, 0, 0, 0};
    // 0 * 1 - 1 = -1 wraps to 4294967295 in the stored field, while the text keeps the signed
    // -1,00.
    DekodujHodnotu(Kanal("uint32", 2, 1.0, -1.0), r0, kCz, h);
    EXPECT_EQ(h.Hodnota_uint32, 4294967295u);
    EXPECT_EQ(h.HodnotaS, "-1,00");

    const uint8_t rMax[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    DekodujHodnotu(Kanal("uint32", 0), rMax, kCz, h);
    EXPECT_EQ(h.Hodnota_uint32, 4294967295u);
    EXPECT_EQ(h.HodnotaS, "4294967295");
}

TEST(DekodujHodnotu, Float32Scaled) {
    const uint8_t d[4] = {0x39, 0x30, 0x80, 0x02};
    TZivaHodnota h;
    // -123.45 * 2 + 1 = -245.9, shown at one place with the Czech comma.
    DekodujHodnotu(Kanal("float32", 1, 2.0, 1.0), d, kCz, h);
    EXPECT_EQ(h.Hodnota_float32, (-12345.0 / 10.0 / 10.0) * 2.0 + 1.0);
    EXPECT_EQ(h.HodnotaS, "-245,9");
    EXPECT_EQ(h.Status, 0);
}

// 300 is 0x012C; masked with 240 it keeps 0x20, and shifted right by 4 that gives 2; shifts of 36
// and -28 are both 4 modulo 32, so all three cases must give the same value.
TEST(DekodujHodnotu, Bool32MaskAndShiftModulo32) {
    const uint8_t r300[4] = {0x2C, 0x01, 0, 0};
    for (int32_t posun : {4, 36, -28}) {
        SCOPED_TRACE(posun);
        TKanal k = Kanal("bool32", 3, 100.0, 5.0); // no scaling, no decimals
        k.Maska = 240;
        k.Posun = posun;
        TZivaHodnota h;
        DekodujHodnotu(k, r300, kCz, h);
        EXPECT_EQ(h.Hodnota_bool32, 2u);
        EXPECT_EQ(h.HodnotaS, "2");
    }
}

TEST(DekodujHodnotu, UnknownFormatKeepsValueButTakesStatus) {
    // A name that matches no format exactly leaves every value field and the text as they were,
    // but the status is still taken from the reply, here 0 over the earlier 9.
    TKanal k = Kanal("Float32", 2); // compared exactly
    TZivaHodnota h;
    h.HodnotaS = "0";
    h.Status = 9;
    const uint8_t d[4] = {1, 2, 3, 4};
    DekodujHodnotu(k, d, kCz, h);
    EXPECT_EQ(h.HodnotaS, "0");
    EXPECT_EQ(h.Hodnota_float32, 0.0);
    EXPECT_EQ(h.Status, 0);
}

TEST(ChybaHodnoty, PolicyPerFormat) {
    struct Case {
        const char* format;
        int32_t chybovaHodnota;
        const char* text;
    } cases[] = {
        {"uint32", 0, "0"},     {"float32", 0, "0,00"},  {"bool32", 0, "0"},
        {"uint32", 1, "77,50"}, {"float32", 1, "77,50"}, {"bool32", 1, "77,50"},
        {"uint32", 5, "77,50"}, {"neznamy", 0, "77,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.chybovaHodnota);
        TKanal k = Kanal(c.format, 2);
        // The fields in declaration order are the uint32, float32 and bool32 values, the text and
        // the status; all start at 77 so that a zeroed field shows.
        TZivaHodnota h{77, 77.5, 77, "77,50", 0};
        // Status 58 is always stored. Only an error value of 0 with a known format clears that
        // format's field and writes a zero text at the channel's places (0,00 for float32, 0 for
        // the integer formats); any other error value, or an unknown format, keeps the last values
        // and text.
        ChybaHodnoty(k, 58, c.chybovaHodnota, kCz, h);
        EXPECT_EQ(h.HodnotaS, c.text);
        EXPECT_EQ(h.Status, 58);
        const bool nulovat = c.chybovaHodnota == 0;
        const std::string f = c.format;
        EXPECT_EQ(h.Hodnota_uint32, (nulovat && f == "uint32") ? 0u : 77u);
        EXPECT_EQ(h.Hodnota_float32, (nulovat && f == "float32") ? 0.0 : 77.5);
        EXPECT_EQ(h.Hodnota_bool32, (nulovat && f == "bool32") ? 0u : 77u);
    }
}

} // namespace
