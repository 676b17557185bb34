/*
 * Builds UTF-8 JSON text by appending to a caller's string, with numbers written by `to_chars` so
 * no process locale takes part. `PridejTextJson` checks each non-ASCII sequence with `DelkaUtf8`
 * before copying it. `JeCisloJson` checks that a value text, after its separator becomes a point,
 * is valid JSON. `ZpravaVzorku` and `ZpravaKanalu` first clear `out`, then assemble a message from
 * `PridejTextJson`, `PridejCasIso` and `PridejHodnotuAKod`, so one buffer can be reused for every
 * message.
 */
#include "engine/ZpravyMqtt.h"

#include <charconv>
#include <cmath>

namespace {

void PridejCislo(std::string& out, int64_t v) {
    // 24 bytes hold any int64_t, including its sign.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Appends v with at least `sirka` digits, leading zeros before it.
void PridejCislice(std::string& out, unsigned v, int sirka) {
    // 12 bytes hold any 32-bit unsigned value.
    char buf[12];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // Pads only: 7 with width 2 gives "07", while 12345 with width 4 stays "12345".
    for (int n = int(r.ptr - buf); n < sirka; ++n)
        out += '0';
    out.append(buf, r.ptr);
}

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF
// or cut short).
size_t DelkaUtf8(std::string_view s, size_t i) {
    // Past the end this yields 0, which no continuation range accepts, so a cut-short sequence
    // returns 0 instead of reading beyond `s`.
    const auto b = [&](size_t j) { return j < s.size() ? uint8_t(s[j]) : uint8_t(0); };
    const uint8_t c = b(i);
    auto dalsi = [&](size_t j, uint8_t od = 0x80, uint8_t po = 0xBF) {
        return b(j) >= od && b(j) <= po;
    };
    // Lead bytes C0 and C1 would only start overlong two-byte forms, so the range begins at C2.
    if (c >= 0xC2 && c <= 0xDF) return dalsi(i + 1) ? 2 : 0;
    // After E0 the second byte must be A0 or more; anything lower is an overlong three-byte form.
    if (c == 0xE0) return dalsi(i + 1, 0xA0) && dalsi(i + 2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return dalsi(i + 1) && dalsi(i + 2) ? 3 : 0;
    // After ED the second byte stops at 9F, which keeps out the surrogates U+D800 to U+DFFF.
    if (c == 0xED) return dalsi(i + 1, 0x80, 0x9F) && dalsi(i + 2) ? 3 : 0;
    // After F0 the second byte must be 90 or more to rule out overlong four-byte forms; after F4
    // it stops at 8F, capping the code point at U+10FFFF.
    if (c == 0xF0) return dalsi(i + 1, 0x90) && dalsi(i + 2) && dalsi(i + 3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return dalsi(i + 1) && dalsi(i + 2) && dalsi(i + 3) ? 4 : 0;
    if (c == 0xF4) return dalsi(i + 1, 0x80, 0x8F) && dalsi(i + 2) && dalsi(i + 3) ? 4 : 0;
    // ASCII bytes also land here, but `PridejTextJson` calls this only for bytes of 0x80 and
    // above.
    return 0;
}

bool Cislice(char c) {
    return c >= '0' && c <= '9';
}

// The value text, its separator already a point, is a JSON number:
// -?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?
bool JeCisloJson(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    if (i >= s.size() || !Cislice(s[i])) return false;
    // JSON forbids leading zeros: "012" fails, while "0" and "0.5" pass.
    if (s[i] == '0' && i + 1 < s.size() && Cislice(s[i + 1])) return false;
    while (i < s.size() && Cislice(s[i]))
        ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (i >= s.size() || !Cislice(s[i])) return false;
        while (i < s.size() && Cislice(s[i]))
            ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= s.size() || !Cislice(s[i])) return false;
        while (i < s.size() && Cislice(s[i]))
            ++i;
    }
    return i == s.size();
}

void PridejHodnotuAKod(std::string& out, const TVzorekMqtt& v, int32_t k, char oddelovac) {
    out += "\"value\": ";
    // A failed read gives null whatever text the channel still holds.
    if (v.Status[size_t(k)] != 0)
        out += "null";
    else
        PridejCisloJson(out, v.Hodnota(k), oddelovac);
    out += ", \"code\": ";
    PridejCislo(out, v.Status[size_t(k)]);
}

} // namespace

void PridejCisloJson(std::string& out, double v) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char b[32];
    // Without a format argument, `to_chars` writes the shortest text that reads back to the same
    // double.
    const auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

int32_t PosunUtc(std::time_t t) {
    std::tm tm{};
    // `tm_gmtoff` is the POSIX extension field of `tm`; if the conversion fails, the offset is 0
    // and the stamp reads "+00:00".
    if (localtime_r(&t, &tm) == nullptr) return 0;
    return int32_t(tm.tm_gmtoff);
}

void PridejTextJson(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        // A valid multi-byte sequence is copied whole. An invalid byte is replaced alone, and
        // scanning resumes at the very next byte.
        if (c >= 0x80) {
            const size_t n = DelkaUtf8(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += char(c);
            }
        }
        ++i;
    }
    out += '"';
}

