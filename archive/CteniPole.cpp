/*
 * Parses the field texts of archive records: decimal numbers with a comma or a dot, unsigned
 * integers, times of day and dates. It also converts civil dates to and from days since
 * 1970-01-01. A number read from the right end (CtiRealneVpravo) falls back to the one-pass reader
 * CtiRealne, which falls back to CtiRealneObecne. That one handles signs, INF, NAN and exponents
 * before turning to from_chars. TvarDatumu derives the day, month and year order and the separator
 * from the regional short date format. CtiDatum follows that order only when a text's separator
 * matches it.
 */
#include "archive/CteniPole.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace archiv_cteni {

namespace {

inline bool Cislice(char c) {
    return c >= '0' && c <= '9';
}

// Past the leading spaces, eight at a time: DBF fields are right-aligned in
// fourteen characters.
inline const char* PresMezery(const char* p, const char* e) {
    // Eight ASCII spaces in one word; memcpy reads it without alignment demands. The first word
    // that is not all spaces ends the fast loop, and the byte loop finishes, also taking tabs.
    constexpr uint64_t k8Mezer = 0x2020202020202020ULL;
    while (e - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w != k8Mezer) break;
        p += 8;
    }
    while (p < e && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

// Trims spaces and tabs at both ends; a text of blanks only gives an empty view.
std::string_view Orez(std::string_view s) {
    const char* p = PresMezery(s.data(), s.data() + s.size());
    s.remove_prefix(size_t(p - s.data()));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Up to `nejvic` digits at p as a number, p moved past them; false when
// there is no digit.
bool Skupina(const char*& p, const char* e, int nejvic, int& v) {
    // With nejvic 2 on "2017x", v becomes 20 and p is left at "17x"; the extra digits are left for
    // the caller to reject or read.
    const char* z = p;
    v = 0;
    while (p < e && Cislice(*p) && p - z < nejvic)
        v = v * 10 + (*p++ - '0');
    return p != z;
}

// Every power of ten up to 1e22 is exact in a double, so one multiplication or division by an
// entry rounds correctly.
constexpr double kMocniny[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Only the characters of a are folded to upper case, so b must be given in upper case.
bool StejneBezVelikosti(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

// The slow but exact way for what the fast path cannot take: from_chars on
// a copy with "." as the separator.
bool PresnePomalu(std::string_view s, double& out) {
    // Texts of 64 characters or more are refused. A leading '+' is skipped because std::from_chars
    // does not accept it, and the whole text must be consumed.
    char buf[64];
    if (s.size() >= sizeof buf) return false;
    for (size_t i = 0; i < s.size(); ++i)
        buf[i] = s[i] == ',' ? '.' : s[i];
    const char* b = buf;
    if (*b == '+') ++b;
    auto r = std::from_chars(b, buf + s.size(), out);
    return r.ec == std::errc() && r.ptr == buf + s.size();
}

bool CtiRealneObecne(std::string_view text, double& out) {
    const std::string_view s = Orez(text);
    if (s.empty()) return false;
    const char* p = s.data();
    const char* const e = p + s.size();
    bool zaporne = false;
    if (*p == '-' || *p == '+') {
        zaporne = *p == '-';
        ++p;
    }
    if (p == e) return false;
    // Past the sign, only INF or NAN in any letter case are accepted; the sign of NAN is dropped.
    if (!Cislice(*p) && *p != '.' && *p != ',') {
        const std::string_view zbytek(p, size_t(e - p));
        if (StejneBezVelikosti(zbytek, "INF")) {
            out = zaporne ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
            return true;
        }
        if (StejneBezVelikosti(zbytek, "NAN")) {
            out = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        return false;
    }
    // Clinger's fast path: up to 15 significant digits and a power of ten
    // up to 22 give the correctly rounded result with one operation.
    uint64_t mantisa = 0;
    int cislic = 0;
    int exponent = 0;
    bool nejakaCislice = false;
    while (p < e && Cislice(*p)) {
        nejakaCislice = true;
        // Leading zeros are not counted. Digits past the 19th significant one are dropped and each
        // raises the exponent, so mantisa stays below 10^19 and cannot overflow.
        if (mantisa == 0 && *p == '0') {
            ++p;
            continue;
        }
        if (cislic < 19) {
            mantisa = mantisa * 10 + uint64_t(*p - '0');
            ++cislic;
        } else {
            ++exponent;
        }
        ++p;
    }
    if (p < e && (*p == '.' || *p == ',')) {
        ++p;
        while (p < e && Cislice(*p)) {
            nejakaCislice = true;
            // In the fraction, zeros before the first significant digit only lower the exponent:
            // "0,05" gives mantisa 5 and exponent -2.
            if (mantisa == 0 && *p == '0') {
                --exponent;
            } else if (cislic < 19) {
                mantisa = mantisa * 10 + uint64_t(*p - '0');
                ++cislic;
                --exponent;
            }
            ++p;
        }
    }
    // A text of only a separator, such as "-,", is no number.
    if (!nejakaCislice) return false;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool zapExp = false;
        if (p < e && (*p == '-' || *p == '+')) zapExp = *p++ == '-';
        if (p == e) return false;
        int ex = 0;
        while (p < e && Cislice(*p)) {
            // The cap keeps ex from overflowing int; such exponents reach from_chars, which
            // reports them out of range, and the read fails.
            if (ex < 100000) ex = ex * 10 + (*p - '0');
            ++p;
        }
        exponent += zapExp ? -ex : ex;
    }
    if (p != e) return false;
    // "-182,53" gives mantisa 18253 and exponent -2, so -18253/100. More than 15 significant
    // digits or an exponent outside ±22 take the exact slow path.
    if (cislic <= 15 && exponent >= -22 && exponent <= 22) {
        double v = double(mantisa);
        v = exponent < 0 ? v / kMocniny[-exponent] : v * kMocniny[exponent];
        out = zaporne ? -v : v;
        return true;
    }
    return PresnePomalu(s, out);
}

} // namespace

bool CtiRealne(std::string_view text, double& out) {
    // The common case, a value text of the logger ("-182,53"), in one pass:
    // up to 15 digits are exact in a double, and one division by an exact
    // power of ten rounds correctly. Everything else takes the general way.
    const char* p = text.data();
    const char* e = p + text.size();
    p = PresMezery(p, e);
    while (e > p && (e[-1] == ' ' || e[-1] == '\t'))
        --e;
    if (p == e) return false;
    const char* const zacatek = p;
    const bool zaporne = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Leading zeros count among the 15 digits here, so a long zero-padded text takes the general
    // way; m cannot overflow in the cases used.
    uint64_t m = 0;
    const char* c = p;
    while (c < e && unsigned(*c - '0') < 10)
        m = m * 10 + unsigned(*c++ - '0');
    int cislic = int(c - p);
    int mist = 0;
    if (c < e && (*c == ',' || *c == '.')) {
        const char* f = ++c;
        while (c < e && unsigned(*c - '0') < 10)
            m = m * 10 + unsigned(*c++ - '0');
        mist = int(c - f);
        cislic += mist;
    }
    // " 12,5 " gives m 125 and mist 1, so 12.5; "5," gives 5. An exponent, a lone separator or
    // more than 15 digits is reparsed on the trimmed text, sign included.
    if (c == e && cislic > 0 && cislic <= 15) {
        const double v = double(m) / kMocniny[mist];
        out = zaporne ? -v : v;
        return true;
    }
    return CtiRealneObecne(std::string_view(zacatek, size_t(e - zacatek)), out);
}

// Scans from the right end, for right-aligned DBF fields, and notes the digit count at the first
// separator met. "   -12,50" gives m 1250 and mist 2, so -12.5. No digits, more than 15 digits,
// trailing blanks or anything but blanks before the sign fall back to CtiRealne.
bool CtiRealneVpravo(std::string_view text, double& out) {
    const char* const b = text.data();
    const char* p = b + text.size();
    uint64_t m = 0, rad = 1;
    int cislic = 0, mist = -1;
    while (p > b && cislic <= 15) {
        const char c = p[-1];
        if (unsigned(c - '0') < 10) {
            m += uint64_t(c - '0') * rad;
            rad *= 10;
            ++cislic;
        } else if ((c == '.' || c == ',') && mist < 0) {
            mist = cislic;
        } else {
            break;
        }
        --p;
    }
    const bool zaporne = p > b && p[-1] == '-';
    if (zaporne) --p;
    if (cislic == 0 || cislic > 15 || PresMezery(b, p) != p) return CtiRealne(text, out);
    const double v = double(m) / kMocniny[mist < 0 ? 0 : mist];
    out = zaporne ? -v : v;
    return true;
}

// Plain digits only, with no sign; at most 19 digits keep the value below 10^19, inside uint64_t.
bool CtiCele(std::string_view text, uint64_t& out) {
    const std::string_view s = Orez(text);
    if (s.empty() || s.size() > 19) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (!Cislice(c)) return false;
        v = v * 10 + uint64_t(c - '0');
    }
    out = v;
    return true;
}

bool CtiCasDne(std::string_view text, double& sekundy) {
    const std::string_view s = Orez(text);
    // The writers' own form "hh:nn:ss.zzz" straight away.
    if (s.size() == 12 && !Cislice(s[2]) && !Cislice(s[5]) && (s[8] == '.' || s[8] == ',')) {
        const char* c = s.data();
        unsigned v[9];
        static constexpr int kde[9] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
        bool ok = true;
        for (int i = 0; i < 9; ++i) {
            v[i] = unsigned(c[kde[i]] - '0');
            ok &= v[i] < 10;
        }
        const unsigned h = v[0] * 10 + v[1], m = v[2] * 10 + v[3], sec = v[4] * 10 + v[5];
        if (ok && h < 24 && m < 60 && sec <= 60) {
            sekundy = h * 3600.0 + m * 60.0 + sec + (v[6] * 100 + v[7] * 10 + v[8]) / 1000.0;
            return true;
        }
    }
    // Three groups of one or two digits, each pair split by a single non-digit; "7:8:9" gives
    // 25689. A fraction may be any length, but only its first 15 digits count.
    const char* p = s.data();
    const char* const e = p + s.size();
    int pole[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == e || Cislice(*p)) return false;
            ++p;
        }
        if (!Skupina(p, e, 2, pole[i])) return false;
    }
    double zlomek = 0;
    if (p < e && (*p == '.' || *p == ',')) {
        ++p;
        const char* z = p;
        uint64_t cisla = 0;
        int mist = 0;
        while (p < e && Cislice(*p)) {
            if (mist < 15) cisla = cisla * 10 + uint64_t(*p - '0'), ++mist;
            ++p;
        }
        if (p == z) return false;
        zlomek = double(cisla) / kMocniny[mist];
    }
    if (p != e) return false;
    if (pole[0] > 23 || pole[1] > 59 || pole[2] > 60) return false;
    sekundy = pole[0] * 3600.0 + pole[1] * 60.0 + pole[2] + zlomek;
    return true;
}

// Walks a strftime-style format and numbers day, month and year in the order they appear. The
// first literal that is neither a digit nor a space after a field becomes the separator.
// "%d.%m.%Y" gives '.' and DenMesicRok. The modifiers '-', 'E' and 'O' are skipped, and a lone
// trailing '%' counts as a literal.
TTvarDatumu TvarDatumu(const RegionalSettings& rs) {
    TTvarDatumu t;
    int den = -1, mesic = -1, rok = -1, poradi = 0;
    const std::string& f = rs.shortDateFormat;
    bool oddelovac = false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            if (!oddelovac && den + mesic + rok > -3 && !Cislice(f[i]) && f[i] != ' ') {
                t.Oddelovac = f[i];
                oddelovac = true;
            }
            continue;
        }
        char c = f[++i];
        if ((c == '-' || c == 'E' || c == 'O') && i + 1 < f.size()) c = f[++i];
        switch (c) {
        case 'd':
        case 'e':
            den = poradi++;
            break;
        case 'm':
            mesic = poradi++;
            break;
        case 'Y':
        case 'y':
            rok = poradi++;
            break;
        case 'D': // %m/%d/%y
            mesic = poradi++, den = poradi++, rok = poradi++;
            if (!oddelovac) t.Oddelovac = '/', oddelovac = true;
            break;
        case 'F': // %Y-%m-%d
            rok = poradi++, mesic = poradi++, den = poradi++;
            if (!oddelovac) t.Oddelovac = '-', oddelovac = true;
            break;
        default:
            break;
        }
    }
    // Year first wins, then month before day; anything else, an unreadable format included, is
    // taken as day, month, year.
    if (rok == 0)
        t.Poradi = PoradiDatumu::RokMesicDen;
    else if (mesic >= 0 && den >= 0 && mesic < den)
        t.Poradi = PoradiDatumu::MesicDenRok;
    else
        t.Poradi = PoradiDatumu::DenMesicRok;
    return t;
}

