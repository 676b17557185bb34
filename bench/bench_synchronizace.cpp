// The logging thread's cost per 256-channel sample with the archive synced to
// the disk, against no sync at all, on a real disk (the file system is
// printed: tmpfs would make syncs free and the figures meaningless):
//   - "none": no sync table (the baseline),
//   - "1000 ms": the default policy (group commit, a sync at most once a
//     second),
//   - "0 ms": "Synchronizace=0", a sync after every sample.
// Each policy is timed twice: appends back to back (the cost of a sample),
// and paced at one sample every 10 ms, faster than a poll cycle of 256
// channels can complete, for the share of each second the logging thread is
// busy. The syncs run on the sync thread: the logging thread's time per
// sample, its 99th percentile and its worst case must stay near the
// baseline's.
//
//   bench_synchronizace [folder]   default: a temporary folder on the current
//                                  folder's file system ($TMPDIR, /var/tmp or
//                                  /tmp, the first on it), never the current
//                                  folder itself (a checkout)
//   QX_BENCH_SHORT=1               a few rounds only

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Synchronizace.h"
#include "bench/Kratce.h"
#include "bench/StavArchivu.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kSamples = PodleBehu(2000, 150);
const int kPaced = PodleBehu(300, 40); // samples of the paced run, 10 ms apart
constexpr int kChannels = 256;
constexpr auto kPeriod = std::chrono::milliseconds(10);

const char* FileSystem(const std::string& folder) {
    struct statfs s;
    if (::statfs(folder.c_str(), &s) != 0) return "unknown";
    switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53:
        return "ext2/3/4";
    case 0x01021994:
        return "tmpfs (syncs cost nothing here: run it on a disk)";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794C7630:
        return "overlayfs";
    case 0x4D44:
        return "vfat";
    case 0x5346544E:
        return "ntfs";
    case 0x2FC12FC1:
        return "zfs";
    case 0x6969:
        return "nfs";
    case 0xF2F52010:
        return "f2fs";
    default:
        return "other";
    }
}

struct TFigures {
    double median_us = 0, p99_us = 0, max_us = 0, busy_share = 0;
    std::string chyba; // the first failed write or sync, empty when none failed
    void Zaznamenej(const std::string& text) {
        if (chyba.empty()) chyba = text;
    }
};

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// interval_ms < 0: no sync table.
TFigures Run(const std::string& folder, const std::string& name, int interval_ms) {
    const CivilTime dnes{2017, 3, 5, 7, 8, 9, 0};
    TFigures f;
    std::unique_ptr<TSynchronizace> sync;
    if (interval_ms >= 0) sync = std::make_unique<TSynchronizace>(interval_ms);
    TArchivDat a = StavArchivuProMereni(folder, name, kChannels);
    a.Synchronizace = sync.get();
    f.Zaznamenej(ArchivujVzorek(a, dnes));
    std::vector<double> t;
    t.reserve(static_cast<size_t>(kSamples));
    for (int i = 0; i < kSamples; ++i) {
        const auto t0 = Clock::now();
        f.Zaznamenej(ArchivujVzorek(a, dnes));
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    f.median_us = Quantile(t, 0.5);
    f.p99_us = Quantile(t, 0.99);
    f.max_us = *std::max_element(t.begin(), t.end());
    // Paced: the busy time over the run's wall time.
    double busy_us = 0;
    const auto start = Clock::now();
    auto next = start;
    for (int i = 0; i < kPaced; ++i) {
        std::this_thread::sleep_until(next);
        const auto t0 = Clock::now();
        f.Zaznamenej(ArchivujVzorek(a, dnes));
        const double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        busy_us += d;
        f.max_us = std::max(f.max_us, d);
        next += kPeriod;
    }
    std::this_thread::sleep_until(next);
    f.busy_share =
        busy_us / std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (sync)
        for (const std::string& c : sync->Dokonci())
            f.Zaznamenej(c);
    a.Synchronizace = nullptr;
    return f;
}

// Where the temporary folder goes: the figures belong to the disk the
// program runs from, so a temporary place on that file system; /var/tmp
// (kept on a disk) when none is.
std::string ZakladSlozky() {
    struct stat tady {};
    const bool znamy = ::stat(".", &tady) == 0;
    const char* tmp = std::getenv("TMPDIR");
    for (const char* kandidat : {tmp, "/var/tmp", "/tmp"}) {
        struct stat s {};
        if (kandidat && *kandidat && ::stat(kandidat, &s) == 0 && S_ISDIR(s.st_mode) && znamy &&
            s.st_dev == tady.st_dev)
            return kandidat;
    }
    return "/var/tmp";
}

} // namespace

int main(int argc, char** argv) {
    const std::string base = argc > 1 ? argv[1] : ZakladSlozky();
    const std::string folder = NovaSlozkaProMereni(base, "qx_bench_sync_");
    if (folder.empty()) return 1;
    std::printf("archive syncs, %d channels, folder %s, file system: %s\n", kChannels,
                folder.c_str(), FileSystem(folder));
    std::printf("%d appends back to back, then %d paced one every %lld ms\n", kSamples, kPaced,
                static_cast<long long>(kPeriod.count()));
    std::printf("%-5s %-8s %10s %10s %10s %8s %8s %8s %9s\n", "file", "sync", "median us", "p99 us",
                "max us", "x none", "p99 x", "max x", "busy %");
    int rc = 0;
    for (const char* ext : {"txt", "csv", "dbf"}) {
        TFigures none;
        for (int interval_ms : {-1, 1000, 0}) {
            const std::string name = std::string("s") + std::to_string(interval_ms + 1) + "." + ext;
            const TFigures f = Run(folder, name, interval_ms);
            if (!f.chyba.empty()) {
                std::fprintf(stderr,
                             "bench_synchronizace: %s, sync %d: a write or sync failed: %s\n", ext,
                             interval_ms, f.chyba.c_str());
                rc = 1;
            }
            if (interval_ms < 0) none = f;
            const std::string label =
                interval_ms < 0 ? "none" : std::to_string(interval_ms) + " ms";
            std::printf("%-5s %-8s %10.1f %10.1f %10.1f %8.2f %8.2f %8.2f %8.2f%%\n", ext,
                        label.c_str(), f.median_us, f.p99_us, f.max_us,
                        f.median_us / none.median_us, f.p99_us / none.p99_us,
                        f.max_us / none.max_us, 100.0 * f.busy_share);
            std::filesystem::remove(folder + name);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
