#pragma once
// Field parsers of the archive reader: numbers, dates and times as the
// writers and the user's regional settings form them. Nothing here asks the
// process locale: a decimal comma and a decimal point are both taken, and the
// order of day, month and year comes from the regional settings passed in.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "task/Regional.h"

namespace archiv_cteni {

// A real number: optional sign, digits with "." or "," as the decimal
// separator, an optional exponent ("1,5E+17"), or the texts INF, -INF and NAN
// of the value formatter. Blanks around it are allowed; anything else is no
// number.
bool CtiRealne(std::string_view text, double& out);

// The same for a right-aligned field (DBF): read from its right end, the
// common forms without a detour over the leading blanks.
bool CtiRealneVpravo(std::string_view text, double& out);

// An unsigned decimal integer (index, error word); blanks around it allowed.
bool CtiCele(std::string_view text, uint64_t& out);

// Time of day "hh:nn:ss", optionally with a fraction after "." or ","; the
// separator between the three fields may be any single character that is no
// digit (the regional time separator). Seconds since midnight.
bool CtiCasDne(std::string_view text, double& sekundy);

enum class PoradiDatumu : uint8_t { DenMesicRok, MesicDenRok, RokMesicDen };

// How the user's short date is written: the order of its fields and the
// separator between them.
struct TTvarDatumu {
    PoradiDatumu Poradi = PoradiDatumu::DenMesicRok;
    char Oddelovac = '.';
};
TTvarDatumu TvarDatumu(const RegionalSettings& rs);

// A date of three numbers: ISO (a four-digit first number) as year, month,
// day; with "." as day, month, year; with the user's own separator in the
// user's order; with "/" otherwise as month, day, year (the English form).
// A reading that gives no valid date is tried with day and month swapped.
// Two-digit years are taken as 20yy. Days since 1970-01-01.
bool CtiDatum(std::string_view text, const TTvarDatumu& tvar, int64_t& dny);

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian).
int64_t DnyOdEpochy(int rok, int mesic, int den);
void DatumZeDnu(int64_t dny, int& rok, int& mesic, int& den);

// Fixed-width fields as the table writer fills them (right-aligned, blanks
// on the left), read where they stand without a search. Each answers Jine
// for any other form; the general parsers above take those.
enum class TvarPole : uint8_t { Cislo, Prazdne, Jine };

inline constexpr double kMocninyDeseti[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Past the leading blanks, eight at a time.
inline const char* PresMezeryPole(const char* p, const char* e) {
    constexpr uint64_t k8Mezer = 0x2020202020202020ULL;
    while (e - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w != k8Mezer) break;
        p += 8;
    }
    while (p < e && *p == ' ')
        ++p;
    return p;
}

// A number: an optional "-", digits with at most one "." among them, up to
// 15 digits (exact in a double, so one division by a power of ten rounds
// correctly). `desetin` is the count of digits after the point.
inline TvarPole CisloVPoli(const char* p, size_t delka, double& v, int& desetin) {
    const char* const e = p + delka;
    p = PresMezeryPole(p, e);
    if (p == e) return TvarPole::Prazdne;
    const bool zaporne = *p == '-';
    p += zaporne;
    const char* const zacatek = p;
    const char* tecka = nullptr;
    uint64_t m = 0;
    for (; p < e; ++p) {
        const unsigned c = unsigned(*p) - unsigned('0');
        if (c < 10)
            m = m * 10 + c;
        else if (*p == '.' && !tecka)
            tecka = p;
        else
            return TvarPole::Jine;
    }
    const long cislic = long(e - zacatek) - (tecka ? 1 : 0);
    if (cislic < 1 || cislic > 15) return TvarPole::Jine;
    desetin = tecka ? int(e - tecka - 1) : 0;
    const double a = double(m) / kMocninyDeseti[desetin];
    v = zaporne ? -a : a;
    return TvarPole::Cislo;
}

// An unsigned integer of 1 to 19 digits.
inline TvarPole CeleVPoli(const char* p, size_t delka, uint64_t& v) {
    const char* const e = p + delka;
    p = PresMezeryPole(p, e);
    if (p == e) return TvarPole::Prazdne;
    if (e - p > 19) return TvarPole::Jine;
    uint64_t m = 0;
    for (; p < e; ++p) {
        const unsigned c = unsigned(*p) - unsigned('0');
        if (c >= 10) return TvarPole::Jine;
        m = m * 10 + c;
    }
    v = m;
    return TvarPole::Cislo;
}

