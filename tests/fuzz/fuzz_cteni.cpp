// Whatever a file holds, the archive reader returns a sound record: every
// channel as long as the time axis, the axis rising, at most 256 channels,
// no more memory held than 1.5 times 8 bytes per value, and what it skipped
// named; the index an appending run would go on from is the reading's. The
// first input byte picks the file type and the hint for files
// without a header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "archive/Cteni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const pripony[] = {".dbf", ".csv", ".txt", ".dat"};
    const std::string path = [&] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_cteni_" +
               std::to_string(::getpid()) + pripony[data[0] & 3];
    }();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    if (size > 1 && ::write(fd, data + 1, size - 1) != ssize_t(size - 1)) std::abort();
    ::close(fd);
    const TNapovedaArchivu napoveda{uint32_t(data[0] >> 2) & 0x1E, 1 + (data[0] >> 7)};
    const TDataArchivu d =
        CtiArchiv(path, RegionalSettings::Czech(), (data[0] & 4) ? &napoveda : nullptr);
    for (const TKanalArchivu& k : d.Kanaly)
        if (k.Hodnoty.size() != d.X.size()) std::abort();
    if (!std::is_sorted(d.X.begin(), d.X.end())) std::abort();
    if (d.Kanaly.size() > 256) std::abort();
    if (PametDat(d) > 12 * d.X.size() * (d.Kanaly.size() + 1)) std::abort();
    // The appending start's look at the end agrees with the whole reading
    // (a file this short is read whole by it, or a table forward whole).
    if (CtiPosledniIndex(path, RegionalSettings::Czech(), (data[0] & 4) ? &napoveda : nullptr) !=
        d.PosledniIndex)
        std::abort();
    ::unlink(path.c_str());
    return 0;
}
