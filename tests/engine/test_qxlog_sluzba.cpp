// qxlog run as a systemd service runs it: readiness and the watchdog over
// the notify socket (a datagram socket of the test's own standing in for
// systemd), and the archives kept apart from the configuration with --data.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <regex>
#include <thread>

#include "tests/bus/QxlogTriKanaly.h"
#include "tests/common/Proces.h"
#include "tests/common/QxlogNaSimulatoru.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qxtest::Precti;

namespace {

// The notify socket: every datagram with the time the kernel queued it (the
// sender's moment, not the moment this thread got round to reading it).
class Oznameni {
  public:
    explicit Oznameni(const fs::path& cesta) : m_cesta(cesta) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, cesta.c_str(), sizeof a.sun_path - 1);
        const int ano = 1;
        m_ok = m_fd >= 0 && cesta.string().size() < sizeof a.sun_path &&
               ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
               ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &ano, sizeof ano) == 0;
        timeval t{0, 50000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        m_vlakno = std::thread([this] { Cti(); });
    }
    ~Oznameni() {
        m_konec = true;
        m_vlakno.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ok() const { return m_ok; }

    struct Zprava {
        std::chrono::microseconds Kdy;
        std::string Text;
    };
    std::vector<Zprava> Zpravy() {
        std::lock_guard<std::mutex> l(m_m);
        return m_zpravy;
    }
    // Waits until a datagram `text` has come; the limit only bounds a hang.
    bool PockejNa(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> l(m_m);
        return m_cv.wait_for(l, limit, [&] {
            for (const Zprava& z : m_zpravy)
                if (z.Text == text) return true;
            return false;
        });
    }

  private:
    void Cti() {
        char buf[4096];
        alignas(cmsghdr) char ridici[CMSG_SPACE(sizeof(timespec))];
        while (!m_konec) {
            iovec iov{buf, sizeof buf};
            msghdr m{};
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = ridici;
            m.msg_controllen = sizeof ridici;
            const ssize_t n = ::recvmsg(m_fd, &m, 0);
            if (n <= 0) continue;
            timespec kdy{};
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
                    std::memcpy(&kdy, CMSG_DATA(c), sizeof kdy);
            const auto od = std::chrono::seconds(kdy.tv_sec) + std::chrono::nanoseconds(kdy.tv_nsec) -
                            m_zacatek.time_since_epoch();
            {
                std::lock_guard<std::mutex> l(m_m);
                m_zpravy.push_back({std::chrono::duration_cast<std::chrono::microseconds>(od),
                                    std::string(buf, size_t(n))});
            }
            m_cv.notify_all();
        }
    }

    fs::path m_cesta;
    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_konec{false};
    std::mutex m_m;
    std::condition_variable m_cv;
    std::vector<Zprava> m_zpravy;
    // The kernel's stamps are on the real-time clock.
    const std::chrono::system_clock::time_point m_zacatek = std::chrono::system_clock::now();
    std::thread m_vlakno;
};

class QxlogSluzba : public qxtest::QxlogNaSimulatoru {
  protected:
    QxlogSluzba() : QxlogNaSimulatoru("qxlog_sluzba_", qxtest::kModulyTriKanalu) {}

    // Channels 0 and 1 answer, channel 2's module never does: each cycle
    // waits out its reply timeout.
    TCFG Uloha(int32_t timeout_ms) const {
        TCFG cfg = UlohaNaCom3(3);
        cfg.RS485_Timeout = timeout_ms;
        cfg.TypArchivu = 3; // daily files
        cfg.TypSouboru = 1;
        return cfg;
    }

    int Spust(const std::vector<std::string>& slova,
              const std::vector<std::pair<std::string, std::string>>& env) {
        std::vector<std::string> argv = {QXLOG_PATH, "run", (slozka / "test.qx").string()};
        argv.insert(argv.end(), slova.begin(), slova.end());
        const int st = qxtest::PockejNaProces(
            qxtest::SpustProces(argv, (slozka / "stderr.txt").string(), {}, env), 120s);
        err = Precti(slozka / "stderr.txt");
        return st;
    }

    std::string err;
};

std::vector<std::chrono::microseconds> Pingy(const std::vector<Oznameni::Zprava>& z) {
    std::vector<std::chrono::microseconds> out;
    for (const auto& m : z)
        if (m.Text == "WATCHDOG=1") out.push_back(m.Kdy);
    return out;
}

