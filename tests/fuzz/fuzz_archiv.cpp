// Whatever an existing archive file holds (a damaged table, another program's
// file, a torn tail), one append either fails and leaves every byte as it was,
// or succeeds and leaves a sound table that ends with the new record. The
// first input byte picks the channel count and the contents bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "archive/Archiv.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
}

uint32_t U16(const std::string& b, size_t o) {
    return static_cast<unsigned char>(b[o]) | (static_cast<unsigned char>(b[o + 1]) << 8);
}

TArchivDat& State() {
    static TArchivDat a;
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_archiv_" +
               std::to_string(::getpid()) + ".dbf";
    }();
    TArchivDat& a = State();
    a.JmenoAktualni = path;
    a.PocetKanalu = 1 + (data[0] & 0x07);
    a.Volby = (data[0] >> 3) & 0x1F;
    a.Ulozeno = 7;
    for (int k = 0; k < a.PocetKanalu; ++k)
        a.Vzorek.HodnotaS[k] = "12,5";
    // Odd second byte: a sound header of this very layout, with the third
    // byte as its record count, followed by the rest (records, a torn tail,
    // garbage); so the fuzzer also reaches the appending path.
    if (data[1] & 1) {
        std::string file = HlavickaDBF(a, CivilTime{2016, 1, 1}, data[2]);
        file.append(reinterpret_cast<const char*>(data + 3), size - 3);
        WriteAll(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    } else {
        WriteAll(path, data + 1, size - 1);
    }
    const std::string before = ReadAll(path);
    const std::string result = ZapisDBF(a, CivilTime{2017, 3, 5});
    const std::string after = ReadAll(path);
    if (!result.empty()) {
        if (after != before) std::abort();
    } else {
        const std::string zaznam = ZaznamDBF(a);
        if (after.size() < 34) std::abort();
        const size_t h = U16(after, 8), r = U16(after, 10);
        if (r != zaznam.size() || after.size() < h + r + 1) std::abort();
        if ((after.size() - h - 1) % r != 0 || after.back() != '\x1A') std::abort();
        const uint32_t count = static_cast<unsigned char>(after[4]) |
                               (static_cast<unsigned char>(after[5]) << 8) |
                               (static_cast<unsigned char>(after[6]) << 16) |
                               (static_cast<uint32_t>(static_cast<unsigned char>(after[7])) << 24);
        if (count != (after.size() - h - 1) / r) std::abort();
        if (after.compare(after.size() - 1 - r, r, zaznam) != 0) std::abort();
        // Everything before the old end (bar the header's date and count) is kept.
        const size_t kept = h + (count - 1) * static_cast<size_t>(r);
        if (before.compare(8, kept - 8, after, 8, kept - 8) != 0 || before[0] != after[0])
            std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
