// qxlog read TASK [--channel K] [--repeat N] [--journal]: read the task's
// channels once (or N times) through the dispatcher, with the task's line
// settings, and show what came back; for checking the wiring before a long
// run. --journal adds the interface's journal of those transactions.
#include "app/qxlog/Prikazy.h"

#include "app/qxlog/Uloha.h"
#include "bus/DavkyModbus.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Printed for every usage error except a bad number after --channel or --repeat.
constexpr const char* kUsage = "Usage: qxlog read TASK [--channel K] [--repeat N] [--journal]\n";

// The whole text must be a base-10 number from min to max. Example: Cislo("300", 0, 255), "5x" or
// an overflowing value gives nothing.
std::optional<long> Cislo(const std::string& text, long min, long max) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol sets errno only on failure, so a stale value must be cleared first.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return std::nullopt;
    return v;
}

// Tenths of a millisecond shown as decimals: 127 gives "12.7 ms".
std::string Ms(uint32_t desetiny) {
    return std::to_string(desetiny / 10) + "." + std::to_string(desetiny % 10) + " ms";
}

// The interface's counters and its journal, oldest transaction first.
void VypisZurnal(uint8_t druh, const TDataZaklad& d) {
    std::printf("journal: %u transaction(s), %u failed (%.2f %%); interface \"%s\"",
                d.Diag_CelkemSend, d.Diag_CelkemChyb, d.Diag_Chybovost,
                TextPole16(d.TypFW).c_str());
    // The serial number is printed only when it is non-empty.
    if (TextPole16(d.VyrCislo) != "")
        std::printf(", serial \"%s\"", TextPole16(d.VyrCislo).c_str());
    std::printf(", opened %s\n", d.CasSpusteni.c_str());
    // i-- > 0 counts from Pocet-1 down to 0, so the highest index, the oldest, comes first. An
    // empty journal prints only the header.
    for (size_t i = d.Diag_PosledniZ.Pocet(); i-- > 0;) {
        const TZprava& z = d.Diag_PosledniZ[i];
        // The request's first 8 bytes, the reply's first 16, and only the low byte of StatusR.
        std::printf(
            "#%u\t%s %s\trequest %s\treply %s\t%u - %s\tstatus 0x%02X\trepeats %u\tline %s\t"
            "driver %s\n",
            z.Index, z.Datum.c_str(), z.Cas.c_str(), HexBajty(z.Vyslano.data(), 8).c_str(),
            HexBajty(z.Prijato.data(), 16).c_str(), z.StatusP,
            TextKoduRozhrani(druh, z.StatusP).c_str(), z.StatusR & 0xFFu, z.Opak,
            Ms(z.Doba485).c_str(), Ms(z.DobaRoz).c_str());
    }
}

} // namespace

