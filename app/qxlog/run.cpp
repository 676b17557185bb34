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
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/qxlog/Uloha.h"
#include "archive/Archiv.h"
#include "engine/FrontEnd.h"
#include "engine/Mereni.h"
#include "engine/Statistika.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Regional.h"
#include "task/Slozka.h"
#include "task/SouborUlohy.h"
#include "task/Uloha.h"

namespace {

// SIGINT and SIGTERM received so far: the first asks for the stop, the
// second ends qxlog without waiting for a module that holds the bus.
volatile sig_atomic_t g_signalu = 0;

void PriSignalu(int) {
    if (g_signalu < 2) g_signalu = g_signalu + 1;
}

constexpr const char* kDruhySignal =
    "a second Ctrl+C or SIGTERM ends qxlog at once, without waiting for the module";
constexpr std::string_view kCekani = "Čekání na dokončení přenosu";

// The headless front end: worker procedures run in place, one at a time, on
// the worker's own thread; what the window would show is kept for the status
// line and the closing summary.
class QxlogFrontEnd : public FrontEnd {
public:
  QxlogFrontEnd(bool ano, bool terminal) : m_ano(ano), m_terminal(terminal) {}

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
    void ZobrazMereni(const TPoleKanal&, int32_t, const std::string& stav, const std::string&) override {
        std::lock_guard<std::mutex> l(m_data);
        if (m_stav != stav) m_stav = stav;
    }
    void ZobrazPocetVzorku(uint32_t) override {}
    void ZobrazPocetCyklu(uint32_t) override {}
    void ZobrazStav(const std::string& text) override {
        {
            std::lock_guard<std::mutex> l(m_data);
            m_stav = text;
        }
        // Without a status line, say once that the stop waits for a module
        // and how to end without it.
        if (!m_terminal && !m_ohlaseno && text.starts_with(kCekani)) {
            std::fprintf(stderr, "qxlog: %s; %s\n", text.c_str(), kDruhySignal);
            m_ohlaseno = true;
        }
    }
    bool Otazka(const std::string& prvni, const std::string& druha) override {
        if (m_ano) return true;
        std::fprintf(stderr, "qxlog: %s %s\nqxlog: --yes answers yes\n", prvni.c_str(), druha.c_str());
        return false;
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
    void PoVzorku(const TArchivDat& a, const std::string& chyba) override {
        if (chyba.empty()) return;
        std::string text = TextChybyZapisu(chyba, a.PricinaChyby);
        std::lock_guard<std::mutex> l(m_zamek);
        if (m_videne.insert(text).second) m_nove.push_back(std::move(text));
    }
    void Vypis(bool terminal) {
        std::vector<std::string> nove;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            nove.swap(m_nove);
        }
        for (const std::string& t : nove)
            std::fprintf(stderr, "%sqxlog: %s\n", terminal ? "\r\033[K" : "", t.c_str());
    }

  private:
    std::mutex m_zamek;
    std::set<std::string> m_videne;
    std::vector<std::string> m_nove;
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
    if (s.empty() || konec != s.c_str() + s.size() || !std::isfinite(v) || v <= 0 || v > 1e9) return false;
    out = v;
    return true;
}

// The channels that failed in the run, each with its counts by code.
void VypisSelhavajiciKanaly(const TSnimekLinky& s) {
    for (size_t i = 0; i < s.Kanaly.size(); ++i) {
        const TStatistikaKanalu& k = s.Kanaly[i];
        if (k.Chyby == 0) continue;
        const std::string nazev = i < s.NazvyKanalu.size() ? s.NazvyKanalu[i] : std::string();
        std::fprintf(stderr, "qxlog: channel %zu \"%s\": %llu of %llu read(s) failed: %s\n", i,
                     nazev.c_str(), static_cast<unsigned long long>(k.Chyby),
                     static_cast<unsigned long long>(k.Cteni),
                     SouhrnChyb(k, s.KodRozhrani, TextKoduRozhrani).c_str());
    }
}

constexpr const char* kPouziti = "Usage: qxlog run TASK [--samples N] [--seconds S] [--yes] [--home DIR]\n";

} // namespace

