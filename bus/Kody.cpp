#include "bus/Kody.h"

#include <cstring>

namespace {

constexpr std::string_view TextySpolecne[] = {
    "OK",
    "Baudrate error",
    "Timeout error",
    "TX error",
    "Timeout - no reply",
    "Timeout - incorrect reply",
    "Reply interrupted",
    "Reply parity error",
    "Reply header error",
    "Reply CRC error",
    "Memory allocation error",
    "Input parameters error",
    "Handle error",
    "File access error",
};

} // namespace

std::string_view TextSpolecnehoKodu(uint32_t kod) {
    if (kod < std::size(TextySpolecne)) return TextySpolecne[kod];
    return {};
}

std::string TextKoduOvladace(const TRozsahKodu& rozsah, uint32_t kod) {
    if (kod <= KodChybaSouboru) return std::string(TextySpolecne[kod]);
    if (kod >= rozsah.Baze) {
        const uint32_t posun = kod - rozsah.Baze;
        if (posun < PosunVlastni) return std::string(TextySpolecne[posun]);
        if (posun - PosunVlastni < rozsah.Vlastni.size())
            return std::string(rozsah.Vlastni[posun - PosunVlastni]);
    }
    return std::string(TextNeznamyKod);
}

std::string TextSystemoveChyby(int err) {
    // The description glibc keeps untranslated: strerror follows the
    // process locale, which the desktop sets from the user's language.
    if (const char* t = strerrordesc_np(err)) return t;
    return "error " + std::to_string(err);
}

std::string TextPriciny(const TPricina& p, std::string_view text_kodu) {
    std::string t = p.Co.empty() ? std::string(text_kodu) : p.Co;
    const std::string duvod = p.Errno != 0 ? TextSystemoveChyby(p.Errno) : p.Duvod;
    if (p.Nazev.empty() && duvod.empty()) return t;
    t += " (";
    t += p.Nazev;
    if (!p.Nazev.empty() && !duvod.empty()) t += ": ";
    t += duvod;
    t += ')';
    return t;
}
