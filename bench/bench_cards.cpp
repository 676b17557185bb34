// Cost of one transaction through each PCI card driver against its stand-in
// library, with a module that answers at once, beside a baseline measured in
// the same run on the same stand-in:
//
//   four-port card: the driver's Prenos against the bare sequence of library
//   accesses a transaction needs (27 writes, 33 reads and the start poll),
//   without the driver's journal, clock and bookkeeping;
//
//   single-port card: the driver's Prenos (which looks at the command
//   register every 1 ms) against a bare loop that writes the same slot and
//   spins on the command register without pausing.
//
//   bench_cards [transactions]      default 2000 (four-port), 200 (single-port)

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Kratce.h"
#include "bus/Upci3870.h"
#include "bus/Upci3890u.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kModul = "module=5,format=uint32,value=42";

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

bool Configure(void* lib, const std::string& text) {
    auto f = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "qxsim_configure"));
    return f && f(text.c_str()) == 0;
}

// Far more polls than a transaction with a module answering at once needs:
// past them the stand-in never finished the command, and the bare loop
// gives up rather than spin for ever.
constexpr long kMostSpins = 100000000;

int Uvazla(const char* karta) {
    std::fprintf(stderr, "bench_cards: %s: the bare loop's command never completed\n", karta);
    return 1;
}

void Report(const char* name, int n, Clock::duration driver, Clock::duration bare) {
    double d = Us(driver) / n, b = Us(bare) / n;
    std::printf("%-12s driver %9.1f us/transaction  bare %9.1f us/transaction  ratio %.2f\n", name,
                d, b, d / b);
}

int FourPort(int n) {
    void* lib = dlopen(QX_OX952_STANDIN, RTLD_NOW | RTLD_LOCAL);
    if (!lib || !Configure(lib, kModul)) {
        std::fprintf(stderr, "bench_cards: stand-in four-port library not usable\n");
        return 1;
    }
    TPar par;
    par.Zarizeni.OX952 = QX_OX952_STANDIN;
    HNDL h = nullptr;
    if (OvladacUpci3890u.Otevri(&h, par, nullptr) != 0 ||
        OvladacUpci3890u.Nastav(h, 1382400, 100, 0) != 0) {
        std::fprintf(stderr, "bench_cards: four-port card did not open\n");
        return 1;
    }
    auto* d = static_cast<TDataPci3890u*>(h);
    TBuffer request{}, reply{};
    request[0] = 5;
    uint32_t status = 0, kod = 0, chyb = 0;

    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        OvladacUpci3890u.Prenos(h, request.data(), reply.data(), &status, &kod);
        chyb += kod != 0;
    }
    auto driver = Clock::now() - t0;

    // The same accesses, bare.
    const uintptr_t b = d->Baze;
    auto w = d->OX952_MemWrite;
    auto r = d->OX952_MemRead;
    t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        w(b, 4, 0);
        w(b, 8, 0);
        w(b, 28, 3);
        for (int k = 0; k < 8; ++k)
            w(b, 0, request[k]);
        w(b, 4, 246);
        w(b, 8, 3);
        const uint8_t s[8] = {0, 0, 13, 0, 0, 0, 100, 0};
        for (uint8_t v : s)
            w(b, 0, v);
        w(b, 32, 0);
        w(b, 36, 0);
        w(b, 56, 1);
        for (long spin = 0; r(b, 56) != 0;)
            if (++spin > kMostSpins) return Uvazla("PCI-3890U");
        w(b, 20, 0);
        w(b, 24, 0);
        w(b, 28, 3);
        for (int k = 0; k < 32; ++k)
            reply[k % 16] = r(b, 16);
    }
    auto bare = Clock::now() - t0;
    OvladacUpci3890u.Zavri(&h);
    dlclose(lib);
    Report("PCI-3890U", n, driver, bare);
    if (chyb) {
        std::fprintf(stderr, "bench_cards: PCI-3890U: %u failed transactions\n", chyb);
        return 1;
    }
    return 0;
}

int SinglePort(int n) {
    void* lib = dlopen(QX_OX9162_STANDIN, RTLD_NOW | RTLD_LOCAL);
    if (!lib || !Configure(lib, kModul)) {
        std::fprintf(stderr, "bench_cards: stand-in single-port library not usable\n");
        return 1;
    }
    TPar par;
    par.Zarizeni.OX9162 = QX_OX9162_STANDIN;
    HNDL h = nullptr;
    if (OvladacUpci3870.Otevri(&h, par, nullptr) != 0 ||
        OvladacUpci3870.Nastav(h, 115200, 100, 0) != 0) {
        std::fprintf(stderr, "bench_cards: single-port card did not open\n");
        return 1;
    }
    auto* d = static_cast<TDataPci3870*>(h);
    TBuffer request{}, reply{};
    request[0] = 5;
    uint32_t status = 0, kod = 0, chyb = 0;

    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        OvladacUpci3870.Prenos(h, request.data(), reply.data(), &status, &kod);
        chyb += kod != 0;
    }
    auto driver = Clock::now() - t0;

    auto reg = [&](uint32_t n) { return reinterpret_cast<volatile uint8_t*>(d->Baze + 4u * n); };
    t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        for (uint32_t k = 0; k < 32; ++k)
            __atomic_store_n(reg(k), k < 8 ? request[k] : 0, __ATOMIC_RELEASE);
        __atomic_store_n(reg(28), 0x30, __ATOMIC_RELEASE);
        __atomic_store_n(reg(254), 1, __ATOMIC_RELEASE);
        for (long spin = 0; __atomic_load_n(reg(254), __ATOMIC_ACQUIRE) != 0;)
            if (++spin > kMostSpins) return Uvazla("PCI-3870");
        for (uint32_t k = 0; k < 16; ++k)
            reply[k] = __atomic_load_n(reg(8 + k), __ATOMIC_ACQUIRE);
    }
    auto bare = Clock::now() - t0;
    OvladacUpci3870.Zavri(&h);
    dlclose(lib);
    Report("PCI-3870", n, driver, bare);
    if (chyb) {
        std::fprintf(stderr, "bench_cards: PCI-3870: %u failed transactions\n", chyb);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 0;
    int rc = FourPort(n > 0 ? n : PodleBehu(2000, 50));
    rc |= SinglePort(n > 0 ? n : PodleBehu(200, 10));
    return rc;
}
