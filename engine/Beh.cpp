#include "engine/Beh.h"

#include <typeinfo>

#include <cxxabi.h>

#include "task/Nastaveni.h"

namespace {

// A listener's type by its name in the code: front ends' own listeners are
// told apart by it.
std::string JmenoTypu(const TOdberMereni& o) {
    const char* mangled = typeid(o).name();
    int stav = 0;
    char* jmeno = abi::__cxa_demangle(mangled, nullptr, nullptr, &stav);
    std::string s = stav == 0 && jmeno ? jmeno : mangled;
    std::free(jmeno);
    return s;
}

} // namespace

TNastaveniBehu NactiNastaveniBehu(const std::string& slozka) {
    TNastaveniBehu n;
    n.SlozkaDat = slozka;
    n.Zarizeni = NactiZarizeni(slozka);
    n.Synchronizace_ms = NactiSynchronizaci(slozka);
    return n;
}

TNastaveniPublikace PublikaceUlohy(const TDokument& dokument, const std::string& slozkaUlohy) {
    TNastaveniPublikace n;
    n.Mqtt = dokument.Mqtt;
    n.Slozka = slozkaUlohy;
    return n;
}

TBeh::TBeh(FrontEnd& frontEnd, const RegionalSettings& rs, int trend_minut)
    : m_trend(trend_minut), m_publikace(rs), m_mereni(frontEnd, rs) {
    // The one order of every front end: the chart's store and the statistics
    // see a sample before the publisher sends it; a front end's own
    // listeners come after.
    m_mereni.PridejOdber(&m_trend);
    m_mereni.PridejOdber(&m_statistika);
    // Follows every run; it publishes only while the task asks for it.
    m_mereni.PridejOdber(&m_publikace);
}

TBeh::~TBeh() = default;

void TBeh::PridejOdber(TOdberMereni* o) {
    if (m_mereni.Bezi() || o == nullptr) return;
    m_mereni.PridejOdber(o);
    if (std::find(m_odbery.begin(), m_odbery.end(), o) == m_odbery.end()) m_odbery.push_back(o);
}

void TBeh::OdeberOdber(TOdberMereni* o) {
    if (m_mereni.Bezi()) return;
    m_mereni.OdeberOdber(o);
    std::erase(m_odbery, o);
}

VysledekStartu TBeh::Start(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv,
                           const TNastaveniBehu& nastaveni, TNastaveniPublikace publikace) {
    if (m_mereni.Bezi()) return VysledekStartu::Chyba;
    m_statistika.NastavOdhad(OdhadCykluUs(cfg, kanaly));
    m_popis.clear();
    m_popis.push_back("odběr: trend");
    m_popis.push_back("odběr: statistika linky");
    m_popis.push_back("odběr: publikace MQTT");
    for (const TOdberMereni* o : m_odbery)
        m_popis.push_back("odběr fronty: " + JmenoTypu(*o));
    m_popis.push_back("složka dat: " + nastaveni.SlozkaDat);
    m_popis.push_back("port COM" + std::to_string(cfg.COMx_Port) + ": " +
                      nastaveni.Zarizeni.CestaPortu(cfg.COMx_Port));
    m_popis.push_back("synchronizace: " + std::to_string(nastaveni.Synchronizace_ms) + " ms");
    m_popis.push_back("perioda: " + std::to_string(PeriodaMsZKodu(cfg.PeriodaMereni)) + " ms");
    m_popis.push_back("odhad cyklu: " + std::to_string(m_statistika.Odhad_us()) + " us");
    m_popis.push_back("MQTT: " + std::string(publikace.Mqtt.Zapnuto ? "zapnuto " : "vypnuto ") +
                      publikace.Mqtt.Server + ":" + std::to_string(publikace.Mqtt.Port) +
                      ", složka hesla " + publikace.Slozka);
    m_publikace.Nastav(std::move(publikace));
    m_mereni.NastavSynchronizaci(nastaveni.Synchronizace_ms);
    return m_mereni.Start(cfg, kanaly, archiv, nastaveni.Zarizeni, nastaveni.SlozkaDat);
}
