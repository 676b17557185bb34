// The web page's server (web/Server.h) on loopback:
//  - archive range answers at 1200 pixel columns for an archive of 1,000,000
//    rows against one of 10,000 rows (the same zooms), over HTTP;
//  - the polling thread's cost per read of the web page's listener while
//    100 clients follow the live values, against none following;
//  - memory per idle connection, and /api/values beside 200 idle ones.
// Archives shaped like a plant's (noise, steps, a gap): tests/web/ArchivWeb.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/Kratce.h"
#include "engine/Statistika.h"
#include "engine/Trend.h"
#include "tests/web/ArchivWeb.h"
#include "tests/web/Spojeni.h"
#include "web/Server.h"
#include "web/ZiveHodnoty.h"

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;

namespace {

using qxtest::Spoj;

// One GET to its end; the answer's body size, 0 on failure.
size_t Get(uint16_t port, const std::string& cesta) {
    const int fd = Spoj(port);
    if (fd < 0) return 0;
    const std::string p =
        "GET " + cesta + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
    std::string out;
    char b[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, b, sizeof b, 0);
        if (n <= 0) break;
        out.append(b, size_t(n));
    }
    ::close(fd);
    return out.rfind("HTTP/1.1 200", 0) == 0 ? out.size() : 0;
}

double Ms(Hodiny::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long RssKiB() {
    std::ifstream f("/proc/self/status");
    std::string radek;
    while (std::getline(f, radek))
        if (radek.rfind("VmRSS:", 0) == 0) return std::atol(radek.c_str() + 6);
    return 0;
}

struct Casy {
    double Median = 0, Max = 0;
};

// Zooms from the whole file down to `nejmene` of it, at random places.
Casy Rozsahy(uint16_t port, const std::string& jmeno, double x0, double x1, int kol,
             double nejmene) {
    std::mt19937 g(7);
    std::vector<double> t;
    for (int i = 0; i < kol; ++i) {
        const double podil = std::pow(nejmene, double(i % 7) / 6.0);
        const double sirka = (x1 - x0) * podil;
        const double od = x0 + std::uniform_real_distribution<double>(0, x1 - x0 - sirka)(g);
        char url[256];
        std::snprintf(url, sizeof url, "/api/archive?name=%s&ch=0&from=%.17g&to=%.17g&px=1200",
                      jmeno.c_str(), od, od + sirka);
        const auto a = Hodiny::now();
        if (Get(port, url) == 0) std::fprintf(stderr, "bench_web: no answer to %s\n", url);
        t.push_back(Ms(Hodiny::now() - a));
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.back()};
}

void Cti(TZiveHodnoty& zive, int kanal, int i) {
    static thread_local TKanal k;
    k.Nazev = "Kanál";
    k.HodnotaS = std::to_string(i % 1000) + ",25";
    TCteni c;
    zive.PoCteni(kanal, k, c);
}

double CasVlakna_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The polling thread's own time per read of the listener (its CPU time, so
// that the threads of the server and of the clients taking turns on the
// same cores do not count as its cost), over `cteni` reads of 32 channels.
double CenaCteni(TZiveHodnoty& zive, int cteni) {
    const double a = CasVlakna_ns();
    for (int i = 0; i < cteni; ++i)
        Cti(zive, i % 32, i);
    return (CasVlakna_ns() - a) / cteni;
}

} // namespace

