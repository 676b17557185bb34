#include "bus/Hodiny.h"

#include <algorithm>
#include <ctime>

uint32_t CasDneMs(const CivilTime& t) {
    return static_cast<uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond);
}

uint32_t CasDneMs() {
    return CasDneMs(LocalNow());
}

uint32_t UplynuloMs(uint32_t od, uint32_t ted) {
    ted = std::min(ted, MsZaDen);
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

std::string TextMs(int ms) {
    // The last three characters of "00" followed by the milliseconds.
    std::string t = "00" + std::to_string(ms);
    return "." + t.substr(t.size() - 3);
}

std::string CasSMs(const RegionalSettings& rs, const CivilTime& t) {
    return FormatLongTime(rs, t) + TextMs(t.millisecond);
}

std::string CasOtevreni(const RegionalSettings& rs, const CivilTime& t) {
    return FormatShortDate(rs, t) + " " + FormatLongTime(rs, t);
}
