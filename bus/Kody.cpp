/*
 * Turns result codes into texts. Common codes share one table whether given bare or offset from a
 * driver's base. A driver's own codes follow at PosunVlastni, and Modbus exceptions take codes
 * from a base and their texts from TextyModbus. TextPriciny joins a code's text with a failure's
 * recorded cause.
 */
#include "bus/Kody.h"

#include <cstring>

namespace {

// Indexed by the common code, from 0 for success.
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

const std::array<std::string_view, 13> TextyModbus = {
    "Modbus výjimka 1: neplatná funkce",
    "Modbus výjimka 2: neplatná adresa dat",
    "Modbus výjimka 3: neplatná hodnota dat",
    "Modbus výjimka 4: porucha zařízení",
    "Modbus výjimka 5: požadavek přijat, zpracování trvá",
    "Modbus výjimka 6: zařízení je zaneprázdněno",
    "Modbus výjimka 7: požadavek nelze provést",
    "Modbus výjimka 8: chyba parity paměti",
    "Modbus výjimka 9: nedefinovaná výjimka",
    "Modbus výjimka 10: cesta brány není dostupná",
    "Modbus výjimka 11: cílové zařízení brány neodpovídá",
    "Modbus výjimka s neznámým kódem",
    "Nelze otevřít spojení Modbus",
};

uint32_t KodVyjimky(uint32_t baze, uint32_t vyjimka) {
    // Exceptions 1 to 11 each get their own code; 0, 12 or anything higher share the
    // unknown-exception code.
    if (vyjimka >= 1 && vyjimka <= 11) return baze + PosunVyjimky + vyjimka;
    return baze + PosunJineVyjimky;
}

std::string_view TextSpolecnehoKodu(uint32_t kod) {
    // A code past the table gives an empty view.
    if (kod < std::size(TextySpolecne)) return TextySpolecne[kod];
    return {};
}

std::string TextKoduOvladace(const TRozsahKodu& rozsah, uint32_t kod) {
    // Bare common codes index the table directly.
    if (kod <= KodChybaSouboru) return std::string(TextySpolecne[kod]);
    if (kod >= rozsah.Baze) {
        const uint32_t posun = kod - rozsah.Baze;
        // Just above the base come the common codes again, then from PosunVlastni the driver's own
        // list: Baze + PosunVlastni + 1 gives Vlastni[1]. A code below the base or past that list
        // gives the unknown text.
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
    // A set Co replaces the code's text, and a nonzero Errno wins over Duvod.
    std::string t = p.Co.empty() ? std::string(text_kodu) : p.Co;
    const std::string duvod = p.Errno != 0 ? TextSystemoveChyby(p.Errno) : p.Duvod;
    if (p.Nazev.empty() && duvod.empty()) return t;
    t += " (";
    t += p.Nazev;
    // The colon appears only when there is both a name and a reason: "… (/dev/ttyUSB0: No such
    // file or directory)", otherwise "… (/dev/ttyUSB0)".
    if (!p.Nazev.empty() && !duvod.empty()) t += ": ";
    t += duvod;
    t += ')';
    return t;
}
