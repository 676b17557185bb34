// The polling loop's own cost per channel read: 256 channels, modules that
// answer at once (the simulator in process), the real polling thread with its
// refresh call, against a bare loop of the same pauses and the same reads
// measured in the same run. The difference is what the loop adds per read
// beyond its 1 ms pause and the bus transaction: decoding, scaling, the value
// text, the lock, the refresh.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/CteniSimulatoru.h"
#include "bench/Kratce.h"
#include "engine/Hodnoty.h"
#include "engine/Vlakna.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using namespace bench;

constexpr int kKanalu = 256;
const int kCyklu = PodleBehu(4, 1);

// Per read over whole cycles after the first, timed from this thread the
// same way for both loops: us per read.
double Zmer(const std::atomic<uint32_t>& cykly) {
    // A loop that stops cycling is a failure of the benchmark, not a hang.
    const auto konec = Clock::now() + std::chrono::seconds(120);
    auto pockej = [&](uint32_t n) {
        while (cykly.load() < n) {
            if (Clock::now() > konec) {
                std::fprintf(stderr, "bench_engine: the loop stopped completing cycles\n");
                std::exit(1);
            }
            std::this_thread::sleep_for(2ms);
        }
    };
    pockej(1);
    const uint32_t c0 = cykly.load();
    const auto t0 = Clock::now();
    pockej(c0 + kCyklu);
    const auto t1 = Clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (kCyklu * kKanalu);
}

// The bare loop on a thread of its own: the polling thread's pauses and
// reads and nothing else.
double ZakladniSmycka() {
    TPoleKanal k = Kanaly256();
    std::atomic<uint32_t> cykly{0};
    std::atomic<bool> konec{false};
    std::thread t([&] {
        uint8_t d[4] = {0, 0, 0, 0};
        std::array<uint8_t, 1101> reply{};
        while (!konec.load()) {
            std::this_thread::sleep_for(10ms);
            for (int i = 0; i < kKanalu; ++i) {
                std::this_thread::sleep_for(1ms);
                uint8_t par = 0, status = 0;
                TVysledekCteni v;
                CtiZeSimulatoru(0, nullptr, k[size_t(i)].Adresa, 0, 0, par, d[0], d[1], d[2], d[3],
                                status, reply.data(), v);
            }
            cykly.fetch_add(1);
        }
    });
    const double us = Zmer(cykly);
    konec.store(true);
    t.join();
    return us;
}

// The polling thread; us per read over whole cycles after the first.
double PollingThread(bool mrizka) {
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = kKanalu;
    TPoleKanal k = Kanaly256();
    TStavMereni stav;
    BenchFrontEnd fe(mrizka);
    int handle = 0;
    TKomThread v(cfg, 0, &handle, k, stav, fe, RegionalSettings::Czech(), CtiZeSimulatoru);
    v.Start();
    const double us = Zmer(stav.PocetCyklu);
    v.Terminate();
    v.Join();
    return us;
}

// The loop's own work for one read without any pause: decode, scale, value
// text, the lock, the refresh; us per read.
double VlastniPraceBezPauz(bool mrizka) {
    TPoleKanal k = Kanaly256();
    TStavMereni stav;
    BenchFrontEnd fe(mrizka);
    const RegionalSettings rs = RegionalSettings::Czech();
    const std::string stavText = "Probíhá měření ...", panel = "Probíhá měření";
    const uint8_t data[4] = {0x39, 0x30, 0x80, 0x02};
    const int kOpakovani = PodleBehu(200000, 2000);
    const auto t0 = Clock::now();
    for (int n = 0; n < kOpakovani; ++n) {
        TKanal& kanal = k[size_t(n % kKanalu)];
        TZivaHodnota h = ZivaHodnota(kanal);
        DekodujHodnotu(kanal, data, rs, h);
        {
            std::lock_guard<std::mutex> l(stav.ZamekKanalu);
            UlozZivouHodnotu(kanal, std::move(h));
        }
        fe.RunOnFrontEndThread([&] { fe.ZobrazMereni(k, kKanalu, stavText, panel); });
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kOpakovani;
}

} // namespace

int main() {
    qxsim::Simulator sim;
    sim.Configure(
        "module=1,format=float32,value=-123.45,decimals=2 module=2,format=uint32,value=123456 "
        "module=3,format=bool32,value=300");
    g_sim = &sim;

    std::printf("polling loop, %d channels, %d cycles, modules answering at once\n", kKanalu,
                kCyklu);
    // Sleeps jitter with the load of the machine: alternate the three loops
    // and keep the best run of each.
    double z = 1e300, qxlog = 1e300, okno = 1e300;
    for (int kolo = 0, kol = PodleBehu(3, 1); kolo < kol; ++kolo) {
        z = std::min(z, ZakladniSmycka());
        qxlog = std::min(qxlog, PollingThread(false));
        okno = std::min(okno, PollingThread(true));
    }
    std::printf("  baseline (pauses + reads only)      %8.1f us/read\n", z);
    std::printf(
        "  polling thread, status-only refresh %8.1f us/read  ratio %.3f  own cost %+.1f us/read\n",
        qxlog, qxlog / z, qxlog - z);
    std::printf(
        "  polling thread, 512-cell refresh    %8.1f us/read  ratio %.3f  own cost %+.1f us/read\n",
        okno, okno / z, okno - z);
    const double prace = VlastniPraceBezPauz(false);
    const double praceOkno = VlastniPraceBezPauz(true);
    std::printf(
        "  own work per read without pauses:  status-only %.2f us, 512-cell refresh %.2f us\n",
        prace, praceOkno);
    if (g_chybCteni.load() != 0) {
        std::fprintf(stderr, "bench_engine: %llu reads failed\n",
                     static_cast<unsigned long long>(g_chybCteni.load()));
        return 1;
    }
    HlasCilCislo("polling thread's own cost per read (status-only refresh)", qxlog - z, 50, false,
                 " us");
    return 0;
}
