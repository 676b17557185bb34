#pragma once
// Export of what the archive viewer shows: the rows of a time range and the
// chosen channels as a CSV text in UTF-8 (with a byte-order mark, so that
// spreadsheets take it as UTF-8), ";"-separated, values in the user's
// regional form with the channels' decimals, a gap as an empty field.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Cteni.h"
#include "task/Regional.h"

// The value texts come from the program's one value formatter (TextHodnoty
// of engine/Hodnoty.h), which the caller hands in: the archive layer sits
// below the engine and includes nothing of it.
using FormatHodnoty = std::string (*)(double x, int32_t desetiny, const RegionalSettings& rs);

// Rows [od, po) of `d`, channels `kanaly` with `desetiny` decimals each
// (a negative number: the decimals the channel was read with, else 3).
std::string TextCsvVyberu(const TDataArchivu& d, size_t od, size_t po,
                          const std::vector<int>& kanaly, const std::vector<int>& desetiny,
                          const RegionalSettings& rs, FormatHodnoty hodnota);
