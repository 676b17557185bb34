// Serial transactions over a pseudo-terminal pair with the simulator
// answering at once: the driver through the dispatcher, a bare write/read loop
// on the same simulator, and libmodbus's RTU master reading two holding
// registers from a responder of the same shape over an identical pair. The
// three take turns in short rounds so that a change in the machine's load
// falls on all of them alike, and the ratios are the median of the rounds'
// ratios. Then the driver against the simulator's 115200 Bd line emulation,
// as a share of what the line allows.
//
//   bench_serial [seconds per measurement, default 3]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "bench/Kratce.h"
#include "bus/Rozhrani.h"
#include "tools/sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long each side waits for a reply before the transaction counts as
// failed.
constexpr int kCekani_ms = 5000;

struct Figures {
    explicit Figures(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<double> us; // one per transaction
    std::size_t failures = 0;
    double seconds = 0;
    std::vector<double> rounds; // transactions per second in each round

    double PerSecond() const { return seconds > 0 ? static_cast<double>(us.size()) / seconds : 0; }
    double Quantile(double q) {
        if (us.empty()) return 0;
        std::sort(us.begin(), us.end());
        return us[std::min(us.size() - 1,
                           static_cast<std::size_t>(static_cast<double>(us.size()) * q))];
    }
};

// Runs transactions one after another for the given time, adding to f.
void Measure(Figures& f, double seconds, const std::function<bool()>& transaction) {
    const std::size_t before = f.us.size();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto now = start;
    while (now < end) {
        const auto t0 = now;
        if (!transaction()) ++f.failures;
        now = Clock::now();
        f.us.push_back(std::chrono::duration<double, std::micro>(now - t0).count());
    }
    const double s = std::chrono::duration<double>(now - start).count();
    f.seconds += s;
    f.rounds.push_back(static_cast<double>(f.us.size() - before) / s);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median over the rounds of a's rate against b's in the same round: a
// burst of load from elsewhere on the machine, which lands on whichever of
// them runs at that moment, then moves one round's ratio, not the figure.
double RoundRatio(const Figures& a, const Figures& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(a.rounds.size(), b.rounds.size()); ++i)
        if (b.rounds[i] > 0) r.push_back(a.rounds[i] / b.rounds[i]);
    return Median(std::move(r));
}

void Print(Figures& f) {
    std::printf(
        "%-34s %9.0f tx/s   median %7.1f us   p99 %8.1f us   (%zu transactions, %zu failed)\n",
        f.name.c_str(), f.PerSecond(), f.Quantile(0.5), f.Quantile(0.99), f.us.size(), f.failures);
}

TPar ParPortu(const std::string& path) {
    TPar p;
    p.Slot[0] = 1;
    p.Slot[1] = 3; // no parity: a pseudo-terminal carries none anyway
    p.Zarizeni.ComPorty[1] = path;
    p.Regional = RegionalSettings::Czech();
    return p;
}

// The driver through the dispatcher against the simulator.
class DriverRun {
  public:
    explicit DriverRun(const char* config) : m_server(m_sim) {
        std::string error;
        if (!m_sim.Configure(config, &error) || !m_server.Start(&error)) {
            std::fprintf(stderr, "bench_serial: %s\n", error.c_str());
            std::exit(1);
        }
        if (OtevriRozhrani(KodCOM, &m_h, ParPortu(m_server.Path())) != 0 ||
            NastavRozhrani(KodCOM, m_h, 115200, kCekani_ms, 0) != 0) {
            std::fprintf(stderr, "bench_serial: the port did not open\n");
            std::exit(1);
        }
        m_req[0] = 1;
        for (int i = 0; i < 100; ++i)
            Tx(); // warm the pair up
    }
    ~DriverRun() { ZavriRozhrani(KodCOM, &m_h); }
    bool Tx() {
        return PrenosRozhrani(KodCOM, m_h, m_req.data(), m_reply.data(), &m_status, &m_kod) == 0;
    }