#ifdef QX_SYSTEMD

// Ready once started, stopping at the end, and the watchdog pinged while
// cycles complete; a unit's watchdog shorter than two of the task's longest
// cycles is lengthened.
TEST_F(QxlogSluzba, ReadinessWatchdogAndStop) {
    qxtest::UlozTriKanaly(slozka, Uloha(100));
    Oznameni o(slozka / "notify");
    ASSERT_TRUE(o.Ok());
    ASSERT_EQ(Spust({"--seconds", "3"},
                    {{"NOTIFY_SOCKET", (slozka / "notify").string()}, {"WATCHDOG_USEC", "400000"}}),
              0)
        << err;
    // qxlog has ended; this thread may not have read every datagram yet.
    ASSERT_TRUE(o.PockejNa("STOPPING=1"));
    const auto z = o.Zpravy();
    ASSERT_GE(z.size(), 3u);
    EXPECT_EQ(z.front().Text, "WATCHDOG_USEC=1238000") << "10 ms + 3 x (202 ms + 1 ms), twice";
    EXPECT_EQ(z[1].Text, "READY=1\nWATCHDOG=1");
    EXPECT_EQ(z.back().Text, "STOPPING=1");
    // Every 1238 / 4 ms at the most often, while cycles of ~110 ms complete.
    // The stamps are the sends' own, so this thread's scheduling moves none
    // of them; the margin is for qxlog's own way from its clock to a send.
    const auto pingy = Pingy(z);
    EXPECT_GE(pingy.size(), 3u);
    for (size_t i = 1; i < pingy.size(); ++i)
        EXPECT_GE(pingy[i] - pingy[i - 1], 300ms);
}

// No module answers: each cycle waits out every channel's timeout, about
// three seconds, longer than a quarter of the watchdog (2 x 3319 ms / 4).
// The pings follow the completed cycles, not the clock: never more of them
// than cycles (samples) the run completed, though the clock would allow
// about two a cycle.
TEST_F(QxlogSluzba, NoPingWhileNoCycleCompletes) {
    ASSERT_TRUE(sim.Configure(std::string(qxtest::kModulyTriKanalu) + "fault=*,kind=silence"));
    qxtest::UlozTriKanaly(slozka, Uloha(1000));
    Oznameni o(slozka / "notify");
    ASSERT_TRUE(o.Ok());
    ASSERT_EQ(Spust({"--seconds", "10"},
                    {{"NOTIFY_SOCKET", (slozka / "notify").string()}, {"WATCHDOG_USEC", "400000"}}),
              0)
        << err;
    ASSERT_TRUE(o.PockejNa("STOPPING=1"));
    const auto z = o.Zpravy();
    ASSERT_GE(z.size(), 2u);
    EXPECT_EQ(z.front().Text, "WATCHDOG_USEC=6638000") << "10 ms + 3 x (1102 ms + 1 ms), twice";
    size_t vzorku = 0;
    for (const auto& e : fs::directory_iterator(slozka))
        if (e.path().extension() == ".csv") vzorku += qxtest::Radky(Precti(e.path())).size();
    const size_t pingu = Pingy(z).size();
    EXPECT_GE(vzorku, 2u);
    // The last cycle's sample may still have been on its way at the stop.
    EXPECT_LE(pingu, vzorku + 1) << "pings sent while no cycle completed";
}

#endif

// Outside systemd nothing is sent and nothing fails.
TEST_F(QxlogSluzba, WithoutSystemdRunsAsEver) {
    qxtest::UlozTriKanaly(slozka, Uloha(100));
    ASSERT_EQ(Spust({"--samples", "5"}, {}), 0) << err;
}

// --data takes the archives; the program folder keeps only the configuration.
TEST_F(QxlogSluzba, DataFolderTakesTheArchives) {
    qxtest::UlozTriKanaly(slozka, Uloha(100));
    ASSERT_EQ(Spust({"--samples", "5", "--data", (slozka / "data").string()}, {}), 0) << err;
    size_t csv = 0;
    for (const auto& e : fs::directory_iterator(slozka / "data"))
        csv += e.path().extension() == ".csv";
    EXPECT_EQ(csv, 1u);
    for (const auto& e : fs::directory_iterator(slozka))
        EXPECT_NE(e.path().extension(), ".csv") << e.path();
}

} // namespace
