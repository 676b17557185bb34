/*
 * Reads integer and real texts and writes reals for display, following the regional decimal
 * separator. `ParseInteger` accepts decimal or hexadecimal and keeps results within 32 bits.
 * `FormatReal` rounds to 15 significant digits and chooses between plain and E notation by
 * exponent. `ParseReal` accepts any of '.', ',' or the regional separator. Both parsers report any
 * text they reject as `nullopt`.
 */
#include "task/Cisla.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

std::optional<int32_t> ParseInteger(std::string_view s) {
    // A lone sign also ends in `nullopt`, through the empty-body check below.
    if (s.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    std::string_view body = s.substr(i);
    int base = 10;
    // Hex is marked by '$' or by "0x"/"0X" followed by at least one digit; a bare "0x" stays
    // decimal and then fails on 'x'.
    if (!body.empty() && body[0] == '$') {
        base = 16;
        body.remove_prefix(1);
    } else if (s.size() > 2 && body.size() > 2 && body[0] == '0' &&
               (body[1] == 'x' || body[1] == 'X')) {
        base = 16;
        body.remove_prefix(2);
    }
    if (body.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : body) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // The check after every digit keeps `v` far below 64-bit overflow and limits both bases to
        // 32 bits, e.g. decimal 4294967296 is rejected here.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal texts give the 32 bits as they stand ($FFFFFFFF is -1).
        uint32_t bits = static_cast<uint32_t>(v);
        // Two's-complement negation: "-$1" gives 0xFFFFFFFF, which reads as -1.
        if (negative) bits = 0u - bits;
        return static_cast<int32_t>(bits);
    }
    if (negative) {
        // 2147483648 is allowed only with a minus sign, giving INT32_MIN.
        if (v > 0x80000000ull) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(v));
    }
    if (v > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::string FormatReal(double value, const RegionalSettings& rs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0.0) return "0";

    // 15 significant digits, rounded once: d.dddddddddddddde±x
    char buf[64];
    // Precision 14 in scientific form means 15 significant digits, e.g. 1234.5 gives
    // "1.23450000000000e+03".
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    bool negative = sci[0] == '-';
    if (negative) sci.remove_prefix(1);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    // "123450000000000" trims to "12345"; at least one digit always stays.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    // E notation below 1e-4 or from 1e15 up, with no '+' on the exponent: 1e15 gives "1E15" and
    // 1.5e-5 gives "1,5E-5" with a ',' separator.
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += rs.decimalSeparator;
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.00012 has exponent -4, giving "0," then three zeros then "12".
        out += '0';
        out += rs.decimalSeparator;
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        size_t intDigits = static_cast<size_t>(exponent) + 1;
        // Whole numbers are padded with zeros, e.g. 1.2e5 gives "120000"; for 1234.5 there are 4
        // integer digits, giving "1234,5".
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out += rs.decimalSeparator;
            out.append(digits, intDigits);
        }
    }
    return out;
}

std::optional<double> ParseReal(std::string_view text, const RegionalSettings& rs) {
    // Only spaces and tabs are trimmed.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);

    // Every "." and "," stands for the decimal separator; then the one
    // separator is accepted once, in the mantissa.
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == '.' || c == ',' || c == rs.decimalSeparator)
            s += '.';
        else
            s += c;
    }
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissaStart = i;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // The mantissa needs at least one digit, so "." and "-" fail, while ".5" passes.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        int expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over rejects the text, such as a second separator in "1.5.3".
    if (i != s.size()) return std::nullopt;

    // from_chars takes no leading "+"; the sign is put back below.
    double v = 0.0;
    const char* first = s.data() + mantissaStart;
    auto r = std::from_chars(first, s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero (1E-400); too large is no number.
        size_t e = s.find_first_of("eE");
        // Only an explicit negative exponent counts as underflow; a long run of digits or "1E+400"
        // is rejected.
        if (e == std::string::npos || e + 1 >= s.size() || s[e + 1] != '-') return std::nullopt;
        v = 0.0;
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    // The sign is put back after parsing, so "-1E-400" gives -0.0.
    if (s[0] == '-') v = -v;
    return v;
}
