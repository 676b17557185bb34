#pragma once
// File steps shared by the archive writers: the one place where archive files
// are opened, created, appended to, cut and removed. Each append either lands
// whole or leaves the file exactly as it was: on a failed write the file is
// cut back to its old length, and a file this call created is removed again.
//
// With the run's sync table (TArchivDat::Synchronizace) the steps also take
// care of power cuts: a new file appears under its name only once its first
// contents are on the disk, the DBF header's count and the deletion flags of
// appended records are left to the sync thread, which writes them only for
// synced records, and the first append of a run to a file it did not write
// itself cuts off what a power cut may have left torn at its end (or after a
// hole of zeros). Without the table (tests, the benchmark's baseline)
// the header is written with each append and nothing is synced.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "task/Regional.h"

struct TArchivDat;

namespace archiv_detail {

// The cause of the last failed file step on this thread: an OS error number,
// or ChybaStruktury for a table this program cannot append to. The writers
// return only their one error text; ArchivujVzorek adds the cause to the
// archive state for whoever reports it in detail.
inline constexpr int ChybaStruktury = -1;
inline constexpr int ChybaNeniSoubor = -2;
void ZapamatujChybu(int chyba);
int PosledniChyba();
void ZapomenChybu();
// "path: cause" for the last failed step.
std::string PopisChyby(const std::string& path);

// Writes all of data at the file's current offset, retrying short writes and
// EINTR. False on the first failure.
bool ZapisVse(int fd, const char* data, size_t size);
// Writes all of data at offset, like ZapisVse.
bool ZapisVseNa(int fd, const char* data, size_t size, long long offset);

// Opens an existing file with `flags` (O_WRONLY, O_RDWR, O_APPEND ...)
// without waiting: a named pipe with no reader, a device or a folder is
// refused (errno EINVAL, cause ChybaNeniSoubor) instead of blocking the
// caller or swallowing the data. -1 with errno set when it fails; ENOENT
// means there is no such file.
int OtevriSoubor(const std::string& path, int flags);

// Creates path exclusively and writes content; on any failure the new file is
// removed. Returns false when creation or the write failed; *existovala tells
// whether the failure was that the file exists already.
bool VytvorSObsahem(const std::string& path, std::string_view content, bool* existovala);

// Appends `radek` (with its line end) to the text or CSV file a.JmenoAktualni;
// a file that does not exist yet is created with `novy`() (the header line,
// or nothing) before it. A torn last line (no line end) of a file this run
// has not written is cut off first, and a file cut down to nothing gets
// `novy`() again. False on any failure.
bool PripojRadek(const TArchivDat& a, std::string_view radek,
                 const std::function<std::string()>& novy);

// Appends one DBF record, given with its deletion flag first and the new end
// mark last, to the table a.JmenoAktualni; a table that does not exist yet is
// created as `hlavicka`() (the header counting one record) and the record.
// The records held are counted from the file's length; beyond the header's
// count (what a power cut may have left unsynced) only records with a
// deletion flag and no zero byte count, and the append writes over the
// rest. `dnes` is the date for the header. False on any failure.
bool PripojZaznamDBF(const TArchivDat& a, const std::string& zaznamSKoncem,
                     const std::function<std::string()>& hlavicka, const CivilTime& dnes);

// A DBF header's date of the last update (bytes 1..3), and with the record
// count after it (bytes 1..7).
std::array<char, 3> DatumDBF(const CivilTime& dnes);
std::array<char, 7> DatumAPocetDBF(const std::array<char, 3>& datum, uint32_t pocet);

// Removes an archive file (the oldest of a cycle). False when it failed.
bool SmazSoubor(const TArchivDat& a, const std::string& path);

} // namespace archiv_detail
