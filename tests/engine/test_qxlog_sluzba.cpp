// qxlog run as a systemd service runs it: readiness and the watchdog over
// the notify socket (a datagram socket of the test's own standing in for
// systemd), and the archives kept apart from the configuration with --data.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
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
               ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // qemu-user refuses the kernel's stamps on a 32-bit board's build
        // (its 64-bit form): Cti() then stamps each datagram as it takes it.
        (void)::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &ano, sizeof ano);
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
            ::clock_gettime(CLOCK_REALTIME, &kdy);
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
                    std::memcpy(&kdy, CMSG_DATA(c), sizeof kdy);
            const auto od = std::chrono::seconds(kdy.tv_sec) +
                            std::chrono::nanoseconds(kdy.tv_nsec) - m_zacatek.time_since_epoch();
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

// What the built unit tells systemd: the command line after the program and
// which exit statuses a restart follows (Restart=on-failure, less those of
// RestartPreventExitStatus=).
struct Jednotka {
    std::vector<std::string> Slova;
    std::string Restart;
    std::vector<int> BezRestartu;

    static Jednotka Nacti(const fs::path& cesta) {
        Jednotka j;
        std::istringstream s(Precti(cesta));
        std::string radek;
        while (std::getline(s, radek)) {
            const auto rovno = radek.find('=');
            if (radek.starts_with('#') || rovno == std::string::npos) continue;
            const std::string klic = radek.substr(0, rovno);
            std::istringstream hodnoty(radek.substr(rovno + 1));
            std::string w;
            if (klic == "ExecStart") {
                hodnoty >> w; // the program
                // An option from the environment file ($QXLOG_WEB) is no
                // word while the file is absent.
                while (hodnoty >> w)
                    if (!w.starts_with('$')) j.Slova.push_back(w);
            } else if (klic == "Restart") {
                hodnoty >> j.Restart;
            } else if (klic == "RestartPreventExitStatus") {
                while (hodnoty >> w)
                    j.BezRestartu.push_back(std::atoi(w.c_str()));
            }
        }
        return j;
    }
    bool Restartuje(int status) const {
        return Restart == "on-failure" && status != 0 &&
               std::find(BezRestartu.begin(), BezRestartu.end(), status) == BezRestartu.end();
    }
    // The command line for the instance "test": its task and state folder
    // in `slozka`.
    std::vector<std::string> Pro(const fs::path& slozka) const {
        std::vector<std::string> out;
        for (const std::string& w : Slova) {
            if (w == "/etc/qx-datalogger/%i.qx")
                out.push_back((slozka / "test.qx").string());
            else if (w == "%S/qx-datalogger/%i")
                out.push_back((slozka / "data").string());
            else
                out.push_back(w);
        }
        return out;
    }
};

class QxlogRestart : public QxlogSluzba {
  protected:
    // One start of the unit's command line with `navic` after it.
    int StartJednotky(const std::vector<std::string>& navic) {
        std::vector<std::string> argv = {QXLOG_PATH};
        for (const std::string& w : jednotka.Pro(slozka))
            argv.push_back(w);
        argv.insert(argv.end(), navic.begin(), navic.end());
        const int st = qxtest::PockejNaProces(
            qxtest::SpustProces(argv, (slozka / "stderr.txt").string()), 120s);
        err = Precti(slozka / "stderr.txt");
        return st;
    }
    TCFG JedenSoubor(const char* jmeno) const {
        TCFG cfg = Uloha(100);
        cfg.TypArchivu = 0;
        cfg.TypSouboru = std::string(jmeno).ends_with(".dbf") ? 2 : 1;
        cfg.JmenoSouboru = jmeno;
        return cfg;
    }

    const Jednotka jednotka = Jednotka::Nacti(QX_JEDNOTKA);
};

