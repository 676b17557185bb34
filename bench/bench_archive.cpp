// Cost of appending one 256-channel sample to a text, CSV and DBF archive
// (open, write, close for every record, as the writers do), against a
// baseline that appends the same bytes with a bare open/write/close, measured
// in the same run and interleaved batch by batch so both see the same disk.
// The writer appends as in a run: through a sync table, whose interval is
// set long so that its syncs (bench_synchronizace measures them) stay out of
// the figures. A file outside a run's table is checked for a torn last line
// before each append (an fstat and a read more): the "no table" column.
//
//   bench_archive [folder]     default: $TMPDIR or /tmp
//   QX_BENCH_SHORT=1           a few rounds only

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Synchronizace.h"
#include "bench/Kratce.h"
#include "bench/StavArchivu.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kRounds = PodleBehu(3000, 30);
constexpr int kChannels = 256;

bool PlainAppend(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

// The least any dBASE append must do: read the header for the record count,
// write the record with its end mark over the old end mark, write the new
// count back. The same bytes as the writer, without its safety steps.
bool HeaderAppend(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char h[32];
    bool ok = ::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    const uint32_t hl = h[8] | (h[9] << 8), rl = h[10] | (h[11] << 8);
    uint32_t n = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
    const off_t at = static_cast<off_t>(hl) + static_cast<off_t>(n) * rl;
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    ++n;
    const unsigned char c[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                static_cast<unsigned char>(n >> 16),
                                static_cast<unsigned char>(n >> 24)};
    ok = ok && ::pwrite(fd, c, sizeof c, 4) == static_cast<ssize_t>(sizeof c);
    return ::close(fd) == 0 && ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const std::string folder = NovaSlozkaProMereni(base, "qx_bench_archiv_");
    if (folder.empty()) return 1;
    std::printf("archive append, %d channels, every column, folder %s\n", kChannels,
                folder.c_str());
    std::printf("%-5s %12s %12s %8s %10s %12s %8s\n", "file", "writer us", "plain us", "ratio",
                "bytes", "no table us", "ratio");

    int rc = 0;
    std::vector<std::pair<std::string, double>> pomery; // writer / plain, per file type
    for (const char* ext : {"txt", "csv", "dbf"}) {
        TSynchronizace sync(24 * 3600 * 1000);
        TArchivDat a = StavArchivuProMereni(folder, std::string("bench.") + ext, kChannels);
        a.Synchronizace = &sync;
        TArchivDat bez = StavArchivuProMereni(folder, std::string("bez.") + ext, kChannels);
        const CivilTime dnes{2017, 3, 5, 7, 8, 9, 0};
        // The bytes one sample adds to the file.
        std::string bytes;
        if (std::string(ext) == "dbf")
            bytes = ZaznamDBF(a) + '\x1A';
        else
            bytes = (std::string(ext) == "csv" ? RadekVzorkuCSV(a) : RadekVzorkuTXT(a)) + "\r\n";
        const std::string plain = folder + "plain." + ext;
        const bool dbf = std::string(ext) == "dbf";
        const std::string least = folder + "least.dbf";
        if (dbf) {
            // a copy of the new table to append to the least way
            TArchivDat b = a;
            b.JmenoAktualni = least;
            b.Synchronizace = nullptr;
            if (!ZapisDBF(b, dnes).empty()) rc = 1;
        }

        // Warm-up: creates both files, so the timed part only appends.
        if (!ArchivujVzorek(a, dnes).empty() || !ArchivujVzorek(bez, dnes).empty() ||
            !PlainAppend(plain, bytes)) {
            std::fprintf(stderr, "%s: write failed\n", ext);
            rc = 1;
            continue;
        }
        // One writer append and one plain append in turn, each timed on its
        // own; the medians shrug off the moments another process takes the CPU.
        std::vector<double> writer, baseline, header, bezTabulky;
        writer.reserve(kRounds);
        baseline.reserve(kRounds);
        for (int i = 0; i < kRounds; ++i) {
            auto t0 = Clock::now();
            if (!ArchivujVzorek(a, dnes).empty()) rc = 1;
            auto t1 = Clock::now();
            if (!PlainAppend(plain, bytes)) rc = 1;
            auto t2 = Clock::now();
            writer.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            baseline.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            if (dbf) {
                if (!HeaderAppend(least, bytes)) rc = 1;
                header.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t2).count());
            }
            const auto t3 = Clock::now();
            if (!ArchivujVzorek(bez, dnes).empty()) rc = 1;
            bezTabulky.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - t3).count());
        }
        const double w = Median(writer), p = Median(baseline);
        const double bt = Median(bezTabulky);
        std::printf("%-5s %12.2f %12.2f %8.2f %10zu %12.2f %8.2f\n", ext, w, p, w / p, bytes.size(),
                    bt, bt / p);
        pomery.emplace_back(ext, w / p);
        if (dbf) {
            const double h = Median(header);
            std::printf("      least a dBASE append needs (header read and count write): %.2f us, "
                        "%.2f x plain; writer %.2f x that\n",
                        h, h / p, w / h);
        }
        if (!sync.Dokonci().empty()) rc = 1;
        a.Synchronizace = nullptr;
        ::unlink((folder + "bench." + ext).c_str());
        ::unlink(bez.JmenoAktualni.c_str());
        ::unlink(plain.c_str());
        ::unlink(least.c_str());
    }
    ::rmdir(folder.c_str());
    std::printf("medians of %d appends each\n", kRounds);
    for (const auto& [ext, pomer] : pomery)
        HlasCilCislo(("append " + ext + ", writer / plain").c_str(), pomer, 1.5, false);
    return rc;
}
