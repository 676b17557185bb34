#include "engine/PublikaceMqtt.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/Archiv.h"
#include "engine/ZpravyMqtt.h"
#include "task/Cp1250.h"

using Hodiny = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Messages handed to libmosquitto and not yet acknowledged, at most: enough
// to keep a local broker busy, small enough that a lost connection costs
// little to send again.
constexpr size_t kOkno = 512;
// Samples kept for reuse, so a steady run allocates nothing per sample.
constexpr size_t kVolnychNejvic = 64;
constexpr auto kPrvniOdklad = 1s;
constexpr auto kNejdelsiOdklad = 30s;
// A connection that has not been accepted by then counts as failed.
constexpr auto kLimitPripojeni = 20s;
constexpr int kKeepalive_s = 15;
// After the run: the session gives up when nothing went out for this long.
constexpr auto kLimitBezPostupu = 30s;
// After the last sample: how long "stopped" may take to be acknowledged.
constexpr auto kLimitStopped = 3s;
constexpr uint64_t kZadnyVzorek = UINT64_MAX;

void InitKnihovny() {
    static std::once_flag jednou;
    // libmosquitto's global set-up (OpenSSL among it) once per process; it
    // is never torn down, since other sessions may follow.
    std::call_once(jednou, [] { mosquitto_lib_init(); });
}

std::string Cesta(const std::string& slozka, const std::string& jmeno) {
    if (jmeno.empty() || jmeno.front() == '/' || slozka.empty()) return jmeno;
    return (std::filesystem::path(slozka) / jmeno).string();
}

} // namespace

struct TPublikaceMqtt::Relace {
    struct TZaznam {
        std::shared_ptr<TVzorekMqtt> V;
        bool Odeslan = false;    // handed to libmosquitto on the current connection
        int32_t Nepotvrzeno = 0; // its messages not yet acknowledged
        bool Odmitnut = false;   // libmosquitto refused one of its messages
    };

    Relace(TNastaveniPublikace n, std::string uloha, int32_t pocetKanalu, char oddelovac,
           std::function<void(const TStavMqtt&)> hlaseni)
        : N(std::move(n)), Uloha(AnyToUtf8(std::filesystem::path(uloha).stem().string())),
          Prefix(TemaMqtt(N.Mqtt, uloha)),
          PocetKanalu(std::clamp(pocetKanalu, int32_t(0), int32_t(MaxKanalu))),
          Oddelovac(oddelovac), Hlaseni(std::move(hlaseni)) {
        m_stav.Server = Server();
        m_stav.Spojeni = SpojeniMqtt::Pripojovani;
        if (const std::string proc = ChybaTematu(Prefix); !proc.empty())
            m_chybaPrefixu = "the topic prefix \"" + Prefix + "\" cannot be used: " + proc +
                             "; nothing is published";
        m_probuzeni = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        InitKnihovny();
        m_vlakno = std::thread([this] { Beh(); });
    }

    ~Relace() {
        Zrus();
        if (m_vlakno.joinable()) m_vlakno.join();
        if (m_probuzeni >= 0) ::close(m_probuzeni);
    }

    // --- front end's side ---------------------------------------------------

