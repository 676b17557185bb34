#pragma once
// Windows-1250, the 8-bit code page in which Czech Windows systems write task
// files, settings files and text archives. Texts inside the program are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 to Windows-1250. A character the code page cannot hold becomes '?';
// *lossless (when given) tells whether every character made it.
std::string Utf8ToCp1250(std::string_view utf8, bool* lossless = nullptr);
// Windows-1250 to UTF-8. The five unassigned bytes become U+FFFD.
std::string Cp1250ToUtf8(std::string_view cp1250);
// Whether the bytes are well-formed UTF-8 (plain ASCII counts).
bool IsValidUtf8(std::string_view bytes);
// UTF-8 bytes as they are; anything else read as Windows-1250, as the name
// of a file copied from a Windows system is.
std::string AnyToUtf8(std::string_view bytes);
// Decodes the UTF-8 sequence at s[i]: its length (at least 1), and in cp its
// code point, or U+FFFD for a malformed sequence.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
