// The module scan waits for nothing but the replies: 256 addresses at a
// 20 ms reply timeout without repeats, through the serial driver and the
// module simulator on a pseudo-terminal emulating the line at 115200 Bd
// (eight modules answer, the other addresses are silent). Target: at most
// 1.1 x 256 x (20 ms + the frame's line time). Beside it, a bare loop that
// only sleeps that long per address, measured in the same run, shows what
// the machine's timers themselves add.
//
// QX_BENCH_SHORT=1: 32 addresses, one round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/Kratce.h"
#include "bus/Skenovani.h"
#include "engine/Statistika.h"
#include "tools/sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBaud = 115200;
constexpr uint32_t kTimeout_ms = 20;

double Sekundy(Clock::time_point od) {
    return std::chrono::duration<double>(Clock::now() - od).count();
}

} // namespace

int main() {
    const int adres = PodleBehu(256, 32);
    const int kol = PodleBehu(2, 1);

    qxsim::Simulator sim;
    std::string moduly = "line=115200";
    for (int a = 3; a < 256; a += 32)
        moduly += " module=" + std::to_string(a) + ",format=uint32,value=" + std::to_string(a);
    if (!sim.Configure(moduly)) return 1;
    qxsim::PtyServer pty(sim);
    std::string chyba;
    if (!pty.Start(&chyba)) {
        std::fprintf(stderr, "bench_scan: %s\n", chyba.c_str());
        return 1;
    }
    TPar par;
    par.Slot[0] = 1;
    par.Slot[1] = 3;
    par.Zarizeni.ComPorty[1] = pty.Path();
    HNDL h = nullptr;
    if (OtevriRozhrani(KodCOM, &h, par) != 0 ||
        NastavRozhrani(KodCOM, h, kBaud, kTimeout_ms, 0) != 0) {
        std::fprintf(stderr, "bench_scan: the pseudo-terminal could not be opened\n");
        return 1;
    }

    const double linka_ms = double(DobaLinkyUs(kBaud, 20)) / 1000.0;
    const double mez_s = adres * (kTimeout_ms + linka_ms) / 1000.0;
    double sken = 1e300, holy = 1e300;
    size_t nalezeno = 0;
    for (int kolo = 0; kolo < kol; ++kolo) {
        auto t = Clock::now();
        nalezeno = VyhledejModuly(KodCOM, h, 0, uint8_t(adres - 1), 0).size();
        sken = std::min(sken, Sekundy(t));
        t = Clock::now();
        for (int a = 0; a < adres; ++a)
            std::this_thread::sleep_for(
                std::chrono::microseconds(int64_t((kTimeout_ms + linka_ms) * 1000)));
        holy = std::min(holy, Sekundy(t));
    }
    ZavriRozhrani(KodCOM, &h);

    std::printf(
        "module scan: %d addresses, %u ms timeout, no repeats, %u Bd (line time %.2f ms a frame), "
        "%zu module(s) found\n",
        adres, kTimeout_ms, kBaud, linka_ms, nalezeno);
    std::printf("  scan                          %7.3f s\n", sken);
    std::printf("  bound %d x (20 ms + line)    %7.3f s   scan / bound %.3f\n", adres, mez_s,
                sken / mez_s);
    std::printf("  bare sleeps of the same       %7.3f s   scan / bare %.3f\n", holy, sken / holy);
    // Every module in the range answers: one missing is a failed transaction.
    const size_t ocekavano = size_t((adres - 3 + 31) / 32);
    if (nalezeno != ocekavano) {
        std::fprintf(stderr, "bench_scan: %zu modules found of %zu\n", nalezeno, ocekavano);
        return 1;
    }
    HlasCilCislo("scan against the bound of its timeouts and line time", sken / mez_s, 1.1, false,
                 "x");
    return 0;
}