// The year is shifted to start in March, so the leap day ends it. 1970-01-01 gives 0 and
// 2000-03-01 gives 11017; mesic must be 1..12.
int64_t DnyOdEpochy(int rok, int mesic, int den) {
    // Howard Hinnant's days_from_civil.
    const int64_t y = int64_t(rok) - (mesic <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (mesic + (mesic > 2 ? -3 : 9)) + 2) / 5 + den - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse, with floor division by eras for days before 1970: 11017 gives 2000-03-01.
void DatumZeDnu(int64_t z, int& rok, int& mesic, int& den) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    den = int(doy - (153 * mp + 2) / 5 + 1);
    mesic = int(mp < 10 ? mp + 3 : mp - 9);
    rok = int(yoe + era * 400 + (mesic <= 2 ? 1 : 0));
}

namespace {
// Gregorian leap rule: 2000-02-29 is valid, 1900-02-29 is not.
bool PlatneDatum(int r, int m, int d) {
    static constexpr int dnu[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r < 1 || m < 1 || m > 12 || d < 1) return false;
    const bool prestupny = (r % 4 == 0 && r % 100 != 0) || r % 400 == 0;
    return d <= dnu[m - 1] + (m == 2 && prestupny ? 1 : 0);
}
} // namespace

// Three groups of up to four digits joined by one repeated non-digit separator. Spaces may follow
// a separator and one may end the text, so "5. 3. 2017." reads.
bool CtiDatum(std::string_view text, const TTvarDatumu& tvar, int64_t& dny) {
    const std::string_view s = Orez(text);
    const char* p = s.data();
    const char* const e = p + s.size();
    int cisla[3] = {0, 0, 0};
    int delky[3] = {0, 0, 0};
    char oddelovac = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == e || Cislice(*p)) return false;
            if (i == 1)
                oddelovac = *p;
            else if (*p != oddelovac)
                return false;
            ++p;
            while (p < e && *p == ' ')
                ++p; // "5. 3. 2017"
        }
        const char* z = p;
        if (!Skupina(p, e, 4, cisla[i])) return false;
        delky[i] = int(p - z);
    }
    if (p < e && *p == oddelovac) ++p; // a trailing dot of some forms
    if (p != e) return false;

    PoradiDatumu poradi;
    // "03/05/17" with the regional form "%d.%m.%Y" does not match the separator, so it is read
    // month first as 5 March 2017.
    if (delky[0] == 4)
        poradi = PoradiDatumu::RokMesicDen;
    else if (oddelovac == '.')
        poradi = PoradiDatumu::DenMesicRok;
    else if (oddelovac == tvar.Oddelovac)
        poradi = tvar.Poradi;
    else if (oddelovac == '/')
        poradi = PoradiDatumu::MesicDenRok;
    else
        poradi = PoradiDatumu::DenMesicRok;

    int r, m, d;
    switch (poradi) {
    case PoradiDatumu::RokMesicDen:
        r = cisla[0], m = cisla[1], d = cisla[2];
        break;
    case PoradiDatumu::MesicDenRok:
        m = cisla[0], d = cisla[1], r = cisla[2];
        break;
    default:
        d = cisla[0], m = cisla[1], r = cisla[2];
        break;
    }
    // Only years written with at most two digits move to this century: "17" gives 2017, while
    // "0017" stays 17.
    if (r < 100 && (poradi == PoradiDatumu::RokMesicDen ? delky[0] : delky[2]) <= 2) r += 2000;
    // An impossible date is tried with day and month swapped: "13/05/17" read month first becomes
    // 13 May 2017. If neither order is valid, the read fails.
    if (!PlatneDatum(r, m, d)) {
        if (!PlatneDatum(r, d, m)) return false;
        std::swap(d, m);
    }
    dny = DnyOdEpochy(r, m, d);
    return true;
}

} // namespace archiv_cteni
