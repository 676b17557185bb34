// What the line statistics cost the polling loop: 256 channels, modules that
// answer at once (the simulator in process), the real polling thread whose
// refresh runs on a front-end thread of its own (as the desktop's blocking
// queued call does). Three loops in the same run:
//   - no listener at all,
//   - the statistics listener, diagnostics window closed,
//   - the listener with the window open: every 500 ms the front-end thread
//     takes a snapshot and works out what the window shows (each channel's
//     figures, percentiles, the rows in sight of both journals).
// The target: the open window costs at most 1.1 times the closed one per read.
//
// QX_BENCH_SHORT=1: one round of two cycles, a few seconds in all.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "bench/CteniSimulatoru.h"
#include "bench/Kratce.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"
#include "engine/Statistika.h"
#include "engine/Vlakna.h"
#include "tools/sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using namespace bench;

// A front end with a thread of its own: a worker's procedure is queued to it
// and the worker waits until it has run, as with the desktop's blocking
// queued call. Between procedures the thread runs the window's timer work.
class VlaknoOkna : public BenchFrontEnd {
  public:
    explicit VlaknoOkna(std::function<void()> casovac)
        : BenchFrontEnd(false), m_casovac(std::move(casovac)) {
        m_vlakno = std::thread([this] { Smycka(); });
    }
    ~VlaknoOkna() override {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_konec = true;
        }
        m_cv.notify_all();
        m_vlakno.join();
    }
    void RunOnFrontEndThread(const std::function<void()>& p) override {
        std::unique_lock<std::mutex> l(m_m);
        const uint64_t moje = ++m_zadano;
        m_fronta.push_back(&p);
        m_cv.notify_all();
        m_cv.wait(l, [&] { return m_hotovo >= moje; });
    }
    void ZobrazMereni(const TPoleKanal& k, int32_t n, const std::string& stav,
                      const std::string&) override {
        m_stav = stav;
        for (int32_t i = 0; i < n; ++i)
            m_soucet += k[size_t(i)].Status;
    }

  private:
    void Smycka() {
        auto dalsi = Clock::now() + 500ms;
        std::unique_lock<std::mutex> l(m_m);
        while (!m_konec) {
            m_cv.wait_until(l, dalsi, [&] { return m_konec || !m_fronta.empty(); });
            while (!m_fronta.empty()) {
                const std::function<void()>* p = m_fronta.front();
                m_fronta.pop_front();
                l.unlock();
                (*p)();
                l.lock();
                ++m_hotovo;
                m_cv.notify_all();
            }
            if (m_casovac && Clock::now() >= dalsi) {
                l.unlock();
                m_casovac();
                l.lock();
                dalsi = Clock::now() + 500ms;
            }
        }
    }

    std::function<void()> m_casovac;
    std::mutex m_m;
    std::condition_variable m_cv;
    std::deque<const std::function<void()>*> m_fronta;
    uint64_t m_zadano = 0, m_hotovo = 0;
    bool m_konec = false;
    std::thread m_vlakno;
    std::string m_stav;
    uint64_t m_soucet = 0;
};

constexpr int kKanalu = 256;

// The shared task, with one faulty module among its modules.
TPoleKanal Kanaly() {
    TPoleKanal k = Kanaly256();
    for (int i = 0; i < kKanalu; i += 32)
        k[size_t(i)].Adresa = 9;
    return k;
}

// What the open window works out of a snapshot on each refresh: every
// channel's derived figures and the texts of the rows in sight.
size_t PraceOkna(const TStatistikaLinky& s) {
    const TSnimekLinky sn = s.Snimek();
    size_t n = 0;
    for (const TStatistikaKanalu& k : sn.Kanaly) {
        n += size_t(k.DobaP99_us() + int64_t(k.DobaPrumer_us()) + int64_t(k.HodnotaPrumer()));
        if (k.Chyby) n += SouhrnChyb(k, sn.KodRozhrani, TextKoduRozhrani).size();
    }
    const RegionalSettings rs = RegionalSettings::Czech();
    for (size_t i = 0; i < std::min<size_t>(30, sn.Posledni.size()); ++i)
        n += HexBajty(sn.Posledni[i].Zprava.Prijato.data(), 16).size() +
             TextHodnoty(sn.Posledni[i].Zprava.DobaRoz / 10.0, 1, rs).size();
    return n;
}

