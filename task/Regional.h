#pragma once
// The user's regional settings, read once from the process locale and passed
// explicitly to every piece of code that formats or parses numbers, dates and
// times. Nothing below the program entry reads the locale itself.

#include <chrono>
#include <ctime>
#include <string>

// Dates past 19 January 2038 need a 64-bit time_t: the build asks for it on
// 32-bit systems (_TIME_BITS=64 in CMakeLists.txt).
static_assert(sizeof(std::time_t) >= 8, "time_t must be 64-bit (build with _TIME_BITS=64)");

struct RegionalSettings {
    char decimalSeparator = '.';
    // strftime-style pattern of the short date (LC_TIME d_fmt), e.g. "%-d.%-m.%Y"
    std::string shortDateFormat = "%m/%d/%Y";
    // strftime-style pattern of the long time (LC_TIME t_fmt), e.g. "%H:%M:%S"
    std::string longTimeFormat = "%H:%M:%S";
    char timeSeparator = ':';

    static RegionalSettings Czech();
    static RegionalSettings English();
    // Reads LC_NUMERIC and LC_TIME of the environment's locale without
    // changing the process locale.
    static RegionalSettings FromEnvironment();

    bool operator==(const RegionalSettings&) const = default;
};

struct CivilTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "5.3.2017" under Czech settings.
std::string FormatShortDate(const RegionalSettings& rs, const CivilTime& t);
// "07:04:05" under Czech settings.
std::string FormatLongTime(const RegionalSettings& rs, const CivilTime& t);
// Local wall-clock time now, to the millisecond.
CivilTime LocalNow();
// The local wall-clock time of an instant, to the millisecond.
CivilTime LocalTime(std::chrono::system_clock::time_point t);
// LocalTime's millisecond of an instant (0..999 after 1970).
int MillisecondOf(std::chrono::system_clock::time_point t);