    void Vloz(const TArchivDat& a) {
        if (!m_chybaPrefixu.empty()) {
            std::lock_guard<std::mutex> l(m_m);
            ++m_stav.Zahozeno;
            ++m_stav.Odmitnuto;
            m_stav.Odmitnuti = m_chybaPrefixu;
            return;
        }
        std::shared_ptr<TVzorekMqtt> v;
        std::shared_ptr<const std::vector<std::string>> nazvy;
        {
            std::lock_guard<std::mutex> l(m_m);
            if (!m_volne.empty()) {
                v = std::move(m_volne.back());
                m_volne.pop_back();
            }
            nazvy = m_nazvy;
        }
        if (!v) v = std::make_shared<TVzorekMqtt>();
        const TVzorek& s = a.Vzorek;
        const int32_t pocet = std::clamp(a.PocetKanalu, int32_t(0), int32_t(MaxKanalu));
        v->Index = a.Ulozeno;
        v->DatumCas = s.DatumCas;
        // The zone's offset changes on whole seconds at most.
        const std::time_t ted = std::time(nullptr);
        if (ted != m_sekundaPosunu) {
            m_sekundaPosunu = ted;
            m_posunUtc_s = PosunUtc(ted);
        }
        v->PosunUtc_s = m_posunUtc_s;
        v->PocetKanalu = pocet;
        v->Hodnoty.clear();
        for (int32_t k = 0; k < pocet; ++k) {
            v->Hodnoty += s.HodnotaS[size_t(k)];
            v->Konce[size_t(k)] = uint32_t(v->Hodnoty.size());
            v->Status[size_t(k)] = s.Status[size_t(k)];
        }
        // The channels' names cannot change while a run lasts: taken once.
        std::shared_ptr<std::vector<std::string>> nove;
        if (!nazvy)
            nove = std::make_shared<std::vector<std::string>>(s.Nazev.begin(),
                                                              s.Nazev.begin() + pocet);
        {
            std::lock_guard<std::mutex> l(m_m);
            if (nove) m_nazvy = std::move(nove);
            if (m_fronta.size() >= std::max<size_t>(N.MaxFronta, 1)) {
                m_fronta.pop_front();
                ++m_prvniSeq;
                ++m_stav.Zahozeno;
            }
            m_fronta.push_back(TZaznam{std::move(v)});
            m_stav.Fronta = m_fronta.size();
        }
        // A publisher at work finds the sample itself; only one that sleeps
        // is woken, which spares the logging thread a system call.
        m_novych.fetch_add(1);
        if (m_spi.load()) Probud();
    }

