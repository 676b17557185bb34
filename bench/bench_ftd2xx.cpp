// USB-3870 transactions per second: the USB converter driver through the
// library on the kernel's FTDI driver (the converter emulator on a
// pseudo-terminal, found through a sysfs and /dev tree of the benchmark's
// own) against the same driver through the stand-in FTD2XX library, which
// plays the same converter emulation in process, in the same run. Beside
// them, the library's own cost: one bus order exchanged through its
// functions against the same bytes written and read on the terminal
// directly. Rounds alternate so that every loop sees the same machine load.
//
//   bench_ftd2xx [TRANSACTIONS [ROUNDS]]      QX_BENCH_SHORT=1: a few seconds in all
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bus/Ftd2xx.h"
#include "bus/Rozhrani.h"
#include "bus/Uusb3870.h"
#include "tools/usb/UsbPrevodnik.h"
#include "tools/usb/UsbStrom.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kModul = "module=5,format=float32,value=21.5";

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_ftd2xx: %s\n", what);
    std::exit(1);
}

// Any failed exchange fails the benchmark: its figures would not be the
// figures of whole transactions.
void FailIfAny(const char* what, int failed, int n) {
    if (failed)
        Fail((std::string(what) + ": " + std::to_string(failed) + " of " + std::to_string(n) +
              " failed")
                 .c_str());
}

// Channel reads through the driver and the library it loads.
double DriverLoop(const char* library, int n) {
    TPar par;
    par.Zarizeni.FTD2XX = library;
    par.Slot[2] = 1000;
    HNDL h = nullptr;
    if (OtevriRozhrani(KodUSB3870, &h, par) != 0 ||
        NastavRozhrani(KodUSB3870, h, 115200, 100, 1) != 0)
        Fail("the driver did not open");
    TBuffer reply{};
    int failed = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        uint8_t parametr = 0, d0, d1, d2, d3, status = 0;
        CtiKanal(KodUSB3870, h, 5, 0, 0, parametr, d0, d1, d2, d3, status, reply.data());
        failed += status != 0;
    }
    const double t = Seconds(t0);
    ZavriRozhrani(KodUSB3870, &h);
    FailIfAny("driver transactions", failed, n);
    return n / t;
}

// One bus order message, as the driver sends it, and its answer's length.
std::vector<uint8_t> BusOrder(uint16_t number) {
    const uint8_t request[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    uint8_t payload[UsbDelkaObjednavky];
    UsbObjednavka(115200, 100, 1, request, payload);
    std::vector<uint8_t> m(UsbDelkaZpravy(UsbDelkaObjednavky));
    m.resize(UsbSestavZpravu(UsbPrikazObjednavka, number, payload, sizeof payload, m.data()));
    return m;
}

// Bus orders through the library's functions: one write, one read that
// waits for the whole answer (no pauses of the driver's).
double LibraryLoop(void* lib, int n) {
    auto open = reinterpret_cast<decltype(&FT_Open)>(dlsym(lib, "FT_Open"));
    auto list =
        reinterpret_cast<decltype(&FT_CreateDeviceInfoList)>(dlsym(lib, "FT_CreateDeviceInfoList"));
    auto close = reinterpret_cast<decltype(&FT_Close)>(dlsym(lib, "FT_Close"));
    auto timeouts = reinterpret_cast<decltype(&FT_SetTimeouts)>(dlsym(lib, "FT_SetTimeouts"));
    auto write = reinterpret_cast<decltype(&FT_Write)>(dlsym(lib, "FT_Write"));
    auto read = reinterpret_cast<decltype(&FT_Read)>(dlsym(lib, "FT_Read"));
    uint32_t count = 0;
    FtHandle h = nullptr;
    if (!open || !list || !close || !timeouts || !write || !read || list(&count) != FtOk ||
        count < 1 || open(0, &h) != FtOk || timeouts(h, 1000, 1000) != FtOk)
        Fail("the library did not open the converter");
    uint8_t answer[UsbDelkaOdpovedi];
    int failed = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> m = BusOrder(static_cast<uint16_t>(i));
        uint32_t done = 0;
        if (write(h, m.data(), static_cast<uint32_t>(m.size()), &done) != FtOk ||
            read(h, answer, sizeof answer, &done) != FtOk || done != sizeof answer)
            ++failed;
    }
    const double t = Seconds(t0);
    close(h);
    FailIfAny("library exchanges", failed, n);
    return n / t;
}

