#pragma once
// Number texts of task files: the one place that writes and reads integers
// and real numbers as the task file holds them.

#include "task/Regional.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A signed 32-bit integer: decimal with an optional sign, or hexadecimal after
// "$" or "0x" (the latter only when the text is longer than two characters).
// Hexadecimal texts take up to 32 bits, so $FFFFFFFF is -1. Anything else,
// including a decimal number outside the signed 32-bit range, is no number.
std::optional<int32_t> ParseInteger(std::string_view text);

// A real in the general form with at most 15 significant digits and no
// trailing zeros, with the regional decimal separator: 1, 0,5, 123,456. The
// exponent form (1E-5, 2,5E20) is used for a nonzero value below 0.0001 in
// magnitude or one with more than 15 integer digits.
std::string FormatReal(double value, const RegionalSettings& rs);

// Reads a real written by FormatReal on any machine: every "." and "," is
// taken as the decimal separator. Blanks around the number are allowed.
// Nothing when the text is not a number (or is out of the double range).
std::optional<double> ParseReal(std::string_view text, const RegionalSettings& rs);
