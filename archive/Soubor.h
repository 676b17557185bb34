#pragma once
// File steps shared by the archive writers. Each append either lands whole or
// leaves the file exactly as it was: on a failed write the file is cut back
// to its old length, and a file this call created is removed again.

#include <string>
#include <string_view>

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

// Opens path for appending (no create). -1 with errno set when it fails.
int OtevriProPripojeni(const std::string& path);

// Creates path exclusively and writes content; on any failure the new file is
// removed. Returns false when creation or the write failed; *existovala tells
// whether the failure was that the file exists already.
bool VytvorSObsahem(const std::string& path, std::string_view content, bool* existovala);

// Appends data to the open file; on failure cuts the file back to its length
// before the call. Closes fd in every case. False on any failure.
bool PripojAZavri(int fd, std::string_view data);

}  // namespace archiv_detail
