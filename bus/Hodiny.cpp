/*
 * Converts local civil time to milliseconds since midnight and measures gaps across one midnight.
 * It also reads monotonic time from CLOCK_MONOTONIC and formats milliseconds as three digits after
 * a point.
 */
#include "bus/Hodiny.h"

#include <algorithm>
#include <ctime>

uint32_t CasDneMs(const CivilTime& t) {
    // 14:03:07.045 gives ((14*60+3)*60+7)*1000+45 = 50587045.
    return static_cast<uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond);
}

uint32_t CasDneMs() {
    return CasDneMs(LocalNow());
}

uint32_t UplynuloMs(uint32_t od, uint32_t ted) {
    ted = std::min(ted, MsZaDen);
    // From od 86399000 to ted 500 the gap wraps midnight: 500 + 86400000 - 86399000 = 1500.
    if (ted < od) return ted + MsZaDen - od;
    return ted - od;
}

uint32_t UplynuloMs(uint32_t od) {
    return UplynuloMs(od, CasDneMs());
}

uint64_t MonotonniUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u +
           static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t MonotonniMs() {
    return MonotonniUs() / 1000u;
}

void PridejTextMs(std::string& text, int ms) {
    text += '.';
    // The last three characters of "00" followed by the milliseconds: for a
    // count that is not negative, its last three digits with leading zeros.
    if (ms >= 0) {
        // 45 gives "045"; 1045 also gives "045", as only the last three digits are kept.
        const int m = ms % 1000;
        text += static_cast<char>('0' + m / 100);
        text += static_cast<char>('0' + m / 10 % 10);
        text += static_cast<char>('0' + m % 10);
        return;
    }
    const std::string t = "00" + std::to_string(ms);
    text.append(t, t.size() - 3);
}

std::string TextMs(int ms) {
    std::string t;
    PridejTextMs(t, ms);
    return t;
}

std::string CasSMs(const RegionalSettings& rs, const CivilTime& t) {
    return FormatLongTime(rs, t) + TextMs(t.millisecond);
}

std::string CasOtevreni(const RegionalSettings& rs, const CivilTime& t) {
    return FormatShortDate(rs, t) + " " + FormatLongTime(rs, t);
}