  private:
    qxsim::Simulator m_sim;
    qxsim::PtyServer m_server;
    HNDL m_h = nullptr;
    TBuffer m_req{}, m_reply{};
    uint32_t m_status = 0, m_kod = 0;
};

// The least a transaction can cost on this pair: write the frame, read ten
// bytes back, nothing else.
class BareRun {
  public:
    explicit BareRun(const char* config) : m_server(m_sim) {
        if (!m_sim.Configure(config) || !m_server.Start()) std::exit(1);
        m_fd = ::open(m_server.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
        uint8_t req[522]{};
        req[0] = 1;
        m_n = SestavPozadavek(req, m_frame);
        for (int i = 0; i < 100; ++i)
            Tx();
    }
    ~BareRun() { ::close(m_fd); }
    bool Tx() {
        if (::write(m_fd, m_frame, m_n) != static_cast<ssize_t>(m_n)) return false;
        uint8_t buf[64];
        std::size_t got = 0;
        while (got < 10) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, kCekani_ms) <= 0) return false;
            const ssize_t r = ::read(m_fd, buf, sizeof buf);
            if (r > 0) got += static_cast<std::size_t>(r);
        }
        return true;
    }

  private:
    qxsim::Simulator m_sim;
    qxsim::PtyServer m_server;
    int m_fd = -1;
    uint8_t m_frame[524];
    std::size_t m_n = 0;
};

// libmodbus's RTU master reading two holding registers. It faces the same
// kind of pair as the other two (opened and made raw by the simulator's own
// helper) and a responder of the simulator's shape: one thread that sleeps in
// poll on the master side, reads what came and writes the reply at once. A
// libmodbus server in its place would answer in three select/read rounds and
// charge its own cost to the master being measured.
class ModbusRun {
  public:
    ModbusRun() {
        std::string error;
        if (!qxsim::OpenPtyPair(m_pair, &error) || ::pipe2(m_stop, O_CLOEXEC) != 0) {
            std::fprintf(stderr, "bench_serial: %s\n", error.c_str());
            std::exit(1);
        }
        // Registers 0 and 1 of slave 1: 0x1234, 0x5678.
        const uint8_t reply[] = {1, 3, 4, 0x12, 0x34, 0x56, 0x78};
        std::memcpy(m_reply, reply, sizeof reply);
        const uint16_t crc = Crc16(m_reply, sizeof reply);
        m_reply[7] = static_cast<uint8_t>(crc & 0xFFu);
        m_reply[8] = static_cast<uint8_t>(crc >> 8);
        m_thread = std::thread([this] { Answer(); });
        m_client = modbus_new_rtu(m_pair.path.c_str(), 115200, 'N', 8, 2);
        modbus_set_slave(m_client, 1);
        modbus_set_response_timeout(m_client, kCekani_ms / 1000, 0);
        if (modbus_connect(m_client) != 0) {
            std::fprintf(stderr, "bench_serial: libmodbus connect: %s\n", modbus_strerror(errno));
            std::exit(1);
        }
        for (int i = 0; i < 100; ++i)
            Tx();
    }
    ~ModbusRun() {
        const char c = 'q';
        (void)!::write(m_stop[1], &c, 1);
        m_thread.join();
        modbus_close(m_client);
        modbus_free(m_client);
        for (int fd : {m_pair.master, m_pair.slave, m_stop[0], m_stop[1]})
            ::close(fd);
    }
    bool Tx() { return modbus_read_registers(m_client, 0, 2, m_regs) == 2; }

