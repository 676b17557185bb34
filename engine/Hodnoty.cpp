/*
 * Turns a module's four data bytes into a channel's live fields. The byte decoders build the raw
 * number; DekodujHodnotu or DekodujHodnotuModbus then scale it by K and Q (or mask and shift it)
 * and set the value fields; TextHodnoty writes the text from the scaled double. ChybaHodnoty sets
 * the same fields after a failed read. ZivaHodnota and UlozZivouHodnotu copy those fields out of a
 * channel and back into it, so decoding works on a TZivaHodnota rather than on the channel.
 */
#include "engine/Hodnoty.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

uint32_t DekodujUint32(uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3) {
    // Example: bytes 01 02 00 00 give 0x0201, which is 513.
    return uint32_t(d0) | (uint32_t(d1) << 8) | (uint32_t(d2) << 16) | (uint32_t(d3) << 24);
}

double DekodujFloat32(uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3) {
    // Example: D0 0x39, D1 0x30, D2 0x80, D3 2 give magnitude 12345 with the sign set; two
    // divisions by ten make it -123.45.
    const uint32_t m = (uint32_t(d2 & 0x7F) << 16) | (uint32_t(d1) << 8) | uint32_t(d0);
    double v = (d2 & 0x80) ? -double(m) : double(m);
    // Bit 7 of D3 carries nothing; the low seven bits count decimal places.
    for (int n = d3 & 0x7F; n > 0; --n)
        v = v / 10.0;
    return v;
}

