// qxlog run TASK: a measurement with archiving, as "Start měření" runs it in
// the desktop program, until the record limit, a time limit or a signal ends
// it through the full stop sequence.
#include "app/qxlog/Prikazy.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/qxlog/MqttBehu.h"
#include "app/qxlog/Sledovani.h"
#include "app/qxlog/Systemd.h"
#include "app/qxlog/Uloha.h"
#include "archive/Archiv.h"
#include "engine/Beh.h"
#include "engine/FrontEnd.h"
#include "engine/Mereni.h"
#include "engine/PublikaceMqtt.h"
#include "engine/Statistika.h"
#include "task/Regional.h"
#include "task/Slozka.h"
#include "task/Uloha.h"
#include "web/Server.h"
#include "web/ZiveHodnoty.h"

namespace {

// SIGINT, SIGTERM and SIGHUP received so far: the first asks for the stop,
// the second ends qxlog without waiting for a module that holds the bus. A
// hang-up (the terminal closed, or a service manager's reload) stops the run
// like the others: the closing line and the broker's "stopped" rather than
// the last will of a killed process.
volatile sig_atomic_t g_signalu = 0;

void PriSignalu(int) {
    if (g_signalu < 2) g_signalu = g_signalu + 1;
}

constexpr const char* kDruhySignal =
    "a second Ctrl+C or SIGTERM ends qxlog at once, without waiting for the module";
constexpr std::string_view kCekani = "Čekání na dokončení přenosu";

// How long the run's last samples may take to reach the broker after the
// stop; one more signal gives them up.
constexpr auto kLimitPublikace = std::chrono::seconds(15);

// The headless front end: worker procedures run in place, one at a time, on
// the worker's own thread; what the window would show is kept for the status
// line and the closing summary.
class QxlogFrontEnd : public FrontEnd {
  public:
    QxlogFrontEnd(bool ano, bool pripojit, bool terminal)
        : m_ano(ano), m_pripojit(pripojit), m_terminal(terminal) {}

    // What the end without waiting needs: the run to report on and the
    // closing line.
    void Pripoj(Mereni* mereni, std::function<void()> zaverecnyRadek) {
        m_mereni = mereni;
        m_zaverecnyRadek = std::move(zaverecnyRadek);
    }

    void RunOnFrontEndThread(const std::function<void()>& procedure) override {
        std::lock_guard<std::mutex> l(m_procedura);
        procedure();
    }
    void ZobrazMereni(const TPoleKanal&, int32_t, const std::string& stav,
                      const std::string&) override {
        std::lock_guard<std::mutex> l(m_data);
        if (m_stav != stav) m_stav = stav;
    }
    void ZobrazZapis(uint32_t, uint32_t, const std::string& chyba) override {
        if (chyba.empty()) return;
        std::lock_guard<std::mutex> l(m_data);
        m_stav = chyba;
    }
    void ZobrazPocetCyklu(uint32_t) override {}
    void ZobrazStav(const std::string& text) override {
        {
            std::lock_guard<std::mutex> l(m_data);
            m_stav = text;
        }
        // Without a status line, say once that the stop waits for a module
        // and how to end without it.
        if (!m_terminal && !m_ohlaseno && text.starts_with(kCekani)) {
            std::fprintf(stderr, "%sqxlog: %s; %s\n", Predpona(Priorita::Info), text.c_str(),
                         kDruhySignal);
            m_ohlaseno = true;
        }
    }
    bool Otazka(const std::string& prvni, const std::string& druha) override {
        if (m_ano) return true;
        std::fprintf(stderr, "%sqxlog: %s %s\n%sqxlog: --yes answers yes\n",
                     Predpona(Priorita::Chyba), prvni.c_str(), druha.c_str(),
                     Predpona(Priorita::Chyba));
        return false;
    }
    // --append is the window's "Připojit": the run continues the existing
    // file under the engine's own rules (a DBF table only when its fields
    // match), so a service that restarts goes on where it stopped.
    Odpoved OtazkaPrepsani(const std::string& prvni, const std::string& druha) override {
        if (m_pripojit) return Odpoved::Pripojit;
        if (m_ano) return Odpoved::Prepsat;
        std::fprintf(
            stderr, "%sqxlog: %s %s\n%sqxlog: --yes overwrites it, --append appends to it\n",
            Predpona(Priorita::Chyba), prvni.c_str(), druha.c_str(), Predpona(Priorita::Chyba));
        return Odpoved::Ne;
    }
    void InitOknoMereni(const TPoleKanal&, int32_t) override {}
    void NastavBeh(bool) override {}
    // Called over and over while the stop waits for the worker threads.
    void ProcessEvents() override {
        if (g_signalu >= 2 && m_mereni) m_mereni->NecekejNaModul();
        if (!m_terminal) return;
        const auto ted = std::chrono::steady_clock::now();
        if (ted - m_posledniRadek < std::chrono::milliseconds(200)) return;
        m_posledniRadek = ted;
        std::fprintf(stderr, "\r\033[K%s  (%s)", Stav().c_str(), kDruhySignal);
    }
    [[noreturn]] void UkonciBezCekani() override {
        if (m_zaverecnyRadek) m_zaverecnyRadek();
        std::fflush(nullptr);
        std::_Exit(ExitBezCekani);
    }

