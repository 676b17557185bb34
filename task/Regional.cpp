/*
 * Supplies the decimal separator and date and time formats, either as fixed Czech or English sets
 * or taken from the locale categories of the environment. It renders CivilTime values through a
 * small strftime-like formatter of its own. It also converts system_clock times to local CivilTime
 * with milliseconds. FromEnvironment starts from the English set and replaces each value only when
 * the locale gives usable text.
 */
#include "task/Regional.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

RegionalSettings RegionalSettings::Czech() {
    RegionalSettings rs;
    rs.decimalSeparator = ',';
    // "%-d" and "%-m" drop leading zeros: day 5 of month 3 gives "5.3." followed by the four-digit
    // year.
    rs.shortDateFormat = "%-d.%-m.%Y";
    rs.longTimeFormat = "%H:%M:%S";
    rs.timeSeparator = ':';
    return rs;
}

RegionalSettings RegionalSettings::English() {
    RegionalSettings rs;
    rs.decimalSeparator = '.';
    rs.shortDateFormat = "%m/%d/%Y";
    rs.longTimeFormat = "%H:%M:%S";
    rs.timeSeparator = ':';
    return rs;
}

namespace {
const char* EnvLocale(const char* category) {
    // The first non-empty of LC_ALL, the category's own variable and LANG wins; with none set the
    // result is "C".
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return "C";
}
} // namespace

RegionalSettings RegionalSettings::FromEnvironment() {
    RegionalSettings rs = English();
    // newlocale gives null for a locale name it does not know, and then the English values stay.
    if (locale_t num = newlocale(LC_NUMERIC_MASK, EnvLocale("LC_NUMERIC"), nullptr)) {
        const char* dp = nl_langinfo_l(RADIXCHAR, num);
        // Only a one-byte radix character is taken; a longer one leaves '.'.
        if (dp && dp[0] && !dp[1]) rs.decimalSeparator = dp[0];
        freelocale(num);
    }
    if (locale_t tim = newlocale(LC_TIME_MASK, EnvLocale("LC_TIME"), nullptr)) {
        const char* d = nl_langinfo_l(D_FMT, tim);
        const char* t = nl_langinfo_l(T_FMT, tim);
        if (d && *d) rs.shortDateFormat = d;
        if (t && *t) rs.longTimeFormat = t;
        // The separator is the first character between hour and minute fields.
        std::string tf = rs.longTimeFormat;
        auto p = tf.find("%H");
        if (p == std::string::npos) p = tf.find("%I");
        // For "%H:%M:%S", p is 0 and tf[2] is ':'. When the hour is directly followed by another
        // field, the separator stays ':'.
        if (p != std::string::npos && p + 2 < tf.size() && tf[p + 2] != '%')
            rs.timeSeparator = tf[p + 2];
        freelocale(tim);
    }
    return rs;
}

namespace {
// A small strftime for the fields dates and times of this program use, so the
// output never depends on the process locale. "%-d" drops leading zeros as glibc does.
std::string Render(const std::string& fmt, const CivilTime& t) {
    std::string out;
    // Zeros are added up to width only when pad is set; without it the plain number is written.
    auto num = [&](int v, int width, bool pad) {
        std::string s = std::to_string(v);
        if (pad)
            while (static_cast<int>(s.size()) < width)
                s.insert(s.begin(), '0');
        out += s;
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        // A '%' at the very end of the format is copied as it is.
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        bool pad = true;
        char c = fmt[++i];
        // '-' turns padding off. 'E' and 'O' are skipped so that locale formats such as "%OH"
        // render like "%H". A modifier at the end of the format is instead treated as the
        // conversion itself.
        if ((c == '-' || c == 'E' || c == 'O') && i + 1 < fmt.size()) {
            if (c == '-') pad = false;
            c = fmt[++i];
        }
        switch (c) {
        case 'd':
            num(t.day, 2, pad);
            break;
        case 'e':
            num(t.day, 2, false);
            break;
        case 'm':
            num(t.month, 2, pad);
            break;
        case 'Y':
            num(t.year, 4, pad);
            break;
        case 'y':
            num(t.year % 100, 2, pad);
            break;
        case 'H':
            num(t.hour, 2, pad);
            break;
        case 'I':
            // Hours go 1 to 12: hour 0 gives 12 and hour 13 gives 1.
            num(t.hour % 12 == 0 ? 12 : t.hour % 12, 2, pad);
            break;
        case 'M':
            num(t.minute, 2, pad);
            break;
        case 'S':
            num(t.second, 2, pad);
            break;
        case 'p':
            out += t.hour < 12 ? "AM" : "PM";
            break;
        case 'T':
            out += Render("%H:%M:%S", t);
            break;
        case 'D':
            out += Render("%m/%d/%y", t);
            break;
        case 'F':
            out += Render("%Y-%m-%d", t);
            break;
        case 'r':
            out += Render("%I:%M:%S %p", t);
            break;
        case '%':
            out += '%';
            break;
        // An unknown conversion such as "%a" is copied with its percent sign; a modifier before it
        // is dropped.
        default:
            out += '%';
            out += c;
            break;
        }
    }
    return out;
}
} // namespace

std::string FormatShortDate(const RegionalSettings& rs, const CivilTime& t) {
    return Render(rs.shortDateFormat, t);
}

std::string FormatLongTime(const RegionalSettings& rs, const CivilTime& t) {
    return Render(rs.longTimeFormat, t);
}

CivilTime LocalNow() {
    return LocalTime(std::chrono::system_clock::now());
}

int MillisecondOf(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // The remainder by 1000 of the milliseconds since the epoch is the millisecond within the
    // second.
    return static_cast<int>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
}

CivilTime LocalTime(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    int ms = MillisecondOf(t);
    std::tm tm{};
    // Uses the process time zone. tm_year counts from 1900 and tm_mon from 0, hence the offsets
    // below.
    localtime_r(&secs, &tm);
    return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     ms};
}
