// The archive part of an appending start ("Připojit") on a large archive:
// the look-up of the index the run goes on from. Before, the start read the
// whole file through the archive reader (every column, the summaries for
// drawing) to take its last index; now it reads the first line and the end.
// Both are measured in the same run on the same files, warm in the page
// cache (the whole reading's best case), and must give the same index.
//
// The files are written with the writers' own line and record layouts: 32
// channels of noise on slow drifts with steps, and runs of failed reads
// (gaps) whose error bits are set, every column, a sample a second.
//
//   bench_pripojeni [folder]   default: $TMPDIR or /tmp
//   QX_BENCH_SHORT=1           a smaller archive, fewer rounds

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "bench/Kratce.h"
#include "bench/StavArchivu.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kVzorku = PodleBehu(200000, 30000);
const int kKol = PodleBehu(7, 5);
constexpr int kKanalu = 32;

// A plant's values: per channel a level that drifts and now and then steps,
// noise on it, and now and then a run of failed reads.
struct TZdroj {
    uint64_t stav = 0x9E3779B97F4A7C15ULL;
    std::vector<double> uroven = std::vector<double>(kKanalu, 20.0);
    std::vector<int> vypadek = std::vector<int>(kKanalu, 0);
    double Nahoda() { // 0..1
        stav = stav * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(stav >> 11) / double(1ULL << 53);
    }
    void Vzorek(TArchivDat& a, int s) {
        const CivilTime t = CasZX(XZCasu({2026, 12, 1, 0, 0, 0, 0}) + s);
        OznacVzorek(a.Vzorek, t, RegionalSettings::Czech());
        for (size_t k = 0; k < size_t(kKanalu); ++k) {
            uroven[k] += (Nahoda() - 0.5) * 0.01;
            if (Nahoda() < 0.0005) uroven[k] += (Nahoda() - 0.5) * 40.0;
            if (vypadek[k] == 0 && Nahoda() < 0.0002) vypadek[k] = 5 + int(Nahoda() * 60);
            const bool chyba = vypadek[k] > 0;
            vypadek[k] -= chyba;
            char b[32];
            std::snprintf(b, sizeof b, "%.3f", uroven[k] + (Nahoda() - 0.5) * 0.2);
            std::string text(b);
            std::replace(text.begin(), text.end(), '.', ',');
            a.Vzorek.HodnotaS[k] = text;
            a.Vzorek.Status[k] = chyba ? 4 : 0;
        }
        a.Ulozeno = uint32_t(s + 1);
    }
};

// The archive as a long run of the writers would leave it.
bool ZapisArchiv(const std::string& slozka, const std::string& jmeno) {
    TArchivDat a = StavArchivuProMereni(slozka, jmeno, kKanalu);
    const bool dbf = jmeno.ends_with(".dbf"), csv = jmeno.ends_with(".csv");
    std::string obsah = dbf   ? HlavickaDBF(a, {2026, 12, 16, 0, 0, 0, 0}, uint32_t(kVzorku))
                        : csv ? RadekZahlaviCSV(a) + "\r\n"
                              : RadekZahlaviTXT(a) + "\r\n";
    TZdroj z;
    for (int s = 0; s < kVzorku; ++s) {
        z.Vzorek(a, s);
        obsah += dbf ? ZaznamDBF(a) : (csv ? RadekVzorkuCSV(a) : RadekVzorkuTXT(a)) + "\r\n";
    }
    if (dbf) obsah += '\x1A';
    std::ofstream f(slozka + jmeno, std::ios::binary);
    f.write(obsah.data(), std::streamsize(obsah.size()));
    return bool(f);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const std::string slozka = NovaSlozkaProMereni(base, "qx_bench_pripojeni_");
    if (slozka.empty()) return 1;
    const RegionalSettings rs = RegionalSettings::Czech();
    const uint32_t volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    const TNapovedaArchivu napoveda{volby, kKanalu};
    std::printf("appending start on an archive of %d samples of %d channels, folder %s\n", kVzorku,
                kKanalu, slozka.c_str());
    std::printf("%-5s %10s %16s %12s %10s\n", "file", "MB", "whole read ms", "end ms", "ratio");

    int rc = 0;
    double nejmensi = 1e300;
    for (const char* jmeno : {"velky.txt", "velky.csv", "velky.dbf"}) {
        const std::string cesta = slozka + jmeno;
        if (!ZapisArchiv(slozka, jmeno)) {
            std::fprintf(stderr, "%s: write failed\n", jmeno);
            rc = 1;
            continue;
        }
        std::vector<double> cele, konec;
        for (int i = 0; i < kKol; ++i) {
            const auto t0 = Clock::now();
            const uint64_t a = CtiArchiv(cesta, rs, &napoveda).PosledniIndex;
            const auto t1 = Clock::now();
            const uint64_t b = CtiPosledniIndex(cesta, rs, &napoveda);
            const auto t2 = Clock::now();
            cele.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            konec.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            if (a != b || a != uint64_t(kVzorku)) {
                std::fprintf(stderr, "%s: index %llu whole, %llu from the end, %d written\n", jmeno,
                             (unsigned long long)a, (unsigned long long)b, kVzorku);
                rc = 1;
            }
        }
        const double c = Median(cele), k = Median(konec);
        std::ifstream f(cesta, std::ios::binary | std::ios::ate);
        std::printf("%-5s %10.1f %16.2f %12.3f %10.0f\n", jmeno + 6, double(f.tellg()) / 1e6, c, k,
                    c / k);
        nejmensi = std::min(nejmensi, c / k);
        ::unlink(cesta.c_str());
    }
    ::rmdir(slozka.c_str());
    std::printf("medians of %d look-ups each\n", kKol);
    HlasCilCislo("appending start's index look-up, whole read / end only", nejmensi, 20.0, true);
    return rc;
}
