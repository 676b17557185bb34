#pragma once
// Field shaping shared by the archive writers. Every field is cut or padded
// by characters; the texts are first turned into Windows-1250, where one
// character is one byte, so the byte counts below are character counts.

#include <string>
#include <string_view>

namespace archiv_detail {

inline constexpr size_t SirkaPole = 14;

// UTF-8 to the archive code page; plain ASCII passes through unchanged.
std::string DoKodoveStranky(std::string_view utf8);

// Appends the first 14 characters of text, padded with spaces on the right.
void PridejZarovnaneVlevo(std::string& out, std::string_view cp);
// Appends the last 14 characters of 14 spaces followed by text.
void PridejZarovnaneVpravo(std::string& out, std::string_view cp);

}  // namespace archiv_detail