    std::string Stav() {
        std::lock_guard<std::mutex> l(m_data);
        return m_stav;
    }

  private:
    bool m_ano;
    bool m_pripojit;
    bool m_terminal;
    bool m_ohlaseno = false;
    Mereni* m_mereni = nullptr;
    std::function<void()> m_zaverecnyRadek;
    std::chrono::steady_clock::time_point m_posledniRadek{};
    std::mutex m_procedura, m_data;
    std::string m_stav;
};

// Follows the run's archive writes: each distinct failure (the file and its
// cause) once, however many samples meet it. Collected on the thread that
// wrote, printed by the main loop between its status lines.
class HlaseniChyb : public TOdberMereni {
  public:
    explicit HlaseniChyb(TDenik& denik) : m_denik(denik) {}
    void PoVzorku(const TArchivDat& a, const std::string& chyba) override {
        if (chyba.empty()) return;
        std::string text = TextChybyZapisu(chyba, a.PricinaChyby);
        std::lock_guard<std::mutex> l(m_zamek);
        if (m_videne.insert(text).second) m_denik.Pridej(std::move(text), Priorita::Chyba);
    }

  private:
    TDenik& m_denik;
    std::mutex m_zamek;
    std::set<std::string> m_videne;
};

bool CeleCislo(const std::string& s, int64_t od, int64_t po, int64_t& out) {
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < od || v > po) return false;
    out = v;
    return true;
}

bool Sekundy(const std::string& s, double& out) {
    char* konec = nullptr;
    const double v = std::strtod(s.c_str(), &konec);
    if (s.empty() || konec != s.c_str() + s.size() || !std::isfinite(v) || v <= 0 || v > 1e9)
        return false;
    out = v;
    return true;
}

constexpr const char* kPouziti =
    "Usage: qxlog run TASK [--samples N] [--seconds S] [--yes|--append] [--home DIR] [--data DIR]\n"
    "                [--mqtt mqtt[s]://[user@]host[:port]/prefix] [--mqtt-ca FILE] [--mqtt-queue "
    "N]\n";

// The publisher's state for the status line.
std::string TextMqtt(const TStavMqtt& s) {
    return std::string("MQTT: ") + SlovoStavu(s.Spojeni) + ", queue " + std::to_string(s.Fronta) +
           ", dropped " + std::to_string(s.Zahozeno);
}

struct VolbyRun {
    std::string cesta;
    int64_t vzorku = 0;
    double sekund = 0;
    bool ano = false;
    bool pripojit = false;
    TVolbyMqtt mqtt;
    std::optional<std::string> data;
    bool web = false;
    TVolbyWeb volbyWeb;
};

