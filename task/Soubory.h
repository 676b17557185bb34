#pragma once
// The system calls by which the core changes files that must survive: the
// archive writers, the archive's sync thread, and the saves of the task and
// settings files. They all go through this one table, so that a test can
// watch every step on its way to the disk (and, from that, build every state
// a power cut could leave). In the program the table is the system's own.
//
// Each entry has the signature and the errno behaviour of the call it names.

#include <sys/stat.h>
#include <sys/types.h>

// Archives grow past 2 and 4 GiB: offsets, lengths and sizes need a 64-bit
// off_t, which the build asks for on 32-bit systems (_FILE_OFFSET_BITS=64 in
// CMakeLists.txt).
static_assert(sizeof(off_t) >= 8, "off_t must be 64-bit (build with _FILE_OFFSET_BITS=64)");

struct TVolaniSouboru {
    int (*open)(const char* path, int flags, mode_t mode);
    // mkostemp: a new file of a unique name made from the template (its
    // last six characters "XXXXXX"), opened for reading and writing.
    int (*mkostemp)(char* vzor, int flags);
    int (*close)(int fd);
    ssize_t (*write)(int fd, const void* data, size_t size);
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
    ssize_t (*pread)(int fd, void* data, size_t size, off_t offset);
    int (*ftruncate)(int fd, off_t size);
    int (*fstat)(int fd, struct stat* st);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
    int (*rename)(const char* from, const char* to);
    // rename that never replaces: EEXIST when `to` exists. Where the file
    // system has no such rename, a hard link and the removal of `from`.
    int (*rename_noreplace)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The table in use.
const TVolaniSouboru& VolaniSouboru();
// Puts another table in place (a test's recorder); nullptr restores the
// system's. Only while no other thread uses the table.
void NastavVolaniSouboru(const TVolaniSouboru* volani);
// The system's own calls.
const TVolaniSouboru& SystemovaVolaniSouboru();
