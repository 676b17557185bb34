#pragma once
// Field shaping shared by the archive writers. Every field is cut or padded
// by characters; the texts are first turned into Windows-1250, where one
// character is one byte, so the byte counts below are character counts.
// The common case, a plain ASCII text, is copied as it is without a detour.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace archiv_detail {

inline constexpr size_t SirkaPole = 14;

inline bool JeAscii(std::string_view s) {
    // Values are short: eight bytes at a time, then the rest one by one.
    uint64_t vse = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        vse |= w;
    }
    for (; i < s.size(); ++i)
        vse |= static_cast<unsigned char>(s[i]);
    return (vse & 0x8080808080808080ULL) == 0;
}

// UTF-8 to the archive code page; plain ASCII passes through unchanged.
std::string DoKodoveStranky(std::string_view utf8);

// Appends the first 14 characters of text, padded with spaces on the right.
void PridejZarovnaneVlevo(std::string& out, std::string_view cp);

// Left-aligned and right-aligned (the last 14 characters of 14 spaces
// followed by the text) into the 14 bytes at dst; the Text forms take UTF-8.
inline void VlevoDo(char* dst, std::string_view cp) {
    const size_t n = cp.size() < SirkaPole ? cp.size() : SirkaPole;
    std::memcpy(dst, cp.data(), n);
    std::memset(dst + n, ' ', SirkaPole - n);
}
inline void VpravoDo(char* dst, std::string_view cp) {
    if (cp.size() >= SirkaPole) {
        std::memcpy(dst, cp.data() + cp.size() - SirkaPole, SirkaPole);
    } else {
        std::memset(dst, ' ', SirkaPole - cp.size());
        std::memcpy(dst + SirkaPole - cp.size(), cp.data(), cp.size());
    }
}
inline void TextVlevoDo(char* dst, std::string_view utf8) {
    if (JeAscii(utf8))
        VlevoDo(dst, utf8);
    else
        VlevoDo(dst, DoKodoveStranky(utf8));
}
inline void TextVpravoDo(char* dst, std::string_view utf8) {
    if (JeAscii(utf8))
        VpravoDo(dst, utf8);
    else
        VpravoDo(dst, DoKodoveStranky(utf8));
}
inline void CisloVlevoDo(char* dst, uint32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    VlevoDo(dst, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}
inline void CisloVpravoDo(char* dst, uint32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    VpravoDo(dst, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}
inline void PridejCislo(std::string& out, uint32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}
inline void PridejText(std::string& out, std::string_view utf8) {
    if (JeAscii(utf8))
        out.append(utf8);
    else
        out.append(DoKodoveStranky(utf8));
}

} // namespace archiv_detail
