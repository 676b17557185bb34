// qxlog scan TASK [--from A] [--to B] [--perif P]: read every address of a
// range once with the task's interface and line settings and list the ones
// that answered: the address in decimal, the module status byte and the four
// data bytes in hex; a module that answered with a bad frame with its code.
#include "app/qxlog/Prikazy.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/qxlog/Uloha.h"
#include "engine/HledaniModulu.h"

namespace {

constexpr const char* kUsage = "Usage: qxlog scan TASK [--from A] [--to B] [--perif P]\n";

// A scan stopped by Ctrl+C (or SIGTERM) ends as a shell reports a program
// that Ctrl+C ended.
constexpr int ExitPreruseno = 128 + SIGINT;

volatile sig_atomic_t g_preruseno = 0;
void PriSignalu(int) {
    g_preruseno = 1;
}

std::optional<long> Cislo(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > NejvyssiAdresa) return std::nullopt;
    return v;
}

} // namespace

int CmdScan(const QxlogArgs& args) {
    std::optional<std::string> cesta;
    const TRozsahHledani vychozi;
    long od = vychozi.Od, po = vychozi.Do, perif = vychozi.Perif;
    for (std::size_t i = 0; i < args.words.size(); ++i) {
        const std::string& w = args.words[i];
        if (w == "--from" || w == "--to" || w == "--perif") {
            const std::optional<long> v =
                i + 1 < args.words.size() ? Cislo(args.words[++i]) : std::nullopt;
            if (!v) {
                std::fprintf(stderr, "qxlog: %s needs a number from 0 to %d\n", w.c_str(),
                             NejvyssiAdresa);
                return ExitUsage;
            }
            (w == "--from" ? od : w == "--to" ? po : perif) = *v;
        } else if (!cesta && !w.starts_with("--")) {
            cesta = w;
        } else {
            std::fputs(kUsage, stderr);
            return ExitUsage;
        }
    }
    if (!cesta) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    if (od > po) {
        std::fprintf(stderr, "qxlog: --from %ld is above --to %ld\n", od, po);
        return ExitUsage;
    }

    const std::optional<UlohaQxlog> u = NactiUlohuQxlog(*cesta, args.home);
    if (!u) return ExitFailed;

    struct sigaction sa {};
    sa.sa_handler = PriSignalu;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    OhlasRozhrani(*u);
    THledaniModulu hledani;
    hledani.Spust(u->dokument.Uloha, u->zarizeni, u->rs,
                  {uint8_t(od), uint8_t(po), uint8_t(perif)});
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    size_t nalezeno = 0;
    uint32_t ukazano = 0; // the progress the terminal shows
    TPrubehHledani p;
    do {
        // A signal does not end the wait: it is noticed within its bound.
        p = hledani.Cekej(std::chrono::milliseconds(100));
        if (g_preruseno) hledani.Zrus();
        for (const TNalezenyModul& m : p.Nove) {
            if (terminal) std::fputs("\r\033[K", stderr);
            std::printf("%u\t%02X\t%02X %02X %02X %02X", m.Adresa, m.StatusModulu, m.Data[0],
                        m.Data[1], m.Data[2], m.Data[3]);
            if (m.Kod != 0) std::printf("\t%s", m.Detail.c_str());
            std::printf("\n");
            std::fflush(stdout);
        }
        nalezeno += p.Nove.size();
        if (terminal && p.Prohledano > 0 && (p.Prohledano != ukazano || !p.Nove.empty()))
            std::fprintf(stderr, "\r\033[Kscanning: %u of %u", p.Prohledano, p.Celkem);
        ukazano = p.Prohledano;
    } while (!p.Skonceno);
    if (!p.ChybaOtevreni.empty()) {
        OhlasChybuRozhrani(u->dokument.Uloha, p.ChybaOtevreni);
        return ExitFailed;
    }
    if (terminal) std::fputs("\r\033[K", stderr);
    if (p.Zruseno)
        std::fprintf(stderr, "qxlog: scan interrupted after %u address(es)\n", p.Prohledano);
    std::fprintf(stderr, "qxlog: %zu module(s) answered at addresses %ld to %ld, peripheral %ld\n",
                 nalezeno, od, po, perif);
    // A scan cut short covered only part of the range: whatever it found,
    // a script must not take it for the whole answer.
    if (p.Zruseno) return ExitPreruseno;
    return nalezeno == 0 ? ExitSomeReadsFailed : ExitOk;
}