// Each cause of a failed start through the unit's restart rules: an interface
// that is not there yet is tried again until it comes; what no restart can
// mend (a task that is not there or is no task, an archive file the task's
// fields do not fit) ends the service with 78 at the first start.
TEST_F(QxlogRestart, ExitStatusPerCauseAndTheUnitsRestartRules) {
    ASSERT_EQ(jednotka.Restart, "on-failure");
    ASSERT_EQ(jednotka.Slova.size(), 5u) << "run TASK --append --data DIR";
    EXPECT_EQ(jednotka.Slova[0], "run");
    EXPECT_NE(std::find(jednotka.Slova.begin(), jednotka.Slova.end(), "--append"),
              jednotka.Slova.end());

    struct Pripad {
        const char* nazev;
        std::function<void()> priprav;
        int status;
        const char* hlaseni;
    } pripady[] = {
        {"no task file", [&] { fs::remove(slozka / "test.qx"); }, 78, "test.qx"},
        {"a file that is no task", [&] { std::ofstream(slozka / "test.qx") << "[Kanály]\r\n"; }, 78,
         "is not a task file"},
        {"an archive table whose fields do not fit",
         [&] {
             // A table of three channels, then the task with two.
             qxtest::UlozTriKanaly(slozka, JedenSoubor("data.dbf"));
             ASSERT_EQ(StartJednotky({"--samples", "2"}), 0) << err;
             TCFG cfg = JedenSoubor("data.dbf");
             cfg.PocetKanalu = 2;
             qxtest::UlozTriKanaly(slozka, cfg);
         },
         78, "Nelze vytvořit soubor"},
        {"the port is not there yet",
         [&] {
             qxtest::UlozTriKanaly(slozka, JedenSoubor("data.csv"));
             std::ofstream(slozka / "QX_datalogger.ini", std::ios::binary)
                 << "[Sériové porty]\r\nCOM3=" << (slozka / "ttyUSB9").string() << "\r\n";
         },
         2, "113 - "},
    };
    for (const Pripad& p : pripady) {
        SCOPED_TRACE(p.nazev);
        fs::remove_all(slozka / "data");
        p.priprav();
        const int st = StartJednotky({"--samples", "2"});
        EXPECT_EQ(st, p.status) << err;
        EXPECT_EQ(jednotka.Restartuje(st), p.status == 2);
        EXPECT_NE(err.find(p.hlaseni), std::string::npos) << err;
    }
}

// A restart continues the archive file: the header once, the samples of both
// runs after it, and no overwrite question in the journal.
TEST_F(QxlogRestart, AppendContinuesTheArchiveAcrossARestart) {
    qxtest::UlozTriKanaly(slozka, JedenSoubor("data.csv"));
    ASSERT_EQ(StartJednotky({"--samples", "3"}), 0) << err;
    ASSERT_EQ(StartJednotky({"--samples", "4"}), 0) << err;
    EXPECT_EQ(err.find("již existuje"), std::string::npos) << err;
    const std::string obsah = Precti(slozka / "data" / "data.csv");
    const std::string zahlavi = obsah.substr(0, obsah.find('\n'));
    size_t zahlavi_krat = 0;
    std::istringstream s(obsah);
    for (std::string r; std::getline(s, r);)
        zahlavi_krat += r == zahlavi;
    EXPECT_EQ(zahlavi_krat, 1u) << obsah;
    const auto radky = qxtest::Radky(obsah);
    ASSERT_EQ(radky.size(), 7u) << obsah;
    // One file, one index sequence: the restart goes on from the last sample.
    for (size_t i = 0; i < radky.size(); ++i)
        EXPECT_EQ(radky[i].at(0), std::to_string(i + 1)) << obsah;
}

// --yes and --append answer the same question two ways.
TEST_F(QxlogRestart, YesAndAppendTogetherAreAWrongCommandLine) {
    qxtest::UlozTriKanaly(slozka, JedenSoubor("data.csv"));
    EXPECT_EQ(Spust({"--yes", "--append", "--samples", "1"}, {}), 1) << err;
}

} // namespace