enum class Rezim { BezOdberu, Zavreno, Otevreno };

// us per read over whole cycles after the first.
double Zmer(Rezim r, int cyklu) {
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = kKanalu;
    TPoleKanal k = Kanaly();
    TStavMereni stav;
    TStatistikaLinky statistika;
    std::atomic<size_t> prace{0};
    VlaknoOkna fe(r == Rezim::Otevreno
                      ? std::function<void()>([&] { prace += PraceOkna(statistika); })
                      : std::function<void()>());
    if (r != Rezim::BezOdberu) {
        stav.Odbery.push_back(&statistika);
        statistika.ZacatekBehu(cfg, kKanalu);
    }
    int handle = 0;
    TKomThread v(cfg, 0, &handle, k, stav, fe, RegionalSettings::Czech(), CtiZeSimulatoru);
    v.Start();
    // A loop that stops cycling is a failure of the benchmark, not a hang.
    const auto konec = Clock::now() + std::chrono::seconds(120);
    auto pockej = [&](uint32_t n) {
        while (stav.PocetCyklu.load() < n) {
            if (Clock::now() > konec) {
                std::fprintf(stderr,
                             "bench_diagnostika: the polling loop stopped completing cycles\n");
                std::exit(1);
            }
            std::this_thread::sleep_for(2ms);
        }
    };
    pockej(1);
    const uint32_t c0 = stav.PocetCyklu.load();
    const auto t0 = Clock::now();
    pockej(c0 + uint32_t(cyklu));
    const auto t1 = Clock::now();
    v.Terminate();
    v.Join();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (cyklu * kKanalu);
}

} // namespace

int main() {
    const bool kratce = KratkyBeh();
    const int kol = PodleBehu(3, 1);
    const int cyklu = PodleBehu(4, 2);

    qxsim::Simulator sim;
    sim.Configure(
        "module=1,format=float32,value=-123.45,decimals=2 module=2,format=uint32,value=123456 "
        "module=3,format=bool32,value=300");
    g_sim = &sim;

    std::printf(
        "line statistics in the polling loop: %d channels (8 of them failing), %d cycles a round, "
        "%d round(s)\n",
        kKanalu, cyklu, kol);
    // Sleeps jitter with the load of the machine: alternate the loops and
    // keep the best round of each.
    double bez = 1e300, zavreno = 1e300, otevreno = 1e300;
    for (int kolo = 0; kolo < kol; ++kolo) {
        bez = std::min(bez, Zmer(Rezim::BezOdberu, cyklu));
        zavreno = std::min(zavreno, Zmer(Rezim::Zavreno, cyklu));
        otevreno = std::min(otevreno, Zmer(Rezim::Otevreno, cyklu));
    }
    std::printf("  no listener                        %8.1f us/read\n", bez);
    std::printf("  statistics, window closed          %8.1f us/read  ratio to no listener %.3f\n",
                zavreno, zavreno / bez);
    std::printf("  statistics, window open (500 ms)   %8.1f us/read  ratio to closed %.3f\n",
                otevreno, otevreno / zavreno);

    // The listener's own work per read without any pause, and one snapshot.
    TCFG cfg = VychoziCFG();
    TPoleKanal k = Kanaly();
    TStatistikaLinky s;
    s.ZacatekBehu(cfg, kKanalu);
    TCteni c;
    c.Doba_us = 1500;
    const int n = kratce ? 20000 : 200000;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
        s.PoCteni(i % kKanalu, k[size_t(i % kKanalu)], c);
    const double naCteni = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
    const auto t1 = Clock::now();
    const int snimku = kratce ? 20 : 200;
    size_t x = 0;
    for (int i = 0; i < snimku; ++i)
        x += s.Snimek().Kanaly.size();
    const double naSnimek =
        std::chrono::duration<double, std::micro>(Clock::now() - t1).count() / snimku;
    std::printf("  listener's work per read %.2f us; one snapshot of %d channels %.0f us (%zu)\n",
                naCteni, kKanalu, naSnimek, x / size_t(snimku));
    HlasCilCislo("statistics per read, window open against closed", otevreno / zavreno, 1.1, false,
                 "x");
    return 0;
}
