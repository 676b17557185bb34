/*
 * Gathers what several qxlog commands share: loading a task file into a document, finding the
 * program folder and its devices, announcing and opening the task's interface, and warning when a
 * poll cycle outlasts the archive period. NactiUlohuQxlog runs NactiDokumentQxlog and then derives
 * the folder and devices from the task's path. OtevriRozhraniQxlog prints the announcement first,
 * then opens through OtevriRozhraniUlohy, and reports a failure with OhlasChybuRozhrani. The
 * regional settings read at load time are the same ones later passed to the open.
 */
#include "app/qxlog/Uloha.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bus/Parametry.h"
#include "engine/Statistika.h"
#include "task/Nastaveni.h"
#include "task/Slozka.h"

std::optional<TDokument> NactiDokumentQxlog(const std::string& cesta, const RegionalSettings& rs,
                                            TNacteniUlohy& nacteni, const char* predpona) {
    TDokument d;
    nacteni = d.Nacti(cesta, rs);
    // Only a loaded document is returned; every other outcome prints one line and gives nothing.
    switch (nacteni.Vysledek) {
    case TNacteniUlohy::Stav::Nactena:
        return d;
    case TNacteniUlohy::Stav::NeniUloha:
        std::fprintf(stderr,
                     "%sqxlog: %s is not a task file: it has neither \"Rozhraní\" in [Připojení] "
                     "nor \"Adresa\" in [Ch0]\n",
                     predpona, cesta.c_str());
        return std::nullopt;
    case TNacteniUlohy::Stav::Chybi:
    // A missing or unreadable file has no message of its own; the loader's text in nacteni.Chyba
    // says why.
    case TNacteniUlohy::Stav::Necitelna:
        break;
    }
    std::fprintf(stderr, "%sqxlog: %s\n", predpona, nacteni.Chyba.c_str());
    return std::nullopt;
}

std::optional<UlohaQxlog> NactiUlohuQxlog(const std::string& cesta,
                                          const std::optional<std::string>& home) {
    UlohaQxlog u;
    // Read before the load because the document is parsed with them, and kept in the result for
    // opening the interface later.
    u.rs = RegionalSettings::FromEnvironment();
    TNacteniUlohy nacteni;
    std::optional<TDokument> d = NactiDokumentQxlog(cesta, u.rs, nacteni);
    // The refusal has already been printed by NactiDokumentQxlog.
    if (!d) return std::nullopt;
    u.dokument = std::move(*d);
    // A missing interface or missing channels is not a refusal: the document keeps the defaults
    // and only a warning is printed.
    if (!nacteni.MaRozhrani)
        std::fprintf(
            stderr, "qxlog: %s has no \"Rozhraní\" in [Připojení]; the default interface is used\n",
            cesta.c_str());
    if (!nacteni.MaKanaly)
        std::fprintf(stderr,
                     "qxlog: %s has no \"Adresa\" in [Ch0]; the default channels are read\n",
                     cesta.c_str());
    // The program folder's settings file says where the serial ports and
    // libraries are.
    u.slozka = SlozkaProgramu(home, SlozkaSouboru(cesta));
    u.zarizeni = NactiZarizeni(u.slozka);
    return u;
}

void OhlasRozhrani(const UlohaQxlog& u) {
    const TCFG& cfg = u.dokument.Uloha;
    const std::optional<uint8_t> kod = KodRozhraniPodleJmena(cfg.Rozhrani);
    // KodRozhraniPodleJmena gives an empty optional for an unknown name, and an empty optional
    // compares unequal to every code, so such a name falls through to the last, generic line.
    if (kod == uint8_t(KodCOM))
        std::fprintf(stderr, "qxlog: %s on COM%d (%s), %d Bd, timeout %d ms, %d repeat(s)\n",
                     cfg.Rozhrani.c_str(), cfg.COMx_Port,
                     u.zarizeni.CestaPortu(cfg.COMx_Port).c_str(), cfg.RS485_Baud,
                     cfg.RS485_Timeout, cfg.RS485_Opakovani);
    else if (kod == KodModbusRTU)
        std::fprintf(stderr, "qxlog: %s on COM%d (%s), %d Bd, 8%s%d, timeout %d ms, %d repeat(s)\n",
                     cfg.Rozhrani.c_str(), cfg.COMx_Port,
                     u.zarizeni.CestaPortu(cfg.COMx_Port).c_str(), cfg.RS485_Baud,
                     cfg.Parita.c_str(), cfg.StopBity, cfg.RS485_Timeout, cfg.RS485_Opakovani);
    else if (kod == KodModbusTCP)
        std::fprintf(stderr, "qxlog: %s at %s port %d, timeout %d ms, %d repeat(s)\n",
                     cfg.Rozhrani.c_str(), cfg.QX3870U_IP.c_str(), cfg.TCP_Port,
                     cfg.QX3870U_Timeout, cfg.RS485_Opakovani);
    else
        std::fprintf(stderr, "qxlog: %s, %d Bd, timeout %d ms, %d repeat(s)\n",
                     cfg.Rozhrani.c_str(), cfg.RS485_Baud, cfg.RS485_Timeout, cfg.RS485_Opakovani);
}

void OhlasChybuRozhrani(const TCFG& cfg, const std::string& detail) {
    // For an unknown interface name the detail is printed with the name beside it, instead of the
    // "could not be opened" line.
    if (!KodRozhraniPodleJmena(cfg.Rozhrani))
        std::fprintf(stderr, "qxlog: %s (%s)\n", detail.c_str(), cfg.Rozhrani.c_str());
    else
        std::fprintf(stderr, "qxlog: the interface could not be opened: %s\n", detail.c_str());
}

bool OtevriRozhraniQxlog(const UlohaQxlog& u, uint8_t& druh, HNDL& h) {
    OhlasRozhrani(u);
    std::string detail;
    // Only KodOK counts as success; druh and h are filled by OtevriRozhraniUlohy.
    if (OtevriRozhraniUlohy(u.dokument.Uloha, u.zarizeni, u.rs, druh, h, detail) == KodOK)
        return true;
    OhlasChybuRozhrani(u.dokument.Uloha, detail);
    return false;
}

bool VarujPredCyklem(int64_t cyklus_us, const TCFG& cfg, const char* co, bool terminal,
                     const char* predpona) {
    const int32_t perioda = PeriodaMsZKodu(cfg.PeriodaMereni);
    // Only whether VarovaniCyklu returns text matters here; the message itself is built below.
    if (VarovaniCyklu(cyklus_us, perioda).empty()) return false;
    std::fprintf(
        stderr,
        "%s%sqxlog: warning: %s %lld ms, longer than the archive period of %d ms; samples will "
        "repeat values\n",
        terminal ? "\r\033[K" : "", predpona, co, static_cast<long long>((cyklus_us + 500) / 1000),
        perioda);
    return true;
}