    void Konec() {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_konec = true;
        }
        Probud();
    }

    void Zrus() {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_zrusit = true;
        }
        Probud();
    }

    bool CekejNaKonec(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> l(m_m);
        return m_skoncila_cv.wait_for(l, limit, [&] { return m_skoncila; });
    }

    bool Pockej(std::chrono::milliseconds limit) {
        const bool hotovo = CekejNaKonec(limit) && Stav().Fronta == 0;
        if (!hotovo) Zrus();
        if (m_vlakno.joinable()) m_vlakno.join();
        std::lock_guard<std::mutex> l2(m_m);
        return hotovo && m_fronta.empty();
    }

    TStavMqtt Stav() const {
        std::lock_guard<std::mutex> l(m_m);
        return m_stav;
    }

  private:
    // --- publisher thread ---------------------------------------------------

    std::string Server() const {
        const std::string& s = N.Mqtt.Server;
        const bool ipv6 = s.find(':') != std::string::npos;
        return (ipv6 ? "[" + s + "]" : s) + ":" + std::to_string(N.Mqtt.Port);
    }

    void Probud() {
        const uint64_t jedna = 1;
        if (m_probuzeni >= 0) [[maybe_unused]]
            auto r = ::write(m_probuzeni, &jedna, sizeof jedna);
    }

    // A new state: kept for Stav, and reported when it says something the
    // last report did not: a connection attempt is no news, and a failure
    // met again on every retry is told once.
    void Oznam(SpojeniMqtt spojeni, ChybaMqtt chyba, std::string text, bool hlasit_ = true) {
        TStavMqtt s;
        bool hlasit = false;
        {
            std::lock_guard<std::mutex> l(m_m);
            hlasit = hlasit_ && spojeni != SpojeniMqtt::Pripojovani && text != m_nahlaseno;
            if (hlasit) m_nahlaseno = text;
            m_stav.Spojeni = spojeni;
            m_stav.Chyba = chyba;
            m_stav.Text = std::move(text);
            m_stav.Fronta = m_fronta.size();
            s = m_stav;
        }
        if (hlasit && Hlaseni) Hlaseni(s);
    }

    // The broker's answer is only noted here: what it leads to (publishing,
    // or starting anew) must not run inside libmosquitto's callback.
    static void PriPripojeni(mosquitto*, void* obj, int rc) {
        static_cast<Relace*>(obj)->m_connack = rc;
    }
    static void PriOdeslani(mosquitto*, void* obj, int mid) {
        static_cast<Relace*>(obj)->Potvrzeno(mid);
    }
    static void PriLogu(mosquitto*, void* obj, int uroven, const char* text) {
        // libmosquitto tells the cause of a TLS failure (OpenSSL's reason)
        // only through its log.
        if ((uroven & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) && text)
            static_cast<Relace*>(obj)->m_posledniLog = text;
    }

    void Pripojeno(int rc) {
        if (rc != 0) {
            const bool heslo = rc == 4 || rc == 5;
            Odpoj(heslo ? ChybaMqtt::Heslo : ChybaMqtt::Odmitnuto,
                  heslo ? "the broker at " + Server() + " refused the user name or password"
                        : "the broker at " + Server() +
                              " refused the connection: " + mosquitto_connack_string(rc));
            return;
        }
        m_pripojuje = false;
        m_pripojeno = true;
        m_odklad = kPrvniOdklad;
        if (!Verejne(Prefix + "/status", "online", kZadnyVzorek, 1)) return;
        if (!m_zacatekOhlasen) {
            // Once a run: the run's state beside the usual online/offline
            // pair, and the retained values of channels the task no longer
            // has cleared (an empty retained message), so that a dashboard
            // does not keep showing them.
            if (!Verejne(Prefix + "/run", "running", kZadnyVzorek, 1)) return;
            for (int32_t k = PocetKanalu; k < MaxKanalu; ++k)
                if (!Verejne(Prefix + "/ch/" + std::to_string(k), "", kZadnyVzorek, 1)) return;
            m_zacatekOhlasen = true;
        }
        Oznam(SpojeniMqtt::Pripojeno, ChybaMqtt::Zadna,
              "connected to " + Server() + ", publishing to " + Prefix + "/");
    }

    // libmosquitto reports a message as done: acknowledged at QoS 1, written
    // at QoS 0. The callback can come before mosquitto_publish has returned
    // the message id, hence the set of early ones.
    void Potvrzeno(int mid) {
        if (m_vLetu > 0) --m_vLetu;
        const auto it = m_midNaSeq.find(mid);
        if (it == m_midNaSeq.end()) {
            m_predcasne.insert(mid);
            return;
        }
        const uint64_t seq = it->second;
        m_midNaSeq.erase(it);
        PotvrzenVzorek(seq);
    }

    // One message of sample seq is done with: acknowledged, or refused
    // (which makes the whole sample a dropped one).
    void PotvrzenVzorek(uint64_t seq, bool odmitnut = false) {
        if (seq == kZadnyVzorek) return;
        std::lock_guard<std::mutex> l(m_m);
        if (seq < m_prvniSeq) return; // dropped from a full queue meanwhile
        TZaznam& z = m_fronta[size_t(seq - m_prvniSeq)];
        if (z.Nepotvrzeno > 0) --z.Nepotvrzeno;
        z.Odmitnut = z.Odmitnut || odmitnut;
        while (!m_fronta.empty() && m_fronta.front().Odeslan && m_fronta.front().Nepotvrzeno == 0) {
            if (m_fronta.front().Odmitnut) {
                ++m_stav.Zahozeno;
                ++m_stav.Odmitnuto;
            } else {
                ++m_stav.Odeslano;
            }
            if (m_volne.size() < kVolnychNejvic && m_fronta.front().V.use_count() == 1)
                m_volne.push_back(std::move(m_fronta.front().V));
            m_fronta.pop_front();
            ++m_prvniSeq;
            m_posledniPostup = Hodiny::now();
        }
        m_stav.Fronta = m_fronta.size();
    }

    // Publishes one message of sample `seq` (kZadnyVzorek: of none); false
    // when the connection is gone. A message the broker's client refuses for
    // itself (a topic or a size it cannot carry) is told, and its sample is
    // done with as a dropped one, so that one bad message cannot hold up the
    // queue behind it.
    bool Verejne(const std::string& tema, std::string_view obsah, uint64_t seq, int qos,
                 bool retain = true) {
        int mid = 0;
        ++m_vLetu;
        const int rc = mosquitto_publish(m_mosq, &mid, tema.c_str(), int(obsah.size()),
                                         obsah.data(), qos, retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            --m_vLetu;
            if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO) {
                Odpoj(ChybaMqtt::Spojeni, "the connection to " + Server() + " was lost");
                return false;
            }
            std::string text =
                "a message to " + tema + " cannot be sent: " + mosquitto_strerror(rc);
            {
                std::lock_guard<std::mutex> l(m_m);
                m_stav.Odmitnuti = text;
            }
            Oznam(SpojeniMqtt::Pripojeno, ChybaMqtt::Zprava, std::move(text));
            PotvrzenVzorek(seq, true);
            return true;
        }
        if (m_predcasne.erase(mid) > 0)
            PotvrzenVzorek(seq);
        else
            m_midNaSeq[mid] = seq;
        return true;
    }

    // Sends the queued samples that are not yet out, oldest first, while the
    // window has room. The channels' retained values go with the newest
    // sample only: a backlog being sent needs only its last ones.
    void Posli() {
        m_videno = m_novych.load();
        while (m_pripojeno && m_vLetu < kOkno) {
            std::shared_ptr<TVzorekMqtt> v;
            std::shared_ptr<const std::vector<std::string>> nazvy;
            uint64_t seq = 0;
            bool nejnovejsi = false;
            {
                std::lock_guard<std::mutex> l(m_m);
                size_t i = 0;
                while (i < m_fronta.size() && m_fronta[i].Odeslan)
                    ++i;
                if (i == m_fronta.size()) return;
                v = m_fronta[i].V;
                seq = m_prvniSeq + i;
                nejnovejsi = i + 1 == m_fronta.size();
                nazvy = m_nazvy;
                // Marked before the messages go: an acknowledgement may come
                // while they are being handed over.
                m_fronta[i].Odeslan = true;
                m_fronta[i].Nepotvrzeno = 1 + (nejnovejsi ? v->PocetKanalu : 0);
            }
            static const std::vector<std::string> zadne;
            ZpravaVzorku(m_zprava, Uloha, nazvy ? *nazvy : zadne, *v, Oddelovac);
            if (!Verejne(Prefix + "/sample", m_zprava, seq, N.Mqtt.QoS, false)) return;
            if (nejnovejsi) {
                for (int32_t k = 0; k < v->PocetKanalu; ++k) {
                    ZpravaKanalu(m_zprava, *v, k, Oddelovac);
                    if (!Verejne(Prefix + "/ch/" + std::to_string(k), m_zprava, seq, N.Mqtt.QoS))
                        return;
                }
            }
        }
    }

    // The connection is gone or was refused: everything not acknowledged
    // goes again, in order, on the next connection.
    void Odpoj(ChybaMqtt chyba, std::string text) {
        m_pripojeno = false;
        m_pripojuje = false;
        m_midNaSeq.clear();
        m_predcasne.clear();
        m_vLetu = 0;
        // Drops libmosquitto's own copies and closes the socket without a
        // DISCONNECT, so the broker publishes the last will.
        mosquitto_reinitialise(m_mosq, nullptr, true, this);
        {
            std::lock_guard<std::mutex> l(m_m);
            for (TZaznam& z : m_fronta) {
                z.Odeslan = false;
                z.Nepotvrzeno = 0;
                z.Odmitnut = false;
            }
        }
        m_dalsiPokus = Hodiny::now() + m_odklad;
        m_odklad = std::min<Hodiny::duration>(m_odklad * 2, kNejdelsiOdklad);
        Oznam(SpojeniMqtt::Odpojeno, chyba, std::move(text));
    }

    void Pripoj() {
        ++m_pokusu;
        const TMqtt& m = N.Mqtt;
        std::optional<std::string> heslo = N.Heslo;
        if (!heslo && !m.SouborHesla.empty()) {
            std::string chyba;
            heslo = CtiHeslo(Cesta(N.Slozka, m.SouborHesla), &chyba);
            if (!heslo) {
                Odpoj(ChybaMqtt::SouborHesla, chyba);
                return;
            }
        }
        mosquitto_reinitialise(m_mosq, nullptr, true, this);
        mosquitto_connect_callback_set(m_mosq, PriPripojeni);
        mosquitto_publish_callback_set(m_mosq, PriOdeslani);
        mosquitto_log_callback_set(m_mosq, PriLogu);
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_int_option(m_mosq, MOSQ_OPT_SEND_MAXIMUM, int(kOkno));
        mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
        if (!m.Uzivatel.empty())
            mosquitto_username_pw_set(m_mosq, m.Uzivatel.c_str(), heslo ? heslo->c_str() : nullptr);
        const std::string status = Prefix + "/status";
        mosquitto_will_set(m_mosq, status.c_str(), 7, "offline", 1, true);
        if (m.TLS) {
            int rc = MOSQ_ERR_SUCCESS;
            const std::string ca = Cesta(N.Slozka, m.CASoubor);
            if (!ca.empty())
                rc = mosquitto_tls_set(m_mosq, ca.c_str(), nullptr, nullptr, nullptr, nullptr);
            else
                rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            // The broker's certificate is checked against the CA and the
            // server's name; there is no way to turn either off.
            if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_opts_set(m_mosq, 1, nullptr, nullptr);
            if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(m_mosq, false);
            if (rc != MOSQ_ERR_SUCCESS) {
                Odpoj(ChybaMqtt::Tls,
                      ca.empty() ? "TLS cannot be set up: " + std::string(mosquitto_strerror(rc))
                                 : "the CA file " + ca + " cannot be used");
                return;
            }
        }
        m_posledniLog.clear();
        Oznam(SpojeniMqtt::Pripojovani, StavChyby(), StavTextu());
        errno = 0;
        const int rc = mosquitto_connect_async(m_mosq, m.Server.c_str(), m.Port, kKeepalive_s);
        if (rc != MOSQ_ERR_SUCCESS) {
            SelhaniSpojeni(rc, errno);
            return;
        }
        m_pripojuje = true;
        m_limitPripojeni = Hodiny::now() + kLimitPripojeni;
    }

    ChybaMqtt StavChyby() const {
        std::lock_guard<std::mutex> l(m_m);
        return m_stav.Chyba;
    }
    std::string StavTextu() const {
        std::lock_guard<std::mutex> l(m_m);
        return m_stav.Chyba == ChybaMqtt::Zadna ? "connecting to " + Server() : m_stav.Text;
    }

    // A libmosquitto call failed with rc (and errno e where it says so).
    void SelhaniSpojeni(int rc, int e) {
        const bool bylo = m_pripojeno;
        switch (rc) {
        case MOSQ_ERR_EAI:
            Odpoj(ChybaMqtt::NeznamyServer,
                  "the server name \"" + N.Mqtt.Server + "\" cannot be resolved");
            break;
        case MOSQ_ERR_TLS:
        case MOSQ_ERR_TLS_HANDSHAKE:
            Odpoj(ChybaMqtt::Tls,
                  "TLS with " + Server() + " failed" +
                      (m_posledniLog.empty() ? std::string() : ": " + m_posledniLog));
            break;
        case MOSQ_ERR_KEEPALIVE:
            Odpoj(ChybaMqtt::Spojeni, "the broker at " + Server() + " stopped answering");
            break;
        case MOSQ_ERR_CONN_LOST:
            Odpoj(ChybaMqtt::Spojeni,
                  bylo ? "the connection to " + Server() + " was closed"
                       : "cannot connect to " + Server() + ": refused or closed");
            break;
        case MOSQ_ERR_ERRNO:
            if (e != 0) {
                Odpoj(ChybaMqtt::Spojeni, (bylo ? "the connection to " : "cannot connect to ") +
                                              Server() + ": " + std::strerror(e));
                break;
            }
            [[fallthrough]];
        default:
            Odpoj(ChybaMqtt::Spojeni, (bylo ? "the connection to " : "cannot connect to ") +
                                          Server() + ": " + mosquitto_strerror(rc));
        }
    }

    void Beh() {
        if (!m_chybaPrefixu.empty()) {
            Oznam(SpojeniMqtt::Ukonceno, ChybaMqtt::Tema, m_chybaPrefixu);
            Skoncila();
            return;
        }
        m_mosq = mosquitto_new(nullptr, true, this);
        if (m_mosq == nullptr) {
            Oznam(SpojeniMqtt::Ukonceno, ChybaMqtt::Spojeni, "the MQTT client cannot be created");
            Skoncila();
            return;
        }
        m_dalsiPokus = Hodiny::now();
        m_posledniPostup = Hodiny::now();
        bool konecZnam = false;
        bool hotovo = false;
        while (true) {
            bool konec = false, zrusit = false, prazdna = false;
            {
                std::lock_guard<std::mutex> l(m_m);
                konec = m_konec;
                zrusit = m_zrusit;
                prazdna = m_fronta.empty();
            }
            if (zrusit) break;
            const auto ted = Hodiny::now();
            if (konec && !konecZnam) {
                konecZnam = true;
                m_posledniPostup = ted;
            }
            if (konec && m_pripojeno && prazdna && m_vLetu == 0) {
                hotovo = Rozluc();
                break;
            }
            // After the run only a connection that is there (or being set
            // up) is waited for; a broker that is away does not hold up the end.
            if (konec && !m_pripojeno && !m_pripojuje && m_pokusu > 0) break;
            if (konec && ted - m_posledniPostup > kLimitBezPostupu) break;
            if (m_pripojuje && ted > m_limitPripojeni)
                Odpoj(ChybaMqtt::Spojeni, "cannot connect to " + Server() + ": no answer");
            if (!m_pripojeno && !m_pripojuje && ted >= m_dalsiPokus) Pripoj();
            if (m_pripojeno) Posli();
            Cekej();
        }
        // The end of a session that could not send is no news: its reason
        // was told when it happened.
        if (!hotovo) Oznam(SpojeniMqtt::Ukonceno, StavChyby(), StavTextu(), false);
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
        Skoncila();
    }

    // Waits for the socket, a new sample, the end, or the next attempt.
    void Cekej() {
        pollfd fd[2] = {{m_probuzeni, POLLIN, 0}, {-1, 0, 0}};
        int n = 1;
        int cekat_ms = 1000;
        const int s = (m_pripojeno || m_pripojuje) ? mosquitto_socket(m_mosq) : -1;
        if (s >= 0) {
            fd[1] = {s, short(POLLIN | (mosquitto_want_write(m_mosq) ? POLLOUT : 0)), 0};
            n = 2;
        } else if (!m_pripojeno && !m_pripojuje) {
            const auto zbyva =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_dalsiPokus - Hodiny::now());
            cekat_ms = int(std::clamp<int64_t>(zbyva.count(), 0, 1000));
        }
        m_spi.store(true);
        // A sample that came after the queue was last looked at, and room to send it.
        if (m_pripojeno && m_vLetu < kOkno && m_novych.load() != m_videno) cekat_ms = 0;
        const int r = ::poll(fd, nfds_t(n), cekat_ms);
        m_spi.store(false);
        if (r < 0 && errno != EINTR) return;
        if (fd[0].revents & POLLIN) {
            uint64_t x = 0;
            [[maybe_unused]] auto r = ::read(m_probuzeni, &x, sizeof x);
        }
        if (n < 2) return;
        if (m_pripojuje && (fd[1].revents & (POLLERR | POLLHUP))) {
            // A refused or failed connect: the socket's own error says why,
            // which libmosquitto's later calls no longer tell.
            int e = 0;
            socklen_t delka = sizeof e;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &delka) == 0 && e != 0) {
                SelhaniSpojeni(MOSQ_ERR_ERRNO, e);
                return;
            }
        }
        int rc = MOSQ_ERR_SUCCESS;
        if (fd[1].revents & (POLLIN | POLLERR | POLLHUP)) {
            errno = 0;
            m_connack.reset();
            rc = mosquitto_loop_read(m_mosq, 1);
            // The broker's answer to the connection tells more than the
            // read's own result (a refusal ends the read too).
            if (m_connack) {
                Pripojeno(*m_connack);
                if (*m_connack != 0) return;
            }
        }
        if (rc == MOSQ_ERR_SUCCESS && (m_pripojeno || m_pripojuje) && (fd[1].revents & POLLOUT)) {
            errno = 0;
            rc = mosquitto_loop_write(m_mosq, 1);
        }
        // A socket the peer closed, with nothing left to read that explains
        // it (a TLS handshake that met a closed port ends so).
        if (rc == MOSQ_ERR_SUCCESS && (m_pripojeno || m_pripojuje) &&
            (fd[1].revents & (POLLERR | POLLHUP)))
            rc = MOSQ_ERR_CONN_LOST;
        if (rc == MOSQ_ERR_SUCCESS && (m_pripojeno || m_pripojuje))
            rc = mosquitto_loop_misc(m_mosq);
        if (rc != MOSQ_ERR_SUCCESS && (m_pripojeno || m_pripojuje)) SelhaniSpojeni(rc, errno);
    }

    // The run's samples are out: "stopped" on the run's topic and "offline"
    // on the status, as the last will would say it, then a clean disconnect
    // (which tells the broker not to publish the last will).
    bool Rozluc() {
        Verejne(Prefix + "/run", "stopped", kZadnyVzorek, 1);
        Verejne(Prefix + "/status", "offline", kZadnyVzorek, 1);
        const auto limit = Hodiny::now() + kLimitStopped;
        while (m_pripojeno && m_vLetu > 0 && Hodiny::now() < limit) {
            {
                std::lock_guard<std::mutex> l(m_m);
                if (m_zrusit) break;
            }
            Cekej();
        }
        const bool ok = m_pripojeno && m_vLetu == 0;
        if (m_pripojeno) {
            mosquitto_disconnect(m_mosq);
            // The DISCONNECT is small; let it leave before the socket closes.
            for (int i = 0; i < 100 && mosquitto_want_write(m_mosq); ++i)
                if (mosquitto_loop_write(m_mosq, 1) != MOSQ_ERR_SUCCESS) break;
        }
        m_pripojeno = false;
        uint64_t odeslano = 0, zahozeno = 0, odmitnuto = 0;
        {
            std::lock_guard<std::mutex> l(m_m);
            odeslano = m_stav.Odeslano;
            zahozeno = m_stav.Zahozeno;
            odmitnuto = m_stav.Odmitnuto;
        }
        Oznam(SpojeniMqtt::Ukonceno, ChybaMqtt::Zadna,
              "published " + std::to_string(odeslano) + " samples to " + Server() + ", dropped " +
                  std::to_string(zahozeno) +
                  (odmitnuto > 0 ? " (" + std::to_string(odmitnuto) + " refused)" : ""));
        return ok;
    }

    void Skoncila() {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_skoncila = true;
        }
        m_skoncila_cv.notify_all();
    }

  public:
    const TNastaveniPublikace N;
    const std::string Uloha;
    const std::string Prefix;
    const int32_t PocetKanalu;
    const char Oddelovac;
    const std::function<void(const TStavMqtt&)> Hlaseni;

  private:
    // Why Prefix cannot be published to; empty when it can. Set before the
    // thread starts, read-only after.
    std::string m_chybaPrefixu;
    // Shared between the front end's thread and the publisher's, under m_m.
    mutable std::mutex m_m;
    std::condition_variable m_skoncila_cv;
    std::deque<TZaznam> m_fronta;
    uint64_t m_prvniSeq = 0; // sequence number of m_fronta.front()
    std::vector<std::shared_ptr<TVzorekMqtt>> m_volne;
    std::shared_ptr<const std::vector<std::string>> m_nazvy;
    TStavMqtt m_stav;
    bool m_konec = false;
    bool m_zrusit = false;
    bool m_skoncila = false;
    int m_probuzeni = -1;
    // Samples handed over so far, and whether the publisher sleeps in poll.
    std::atomic<uint64_t> m_novych{0};
    std::atomic<bool> m_spi{false};

    // The logging side's own (one thread at a time hands samples over).
    std::time_t m_sekundaPosunu = 0;
    int32_t m_posunUtc_s = 0;

    // The publisher thread's own.
    std::string m_nahlaseno; // the text of the last report
    mosquitto* m_mosq = nullptr;
    bool m_pripojeno = false;
    bool m_pripojuje = false;
    bool m_zacatekOhlasen = false; // "running" and the cleared channels are out
    uint32_t m_pokusu = 0;
    size_t m_vLetu = 0;
    std::unordered_map<int, uint64_t> m_midNaSeq;
    std::unordered_set<int> m_predcasne;
    Hodiny::duration m_odklad = kPrvniOdklad;
    Hodiny::time_point m_dalsiPokus{};
    Hodiny::time_point m_limitPripojeni{};
    Hodiny::time_point m_posledniPostup{};
    std::string m_posledniLog;
    std::optional<int> m_connack; // the broker's answer to the connection, just come
    std::string m_zprava;
    uint64_t m_videno = 0; // m_novych when the queue was last looked at

    std::thread m_vlakno;
};

