#include "task/Soubory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace {

int Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

const TVolaniSouboru kSystem = {
    Open,        ::mkostemp, ::close, ::write,     ::pwrite, ::pread,
    ::ftruncate, ::fstat,    ::fsync, ::fdatasync, ::rename, ::unlink,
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