// The shape of a number right-aligned in a field of 8 to 16 characters that
// fits the field's last eight: where the blanks end, the sign and the point
// stand, and the digits are. The records of a table mostly repeat the shapes
// of the record before, so a field is first tried against the shape of its
// last value: a few word operations instead of a loop over its characters.
struct TTvarCisla {
    uint64_t maskaPred = 0;     // the bytes before the last eight: all blanks
    uint64_t vzor = 0;          // the last eight bytes: blanks, sign and point ...
    uint64_t maska = 0;         // ... where this says
    uint64_t cislice = 0;       // 0x80 in each byte that is a digit
    uint64_t pred = 0;          // the digit bytes before the point (they move on by one)
    uint64_t za = ~uint64_t(0); // the digit bytes after it
    int desetin = 0;
    bool zaporne = false;
    bool platny = false;
};

// The shape of a number CisloVPoli has read from the field; no shape
// (platny false) for a longer number or another width.
TTvarCisla TvarCisla(const char* p, size_t delka);

namespace tvar_detail {
// The word tricks below take the first character of eight in the lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t k01 = 0x0101010101010101ULL;
constexpr uint64_t k7F = 0x7F * k01;
constexpr uint64_t k80 = 0x80 * k01;
constexpr uint64_t kMezery = 0x20 * k01;
} // namespace tvar_detail

// The digits of the field as one integer when it has the shape t; false
// when it has not (the field must then be read the longer way).
inline bool CisliceTvaru(const char* p, size_t delka, const TTvarCisla& t, uint64_t& mantisa) {
    using namespace tvar_detail;
    uint64_t pred, w;
    std::memcpy(&pred, p, 8);
    std::memcpy(&w, p + delka - 8, 8); // the first of the eight in the lowest byte
    const uint64_t c = w ^ (0x30 * k01);
    const uint64_t neCislice = (((c & k7F) + 0x76 * k01) | c) & k80;
    if (((pred ^ kMezery) & t.maskaPred) != 0 || ((w ^ t.vzor) & t.maska) != 0 ||
        (neCislice & t.cislice) != 0)
        return false;
    // The digits' values in their bytes, the ones before the point moved on
    // to close the gap, then summed as eight digits (2, 4, 8 at a time).
    uint64_t d = c & ((t.cislice >> 7) * 0xFF);
    d = ((d & t.pred) << 8) | (d & t.za);
    d = (d * 2561) >> 8;
    d = ((d & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    mantisa = uint32_t(((d & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
    return true;
}

// The writers' time of day "hh:nn:ss.zzz" in its twelve characters: the
// separators may be any characters that are no digits, the fraction's "."
// or ",". Seconds since midnight; false for any other text.
inline bool CasZapisovatele(const char* c, double& sekundy) {
    using namespace tvar_detail;
    // "hh:nn:ss" and "n:ss.zzz" as two words, each byte less '0'.
    uint64_t a, b;
    std::memcpy(&a, c, 8);
    std::memcpy(&b, c + 4, 8);
    a ^= 0x30 * k01;
    b ^= 0x30 * k01;
    const uint64_t neA = (((a & k7F) + 0x76 * k01) | a) & k80;
    const uint64_t neB = (((b & k7F) + 0x76 * k01) | b) & k80;
    // Digits in bytes 0, 1, 3, 4, 6, 7 and 9, 10, 11; none in 2 and 5; then "." or ",".
    if ((neA & 0x8080008080008080ULL) != 0 ||
        (neA & 0x0000800000800000ULL) != 0x0000800000800000ULL ||
        (neB & 0x8080800000000000ULL) != 0 || (c[8] != '.' && c[8] != ','))
        return false;
    const auto cif = [](uint64_t w, int i) { return unsigned(w >> (8 * i)) & 0xFF; };
    const unsigned h = cif(a, 0) * 10 + cif(a, 1), m = cif(a, 3) * 10 + cif(a, 4),
                   s = cif(a, 6) * 10 + cif(a, 7);
    if (h >= 24 || m >= 60 || s > 60) return false;
    sekundy = h * 3600.0 + m * 60.0 + s + (cif(b, 5) * 100 + cif(b, 6) * 10 + cif(b, 7)) / 1000.0;
    return true;
}

// A time of day right-aligned in its field in the writers' form.
inline TvarPole CasVPoli(const char* p, size_t delka, double& sekundy) {
    const char* const e = p + delka;
    p = PresMezeryPole(p, e);
    if (p == e) return TvarPole::Prazdne;
    return e - p == 12 && CasZapisovatele(p, sekundy) ? TvarPole::Cislo : TvarPole::Jine;
}

} // namespace archiv_cteni
