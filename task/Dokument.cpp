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

TNacteniUlohy TDokument::NactiProfil(const Profil& p, Profil::LoadResult r, std::string chyba,
                                     const RegionalSettings& rs) {
    TNacteniUlohy n;
    n.Chyba = std::move(chyba);
    switch (r) {
    case Profil::LoadResult::Unreadable:
        n.Vysledek = TNacteniUlohy::Stav::Necitelna;
        return n;
    case Profil::LoadResult::Missing:
        n.Vysledek = TNacteniUlohy::Stav::Chybi;
        break;
    case Profil::LoadResult::Loaded:
        if (!JeSouborUlohy(p)) {
            n.Vysledek = TNacteniUlohy::Stav::NeniUloha;
            return n;
        }
        n.Vysledek = TNacteniUlohy::Stav::Nactena;
        break;
    }
    // Over the defaults: what the file lacks is the default, never what the
    // document held before.
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = Uloha.JmenoUlohy;
    TPoleKanal kanaly = VychoziKanaly();
    TMqtt mqtt = VychoziMqtt();
    n.MaRozhrani = CtiUlohu(p, cfg);
    n.MaKanaly = CtiKanaly(p, kanaly, rs);
    CtiMqtt(p, mqtt);
    Uloha = std::move(cfg);
    Kanaly = kanaly;
    Mqtt = std::move(mqtt);
    return n;
}

TNacteniUlohy TDokument::Nacti(const std::string& cesta, const RegionalSettings& rs) {
    Profil p;
    std::string chyba;
    const Profil::LoadResult r = p.Load(cesta, &chyba);
    const std::string jmeno = Uloha.JmenoUlohy;
    Uloha.JmenoUlohy = std::filesystem::path(cesta).filename().string();
    TNacteniUlohy n = NactiProfil(p, r, std::move(chyba), rs);
    if (!n.Prevzato()) Uloha.JmenoUlohy = jmeno;
    else m_soubor = n.Vysledek == TNacteniUlohy::Stav::Nactena ? cesta : std::string();
    return n;
}

TNacteniUlohy TDokument::NactiZeSlozky(const std::string& slozka, const std::string& jmeno,
                                       const RegionalSettings& rs) {
    TCFG c;
    c.JmenoUlohy = jmeno.empty() ? std::string(VychoziJmenoUlohy) : jmeno;
    const std::string cesta = CestaUlohy(slozka, c);
    Profil p;
    std::string chyba;
    const Profil::LoadResult r = p.Load(cesta, &chyba);
    const std::string predtim = Uloha.JmenoUlohy;
    Uloha.JmenoUlohy = c.JmenoUlohy;
    TNacteniUlohy n = NactiProfil(p, r, std::move(chyba), rs);
    if (!n.Prevzato()) Uloha.JmenoUlohy = predtim;
    else m_soubor = n.Vysledek == TNacteniUlohy::Stav::Nactena ? cesta : std::string();
    return n;
}

TNacteniUlohy TDokument::Zkus(const std::string& slozka, const std::string& jmeno) {
    TCFG c;
    c.JmenoUlohy = jmeno;
    Profil p;
    TNacteniUlohy n;
    switch (p.Load(CestaUlohy(slozka, c), &n.Chyba)) {
    case Profil::LoadResult::Missing:
        n.Vysledek = TNacteniUlohy::Stav::Chybi;
        break;
    case Profil::LoadResult::Unreadable:
        n.Vysledek = TNacteniUlohy::Stav::Necitelna;
        break;
    case Profil::LoadResult::Loaded:
        n.Vysledek = JeSouborUlohy(p) ? TNacteniUlohy::Stav::Nactena : TNacteniUlohy::Stav::NeniUloha;
        break;
    }
    return n;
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
