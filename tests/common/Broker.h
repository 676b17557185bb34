#pragma once
// A Mosquitto broker of the test's own: started from the mosquitto program
// with a config file written in the test's folder, on a free port of the
// loopback address, and ended by its process id. Never the system service.
// Beside it, a subscriber that records what the broker hands out.

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/Proces.h"

#ifndef QX_MOSQUITTO
#define QX_MOSQUITTO "/usr/sbin/mosquitto"
#endif
#ifndef QX_MOSQUITTO_PASSWD
#define QX_MOSQUITTO_PASSWD "/usr/bin/mosquitto_passwd"
#endif

namespace qxtest {

// A port of 127.0.0.1 that nothing listens on right now.
inline int VolnyPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    return port;
}

inline bool PortPrijima(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) ::close(s);
    return ok;
}

inline bool MaBroker() {
    return ::access(QX_MOSQUITTO, X_OK) == 0;
}

class Broker {
  public:
    // `slozka`: the test's folder for the config, the log and the persistence
    // file; `nastaveni`: lines added to the listener's config.
    Broker(std::filesystem::path slozka, std::string nastaveni = {})
        : m_slozka(std::move(slozka)), m_nastaveni(std::move(nastaveni)) {}
    ~Broker() { Zastav(SIGKILL); }
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Picks the port the broker will take, before it starts (to test a
    // client that comes before its broker).
    int VyberPort() {
        if (m_port == 0) m_port = VolnyPort();
        m_znovu = true;
        return m_port;
    }

    // Starts the broker on a free port (the same one when it ran before or
    // the port was picked).
    bool Spust() {
        for (int pokus = 0; pokus < 5; ++pokus) {
            if (m_port == 0) m_port = VolnyPort();
            if (m_port == 0) return false;
            ZapisKonfiguraci();
            m_pid = SpustProces(
                {QX_MOSQUITTO, "-c", (m_slozka / "mosquitto.conf").string()},
                (m_slozka / ("mosquitto_" + std::to_string(m_behu++) + ".log")).string());
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < limit) {
                if (PortPrijima(m_port)) return true;
                int st = 0;
                if (::waitpid(m_pid, &st, WNOHANG) == m_pid) break; // the port was taken meanwhile
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            Zastav(SIGKILL);
            if (!m_znovu) m_port = 0;
        }
        return false;
    }

    // Ends the broker with `signal` and waits for its end.
    void Zastav(int signal = SIGTERM) {
        if (m_pid <= 0) return;
        ::kill(m_pid, signal);
        PockejNaProces(m_pid, std::chrono::seconds(30));
        m_pid = -1;
        m_znovu = true;
    }

    int Port() const { return m_port; }
    bool Bezi() const { return m_pid > 0; }

    // The broker's logs so far, for a failing test's message.
    std::string Log() const {
        std::string s;
        for (int i = 0; i < m_behu; ++i)
            s += Precti(m_slozka / ("mosquitto_" + std::to_string(i) + ".log"));
        return s;
    }

  private:
    void ZapisKonfiguraci() {
        std::ofstream f(m_slozka / "mosquitto.conf");
        const passwd* pw = ::getpwuid(::getuid());
        // Started as root, the broker would switch to its own system user
        // and lose access to the test's folder.
        if (pw != nullptr) f << "user " << pw->pw_name << "\n";
        f << "log_dest stderr\n"
          << "log_type error\nlog_type warning\nlog_type notice\n"
          << "persistence true\n"
          << "persistence_location " << m_slozka.string() << "/\n"
          << "autosave_interval 0\n"
          << "max_queued_messages 0\n"
          << "max_inflight_messages 0\n"
          << "listener " << m_port << " 127.0.0.1\n";
        if (m_nastaveni.find("password_file") == std::string::npos) f << "allow_anonymous true\n";
        f << m_nastaveni << "\n";
    }

    std::filesystem::path m_slozka;
    std::string m_nastaveni;
    int m_port = 0;
    pid_t m_pid = -1;
    int m_behu = 0;
    bool m_znovu = false;
};

// A password file for the broker with one user.
inline bool SouborHeselBrokeru(const std::filesystem::path& soubor, const std::string& uzivatel,
                               const std::string& heslo) {
    const pid_t p = SpustProces({QX_MOSQUITTO_PASSWD, "-b", "-c", soubor.string(), uzivatel, heslo},
                                soubor.string() + ".err");
    return PockejNaProces(p, std::chrono::seconds(30)) == 0;
}

// A CA of the test's own and a server certificate it signed for the names
// `jmena` (openssl's subjectAltName form: "DNS:localhost,IP:127.0.0.1"), as
// ca.crt, server.crt and server.key in `slozka`.
inline bool VytvorCertifikaty(const std::filesystem::path& slozka, const std::string& jmena) {
    const std::string d = slozka.string() + "/";
    const std::string log = d + "openssl.log";
    auto spust = [&](std::vector<std::string> argv) {
        return PockejNaProces(SpustProces(argv, log), std::chrono::seconds(60)) == 0;
    };
    std::ofstream(d + "san.ext") << "subjectAltName=" << jmena << "\n";
    return spust({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", d + "ca.key", "-out",
                  d + "ca.crt", "-days", "2", "-subj", "/CN=qx test CA"}) &&
           spust({"/usr/bin/openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", d + "server.key", "-out",
                  d + "server.csr", "-subj", "/CN=qx test broker"}) &&
           spust({"/usr/bin/openssl", "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt",
                  "-CAkey", d + "ca.key", "-CAcreateserial", "-out", d + "server.crt", "-days", "2",
                  "-extfile", d + "san.ext"});
}

// The listener lines of a TLS broker with the certificates of VytvorCertifikaty.
inline std::string NastaveniTls(const std::filesystem::path& slozka) {
    return "cafile " + (slozka / "ca.crt").string() + "\ncertfile " +
           (slozka / "server.crt").string() + "\nkeyfile " + (slozka / "server.key").string() +
           "\n";
}

struct ZpravaMqtt {
    std::string Tema;
    std::string Obsah;
    bool Retain = false;
};

// A subscriber to `filtr` at QoS 1 on the test's broker, in its own thread.
// A persistent session (clean false) gets what the broker kept for it while
// it was away, also across a broker restart.
class Odberatel {
  public:
    Odberatel(int port, std::string filtr, bool trvale = false, std::string id = "qxtest-odberatel")
        : m_filtr(std::move(filtr)) {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(trvale ? id.c_str() : nullptr, !trvale, this);
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void* o, int rc) {
            auto* self = static_cast<Odberatel*>(o);
            if (rc == 0) mosquitto_subscribe(m, nullptr, self->m_filtr.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* o, int, int, const int*) {
            auto* self = static_cast<Odberatel*>(o);
            std::lock_guard<std::mutex> l(self->m_m);
            ++self->m_prihlaseni;
            self->m_cv.notify_all();
        });
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* o, const mosquitto_message* z) {
            auto* self = static_cast<Odberatel*>(o);
            std::lock_guard<std::mutex> l(self->m_m);
            self->m_zpravy.push_back(
                {z->topic, std::string(static_cast<const char*>(z->payload), size_t(z->payloadlen)),
                 z->retain});
            self->m_cv.notify_all();
        });
        mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
        mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30);
        mosquitto_loop_start(m_mosq);
    }
    ~Odberatel() {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }

    // Waits until the subscription has been taken (again) `kolikrat` times.
    bool PockejNaPrihlaseni(int kolikrat = 1,
                            std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> l(m_m);
        return m_cv.wait_for(l, limit, [&] { return m_prihlaseni >= kolikrat; });
    }

    // Waits until `hotovo` holds for the messages received so far.
    bool Pockej(const std::function<bool(const std::vector<ZpravaMqtt>&)>& hotovo,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> l(m_m);
        return m_cv.wait_for(l, limit, [&] { return hotovo(m_zpravy); });
    }

    std::vector<ZpravaMqtt> Zpravy() {
        std::lock_guard<std::mutex> l(m_m);
        return m_zpravy;
    }

  private:
    std::string m_filtr;
    mosquitto* m_mosq = nullptr;
    std::mutex m_m;
    std::condition_variable m_cv;
    std::vector<ZpravaMqtt> m_zpravy;
    int m_prihlaseni = 0;
};

} // namespace qxtest
