// The publisher's JSON: texts, numbers from the archive's value texts, time
// stamps, and the two messages whole.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Hodnoty.h"
#include "engine/ZpravyMqtt.h"

namespace {

// Tests the MQTT publisher's JSON helpers one at a time: escaping of texts with repair of bad
// UTF-8, turning archive value texts into JSON numbers, ISO time stamps with an offset, and the
// zone offset lookup. Each test runs a table of cases through one helper and checks the exact text
// it writes. The last two tests check both messages whole, and both build their input from the
// shared Vzorek fixture.
TEST(ZpravyMqtt, TextsAreEscapedAndAlwaysUtf8) {
    struct Pripad {
        std::string vstup, json;
    } pripady[] = {
        {"Teplota kotle", R"("Teplota kotle")"},
        {"Průtok \"A\" \\ B", R"("Průtok \"A\" \\ B")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string("x\x01y\x1f", 4), R"("x\u0001y\u001f")"},
        {std::string("nul\0", 4), R"("nul\u0000")"},
        {"\xF0\x9F\x94\xA5 €", "\"\xF0\x9F\x94\xA5 €\""},
        // Windows-1250 bytes that slipped through, a cut sequence, an
        // overlong form and a surrogate: each bad byte a replacement mark.
        {"\x9Ak", "\"\xEF\xBF\xBDk\""},
        {"a\xC5", "\"a\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& p : pripady) {
        std::string out;
        PridejTextJson(out, p.vstup);
        EXPECT_EQ(out, p.json) << p.vstup;
    }
}

TEST(ZpravyMqtt, ValueTextsBecomeTheSameNumbers) {
    struct Pripad {
        const char* text;
        char oddelovac;
        const char* json;
    } pripady[] = {
        {"17,54", ',', "17.54"}, {"-1,50", ',', "-1.50"},
        {"0", ',', "0"},         {"1234", '.', "1234"},
        {"0.005", '.', "0.005"}, {"1,5E+17", ',', "1.5E+17"},
        {"INF", ',', "null"},    {"-INF", ',', "null"},
        {"NAN", '.', "null"},    {"", ',', "null"},
        {"01", '.', "null"},     {"-", '.', "null"},
        {"1,", ',', "null"},     {"4294967295", '.', "4294967295"},
    };
    for (const auto& p : pripady) {
        // The "x" prefix checks that PridejCisloJson appends to out rather than replacing it.
        std::string out = "x";
        PridejCisloJson(out, p.text, p.oddelovac);
        EXPECT_EQ(out, std::string("x") + p.json) << p.text;
    }
}

// Whatever the formatter of value texts writes is a JSON number equal to the
// value it shows, under either regional setting.
TEST(ZpravyMqtt, EveryValueTextOfTheFormatterIsAValidNumber) {
    const double hodnoty[] = {0.0,           -0.0,   17.544,  -17.545,     1e-9,
                              123456789.125, 1.5e17, -2.5e20, 4294967295.0};
    for (const RegionalSettings& rs : {RegionalSettings::Czech(), RegionalSettings::English()}) {
        for (double x : hodnoty) {
            for (int32_t des : {0, 2, 7}) {
                const std::string text = TextHodnoty(x, des, rs);
                std::string json;
                PridejCisloJson(json, text, rs.decimalSeparator);
                // ASSERT stops this run at the first null, because strtod would read "null" as 0
                // and hide the failure.
                ASSERT_NE(json, "null") << text;
                // Comparing through strtod after swapping the separator to '.' checks only that
                // the values are equal, so "1.50" and "1.5" count as the same number.
                std::string zpet = text;
                for (char& c : zpet)
                    if (c == rs.decimalSeparator) c = '.';
                EXPECT_EQ(std::strtod(json.c_str(), nullptr), std::strtod(zpet.c_str(), nullptr))
                    << text;
            }
        }
    }
}

TEST(ZpravyMqtt, TimeWithMillisecondsAndOffset) {
    struct Pripad {
        // The fields are year, month, day, hour, minute, second and millisecond. posun_s is
        // seconds east of UTC, so -12600 gives -03:30 and 20700 gives +05:45.
        std::array<uint16_t, 7> dc;
        int32_t posun_s;
        const char* iso;
    } pripady[] = {
        {{2026, 12, 15, 9, 7, 49, 500}, 3600, "2026-12-15T09:07:49.500+01:00"},
        {{2026, 7, 1, 0, 0, 0, 0}, 7200, "2026-07-01T00:00:00.000+02:00"},
        {{2026, 1, 2, 23, 59, 59, 7}, 0, "2026-01-02T23:59:59.007+00:00"},
        {{2026, 1, 2, 3, 4, 5, 60}, -12600, "2026-01-02T03:04:05.060-03:30"},
        {{999, 1, 2, 3, 4, 5, 60}, 20700, "0999-01-02T03:04:05.060+05:45"},
    };
    for (const auto& p : pripady) {
        std::string out;
        PridejCasIso(out, p.dc, p.posun_s);
        EXPECT_EQ(out, p.iso);
    }
}

TEST(ZpravyMqtt, OffsetOfTheZoneAtTheInstant) {
    const char* tz = std::getenv("TZ");
    // A null pointer and an empty TZ are different states, so tz is kept to choose between setenv
    // and unsetenv on restore. TZ affects the whole process, so later tests would see Prague time
    // if it were not restored.
    const std::string puvodni = tz ? tz : "";
    ::setenv("TZ", "Europe/Prague", 1);
    ::tzset();
    EXPECT_EQ(PosunUtc(1781506800), 7200); // 2026-06-15 07:00 UTC, summer time
    EXPECT_EQ(PosunUtc(1797318000), 3600); // 2026-12-15 07:00 UTC
    if (tz)
        ::setenv("TZ", puvodni.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TVzorekMqtt Vzorek() {
    TVzorekMqtt v;
    v.Index = 12;
    v.DatumCas = {2026, 12, 15, 9, 7, 49, 500};
    v.PosunUtc_s = 3600;
    v.PocetKanalu = 3;
    const char* hodnoty[] = {"17,54", "0,00", "1"};
    // Channel 1 has status 4, and the expected message gives it value null with code 4, although
    // its text "0,00" is a valid number.
    const uint8_t status[] = {0, 4, 0};
    for (int k = 0; k < 3; ++k) {
        v.Hodnoty += hodnoty[k];
        // Hodnoty holds all the value texts end to end, and Konce holds where each one ends:
        // "17,54" ends at 5, "0,00" at 9 and "1" at 10.
        v.Konce[size_t(k)] = uint32_t(v.Hodnoty.size());
        v.Status[size_t(k)] = status[k];
    }
    return v;
}

TEST(ZpravyMqtt, SampleMessage) {
    // The expected text has no "zbytek" prefix, so ZpravaVzorku replaces the whole string.
    std::string out = "zbytek";
    // The ',' separator matches the Czech value texts of the fixture.
    ZpravaVzorku(out, "Kotelna", {"Teplota kotle", "Tlak", "Čerpadlo"}, Vzorek(), ',');
    EXPECT_EQ(out, R"({"task": "Kotelna", "index": 12, "time": "2026-12-15T09:07:49.500+01:00", )"
                   R"("channels": [{"ch": 0, "name": "Teplota kotle", "value": 17.54, "code": 0}, )"
                   R"({"ch": 1, "name": "Tlak", "value": null, "code": 4}, )"
                   R"({"ch": 2, "name": "Čerpadlo", "value": 1, "code": 0}]})");
}

TEST(ZpravyMqtt, ChannelMessage) {
    std::string out;
    ZpravaKanalu(out, Vzorek(), 0, ',');
    EXPECT_EQ(out, R"({"time": "2026-12-15T09:07:49.500+01:00", "value": 17.54, "code": 0})");
    // out is reused without clearing, and the expected text has no trace of the first message, so
    // ZpravaKanalu overwrites its output.
    ZpravaKanalu(out, Vzorek(), 1, ',');
    EXPECT_EQ(out, R"({"time": "2026-12-15T09:07:49.500+01:00", "value": null, "code": 4})");
}

} // namespace