// The same bus orders written and read on the terminal itself.
double BareLoop(const std::string& node, int n) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail("the terminal did not open");
    termios line{};
    tcgetattr(fd, &line);
    cfmakeraw(&line);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &line);
    uint8_t answer[UsbDelkaOdpovedi];
    int failed = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> m = BusOrder(static_cast<uint16_t>(i));
        size_t got = 0;
        if (::write(fd, m.data(), m.size()) != static_cast<ssize_t>(m.size())) ++failed;
        while (got < sizeof answer) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            const ssize_t r = ::read(fd, answer + got, sizeof answer - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        failed += got != sizeof answer;
    }
    const double t = Seconds(t0);
    ::close(fd);
    FailIfAny("bare loop exchanges", failed, n);
    return n / t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Best(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    const bool short_run = std::getenv("QX_BENCH_SHORT") && *std::getenv("QX_BENCH_SHORT") == '1';
    const int n = argc > 1 ? std::atoi(argv[1]) : short_run ? 100 : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : short_run ? 2 : 7;
    if (n < 1 || rounds < 1) Fail("usage: bench_ftd2xx [TRANSACTIONS [ROUNDS]]");

    // The stand-in library stays loaded with its converter configured.
    void* standin = dlopen(QX_FTD2XX_STANDIN, RTLD_NOW | RTLD_LOCAL);
    auto configure = standin
                         ? reinterpret_cast<int (*)(const char*)>(dlsym(standin, "qxsim_configure"))
                         : nullptr;
    if (!configure || configure((std::string("ftdi=USB-3870,serial=1 ") + kModul).c_str()) != 0)
        Fail("the stand-in library is not there");

    // The converter emulator on a pseudo-terminal, as ttyUSB0 of a tree of
    // our own.
    char folder[] = "/tmp/bench_ftd2xx_XXXXXX";
    if (!mkdtemp(folder)) Fail("no temporary folder");
    qxsim::UsbTree tree{fs::path(folder)};
    qxsim::Simulator sim;
    if (!sim.Configure(kModul)) Fail("module configuration");
    qxsim::UsbPtyConverter converter(sim);
    std::string error;
    qxsim::UsbSerialDevice device;
    device.serial = "1";
    if (!converter.Plug(&error) || !tree.Plug(0, device, converter.Path(), &error))
        Fail(error.c_str());
    setenv("QX_SYSFS", tree.Sysfs().c_str(), 1);
    setenv("QX_DEV", tree.Dev().c_str(), 1);
    void* kernel = dlopen(QX_FTD2XX_KERNEL, RTLD_NOW | RTLD_LOCAL);
    if (!kernel) Fail("the library on the kernel's FTDI driver is not there");
    const std::string node = tree.Dev() + "/ttyUSB0";

    DriverLoop(QX_FTD2XX_STANDIN, n / 10 + 1); // warm up every path
    DriverLoop(QX_FTD2XX_KERNEL, n / 10 + 1);
    std::vector<double> standin_tps, kernel_tps, library, bare, ratio_driver, ratio_library;
    for (int r = 0; r < rounds; ++r) {
        standin_tps.push_back(DriverLoop(QX_FTD2XX_STANDIN, n));
        kernel_tps.push_back(DriverLoop(QX_FTD2XX_KERNEL, n));
        library.push_back(LibraryLoop(kernel, n));
        bare.push_back(BareLoop(node, n));
        ratio_driver.push_back(kernel_tps.back() / standin_tps.back());
        ratio_library.push_back(library.back() / bare.back());
        std::printf("round %d: driver on stand-in %8.0f/s  driver on kernel library %6.0f/s  "
                    "library exchange %6.0f/s  bare terminal %6.0f/s\n",
                    r + 1, standin_tps.back(), kernel_tps.back(), library.back(), bare.back());
    }
    std::printf("USB-3870 channel reads per second, %d alternating rounds of %d:\n", rounds, n);
    std::printf("  driver through the stand-in FTD2XX library  median %8.0f /s  best %8.0f /s  "
                "(baseline)\n",
                Median(standin_tps), Best(standin_tps));
    std::printf("  driver through libqx-ftd2xx-kernel.so      median %8.0f /s  best %8.0f /s\n",
                Median(kernel_tps), Best(kernel_tps));
    std::printf(
        "  ratio kernel library / stand-in: median of rounds %.4f, best against best %.4f\n",
        Median(ratio_driver), Best(kernel_tps) / Best(standin_tps));
    std::printf("  (%.2f ms a read through the kernel library: two exchanges, identification and\n"
                "   bus order, each waiting for its answer in the driver's 1 ms pauses; the\n"
                "   stand-in answers within the write and never makes the driver pause)\n",
                1000.0 / Median(kernel_tps));
    std::printf("Bus order exchanges per second on the pseudo-terminal:\n");
    std::printf("  bare write and poll/read on the terminal    median %8.0f /s  (baseline)\n",
                Median(bare));
    std::printf("  FT_Write + FT_Read of the library           median %8.0f /s\n", Median(library));
    std::printf("  ratio library / bare: median of rounds %.2f, best against best %.2f\n",
                Median(ratio_library), Best(library) / Best(bare));

    converter.Unplug();
    fs::remove_all(folder);
    return 0;
}
