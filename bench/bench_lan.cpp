// LAN converter transactions per second: the driver against the converter
// emulator on 127.0.0.1, and a bare UDP request/reply loop against the same
// emulator in the same run as the baseline. Rounds alternate so that both
// see the same machine load; the best round of each counts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Kratce.h"
#include "bus/Rozhrani.h"
#include "bus/Uqx3870u.h"
#include "tools/lan/LanPrevodnik.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures elapsed time on the steady clock, so a change of the system clock during a loop cannot
// distort the rate.
double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The same line the driver sends, answered by the emulator, with nothing
// else around it: a connected socket, one send, one blocking receive.
double BareLoop(uint16_t port, int n) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("bare loop socket");
        std::exit(1);
    }
    // With a one-second receive timeout, a lost reply makes recv return -1 instead of blocking
    // forever, and that iteration simply fails the match below.
    timeval tv{1, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const uint8_t request[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    char buf[2048];
    int ok = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::string d =
            LanDatagram(LanRadekPozadavku(static_cast<uint32_t>(i), 115200, 100, 1, request));
        send(s, d.data(), d.size(), 0);
        ssize_t r = recv(s, buf, sizeof buf, 0);
        // A reply counts only when it is at least 68 bytes long and its first 16 bytes equal those
        // of the datagram just sent.
        if (r >= 68 && std::string_view(buf, 16) == std::string_view(d).substr(0, 16)) ++ok;
    }
    // The clock stops before close, so socket teardown stays out of the rate.
    double t = Seconds(t0);
    close(s);
    // Any missing reply ends the whole benchmark, so a returned rate always covers n complete
    // round trips.
    if (ok != n) {
        std::fprintf(stderr, "bench_lan: bare loop: %d of %d replies\n", ok, n);
        std::exit(1);
    }
    // For example, n = 5000 finished in 0.5 s gives 10000 transactions per second.
    return n / t;
}

double DriverLoop(uint16_t port, int n) {
    TPar par;
    par.Adresa = "127.0.0.1";
    par.Slot[1] = port;
    par.Slot[2] = 1000;
    HNDL h = nullptr;
    // The driver is set up with the same 115200, 100, 1 values that the bare loop writes into each
    // request line, so both paths ask for the same work.
    if (OtevriRozhrani(KodQX3870U, &h, par) != 0 ||
        NastavRozhrani(KodQX3870U, h, 115200, 100, 1) != 0) {
        std::fprintf(stderr, "driver did not open\n");
        std::exit(1);
    }
    TBuffer reply{};
    int ok = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        uint8_t parametr = 0, d0, d1, d2, d3, status = 0;
        // Only the returned status is used: zero counts as success, and the values read are
        // discarded.
        CtiKanal(KodQX3870U, h, 5, 0, 0, parametr, d0, d1, d2, d3, status, reply.data());
        if (status == 0) ++ok;
    }
    // Opening the driver happens before t0 and closing it happens after this line, so only the
    // reads are timed.
    double t = Seconds(t0);
    ZavriRozhrani(KodQX3870U, &h);
    if (ok != n) {
        std::fprintf(stderr, "bench_lan: driver: %d of %d transactions failed\n", n - ok, n);
        std::exit(1);
    }
    return n / t;
}

} // namespace

int main(int argc, char** argv) {
    // atoi returns 0 for text that is not a number, which gives zero transactions per loop.
    const int n = argc > 1 ? std::atoi(argv[1]) : PodleBehu(5000, 200);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : PodleBehu(10, 2);
    qxsim::Simulator sim;
    std::string error;
    if (!sim.Configure("module=5,format=float32,value=21.5", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qxsim::LanConverter conv(sim);
    if (!conv.Start(0, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The warm-up runs are a tenth of n each, for example 500 when n is 5000, and their rates are
    // discarded.
    BareLoop(conv.Port(), n / 10); // warm up both paths
    DriverLoop(conv.Port(), n / 10);
    std::vector<double> bare, driver, ratio;
    for (int r = 0; r < rounds; ++r) {
        bare.push_back(BareLoop(conv.Port(), n));
        driver.push_back(DriverLoop(conv.Port(), n));
        // The ratio is taken within one round, so machine load that changes between rounds affects
        // both sides alike.
        ratio.push_back(driver.back() / bare.back());
        std::printf("round %2d: bare UDP loop %7.0f/s  driver %7.0f/s  ratio %.2f\n", r + 1,
                    bare.back(), driver.back(), ratio.back());
    }
    // The vector is taken by value, so sorting it leaves the order of the others unchanged for the
    // max_element calls. With an even count this returns the upper middle element: for 10 rounds,
    // index 5.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("LAN transactions per second, %d alternating rounds of %d:\n", rounds, n);
    std::printf("  bare UDP request/reply loop  median %8.0f /s  best %8.0f /s  (baseline)\n",
                median(bare), *std::max_element(bare.begin(), bare.end()));
    std::printf("  QX-3870U driver (CtiKanal)   median %8.0f /s  best %8.0f /s\n", median(driver),
                *std::max_element(driver.begin(), driver.end()));
    // The best-against-best figure divides two maxima that may come from different rounds.
    std::printf("  ratio driver/bare: median of rounds %.2f, best against best %.2f\n",
                median(ratio),
                *std::max_element(driver.begin(), driver.end()) /
                    *std::max_element(bare.begin(), bare.end()));
    conv.Stop();
    // The median of the per-round ratios, not the best one, is the figure reported against 0.80.
    HlasCilCislo("driver transactions per second against the bare loop (median of rounds)",
                 median(ratio), 0.80, true, "x");
    return 0;
}
