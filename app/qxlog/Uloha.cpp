#include "app/qxlog/Uloha.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bus/Parametry.h"
#include "engine/Statistika.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Slozka.h"
#include "task/SouborUlohy.h"

std::optional<UlohaQxlog> NactiUlohuQxlog(const std::string& cesta,
                                          const std::optional<std::string>& home) {
    Profil soubor;
    std::string chyba;
    if (soubor.Load(cesta, &chyba) != Profil::LoadResult::Loaded) {
        std::fprintf(stderr, "qxlog: %s\n", chyba.c_str());
        return std::nullopt;
    }
    UlohaQxlog u;
    u.rs = RegionalSettings::FromEnvironment();
    u.cfg = VychoziCFG();
    u.kanaly = VychoziKanaly();
    u.cfg.JmenoUlohy = std::filesystem::path(cesta).filename().string();
    if (!CtiUlohu(soubor, u.cfg))
        std::fprintf(stderr,
                     "qxlog: %s has no \"Rozhraní\" in [Připojení]; the default interface is used\n",
                     cesta.c_str());
    if (!CtiKanaly(soubor, u.kanaly, u.rs))
        std::fprintf(stderr, "qxlog: %s has no \"Adresa\" in [Ch0]; the default channels are read\n",
                     cesta.c_str());
    // The program folder's settings file says where the serial ports and
    // libraries are.
    u.slozka = SlozkaProgramu(home, SlozkaSouboru(cesta));
    u.zarizeni = NactiZarizeni(u.slozka);
    return u;
}

bool OtevriRozhraniQxlog(const UlohaQxlog& u, uint8_t& druh, HNDL& h) {
    const TCFG& cfg = u.cfg;
    const std::optional<TParametryRozhrani> p = ParametryRozhrani(cfg, u.zarizeni, u.rs);
    if (!p) {
        std::fprintf(stderr, "qxlog: Neznámý typ rozhraní (%s)\n", cfg.Rozhrani.c_str());
        return false;
    }
    druh = p->KodRozhrani;
    if (druh == KodCOM)
        std::fprintf(stderr, "qxlog: %s on COM%d (%s), %d Bd, timeout %d ms, %d repeat(s)\n",
                     cfg.Rozhrani.c_str(), cfg.COMx_Port, u.zarizeni.CestaPortu(cfg.COMx_Port).c_str(),
                     cfg.RS485_Baud, cfg.RS485_Timeout, cfg.RS485_Opakovani);
    else
        std::fprintf(stderr, "qxlog: %s, %d Bd, timeout %d ms, %d repeat(s)\n", cfg.Rozhrani.c_str(),
                     cfg.RS485_Baud, cfg.RS485_Timeout, cfg.RS485_Opakovani);

    h = nullptr;
    TPricina pricina;
    uint32_t kod = OtevriRozhrani(druh, &h, p->Par, &pricina);
    if (kod != 0) {
        std::fprintf(stderr, "qxlog: the interface could not be opened: %s\n",
                     DetailChybyRozhrani(druh, h, kod, &pricina).c_str());
        if (h != nullptr) ZavriRozhrani(druh, &h); // a card driver keeps its state after a failed open
        return false;
    }
    kod = NastavRozhrani(druh, h, static_cast<uint32_t>(cfg.RS485_Baud),
                         static_cast<uint32_t>(cfg.RS485_Timeout),
                         static_cast<uint32_t>(cfg.RS485_Opakovani));
    if (kod != 0) {
        std::fprintf(stderr, "qxlog: the interface could not be set up: %s\n",
                     DetailChybyRozhrani(druh, h, kod).c_str());
        ZavriRozhrani(druh, &h);
        return false;
    }
    return true;
}

bool VarujPredCyklem(int64_t cyklus_us, const TCFG& cfg, const char* co, bool terminal) {
    const int32_t perioda = PeriodyMereni[size_t(std::clamp(cfg.PeriodaMereni, 0, 12))].Ms;
    if (VarovaniCyklu(cyklus_us, perioda).empty()) return false;
    std::fprintf(
        stderr,
        "%sqxlog: warning: %s %lld ms, longer than the archive period of %d ms; samples will "
        "repeat values\n",
        terminal ? "\r\033[K" : "", co, static_cast<long long>((cyklus_us + 500) / 1000), perioda);
    return true;
}