// The command line; nothing, or the exit code of a usage error it reported.
std::optional<int> PrectiVolby(const QxlogArgs& args, VolbyRun& v) {
    const char* chyba = Predpona(Priorita::Chyba);
    for (size_t i = 0; i < args.words.size(); ++i) {
        const std::string& w = args.words[i];
        const bool dalsi = i + 1 < args.words.size();
        if (w == "--yes") {
            v.ano = true;
        } else if (w == "--append") {
            v.pripojit = true;
        } else if (w == "--samples") {
            if (!dalsi || !CeleCislo(args.words[++i], 1, 1000000000, v.vzorku)) {
                std::fprintf(stderr,
                             "%sqxlog: --samples needs a whole number from 1 to 1000000000\n",
                             chyba);
                return ExitUsage;
            }
        } else if (w == "--seconds") {
            if (!dalsi || !Sekundy(args.words[++i], v.sekund)) {
                std::fprintf(stderr, "%sqxlog: --seconds needs a positive number\n", chyba);
                return ExitUsage;
            }
        } else if (w == "--data") {
            if (!dalsi) {
                std::fprintf(stderr, "%sqxlog: --data needs a folder\n", chyba);
                return ExitUsage;
            }
            v.data = args.words[++i];
        } else if (w == "--mqtt" || w == "--mqtt-ca") {
            if (!dalsi) {
                std::fprintf(stderr, "%sqxlog: %s needs a value\n", chyba, w.c_str());
                return ExitUsage;
            }
            (w == "--mqtt" ? v.mqtt.Adresa : v.mqtt.CA) = args.words[++i];
        } else if (w == "--mqtt-queue") {
            int64_t n = 0;
            if (!dalsi || !CeleCislo(args.words[++i], 1, 10000000, n)) {
                std::fprintf(stderr,
                             "%sqxlog: --mqtt-queue needs a whole number from 1 to 10000000\n",
                             chyba);
                return ExitUsage;
            }
            v.mqtt.Fronta = size_t(n);
        } else if (w == "--web") {
            std::string chybaWeb;
            if (!dalsi || !CtiAdresuWeb(args.words[++i], v.volbyWeb, chybaWeb)) {
                std::fprintf(stderr, "%sqxlog: %s\n", chyba,
                             dalsi ? chybaWeb.c_str() : "--web needs [ADDRESS:]PORT");
                return ExitUsage;
            }
            v.web = true;
        } else if (w == "--web-cert" || w == "--web-key" || w == "--web-password-file") {
            if (!dalsi) {
                std::fprintf(stderr, "%sqxlog: %s needs a file\n", chyba, w.c_str());
                return ExitUsage;
            }
            (w == "--web-cert"  ? v.volbyWeb.Certifikat
             : w == "--web-key" ? v.volbyWeb.Klic
                                : v.volbyWeb.SouborHesla) = args.words[++i];
        } else if (v.cesta.empty() && !w.starts_with("--")) {
            v.cesta = w;
        } else {
            std::fprintf(stderr, "%s%s", chyba, kPouziti);
            return ExitUsage;
        }
    }
    if (v.cesta.empty()) {
        std::fprintf(stderr, "%s%s", chyba, kPouziti);
        return ExitUsage;
    }
    if (!v.web && (!v.volbyWeb.Certifikat.empty() || !v.volbyWeb.Klic.empty() ||
                   !v.volbyWeb.SouborHesla.empty())) {
        std::fprintf(stderr,
                     "%sqxlog: --web-cert, --web-key and --web-password-file go with --web\n",
                     chyba);
        return ExitUsage;
    }
    // Never a page open to the network by mistake: refused before anything starts.
    if (v.web) {
        if (const std::string c = KontrolaVolebWeb(v.volbyWeb); !c.empty()) {
            std::fprintf(stderr, "%sqxlog: %s\n", chyba, c.c_str());
            return ExitFailed;
        }
    }
    if (v.ano && v.pripojit) {
        std::fprintf(stderr,
                     "%sqxlog: --yes overwrites an existing archive file, --append continues it: "
                     "one of them\n",
                     chyba);
        return ExitUsage;
    }
    return std::nullopt;
}

// The task of the command line, or the exit code of why it cannot run.
std::variant<TDokument, int> NactiUlohuBehu(const VolbyRun& v, const RegionalSettings& rs) {
    TNacteniUlohy nacteni;
    std::optional<TDokument> dokument =
        NactiDokumentQxlog(v.cesta, rs, nacteni, Predpona(Priorita::Chyba));
    if (!dokument) return ExitConfig;
    // A file without the interface is no task; measuring the defaults in its
    // place would log something nobody asked for.
    if (!nacteni.MaRozhrani) {
        std::fprintf(stderr,
                     "%sqxlog: %s has no \"Rozhraní\" in [Připojení]; it is not a task file\n",
                     Predpona(Priorita::Chyba), v.cesta.c_str());
        return ExitConfig;
    }
    if (!nacteni.MaKanaly)
        std::fprintf(stderr,
                     "%sqxlog: %s has no \"Adresa\" in [Ch0]; the default channels are used\n",
                     Predpona(Priorita::Varovani), v.cesta.c_str());
    if (v.vzorku > 0) dokument->Uloha.PocetMereni = int32_t(v.vzorku);
    return std::move(*dokument);
}