int CmdRun(const QxlogArgs& args) {
    std::string cesta;
    int64_t vzorku = 0;
    double sekund = 0;
    bool ano = false;
    for (size_t i = 0; i < args.words.size(); ++i) {
        const std::string& w = args.words[i];
        const bool dalsi = i + 1 < args.words.size();
        if (w == "--yes") {
            ano = true;
        } else if (w == "--samples") {
            if (!dalsi || !CeleCislo(args.words[++i], 1, 1000000000, vzorku)) {
                std::fputs("qxlog: --samples needs a whole number from 1 to 1000000000\n", stderr);
                return ExitUsage;
            }
        } else if (w == "--seconds") {
            if (!dalsi || !Sekundy(args.words[++i], sekund)) {
                std::fputs("qxlog: --seconds needs a positive number\n", stderr);
                return ExitUsage;
            }
        } else if (cesta.empty() && !w.starts_with("--")) {
            cesta = w;
        } else {
            std::fputs(kPouziti, stderr);
            return ExitUsage;
        }
    }
    if (cesta.empty()) {
        std::fputs(kPouziti, stderr);
        return ExitUsage;
    }

    Profil soubor;
    std::string chyba;
    if (soubor.Load(cesta, &chyba) != Profil::LoadResult::Loaded) {
        std::fprintf(stderr, "qxlog: %s\n", chyba.c_str());
        return ExitFailed;
    }
    const RegionalSettings rs = RegionalSettings::FromEnvironment();
    TCFG cfg = VychoziCFG();
    TPoleKanal kanaly = VychoziKanaly();
    cfg.JmenoUlohy = std::filesystem::path(cesta).filename().string();
    // A file without the interface is no task; measuring the defaults in its
    // place would log something nobody asked for.
    if (!CtiUlohu(soubor, cfg)) {
        std::fprintf(stderr, "qxlog: %s has no \"Rozhraní\" in [Připojení]; it is not a task file\n",
                     cesta.c_str());
        return ExitFailed;
    }
    if (!CtiKanaly(soubor, kanaly, rs))
        std::fprintf(stderr, "qxlog: %s has no \"Adresa\" in [Ch0]; the default channels are used\n",
                     cesta.c_str());
    if (vzorku > 0) cfg.PocetMereni = int32_t(vzorku);

    const std::string slozka = SlozkaProgramu(args.home, SlozkaSouboru(cesta));
    const TZarizeni zarizeni = NactiZarizeni(slozka);

    struct sigaction sa {};
    sa.sa_handler = PriSignalu;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QxlogFrontEnd fe(ano, terminal);
    auto archiv = std::make_unique<TArchivDat>();
    HlaseniChyb chyby;
    TStatistikaLinky statistika;
    statistika.NastavOdhad(OdhadCykluUs(cfg, kanaly));
    VarujPredCyklem(statistika.Odhad_us(), cfg, "a poll cycle is expected to take");
    Mereni mereni(fe, rs);
    mereni.PridejOdber(&chyby);
    mereni.PridejOdber(&statistika);
    // Taken, written and failed samples: a run that stored nothing must not
    // look like one that did.
    auto zaverecnyRadek = [&] {
        chyby.Vypis(terminal);
        if (terminal) std::fputs("\r\033[K", stderr);
        std::string posledni;
        if (mereni.PocetChybZapisu() > 0)
            posledni = ", poslední chyba: " + mereni.PosledniChybaZapisu();
        std::fprintf(
            stderr,
            "qxlog: %s; Odměřeno: %u, Uloženo: %u, zapsáno: %u, chyby zápisu: %u%s, archiv: %s\n",
            fe.Stav().c_str(), mereni.PocetCyklu(), mereni.PocetVzorku(), mereni.PocetZapsanych(),
            mereni.PocetChybZapisu(), posledni.c_str(), cfg.AdresarArchivu.c_str());
        VypisSelhavajiciKanaly(statistika.Snimek());
    };
    fe.Pripoj(&mereni, [&] {
        fe.ZobrazStav("Ukončeno bez čekání na modul");
        zaverecnyRadek();
    });
    const VysledekStartu v = mereni.Start(cfg, kanaly, *archiv, zarizeni, slozka);
    if (v == VysledekStartu::Zruseno) return ExitFailed;
    if (v != VysledekStartu::Spusteno) {
        std::fprintf(stderr, "qxlog: %s\n", fe.Stav().c_str());
        return ExitFailed;
    }

    const auto zacatek = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration<double>(sekund);
    bool varovano = false;
    while (mereni.Bezi()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        chyby.Vypis(terminal);
        // Said once: the status line keeps showing it while it lasts.
        if (!varovano && statistika.Cyklu() > 0 &&
            VarujPredCyklem(statistika.CyklusPosledni_us(), cfg, "a poll cycle took", terminal))
            varovano = true;
        if (mereni.Tik()) break;
        if (g_signalu > 0 || (sekund > 0 && std::chrono::steady_clock::now() - zacatek >= limit)) {
            // A terminal shows it on the status line while the stop waits.
            if (g_signalu > 0 && !terminal)
                std::fprintf(stderr, "qxlog: stopping; %s\n", kDruhySignal);
            mereni.Stop();
            break;
        }
        if (terminal)
            std::fprintf(stderr, "\r\033[KOdměřeno: %u  Uloženo: %u  %s", mereni.PocetCyklu(),
                         mereni.PocetVzorku(), fe.Stav().c_str());
    }
    zaverecnyRadek();
    return mereni.PocetChybZapisu() > 0 ? ExitWritesFailed : ExitOk;
}