  private:
    // A read of registers is 8 bytes on the line; each complete one gets the
    // reply.
    void Answer() {
        uint8_t buf[256];
        std::size_t have = 0;
        for (;;) {
            pollfd p[2] = {{m_pair.master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            const ssize_t n = ::read(m_pair.master, buf + have, sizeof buf - have);
            if (n <= 0) continue;
            have += static_cast<std::size_t>(n);
            while (have >= 8) {
                qxsim::WriteToPty(m_pair.master, m_reply, sizeof m_reply);
                std::memmove(buf, buf + 8, have - 8);
                have -= 8;
            }
        }
    }

    qxsim::PtyPair m_pair;
    int m_stop[2] = {-1, -1};
    uint8_t m_reply[9]{};
    modbus_t* m_client = nullptr;
    std::thread m_thread;
    uint16_t m_regs[2]{};
};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : PodleBehu(3.0, 0.3);
    constexpr int Rounds = 10;
    std::printf(
        "Serial transactions over pseudo-terminal pairs, %.1f s each in %d alternating rounds\n",
        seconds, Rounds);
    BareRun bare("module=1,format=uint32,value=7");
    DriverRun driver("module=1,format=uint32,value=7");
    ModbusRun modbus;
    Figures fb{"bare write/read loop (floor)"}, fd{"driver (Ucom587), basic frame"},
        fm{"libmodbus RTU, 2 holding registers"};
    for (int r = 0; r < Rounds; ++r) {
        Measure(fb, seconds / Rounds, [&] { return bare.Tx(); });
        Measure(fd, seconds / Rounds, [&] { return driver.Tx(); });
        Measure(fm, seconds / Rounds, [&] { return modbus.Tx(); });
    }
    Print(fb);
    Print(fd);
    Print(fm);
    const double vs_modbus = RoundRatio(fd, fm);
    const double vs_bare = RoundRatio(fd, fb);
    std::printf("driver / libmodbus: %.2f x transactions per second (median of the rounds; whole "
                "run %.2f x); "
                "median transaction %.2f x, p99 %.2f x\n",
                vs_modbus, fd.PerSecond() / fm.PerSecond(), fd.Quantile(0.5) / fm.Quantile(0.5),
                fd.Quantile(0.99) / fm.Quantile(0.99));
    std::printf("driver / bare loop: %.2f x transactions per second (median of the rounds; whole "
                "run %.2f x); "
                "median transaction %.2f x\n",
                vs_bare, fd.PerSecond() / fb.PerSecond(), fd.Quantile(0.5) / fb.Quantile(0.5));

    // With the line emulated at 115200 Bd a basic exchange is 20 characters of
    // 12 bits; the line cannot carry more than this many per second.
    const double limit = 1000.0 / qxsim::LineTimeMs(115200, 20);
    BareRun bare_line("module=1,format=uint32,value=7 line=115200");
    DriverRun line("module=1,format=uint32,value=7 line=115200");
    Figures fbl{"bare loop, 115200 Bd line emulated"}, fl{"driver, 115200 Bd line emulated"};
    for (int r = 0; r < Rounds; ++r) {
        Measure(fbl, seconds / Rounds, [&] { return bare_line.Tx(); });
        Measure(fl, seconds / Rounds, [&] { return line.Tx(); });
    }
    Print(fbl);
    Print(fl);
    // Shares from the median round, for the same reason as the ratios.
    std::printf("bare loop reaches %.1f %% of the line-time limit (whole run %.1f %%)\n",
                100.0 * Median(fbl.rounds) / limit, 100.0 * fbl.PerSecond() / limit);
    const double share = 100.0 * Median(fl.rounds) / limit;
    std::printf("line-time limit %.1f tx/s; driver reaches %.1f %% of it (whole run %.1f %%)\n",
                limit, share, 100.0 * fl.PerSecond() / limit);
    HlasCilCislo("driver vs libmodbus: transactions per second", vs_modbus, 1.2, true, " x");
    HlasCilCislo("driver vs bare loop", vs_bare, 0.9, true, " x");
    HlasCilCislo("share of line-time limit at 115200 Bd", share, 95, true, " %");
    // A failed transaction is a fault, not a slow figure: every side waits
    // seconds for a reply, longer than a busy machine stalls.
    std::size_t selhalo = 0;
    for (const Figures* f : {&fb, &fd, &fm, &fbl, &fl})
        selhalo += f->failures;
    if (selhalo > 0) std::fprintf(stderr, "%zu transactions failed\n", selhalo);
    return selhalo > 0 ? 1 : 0;
}