void ZachytSignaly() {
    struct sigaction sa {};
    sa.sa_handler = PriSignalu;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

// A test's look at the run qxlog built: QXLOG_POPIS_BEHU names a file that
// gets the assembly's description, one line each.
void ZapisPopis(const TBeh& beh) {
    const char* cesta = std::getenv("QXLOG_POPIS_BEHU");
    if (!cesta || !*cesta) return;
    if (std::FILE* f = std::fopen(cesta, "w")) {
        for (const std::string& r : beh.Popis())
            std::fprintf(f, "%s\n", r.c_str());
        std::fclose(f);
    }
}

// One run of qxlog: the assembly with the headless front end and qxlog's
// own listeners, the main loop and the closing line.
class BehQxlog {
  public:
    BehQxlog(const VolbyRun& v, TDokument& dokument, const RegionalSettings& rs)
        : m_v(v), m_dok(dokument), m_rs(rs), m_terminal(::isatty(STDERR_FILENO) == 1),
          m_fe(v.ano, v.pripojit, m_terminal), m_chyby(m_denik), m_sledovani(m_denik),
          m_beh(m_fe, rs) {
        m_beh.PridejOdber(&m_chyby);
        m_beh.PridejOdber(&m_sledovani);
        m_beh.Publikace().NastavHlaseni([this](const TStavMqtt& s) {
            std::string r = "MQTT: " + s.Text;
            const bool odpojeno = s.Spojeni == SpojeniMqtt::Odpojeno;
            if (odpojeno) r += "; trying again";
            m_denik.Pridej(std::move(r), odpojeno ? Priorita::Varovani : Priorita::Info);
        });
        m_fe.Pripoj(&m_beh.Rizeni(), [this] {
            m_fe.ZobrazStav("Ukončeno bez čekání na modul");
            ZaverecnyRadek();
        });
    }

    int Spust(const TNastaveniBehu& nastaveni, TNastaveniPublikace publikace);

  private:
    bool SpustWeb();
    void Smycka();
    void DokonciPublikaci();
    void ZaverecnyRadek();

    const VolbyRun& m_v;
    TDokument& m_dok;
    RegionalSettings m_rs;
    bool m_terminal;
    bool m_mqtt = false;
    QxlogFrontEnd m_fe;
    std::unique_ptr<TArchivDat> m_archiv = std::make_unique<TArchivDat>();
    TDenik m_denik;
    HlaseniChyb m_chyby;
    TSledovaniBehu m_sledovani;
    // The web page's latest values outlive the run's threads, and its server
    // stops before the snapshots it reads go.
    TZiveHodnoty m_zive;
    TBeh m_beh;
    std::optional<TWebServer> m_server;
};

// The web page reads the same snapshots as the status line and the publisher,
// on its own threads. Started before the run, so that a port in use refuses
// the run before the archive is touched.
bool BehQxlog::SpustWeb() {
    if (!m_v.web) return true;
    m_beh.Trend().Zapni(true);
    m_beh.PridejOdber(&m_zive);
    m_server.emplace(TZdrojeWeb{&m_zive, &m_beh.Statistika(), &m_beh.Trend(), m_rs});
    std::string chyba;
    if (!m_server->Start(m_v.volbyWeb, chyba)) {
        std::fprintf(stderr, "%sqxlog: --web: %s\n", Predpona(Priorita::Chyba), chyba.c_str());
        return false;
    }
    std::fprintf(stderr, "%sweb: %s\n", Predpona(Priorita::Info), m_server->Adresa().c_str());
    return true;
}

int BehQxlog::Spust(const TNastaveniBehu& nastaveni, TNastaveniPublikace publikace) {
    const TCFG& cfg = m_dok.Uloha;
    VarujPredCyklem(OdhadCykluUs(cfg, m_dok.Kanaly), cfg, "a poll cycle is expected to take", false,
                    Predpona(Priorita::Varovani));
    m_mqtt = publikace.Mqtt.Zapnuto;
    Mereni& mereni = m_beh.Rizeni();
    if (!SpustWeb()) return ExitFailed;
    const VysledekStartu v =
        m_beh.Start(m_dok.Uloha, m_dok.Kanaly, *m_archiv, nastaveni, std::move(publikace));
    ZapisPopis(m_beh);
    // Only an interface that is not there yet may come with a restart; an
    // existing archive file nobody agreed to, a task the engine refuses or
    // a folder that cannot be made stay as they are.
    if (v == VysledekStartu::Zruseno) return ExitConfig;
    if (v != VysledekStartu::Spusteno) {
        std::fprintf(stderr, "%sqxlog: %s\n", Predpona(Priorita::Chyba), m_fe.Stav().c_str());
        return mereni.StartSelhalNaRozhrani() ? ExitFailed : ExitConfig;
    }
    if (m_server) m_server->NastavSlozkuArchivu(m_archiv->AdresarArchivu);
    for (const std::string& n : mereni.Nedokoncene())
        std::fprintf(stderr, "%sqxlog: %s\n", Predpona(Priorita::Varovani), n.c_str());
    Smycka();
    DokonciPublikaci();
    ZaverecnyRadek();
    // Samples the publisher refused never reach a subscriber, as surely as
    // samples the archive could not write: the run did not do what it was
    // asked.
    const bool odmitnuto = m_mqtt && m_beh.Publikace().Stav().Odmitnuto > 0;
    return mereni.PocetChybZapisu() > 0 || odmitnuto ? ExitWritesFailed : ExitOk;
}

void BehQxlog::Smycka() {
    Mereni& mereni = m_beh.Rizeni();
    const TCFG& cfg = m_dok.Uloha;
    // Under systemd: ready now, and the watchdog follows the poll cycles.
    TSystemd systemd;
    systemd.Pripraveno(
        std::chrono::milliseconds(10 + int64_t(cfg.PocetKanalu) * (mereni.MaxCekani() + 1)));
    const auto zacatek = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration<double>(m_v.sekund);
    bool varovano = false;
    auto posledniStav = zacatek;
    while (mereni.Bezi()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        systemd.Tik(m_sledovani.Cyklu());
        m_denik.Vypis(m_terminal);
        // Said once: the status line keeps showing it while it lasts.
        if (!varovano && m_beh.Statistika().Cyklu() > 0 &&
            VarujPredCyklem(m_beh.Statistika().CyklusPosledni_us(), cfg, "a poll cycle took",
                            m_terminal, Predpona(Priorita::Varovani)))
            varovano = true;
        if (mereni.Tik()) break;
        if (g_signalu > 0 ||
            (m_v.sekund > 0 && std::chrono::steady_clock::now() - zacatek >= limit)) {
            // A terminal shows it on the status line while the stop waits.
            if (g_signalu > 0 && !m_terminal)
                std::fprintf(stderr, "%sqxlog: stopping; %s\n", Predpona(Priorita::Info),
                             kDruhySignal);
            mereni.Stop();
            break;
        }
        std::string radek = "Odměřeno: " + std::to_string(mereni.PocetCyklu()) +
                            "  Uloženo: " + std::to_string(mereni.PocetVzorku()) + "  " +
                            m_fe.Stav();
        if (m_mqtt) radek += "  " + TextMqtt(m_beh.Publikace().Stav());
        // No status line when standard error is a file or the journal.
        if (m_terminal) std::fprintf(stderr, "\r\033[K%s", radek.c_str());
        if (std::chrono::steady_clock::now() - posledniStav >= std::chrono::seconds(5)) {
            systemd.Stav(radek);
            posledniStav = std::chrono::steady_clock::now();
        }
    }
    systemd.Konci();
}

// The last samples on their way to the broker; one more signal gives them up.
void BehQxlog::DokonciPublikaci() {
    if (!m_mqtt) return;
    TPublikaceMqtt& publikace = m_beh.Publikace();
    const sig_atomic_t signalu = g_signalu;
    const auto konec = std::chrono::steady_clock::now() + kLimitPublikace;
    while (!publikace.PockejNaKonec(std::chrono::milliseconds(100)) && g_signalu == signalu &&
           std::chrono::steady_clock::now() < konec)
        m_denik.Vypis(m_terminal);
    publikace.Dokonci(std::chrono::milliseconds(0));
}

// Taken, written and failed samples: a run that stored nothing must not look
// like one that did. Before it, the channels that failed; after it, what
// reached the broker.
void BehQxlog::ZaverecnyRadek() {
    Mereni& mereni = m_beh.Rizeni();
    m_denik.Vypis(m_terminal);
    if (m_terminal) std::fputs("\r\033[K", stderr);
    const TSnimekLinky linka = m_beh.Statistika().Snimek();
    const auto podleKodu = [&linka](int32_t i) {
        return size_t(i) < linka.Kanaly.size()
                   ? SouhrnChyb(linka.Kanaly[size_t(i)], linka.KodRozhrani, TextKoduRozhrani)
                   : std::string();
    };
    for (const std::string& r : m_sledovani.Souhrn(podleKodu))
        std::fprintf(stderr, "%sqxlog: %s\n", Predpona(Priorita::Varovani), r.c_str());
    std::string posledni;
    if (mereni.PocetChybZapisu() > 0)
        posledni = ", poslední chyba: " + mereni.PosledniChybaZapisu();
    std::fprintf(
        stderr,
        "%sqxlog: %s; Odměřeno: %u, Uloženo: %u, zapsáno: %u, chyby zápisu: %u%s, archiv: %s\n",
        Predpona(mereni.PocetChybZapisu() > 0 ? Priorita::Chyba : Priorita::Info),
        m_fe.Stav().c_str(), mereni.PocetCyklu(), mereni.PocetVzorku(), mereni.PocetZapsanych(),
        mereni.PocetChybZapisu(), posledni.c_str(), m_dok.Uloha.AdresarArchivu.c_str());
    if (!m_mqtt) return;
    const TStavMqtt s = m_beh.Publikace().Stav();
    std::string problem;
    if (s.Odmitnuto > 0)
        problem = " (" + std::to_string(s.Odmitnuto) + " refused: " + s.Odmitnuti + ")";
    if (s.Chyba != ChybaMqtt::Zadna && s.Text != s.Odmitnuti)
        problem += "; last problem: " + s.Text;
    std::fprintf(stderr, "%sqxlog: MQTT to %s: published %llu, unsent %zu, dropped %llu%s\n",
                 Predpona(problem.empty() ? Priorita::Info : Priorita::Varovani), s.Server.c_str(),
                 static_cast<unsigned long long>(s.Odeslano), s.Fronta,
                 static_cast<unsigned long long>(s.Zahozeno), problem.c_str());
}

} // namespace