int main() {
    const bool kratce = KratkyBeh();
    const fs::path slozka =
        fs::temp_directory_path() / ("qx_bench_web_" + std::to_string(::getpid()));
    fs::create_directories(slozka);
    const size_t velky = PodleBehu<size_t>(1000000, 200000);
    const auto z0 = Hodiny::now();
    qxtest::UlozArchivWeb((slozka / "velky.csv").string(), velky);
    qxtest::UlozArchivWeb((slozka / "maly.csv").string(), 10000);
    std::printf("archives written: %zu and 10000 rows, 3 channels (%.1f s)\n", velky,
                Ms(Hodiny::now() - z0) / 1000);

    TZiveHodnoty zive;
    TStatistikaLinky statistika;
    TTrend trend;
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Kotelna";
    zive.ZacatekBehu(cfg, 32);
    for (int k = 0; k < 32; ++k)
        Cti(zive, k, k);
    TMezeWeb meze;
    meze.Spojeni = 2000;
    TWebServer server(TZdrojeWeb{&zive, &statistika, &trend, RegionalSettings::Czech()}, meze);
    std::string chyba;
    if (!server.Start(TVolbyWeb{}, chyba)) {
        std::fprintf(stderr, "bench_web: %s\n", chyba.c_str());
        return 1;
    }
    server.NastavSlozkuArchivu(slozka.string());
    const uint16_t port = server.Port();

    // --- archive ranges ----------------------------------------------------------
    const TDataArchivu dv = CtiArchiv((slozka / "velky.csv").string(), RegionalSettings::Czech());
    const TDataArchivu dm = CtiArchiv((slozka / "maly.csv").string(), RegionalSettings::Czech());
    auto a = Hodiny::now();
    Get(port, "/api/archive?name=velky.csv&px=1200");
    std::printf("first answer of the %zu-row archive (the file read): %.0f ms\n", velky,
                Ms(Hodiny::now() - a));
    const int kol = PodleBehu(140, 28);
    // Every zoom down to a thousandth of the big one; for the comparison the
    // zooms in which both fill the 1200 columns (down to a quarter), so that
    // both answers are as long and only the rows behind them differ.
    const Casy cv = Rozsahy(port, "velky.csv", dv.X.front(), dv.X.back(), kol, 1e-3);
    const Casy cvs = Rozsahy(port, "velky.csv", dv.X.front(), dv.X.back(), kol, 0.25);
    Get(port, "/api/archive?name=maly.csv&px=1200");
    const Casy cm = Rozsahy(port, "maly.csv", dm.X.front(), dm.X.back(), kol, 0.25);
    std::printf("range at 1200 px, %zu rows, zooms to 1/1000: median %.2f ms, max %.2f ms\n", velky,
                cv.Median, cv.Max);
    std::printf("range at 1200 px, zooms to 1/4: %zu rows median %.2f ms (max %.2f), 10000 rows "
                "median %.2f ms "
                "(max %.2f); ratio %.2f\n",
                velky, cvs.Median, cvs.Max, cm.Median, cm.Max, cvs.Median / cm.Median);

    // --- the polling thread's cost with 100 followers ------------------------------
    const int cteni = PodleBehu(4000000, 400000);
    CenaCteni(zive, cteni / 4); // warm
    double bez = 1e300, s100 = 1e300;
    std::atomic<bool> konec{false};
    std::vector<int> klienti;
    std::thread ctenar;
    const int opakovani = PodleBehu(5, 2);
    for (int r = 0; r < opakovani; ++r)
        bez = std::min(bez, CenaCteni(zive, cteni));
    for (int i = 0; i < 100; ++i) {
        const int fd = Spoj(port);
        const std::string p = "GET /api/live HTTP/1.1\r\nHost: localhost\r\n\r\n";
        ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        klienti.push_back(fd);
    }
    uint64_t prijato_B = 0;
    ctenar = std::thread([&] {
        std::vector<pollfd> p;
        for (int fd : klienti)
            p.push_back({fd, POLLIN, 0});
        char b[65536];
        while (!konec.load()) {
            if (::poll(p.data(), p.size(), 50) <= 0) continue;
            for (auto& x : p)
                if (x.revents & POLLIN) {
                    const ssize_t n = ::recv(x.fd, b, sizeof b, MSG_DONTWAIT);
                    if (n > 0) prijato_B += uint64_t(n);
                }
        }
    });
    while (server.Odberatelu() < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int r = 0; r < opakovani; ++r)
        s100 = std::min(s100, CenaCteni(zive, cteni));
    konec = true;
    ctenar.join();
    for (int fd : klienti)
        ::close(fd);
    std::printf(
        "listener per read on the polling thread: %.1f ns with no follower, %.1f ns with 100 "
        "(they took %.1f MB); ratio %.3f\n",
        bez, s100, double(prijato_B) / 1e6, s100 / bez);

    // --- idle connections -----------------------------------------------------------
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long pred = RssKiB();
    std::vector<int> necinne;
    const int pocet = PodleBehu(1000, 300);
    for (int i = 0; i < pocet; ++i)
        necinne.push_back(Spoj(port));
    // Accepted by the event loop before the memory is read.
    for (int i = 0; i < 100; ++i) {
        if (Get(port, "/api/values") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        else
            break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double naSpojeni = double(RssKiB() - pred) * 1024.0 / pocet;
    std::vector<double> t;
    for (int i = 0; i < 50; ++i) {
        a = Hodiny::now();
        Get(port, "/api/values");
        t.push_back(Ms(Hodiny::now() - a));
    }
    std::sort(t.begin(), t.end());
    std::printf(
        "memory per idle connection: %.0f B (%d connections, the server's side in this process)\n",
        naSpojeni, pocet);
    std::printf("/api/values beside %d idle connections: median %.2f ms, max %.2f ms\n", pocet,
                t[t.size() / 2], t.back());
    for (int fd : necinne)
        ::close(fd);
    server.Stop();
    fs::remove_all(slozka);

    HlasCilCislo("archive range at 1200 px of 1,000,000 rows, slowest", cv.Max, 50, false, " ms");
    HlasCilCislo("archive range 1,000,000 against 10,000 rows", cvs.Median / cm.Median, 3, false);
    HlasCilCislo("polling thread per read with 100 followers against none", s100 / bez, 1.1, false);
    HlasCilCislo("/api/values beside idle connections, slowest", t.back(), 100, false, " ms");
    (void)kratce;
    return 0;
}