void PridejCisloJson(std::string& out, std::string_view hodnotaS, char oddelovac) {
    // The text is written straight into `out` and then checked. A failure truncates back to
    // `zacatek`, so no partial number is left: "-1,50" with ',' gives -1.50, while "INF" gives
    // null.
    const size_t zacatek = out.size();
    for (char c : hodnotaS)
        out += c == oddelovac ? '.' : c;
    if (!JeCisloJson(std::string_view(out).substr(zacatek))) {
        out.resize(zacatek);
        out += "null";
    }
}

void PridejCasIso(std::string& out, const std::array<uint16_t, 7>& t, int32_t posun_s) {
    // Year to second, each with the mark that follows it.
    constexpr struct {
        int sirka;
        char za;
    } kCasti[6] = {{4, '-'}, {2, '-'}, {2, 'T'}, {2, ':'}, {2, ':'}, {2, '.'}};
    for (size_t i = 0; i < 6; ++i) {
        PridejCislice(out, t[i], kCasti[i].sirka);
        out += kCasti[i].za;
    }
    // The modulo keeps the milliseconds field to three digits.
    PridejCislice(out, t[6] % 1000u, 3);
    out += posun_s < 0 ? '-' : '+';
    // Negating through int64_t means even the lowest int32_t cannot overflow.
    const unsigned a = unsigned(posun_s < 0 ? -int64_t(posun_s) : int64_t(posun_s));
    PridejCislice(out, a / 3600, 2);
    out += ':';
    // Offsets of whole minutes only; seconds of historical zones are dropped.
    PridejCislice(out, a / 60 % 60, 2);
}

void ZpravaVzorku(std::string& out, std::string_view uloha, const std::vector<std::string>& nazvy,
                  const TVzorekMqtt& v, char oddelovac) {
    out.clear();
    out += "{\"task\": ";
    PridejTextJson(out, uloha);
    out += ", \"index\": ";
    PridejCislo(out, v.Index);
    out += ", \"time\": \"";
    PridejCasIso(out, v.DatumCas, v.PosunUtc_s);
    out += "\", \"channels\": [";
    for (int32_t k = 0; k < v.PocetKanalu; ++k) {
        if (k > 0) out += ", ";
        out += "{\"ch\": ";
        PridejCislo(out, k);
        out += ", \"name\": ";
        // A channel with no entry in `nazvy` gets the empty name.
        PridejTextJson(out, size_t(k) < nazvy.size() ? std::string_view(nazvy[size_t(k)]) : "");
        out += ", ";
        PridejHodnotuAKod(out, v, k, oddelovac);
        out += '}';
    }
    out += "]}";
}

// Only the stamp, value and code: `k` indexes `Konce` and `Status` directly, so it must lie below
// MaxKanalu + 1.
void ZpravaKanalu(std::string& out, const TVzorekMqtt& v, int32_t k, char oddelovac) {
    out.clear();
    out += "{\"time\": \"";
    PridejCasIso(out, v.DatumCas, v.PosunUtc_s);
    out += "\", ";
    PridejHodnotuAKod(out, v, k, oddelovac);
    out += '}';
}