int CmdRun(const QxlogArgs& args) {
    VolbyRun v;
    if (const std::optional<int> kod = PrectiVolby(args, v)) return *kod;
    const RegionalSettings rs = RegionalSettings::FromEnvironment();
    std::variant<TDokument, int> uloha = NactiUlohuBehu(v, rs);
    if (const int* kod = std::get_if<int>(&uloha)) return *kod;
    TDokument& dokument = std::get<TDokument>(uloha);

    const std::string slozka = SlozkaProgramu(args.home, SlozkaSouboru(v.cesta));
    TNastaveniBehu nastaveni = NactiNastaveniBehu(slozka);
    // --data: archives whose task names no folder go there instead of the
    // program folder (a service keeps its configuration and its data apart).
    if (v.data) nastaveni.SlozkaDat = SlozkaProgramu(v.data, slozka);
    std::string chyba;
    const auto publikace = NastaveniMqtt(dokument.Mqtt, v.mqtt, SlozkaSouboru(v.cesta), &chyba);
    if (!publikace) {
        std::fprintf(stderr, "%sqxlog: --mqtt: %s\n", Predpona(Priorita::Chyba), chyba.c_str());
        return ExitUsage;
    }
    ZachytSignaly();
    BehQxlog beh(v, dokument, rs);
    return beh.Spust(nastaveni, *publikace);
}