// Parses the options, loads the task, opens its interface and reads each chosen channel per
// repeat, one line each. If any read fails, the exit code is ExitSomeReadsFailed.
int CmdRead(const QxlogArgs& args) {
    std::optional<std::string> cesta;
    std::optional<long> kanal;
    long opakovani = 1;
    bool zurnal = false;
    // Options may come anywhere. The first other word is the task; a second one is a usage error.
    for (std::size_t i = 0; i < args.words.size(); ++i) {
        const std::string& w = args.words[i];
        if (w == "--journal") {
            zurnal = true;
        } else if (w == "--channel" || w == "--repeat") {
            if (i + 1 >= args.words.size()) {
                std::fputs(kUsage, stderr);
                return ExitUsage;
            }
            const auto v = Cislo(args.words[++i], w == "--channel" ? 0 : 1,
                                 w == "--channel" ? MaxKanalu - 1 : INT_MAX);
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

    const std::optional<UlohaQxlog> u = NactiUlohuQxlog(*cesta, args.home);
    if (!u) return ExitFailed;
    const TCFG& cfg = u->dokument.Uloha;
    // The task's own channel count bounds it too: with PocetKanalu 8, --channel 9 prints "channels
    // 0 to 7".
    if (kanal && *kanal >= cfg.PocetKanalu) {
        std::fprintf(stderr, "qxlog: the task has channels 0 to %d\n", cfg.PocetKanalu - 1);
        return ExitUsage;
    }

    uint8_t druh = 0;
    HNDL h = nullptr;
    // druh and h are filled by the call; on failure there is nothing to close.
    if (!OtevriRozhraniQxlog(*u, druh, h)) return ExitFailed;

    const int prvni = kanal ? static_cast<int>(*kanal) : 0;
    const int posledni = kanal ? static_cast<int>(*kanal) : cfg.PocetKanalu - 1;
    // Like the polling thread: parameter byte 0, data bytes as the previous
    // read of the run returned them.
    uint8_t d[4] = {0, 0, 0, 0};
    bool vse_ok = true;
    TBuffer reply{};
    // Modbus: the channels' batches, each one request, as a run reads them.
    const bool modbus = JeModbus(druh);
    // Built once, before the repeats, for the channels being read.
    const std::vector<TDavkaModbus> davky =
        modbus ? DavkyModbus(u->dokument.Kanaly, posledni + 1, prvni) : std::vector<TDavkaModbus>{};
    TBuffer replyDavky{};
    size_t davka = 0;
    uint32_t kodDavky = 0;
    for (long n = 0; n < opakovani; ++n) {
        for (int k = prvni; k <= posledni; ++k) {
            const TKanal& ch = u->dokument.Kanaly[static_cast<std::size_t>(k)];
            uint8_t parametr = 0, status = 0;
            uint32_t kod = 0;
            if (modbus) {
                // Each repeat starts again at the first batch.
                if (k == prvni) davka = 0;
                // Moves to the last batch whose first channel is not above k. Example: batches
                // starting at 0, 4 and 8 with k = 5 give batch 1.
                while (davka + 1 < davky.size() && davky[davka + 1].Prvni <= k)
                    ++davka;
                // A request goes out only at a batch's first channel. Its other channels reuse
                // that reply and code.
                if (davky[davka].Prvni == k) {
                    TVysledekCteni v;
                    kodDavky = CtiDavkuModbus(druh, h, davky[davka], replyDavky.data(), v);
                }
                kod = kodDavky;
                status = static_cast<uint8_t>(kod & 0xFFu);
                // Copies this channel's part of the batch reply into reply, for decoding and
                // printing.
                DataKanaluModbus(ch, davky[davka], replyDavky.data(), reply.data());
            } else {
                kod = CtiKanalKod(druh, h, ch.Adresa, ch.Funkce, static_cast<uint8_t>(ch.Perif),
                                  parametr, d[0], d[1], d[2], d[3], status, reply.data());
            }
            std::string vysledek;
            std::string hodnota = "-";
            // Only a zero status is decoded into a value.
            if (status == 0) {
                vysledek = "0 - " + TextChybyRozhrani(druh, 0);
                TZivaHodnota zh = ZivaHodnota(ch);
                if (modbus)
                    DekodujHodnotuModbus(ch, reply.data(), u->rs, zh);
                else
                    DekodujHodnotu(ch, reply.data(), u->rs, zh);
                hodnota = zh.HodnotaS;
            } else {
                vse_ok = false;
                // As the status bar shows a failed channel read: the full code
                // with what explains it.
                vysledek = "Chyba komunikace (" + DetailChybyRozhrani(druh, h, kod) + ")";
            }
            std::string doba = "-";
            // The last transaction's time, taken after each read. It is "-" when the interface has
            // no diagnostics.
            if (const TDataZaklad* diag = DiagnostikaRozhrani(druh, h))
                doba = Ms(diag->Diag_AktualniZ.DobaRoz);
            std::printf("%d\t%s\t%s\tstatus 0x%02X\tdata %02X %02X %02X %02X\tvalue %s\t%s\n", k,
                        ch.Nazev.c_str(), vysledek.c_str(), parametr, reply[0], reply[1], reply[2],
                        reply[3], hodnota.c_str(), doba.c_str());
            // Each line shows at once, even when stdout is a pipe.
            std::fflush(stdout);
        }
    }
    // The journal comes after all repeats and before the interface is closed.
    if (zurnal)
        if (const TDataZaklad* diag = DiagnostikaRozhrani(druh, h)) VypisZurnal(druh, *diag);
    ZavriRozhrani(druh, &h);
    return vse_ok ? ExitOk : ExitSomeReadsFailed;
}
