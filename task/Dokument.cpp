#include "task/Dokument.h"

#include <filesystem>

#include "task/Slozka.h"
#include "task/SouborUlohy.h"

TDokument::TDokument() : Uloha(VychoziCFG()), Kanaly(VychoziKanaly()), Mqtt(VychoziMqtt()) {}

void TDokument::Novy() {
    Uloha = VychoziCFG();
    Kanaly = VychoziKanaly();
    Mqtt = VychoziMqtt();
    m_soubor.clear();
}

std::string TDokument::Cesta(const std::string& slozka) const {
    return CestaUlohy(slozka, Uloha);
}

namespace {

// What a load of the file finds, before anything is taken from it.
TNacteniUlohy Prohledni(const Profil& p, Profil::LoadResult r, std::string chyba) {
    TNacteniUlohy n;
    n.Chyba = std::move(chyba);
    switch (r) {
    case Profil::LoadResult::Unreadable:
        n.Vysledek = TNacteniUlohy::Stav::Necitelna;
        break;
    case Profil::LoadResult::Missing:
        n.Vysledek = TNacteniUlohy::Stav::Chybi;
        break;
    case Profil::LoadResult::Loaded:
        n.Vysledek =
            JeSouborUlohy(p) ? TNacteniUlohy::Stav::Nactena : TNacteniUlohy::Stav::NeniUloha;
        break;
    }
    return n;
}

} // namespace

TNacteniUlohy TDokument::NactiSoubor(const std::string& cesta, const std::string& jmeno,
                                     const RegionalSettings& rs) {
    Profil p;
    std::string chyba;
    const Profil::LoadResult r = p.Load(cesta, &chyba);
    TNacteniUlohy n = Prohledni(p, r, std::move(chyba));
    if (!n.Prevzato()) return n;
    // Over the defaults: what the file lacks is the default, never what the
    // document held before.
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = jmeno;
    TPoleKanal kanaly = VychoziKanaly();
    TMqtt mqtt = VychoziMqtt();
    n.MaRozhrani = CtiUlohu(p, cfg);
    n.MaKanaly = CtiKanaly(p, kanaly, rs);
    CtiMqtt(p, mqtt);
    Uloha = std::move(cfg);
    Kanaly = kanaly;
    Mqtt = std::move(mqtt);
    m_soubor = n.Vysledek == TNacteniUlohy::Stav::Nactena ? cesta : std::string();
    return n;
}

TNacteniUlohy TDokument::Nacti(const std::string& cesta, const RegionalSettings& rs) {
    return NactiSoubor(cesta, std::filesystem::path(cesta).filename().string(), rs);
}

TNacteniUlohy TDokument::NactiZeSlozky(const std::string& slozka, const std::string& jmeno,
                                       const RegionalSettings& rs) {
    TCFG c;
    c.JmenoUlohy = jmeno.empty() ? std::string(VychoziJmenoUlohy) : jmeno;
    return NactiSoubor(CestaUlohy(slozka, c), c.JmenoUlohy, rs);
}

TNacteniUlohy TDokument::Zkus(const std::string& slozka, const std::string& jmeno) {
    TCFG c;
    c.JmenoUlohy = jmeno;
    Profil p;
    std::string chyba;
    const Profil::LoadResult r = p.Load(CestaUlohy(slozka, c), &chyba);
    return Prohledni(p, r, std::move(chyba));
}

std::string TDokument::Uloz(const std::string& cesta, const RegionalSettings& rs) {
    Profil p;
    std::string chyba;
    // An existing file that cannot be read is not replaced: what it holds
    // beside the written keys would be lost.
    if (p.Load(cesta, &chyba) == Profil::LoadResult::Unreadable) return chyba;
    // One replace for all three: a power cut leaves the old file or the new
    // one, never the new fields with the old channels.
    ZapisUlohu(p, Uloha);
    ZapisKanaly(p, Uloha, Kanaly, rs);
    ZapisMqtt(p, Mqtt);
    chyba = p.Save(cesta);
    if (chyba.empty()) m_soubor = cesta;
    return chyba;
}

std::string TDokument::UlozDoSlozky(const std::string& slozka, const RegionalSettings& rs) {
    return Uloz(Cesta(slozka), rs);
}

bool TDokument::LisiSeOdSouboru(const std::string& cesta, const RegionalSettings& rs) const {
    // [MQTT] as a load would read it; a missing or unreadable file, or one
    // without the section, holds the defaults.
    TMqtt mqttSouboru = VychoziMqtt();
    Profil soubor;
    if (soubor.Load(cesta) == Profil::LoadResult::Loaded) CtiMqtt(soubor, mqttSouboru);
    return Mqtt != mqttSouboru || UlohaLisiSeOd(cesta, Uloha, Kanaly, rs);
}

bool TDokument::LisiSeOdSouboruVeSlozce(const std::string& slozka,
                                        const RegionalSettings& rs) const {
    return LisiSeOdSouboru(Cesta(slozka), rs);
}
