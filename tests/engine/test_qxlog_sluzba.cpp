// qxlog run as a systemd service runs it: readiness and the watchdog over
// the notify socket (a datagram socket of the test's own standing in for
// systemd), and the archives kept apart from the configuration with --data.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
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

// The notify socket: every datagram with the time it came, since the start.
class Oznameni {
  public:
    explicit Oznameni(const fs::path& cesta) : m_cesta(cesta) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, cesta.c_str(), sizeof a.sun_path - 1);
        m_ok = m_fd >= 0 && cesta.string().size() < sizeof a.sun_path &&
               ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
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
        std::chrono::milliseconds Kdy;
        std::string Text;
    };
    std::vector<Zprava> Zpravy() {
        std::lock_guard<std::mutex> l(m_m);
        return m_zpravy;
    }

  private:
    void Cti() {
        char buf[4096];
        while (!m_konec) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> l(m_m);
            m_zpravy.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - m_zacatek),
                                std::string(buf, size_t(n))});
        }
    }

    fs::path m_cesta;
    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_konec{false};
    std::mutex m_m;
    std::vector<Zprava> m_zpravy;
    const std::chrono::steady_clock::time_point m_zacatek = std::chrono::steady_clock::now();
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

std::vector<std::chrono::milliseconds> Pingy(const std::vector<Oznameni::Zprava>& z) {
    std::vector<std::chrono::milliseconds> out;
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
    std::this_thread::sleep_for(100ms);
    const auto z = o.Zpravy();
    ASSERT_GE(z.size(), 3u);
    EXPECT_EQ(z.front().Text, "WATCHDOG_USEC=1238000") << "10 ms + 3 x (202 ms + 1 ms), twice";
    EXPECT_EQ(z[1].Text, "READY=1\nWATCHDOG=1");
    EXPECT_EQ(z.back().Text, "STOPPING=1");
    // Every 1238 / 4 ms at the most often, while cycles of ~110 ms complete.
    const auto pingy = Pingy(z);
    EXPECT_GE(pingy.size(), 3u);
    for (size_t i = 1; i < pingy.size(); ++i)
        EXPECT_GE(pingy[i] - pingy[i - 1], 300ms);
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