uint32_t ZaokrouhliNaUint32(double x) {
    // Infinity, like NaN, gives 0.
    if (!std::isfinite(x)) return 0;
    double r = std::floor(x);
    const double zbytek = x - r; // exact for every double
    // Ties go to the even neighbour: 2.5 stays 2 because r is even, 3.5 becomes 4, and any
    // remainder above .5 rounds up.
    if (zbytek > 0.5 || (zbytek == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    // The low 32 bits of the integer, also where a 64-bit conversion would
    // overflow: fmod is exact.
    double m = std::fmod(r, 4294967296.0);
    // fmod keeps the sign of r, so negative values wrap here: -1.0 gives -1 + 2^32, which is
    // 4294967295.
    if (m < 0) m += 4294967296.0;
    return uint32_t(m);
}

namespace {

// Longest run of decimals written; task files keep 0..7.
constexpr int32_t kNejviceDesetin = 30;

} // namespace

std::string TextHodnoty(double x, int32_t desetiny, const RegionalSettings& rs) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    // The upper clamp bounds the zeros appended below.
    desetiny = std::clamp(desetiny, int32_t(0), kNejviceDesetin);

    // The number to 16 significant digits: d.ddddddddddddddde+XX.
    char buf[40];
    // The format is fixed: buf[0] is the first digit, buf+2 holds the next 15, and buf+18 is the
    // signed exponent. For example, "1.234560000000000e+02" gives the digits 1234560000000000 and
    // exponent 2. fabs leaves the sign to zaporne.
    std::snprintf(buf, sizeof buf, "%.15e", std::fabs(x));
    std::string cislice;
    cislice.reserve(17);
    cislice += buf[0];
    cislice.append(buf + 2, 15);
    const int exponent = std::atoi(buf + 18);
    // -0.0 counts as not negative.
    const bool zaporne = std::signbit(x) && x != 0.0;

    // Example: 1.5e17 has exponent 17. Its digits lose their trailing zeros to "15" and read
    // "1,5E+17" with a comma separator.
    if (x != 0.0 && exponent >= 16) {
        // More than 16 integer digits: mantissa and exponent.
        std::string m = cislice;
        while (m.size() > 1 && m.back() == '0')
            m.pop_back();
        std::string t = zaporne ? "-" : "";
        t += m[0];
        if (m.size() > 1) {
            t += rs.decimalSeparator;
            t.append(m, 1);
        }
        t += "E+" + std::to_string(exponent);
        return t;
    }

    // cislice holds 0.d1d2...d16 x 10^bod; keep the digits up to `desetiny`
    // places after the point and round the rest half away from zero.
    int bod = x == 0.0 ? 1 : exponent + 1;
    if (x == 0.0) cislice.assign(16, '0');
    // Example: 123.456 with 2 decimals gives bod 3, ponechat 5 and s "12345". The next digit, 6,
    // rounds s to "12346", which reads as "123" and "46".
    const int ponechat = bod + desetiny;
    std::string s;
    if (ponechat >= 16) {
        s = cislice;
    } else if (ponechat < 0) {
        s.clear(); // below half a unit of the last place
    } else {
        s = cislice.substr(0, size_t(ponechat));
        // With ponechat 0 nothing is kept, but the first digit still decides. For 0.005 with 2
        // decimals, bod is -2 and s is empty; the carry makes s "1" with bod -1, the zero padding
        // then gives "01", and the text is "0,01".
        if (cislice[size_t(ponechat)] >= '5') {
            int i = ponechat - 1;
            for (; i >= 0; --i) {
                if (s[size_t(i)] == '9') {
                    s[size_t(i)] = '0';
                } else {
                    ++s[size_t(i)];
                    break;
                }
            }
            // A carry out of every digit adds a new leading one: 99.5 with 0 decimals turns "99"
            // into "00", then into "100" with bod 3.
            if (i < 0) {
                s.insert(s.begin(), '1');
                ++bod;
            }
        }
    }
    // s now holds the kept digits with the point after `bod` of them; the
    // digits missing on either side are zeros.
    if (bod <= 0) {
        // Example: 0.0004 with 2 decimals has ponechat -1 and an empty s. Three zeros and bod 0
        // then make the fraction "00".
        s.insert(0, size_t(-bod), '0');
        bod = 0;
    }
    if (int(s.size()) < bod + desetiny) s.append(size_t(bod + desetiny) - s.size(), '0');
    std::string cele = s.substr(0, size_t(bod));
    const std::string zlomek = s.substr(size_t(bod), size_t(desetiny));
    // Leading zeros are removed. find_first_not_of gives npos when every digit is zero, and the
    // min then erases the whole string.
    cele.erase(0, std::min(cele.find_first_not_of('0'), cele.size()));
    if (cele.empty()) cele = "0";
    // A number that rounds to zero gets no minus: -0.004 with 2 decimals reads "0,00" with a comma
    // separator.
    const bool nula = cele == "0" && zlomek.find_first_not_of('0') == std::string::npos;

    std::string t;
    t.reserve(cele.size() + zlomek.size() + 2);
    if (zaporne && !nula) t += '-';
    t += cele;
    if (desetiny > 0) {
        t += rs.decimalSeparator;
        t += zlomek;
    }
    return t;
}

TZivaHodnota ZivaHodnota(const TKanal& k) {
    // Copies the same six fields that UlozZivouHodnotu writes back, where the text is moved rather
    // than copied.
    return TZivaHodnota{k.Hodnota_uint32, k.Hodnota_float32, k.Hodnota_bool32,
                        k.HodnotaS,       k.Status,          k.KodChyby};
}

void UlozZivouHodnotu(TKanal& k, TZivaHodnota&& h) {
    k.Hodnota_uint32 = h.Hodnota_uint32;
    k.Hodnota_float32 = h.Hodnota_float32;
    k.Hodnota_bool32 = h.Hodnota_bool32;
    k.HodnotaS = std::move(h.HodnotaS);
    k.Status = h.Status;
    k.KodChyby = h.KodChyby;
}

void DekodujHodnotu(const TKanal& k, const uint8_t data[4], const RegionalSettings& rs,
                    TZivaHodnota& h) {
    if (k.Format == "uint32") {
        const uint32_t r = DekodujUint32(data[0], data[1], data[2], data[3]);
        // Product and sum each rounded to double, never fused: the build
        // forbids contraction (-ffp-contract=off).
        const double soucin = double(r) * k.KonstK;
        const double x = soucin + k.KonstQ;
        h.Hodnota_uint32 = ZaokrouhliNaUint32(x);
        // The text is made from the unrounded x. A channel with K 0.1 and raw 1234 stores 123 but
        // shows "123,4" with 1 decimal.
        h.HodnotaS = TextHodnoty(x, k.Desetiny, rs);
    } else if (k.Format == "float32") {
        const double f = DekodujFloat32(data[0], data[1], data[2], data[3]);
        const double soucin = f * k.KonstK;
        h.Hodnota_float32 = soucin + k.KonstQ;
        h.HodnotaS = TextHodnoty(h.Hodnota_float32, k.Desetiny, rs);
    } else if (k.Format == "bool32") {
        const uint32_t r = DekodujUint32(data[0], data[1], data[2], data[3]);
        // Posun & 31 keeps the shift within 0..31. Example: raw 0x0C, Maska 0x0C and Posun 2 give
        // 3.
        h.Hodnota_bool32 = (r & k.Maska) >> (uint32_t(k.Posun) & 31u);
        h.HodnotaS = std::to_string(h.Hodnota_bool32);
    }
    // Status and KodChyby are cleared for any Format, including one that matched none of the
    // branches.
    h.Status = 0;
    h.KodChyby = 0;
}

void DekodujHodnotuModbus(const TKanal& k, const uint8_t data[4], const RegionalSettings& rs,
                          TZivaHodnota& h) {
    const uint32_t r = DekodujUint32(data[0], data[1], data[2], data[3]);
    auto cele = [&](double v) {
        const double x = v * k.KonstK + k.KonstQ;
        h.Hodnota_uint32 = ZaokrouhliNaUint32(x);
        h.HodnotaS = TextHodnoty(x, k.Desetiny, rs);
    };
    if (k.Format == "uint16") {
        cele(double(r & 0xFFFFu));
    } else if (k.Format == "int16") {
        // The low 16 bits are read as signed: 0xFFFE gives -2.
        cele(double(int16_t(uint16_t(r & 0xFFFFu))));
    } else if (k.Format == "uint32") {
        cele(double(r));
    } else if (k.Format == "int32") {
        cele(double(int32_t(r)));
    } else if (k.Format == "float32") {
        // Where FunkceBitova holds for the channel's function, the raw word is used as a number;
        // otherwise its bits are read as an IEEE float.
        const double f = FunkceBitova(k.Funkce) ? double(r) : double(std::bit_cast<float>(r));
        const double soucin = f * k.KonstK;
        h.Hodnota_float32 = soucin + k.KonstQ;
        h.HodnotaS = TextHodnoty(h.Hodnota_float32, k.Desetiny, rs);
    } else if (k.Format == "bool" || k.Format == "bool32") {
        h.Hodnota_bool32 = (r & k.Maska) >> (uint32_t(k.Posun) & 31u);
        h.HodnotaS = std::to_string(h.Hodnota_bool32);
    }
    h.Status = 0;
    h.KodChyby = 0;
}

void ChybaHodnoty(const TKanal& k, uint8_t status, int32_t chybovaHodnota,
                  const RegionalSettings& rs, TZivaHodnota& h, uint32_t kod) {
    // Any non-zero chybovaHodnota leaves value and text as they were; only Status and KodChyby
    // change.
    if (chybovaHodnota == 0) {
        // The Modbus integer formats zero like "uint32", "bool" like "bool32".
        if (k.Format == "uint32" || k.Format == "uint16" || k.Format == "int16" ||
            k.Format == "int32") {
            h.Hodnota_uint32 = 0;
            h.HodnotaS = "0";
        } else if (k.Format == "float32") {
            h.Hodnota_float32 = 0.0;
            // Zero goes through TextHodnoty so it carries the channel's decimals: 2 decimals give
            // "0,00" with a comma separator.
            h.HodnotaS = TextHodnoty(0.0, k.Desetiny, rs);
        } else if (k.Format == "bool32" || k.Format == "bool") {
            h.Hodnota_bool32 = 0;
            h.HodnotaS = "0";
        }
    }
    h.Status = status;
    // Example: status 3 with kod 0 gives KodChyby 3; a non-zero kod is kept as given.
    h.KodChyby = kod != 0 ? kod : status;
}