TPublikaceMqtt::TPublikaceMqtt(RegionalSettings rs) : m_rs(std::move(rs)) {}

TPublikaceMqtt::~TPublikaceMqtt() {
    UkonciRelaci();
}

void TPublikaceMqtt::Nastav(TNastaveniPublikace n) {
    m_nastaveni = std::move(n);
}

void TPublikaceMqtt::NastavHlaseni(std::function<void(const TStavMqtt&)> hlaseni) {
    m_hlaseni = std::move(hlaseni);
}

TStavMqtt TPublikaceMqtt::Stav() const {
    return m_relace ? m_relace->Stav() : TStavMqtt{};
}

bool TPublikaceMqtt::PockejNaKonec(std::chrono::milliseconds limit) {
    return m_relace ? m_relace->CekejNaKonec(limit) : true;
}

bool TPublikaceMqtt::Dokonci(std::chrono::milliseconds limit) {
    return m_relace ? m_relace->Pockej(limit) : true;
}

void TPublikaceMqtt::UkonciRelaci() {
    m_relace.reset();
}

void TPublikaceMqtt::ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) {
    UkonciRelaci();
    if (!m_nastaveni.Mqtt.Zapnuto) return;
    m_relace = std::make_unique<Relace>(m_nastaveni, cfg.JmenoUlohy, pocetKanalu,
                                        m_rs.decimalSeparator, m_hlaseni);
}

void TPublikaceMqtt::PoVzorku(const TArchivDat& a, const std::string&) {
    if (m_relace) m_relace->Vloz(a);
}

void TPublikaceMqtt::KonecBehu() {
    if (m_relace) m_relace->Konec();
}
