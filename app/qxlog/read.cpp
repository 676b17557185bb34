// qxlog read TASK [--channel K] [--repeat N]: read the task's channels once
// (or N times) through the dispatcher, with the task's line settings, and
// show what came back; for checking the wiring before a long run.
#include "app/qxlog/Prikazy.h"

#include "bus/Parametry.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Regional.h"
#include "task/SouborUlohy.h"
#include "task/Uloha.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage = "Usage: qxlog read TASK [--channel K] [--repeat N]\n";

// Whole decimal number within [min, max]. Empty text, trailing characters ("12x" leaves end at
// 'x'), overflow (errno set) and out-of-range values all give nothing.
std::optional<long> Cislo(const std::string& text, long min, long max) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return std::nullopt;
    return v;
}

} // namespace

int CmdRead(const QxlogArgs& args) {
    std::optional<std::string> cesta;
    std::optional<long> kanal;
    long opakovani = 1;
    for (std::size_t i = 0; i < args.words.size(); ++i) {
        const std::string& w = args.words[i];
        if (w == "--channel" || w == "--repeat") {
            if (i + 1 >= args.words.size()) {
                std::fputs(kUsage, stderr);
                return ExitUsage;
            }
            // --channel takes 0 to MaxKanalu-1 and --repeat takes 1 to INT_MAX; the value word is
            // consumed here.
            const auto v = Cislo(args.words[++i], w == "--channel" ? 0 : 1, w == "--channel" ? MaxKanalu - 1 : INT_MAX);
            if (!v) {
                std::fprintf(stderr, "qxlog: %s needs a number%s\n", w.c_str(),
                             w == "--channel" ? " from 0 to 255" : " of at least 1");
                return ExitUsage;
            }
            if (w == "--channel")
                kanal = *v;
            else
                opakovani = *v;
        } else if (!cesta) {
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

    Profil soubor;
    std::string chyba;
    if (soubor.Load(*cesta, &chyba) != Profil::LoadResult::Loaded) {
        std::fprintf(stderr, "qxlog: %s\n", chyba.c_str());
        return ExitFailed;
    }
    const RegionalSettings rs = RegionalSettings::FromEnvironment();
    // The defaults come first so that a section missing from the file leaves them in place; the
    // loads below only warn in that case.
    TCFG cfg = VychoziCFG();
    TPoleKanal kanaly = VychoziKanaly();
    cfg.JmenoUlohy = std::filesystem::path(*cesta).filename().string();
    if (!CtiUlohu(soubor, cfg))
        std::fprintf(stderr, "qxlog: %s has no \"Rozhraní\" in [Připojení]; the default interface is used\n",
                     cesta->c_str());
    if (!CtiKanaly(soubor, kanaly, rs))
        std::fprintf(stderr, "qxlog: %s has no \"Adresa\" in [Ch0]; the default channels are read\n", cesta->c_str());
    // Checked only after loading, because the channel count comes from the task.
    if (kanal && *kanal >= cfg.PocetKanalu) {
        std::fprintf(stderr, "qxlog: the task has channels 0 to %d\n", cfg.PocetKanalu - 1);
        return ExitUsage;
    }

    // The program folder: --home, else the task's own folder. Its settings
    // file says where the serial ports and libraries are.
    std::string slozka = args.home ? *args.home : std::filesystem::path(*cesta).parent_path().string();
    // A bare file name has an empty parent path, so the current directory is used.
    if (slozka.empty()) slozka = ".";
    const TZarizeni zarizeni = NactiZarizeni(slozka);

    const std::optional<TParametryRozhrani> p = ParametryRozhrani(cfg, zarizeni, rs);
    // No parameters means the interface name is not known.
    if (!p) {
        std::fprintf(stderr, "qxlog: Neznámý typ rozhraní (%s)\n", cfg.Rozhrani.c_str());
        return ExitFailed;
    }
    const uint8_t druh = p->KodRozhrani;
    if (druh == KodCOM)
        std::fprintf(stderr, "qxlog: %s on COM%d (%s), %d Bd, timeout %d ms, %d repeat(s)\n", cfg.Rozhrani.c_str(),
                     cfg.COMx_Port, zarizeni.CestaPortu(cfg.COMx_Port).c_str(), cfg.RS485_Baud, cfg.RS485_Timeout,
                     cfg.RS485_Opakovani);
    else
        std::fprintf(stderr, "qxlog: %s, %d Bd, timeout %d ms, %d repeat(s)\n", cfg.Rozhrani.c_str(), cfg.RS485_Baud,
                     cfg.RS485_Timeout, cfg.RS485_Opakovani);

    HNDL h = nullptr;
    uint32_t kod = OtevriRozhrani(druh, &h, p->Par);
    if (kod != 0) {
        // The handle is tested for null, since only a driver that left one behind needs closing.
        if (h != nullptr) ZavriRozhrani(druh, &h); // a card driver keeps its state after a failed open
        std::fprintf(stderr, "qxlog: the interface could not be opened: %u - %s\n", kod,
                     TextChybyRozhrani(druh, kod).c_str());
        return ExitFailed;
    }
    // The task's line settings are applied after a successful open; if this fails, the interface
    // is closed before returning.
    kod = NastavRozhrani(druh, h, static_cast<uint32_t>(cfg.RS485_Baud), static_cast<uint32_t>(cfg.RS485_Timeout),
                         static_cast<uint32_t>(cfg.RS485_Opakovani));
    if (kod != 0) {
        ZavriRozhrani(druh, &h);
        std::fprintf(stderr, "qxlog: the interface could not be set up: %u - %s\n", kod,
                     TextChybyRozhrani(druh, kod).c_str());
        return ExitFailed;
    }

    // Either the one requested channel or every channel of the task, from 0 to PocetKanalu-1.
    const int prvni = kanal ? static_cast<int>(*kanal) : 0;
    const int posledni = kanal ? static_cast<int>(*kanal) : cfg.PocetKanalu - 1;
    // Like the polling thread: parameter byte 0, data bytes as the previous
    // read of the run returned them.
    uint8_t d[4] = {0, 0, 0, 0};
    bool vse_ok = true;
    // One reply buffer is reused for every read, and its first four bytes are printed.
    TBuffer reply{};
    for (long n = 0; n < opakovani; ++n) {
        for (int k = prvni; k <= posledni; ++k) {
            const TKanal& ch = kanaly[static_cast<std::size_t>(k)];
            uint8_t parametr = 0, status = 0;
            CtiKanal(druh, h, ch.Adresa, ch.Funkce, ch.Perif, parametr, d[0], d[1], d[2], d[3], status, reply.data());
            std::string vysledek;
            std::string hodnota = "-";
            // Status 0 is success, and only then is the value decoded. Any other status leaves the
            // value "-" and makes the exit code report failed reads.
            if (status == 0) {
                vysledek = "0 - " + TextChybyRozhrani(druh, 0);
                TZivaHodnota zh = ZivaHodnota(ch);
                DekodujHodnotu(ch, reply.data(), rs, zh);
                hodnota = zh.HodnotaS;
            } else {
                vse_ok = false;
                // As the status bar shows a failed channel read.
                vysledek = "Chyba komunikace (" + std::to_string(status) + " - " + TextChybyRozhrani(druh, status) + ")";
            }
            std::string doba = "-";
            if (const TDataZaklad* diag = DiagnostikaRozhrani(druh, h)) {
                char b[32];
                // DobaRoz is in tenths of a millisecond: 123 prints as "12.3 ms".
                std::snprintf(b, sizeof b, "%u.%u ms", diag->Diag_AktualniZ.DobaRoz / 10, diag->Diag_AktualniZ.DobaRoz % 10);
                doba = b;
            }
            std::printf("%d\t%s\t%s\tstatus 0x%02X\tdata %02X %02X %02X %02X\tvalue %s\t%s\n", k, ch.Nazev.c_str(),
                        vysledek.c_str(), parametr, reply[0], reply[1], reply[2], reply[3], hodnota.c_str(),
                        doba.c_str());
            // Flushed after each line so a pipe sees each result as soon as it is read.
            std::fflush(stdout);
        }
    }
    ZavriRozhrani(druh, &h);
    // The exit code is ExitSomeReadsFailed if any read in any repeat failed.
    return vse_ok ? ExitOk : ExitSomeReadsFailed;
}
