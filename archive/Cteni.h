#pragma once
// The archive reader: text (fixed-width columns), CSV and DBF archives of this
// program and of older Windows installations (Windows-1250 or UTF-8 with or
// without a byte-order mark, CR LF or LF), any combination of the header,
// index, date, time and error-word columns, 1 to 256 channels. All formats
// come back as one record: a time axis and one column of doubles per channel.
//
// A read whose error bit is set in the file's error words, and a value that
// is no number, become NaN: a gap, never the value the logger substituted.
// Damaged parts (a torn last line, a cut DBF record, lines that are not
// samples) are skipped and listed; reading never fails on content.
//
// The columns are sized by the samples the file can hold, never by its line
// count alone, and cut to the rows read: what a reading keeps is close to 8
// bytes per value. A file of more than 256 channels or with fields of no
// width is no archive of this program and is refused; a file whose columns
// the memory cannot hold ends as too big, with nothing read from it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Prubeh.h"
#include "task/Regional.h"

enum class OsaArchivu : uint8_t {
    DatumCas, // seconds since 1970-01-01 00:00 of the logger's wall clock
    Index,    // the sample index, kept rising over a restart
    Radek,    // the row number, from 1
};

struct TKanalArchivu {
    std::string Nazev; // as the header gives it (UTF-8); "Ch<k>" without a header, "CH<k>" in DBF
    std::vector<double> Hodnoty; // one per row; NaN where the read failed or the field is no number
    int Desetiny =
        -1; // digits after the decimal separator of its first value; -1 when none was read
    TSouhrnPrubehu Souhrn{}; // of Hodnoty, for drawing by pixel column (empty: none)
};

// What reading left out of a file, for the message to the user.
enum class DruhVynechani : uint8_t {
    NelzeOtevrit,     // the file cannot be opened or read
    NeniArchiv,       // nothing in it looks like samples of an archive
    NeuplnyRadek,     // the last line ends without a line end (torn)
    ChybnyRadek,      // lines that do not fit the columns of the header
    NeuplnyZaznam,    // a DBF ends inside a record
    PocetZaznamu,     // a DBF header counts another number of records than the file holds
    OdhadnuteSloupce, // no header: the columns were guessed from the first line
    PrilisVelky       // its columns need more memory than the reading may take: nothing read
};
struct TVynechano {
    DruhVynechani Druh;
    std::string Soubor;
    uint64_t Radek = 0; // first line (text) or record (DBF) concerned, from 1
    uint64_t Pocet = 0; // how many lines or records
    uint64_t Udaj = 0;  // PocetZaznamu: the count the header gives
};

struct TDataArchivu {
    OsaArchivu Osa = OsaArchivu::Radek;
    std::vector<double> X; // one per row, rising
    std::vector<TKanalArchivu> Kanaly;
    std::vector<std::string> Soubory; // the files read, in time order
    std::vector<TVynechano> Vynechano;
    // The index of the last sample read, as the file gives it (the axis may
    // have been kept rising over a restart, this is not); 0 when the file
    // has no index column. Of the last file, when several are joined.
    uint64_t PosledniIndex = 0;

    size_t PocetRadku() const { return X.size(); }
};

// What the reader cannot see in a file without a header line: the archive
// contents bits and the channel count of the task that wrote it.
struct TNapovedaArchivu {
    uint32_t Volby = 0;
    int32_t PocetKanalu = 0;
};

// How far a reading has come, for a window that reads in the background:
// another thread watches the bytes gone through and may ask the reading to
// stop. What a stopped reading returns is incomplete and meant to be dropped.
// A window also bounds the memory a reading may take with it.
struct TPostupCteni {
    std::atomic<uint64_t> Celkem_B{0};   // the sizes of all the files, set when reading starts
    std::atomic<uint64_t> Precteno_B{0}; // how many of them the reader has gone through
    std::atomic<bool> Zrusit{false};
    // The most the reading may hold (the files' bytes and the record's
    // columns), set before it starts; 0: half the machine's memory.
    uint64_t MezPameti_B = 0;
};

// Reads one file; the format follows the extension (".dbf", ".csv", else
// text), or the content when the extension says nothing. Without a header
// and without a hint, the index, date and time columns are recognised by
// their shape and every other column counts as a channel.
TDataArchivu CtiArchiv(const std::string& cesta, const RegionalSettings& rs,
                       const TNapovedaArchivu* napoveda = nullptr, TPostupCteni* postup = nullptr);

// Reads the files and joins them on one time axis in time order, channels
// matched by name. Files with a date and time are ordered by their first
// sample, others by the time they were last written.
TDataArchivu CtiArchivy(const std::vector<std::string>& cesty, const RegionalSettings& rs,
                        const TNapovedaArchivu* napoveda = nullptr, TPostupCteni* postup = nullptr);

// The index of the last sample of one file, as CtiArchiv gives it in
// PosledniIndex, from the file's first line or header and its last lines or
// records only: a run that appends to a large archive goes on with its index
// without reading it all. A torn last line or record, damaged lines and
// unsynced records count as in the whole reading; 0 for an empty file, a
// file without an index column, and one that is no archive.
uint64_t CtiPosledniIndex(const std::string& cesta, const RegionalSettings& rs,
                          const TNapovedaArchivu* napoveda = nullptr);

// The wall-clock time of an X value of the DatumCas axis, and back.
CivilTime CasZX(double x);
double XZCasu(const CivilTime& t);

// Memory held by the record's columns and their summaries, bytes.
size_t PametDat(const TDataArchivu& d);

// Sums up every channel's values (TKanalArchivu::Souhrn). The reading does
// it for what it returns; a record filled otherwise calls it when filled.
void ShrnKanaly(TDataArchivu& d);
