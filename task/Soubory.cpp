#include "task/Soubory.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

int Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int RenameNoreplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without it (some network and FUSE ones): a second name
    // made only when it is free, then the first one goes.
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

const TVolaniSouboru kSystem = {
    Open,    ::mkostemp, ::close,     ::write,  ::pwrite,        ::pread,  ::ftruncate,
    ::fstat, ::fsync,    ::fdatasync, ::rename, RenameNoreplace, ::unlink,
};

std::atomic<const TVolaniSouboru*> g_volani{&kSystem};

} // namespace

const TVolaniSouboru& VolaniSouboru() {
    return *g_volani.load(std::memory_order_acquire);
}

void NastavVolaniSouboru(const TVolaniSouboru* volani) {
    g_volani.store(volani ? volani : &kSystem, std::memory_order_release);
}

const TVolaniSouboru& SystemovaVolaniSouboru() {
    return kSystem;
}
