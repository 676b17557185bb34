#pragma once
// The files of one archive: a single file, the numbered files of a cycle
// (PREFIX000.csv ... PREFIX999.csv) or the time-stamped files of the hourly,
// daily and monthly schemes (PREFIXyymmdd_hhnnss.csv), found from any one of
// them or from the folder, prefix and file type.

#include <cstdint>
#include <string>
#include <vector>

enum class SchemaSady : uint8_t { JedenSoubor, Cyklus, PodleCasu };

struct TSadaArchivu {
    SchemaSady Schema = SchemaSady::JedenSoubor;
    std::string Adresar;              // with a trailing "/"
    std::string Prefix;               // the part of the names before the number or the time stamp
    std::string Pripona;              // ".txt", ".csv", ".dbf" as the files have it
    std::vector<std::string> Soubory; // full paths, by name; the reader orders them by time
};

// The set that `soubor` belongs to; a name of neither numbered form is a set
// of that one file. Files that do not exist are not listed.
TSadaArchivu NajdiSadu(const std::string& soubor);

// Every numbered and time-stamped file of `prefix` and `pripona` in `adresar`;
// the scheme with more files wins when both forms are there.
TSadaArchivu NajdiSadu(const std::string& adresar, const std::string& prefix,
                       const std::string& pripona);
