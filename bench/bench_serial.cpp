// Serial transactions over a pseudo-terminal pair with the simulator
// answering at once: the driver through the dispatcher, a bare write/read loop
// on the same simulator, and libmodbus's RTU master reading two holding
// registers from a libmodbus RTU server over an identical pair. Then the
// driver against the simulator's 115200 Bd line emulation, as a share of
// what the line allows.
//
//   bench_serial [seconds per measurement, default 3]

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "bus/Rozhrani.h"
#include "tools/sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    const char* name = "";
    std::size_t count = 0;
    std::size_t failures = 0;
    double seconds = 0;
    double median_us = 0;
    double p99_us = 0;
    double PerSecond() const { return seconds > 0 ? static_cast<double>(count) / seconds : 0; }
};

// Runs one transaction after another for the given time; each returns true
// on success.
template <class F>
Figures Measure(const char* name, double seconds, F transaction) {
    Figures f;
    f.name = name;
    std::vector<double> us;
    us.reserve(1 << 20);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto now = start;
    while (now < end) {
        const auto t0 = now;
        if (!transaction()) ++f.failures;
        now = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(now - t0).count());
    }
    f.count = us.size();
    f.seconds = std::chrono::duration<double>(now - start).count();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        f.median_us = us[us.size() / 2];
        f.p99_us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    return f;
}

void Print(const Figures& f) {
    std::printf("%-34s %9.0f tx/s   median %7.1f us   p99 %8.1f us   (%zu transactions, %zu failed)\n", f.name,
                f.PerSecond(), f.median_us, f.p99_us, f.count, f.failures);
}

TPar ParPortu(const std::string& path) {
    TPar p;
    p.Slot[0] = 1;
    p.Slot[1] = 3;   // no parity: a pseudo-terminal carries none anyway
    p.Zarizeni.ComPorty[1] = path;
    p.Regional = RegionalSettings::Czech();
    return p;
}

Figures Driver(const char* name, double seconds, const char* config) {
    qxsim::Simulator sim;
    if (!sim.Configure(config)) std::abort();
    qxsim::PtyServer server(sim);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "bench_serial: %s\n", error.c_str());
        std::exit(1);
    }
    HNDL h = nullptr;
    if (OtevriRozhrani(KodCOM, &h, ParPortu(server.Path())) != 0 || NastavRozhrani(KodCOM, h, 115200, 200, 0) != 0) {
        std::fprintf(stderr, "bench_serial: the port did not open\n");
        std::exit(1);
    }
    TBuffer req{}, reply{};
    req[0] = 1;
    uint32_t status = 0, kod = 0;
    // Warm up the terminal pair before measuring.
    for (int i = 0; i < 100; ++i) PrenosRozhrani(KodCOM, h, req.data(), reply.data(), &status, &kod);
    Figures f = Measure(name, seconds, [&] {
        return PrenosRozhrani(KodCOM, h, req.data(), reply.data(), &status, &kod) == 0;
    });
    ZavriRozhrani(KodCOM, &h);
    return f;
}

// The least a transaction can cost on this pair: write the frame, read ten
// bytes back, nothing else.
Figures Bare(double seconds) {
    qxsim::Simulator sim;
    if (!sim.Configure("module=1,format=uint32,value=7")) std::abort();
    qxsim::PtyServer server(sim);
    if (!server.Start()) std::exit(1);
    const int fd = ::open(server.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    uint8_t req[522]{};
    req[0] = 1;
    uint8_t frame[524];
    const std::size_t n = SestavPozadavek(req, frame);
    return Measure("bare write/read loop (floor)", seconds, [&] {
        if (::write(fd, frame, n) != static_cast<ssize_t>(n)) return false;
        uint8_t buf[64];
        std::size_t got = 0;
        while (got < 10) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) return false;
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r > 0) got += static_cast<std::size_t>(r);
        }
        return true;
    });
}

Figures Libmodbus(double seconds) {
    // The server on the master side of a pair, the RTU master on its terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::exit(1);
    const std::string path = ptsname(master);
    // Keep the terminal side open and raw, as the simulator's server does.
    const int hold = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(hold, &t);
    cfmakeraw(&t);
    tcsetattr(hold, TCSANOW, &t);

    modbus_t* server = modbus_new_rtu("/dev/null", 115200, 'N', 8, 2);
    modbus_set_slave(server, 1);
    modbus_set_socket(server, master);
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 16, 0);
    map->tab_registers[0] = 0x1234;
    map->tab_registers[1] = 0x5678;
    std::atomic<bool> stop{false};
    std::thread serve([&] {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop.load(std::memory_order_relaxed)) {
            const int n = modbus_receive(server, query);
            if (n > 0) modbus_reply(server, query, n, map);
            else if (n < 0 && errno == EBADF) break;
        }
    });

    modbus_t* client = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 2);
    modbus_set_slave(client, 1);
    if (modbus_connect(client) != 0) {
        std::fprintf(stderr, "bench_serial: libmodbus connect: %s\n", modbus_strerror(errno));
        std::exit(1);
    }
    uint16_t regs[2];
    for (int i = 0; i < 100; ++i) modbus_read_registers(client, 0, 2, regs);
    Figures f = Measure("libmodbus RTU, 2 holding registers", seconds,
                        [&] { return modbus_read_registers(client, 0, 2, regs) == 2; });
    stop = true;
    // Wake the server with one last request, then take the pair down.
    modbus_read_registers(client, 0, 2, regs);
    serve.join();
    modbus_close(client);
    modbus_free(client);
    modbus_mapping_free(map);
    modbus_free(server);
    ::close(master);
    ::close(hold);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 3.0;
    std::printf("Serial transactions over a pseudo-terminal pair, %.1f s each\n", seconds);
    const Figures bare = Bare(seconds);
    Print(bare);
    const Figures ours = Driver("driver (Ucom587), basic frame", seconds, "module=1,format=uint32,value=7");
    Print(ours);
    const Figures modbus = Libmodbus(seconds);
    Print(modbus);
    std::printf("driver / libmodbus: %.2f x transactions per second (target >= 1.00); median %.2f x, p99 %.2f x\n",
                ours.PerSecond() / modbus.PerSecond(), ours.median_us / modbus.median_us, ours.p99_us / modbus.p99_us);
    std::printf("driver / bare loop: %.2f x transactions per second\n", ours.PerSecond() / bare.PerSecond());

    // With the line emulated at 115200 Bd a basic exchange is 20 characters of
    // 12 bits; the line cannot carry more than this many per second.
    const double limit = 1000.0 / qxsim::LineTimeMs(115200, 20);
    const Figures line = Driver("driver, 115200 Bd line emulated", seconds, "module=1,format=uint32,value=7 line=115200");
    Print(line);
    std::printf("line-time limit %.1f tx/s; driver reaches %.1f %% of it (target >= 95 %%)\n", limit,
                100.0 * line.PerSecond() / limit);
    return 0;
}
