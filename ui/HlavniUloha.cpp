// The main window's task commands: new, open, save, the unsaved-changes
// question, the channel and MQTT dialogs. The task itself is the document's
// (task/Dokument.h); the window moves it to and from its fields.
#include "ui/Hlavni.h"

#include <QFileInfo>

#include "engine/Beh.h"
#include "task/Nastaveni.h"
#include "task/SouborUlohy.h"
#include "ui/DefiniceKanalu.h"
#include "ui/PublikovaniMqtt.h"
#include "ui/SkupinaHodnoty.h"
#include "ui/SkupinaUloha.h"
#include "ui/Texty.h"
#include "ui/Upozorneni.h"

QString Hlavni::NactiPamatovanouUlohu() {
    // Start-up: the remembered task; a missing file leaves the defaults
    // under the remembered name. A remembered file that is no task is
    // neither taken nor later saved over: the window starts as with a new
    // task.
    TCFG nastaveni = VychoziCFG();
    NactiNastaveni(m_slozka, nastaveni);
    const QString odmitnuto = NelzeOtevritUlohu(nastaveni.JmenoUlohy);
    if (odmitnuto.isEmpty())
        m_dok.NactiZeSlozky(m_slozka, nastaveni.JmenoUlohy, m_rs);
    else
        m_dok.Novy();
    return odmitnuto;
}

void Hlavni::NulujPocty() {
    m_hodnoty->NastavPocetVzorku(0);
    m_hodnoty->NastavPocetChybZapisu(0);
    m_beh->Rizeni().NulujPocetCyklu();
    m_hodnoty->NastavPocetCyklu(0);
}

QString Hlavni::NelzeOtevritUlohu(const std::string& jmeno) const {
    const TNacteniUlohy n = TDokument::Zkus(m_slozka, jmeno);
    switch (n.Vysledek) {
    case TNacteniUlohy::Stav::Nactena:
    case TNacteniUlohy::Stav::Chybi:
        return {};
    case TNacteniUlohy::Stav::Necitelna:
        return Q(n.Chyba);
    case TNacteniUlohy::Stav::NeniUloha:
        break;
    }
    return tr("Soubor %1 není měřicí úloha.")
        .arg(Q(jmeno.empty() ? std::string(VychoziJmenoUlohy) : jmeno));
}

void Hlavni::UkazUlohu() {
    ZapisOkno(m_dok.Uloha);
    NulujPocty();
    InitOknoMereni(m_dok.Kanaly, m_dok.Uloha.PocetKanalu);
}

bool Hlavni::VyresZmeny(bool* zahozeno) {
    // The window's fields are the task's until a save or a start reads them:
    // compared as the window shows them. The MQTT settings, edited in their
    // own dialog, are kept in the document until "Uložit".
    TDokument okno = m_dok;
    std::string ignorovano;
    PrectiOkno(okno.Uloha, ignorovano);
    if (!okno.LisiSeOdSouboruVeSlozce(m_slozka, m_rs)) return true;
    const QString jmeno =
        Q(m_dok.Uloha.JmenoUlohy.empty() ? VychoziJmenoUlohy : m_dok.Uloha.JmenoUlohy);
    switch (m_dotazy.Zeptej(tr("Úloha obsahuje neuložené změny."),
                            tr("Uložit změny v úloze %1?").arg(jmeno))) {
    case Upozorneni::Ano: {
        m_dok.Uloha = okno.Uloha;
        const std::string chyba = m_dok.UlozDoSlozky(m_slozka, m_rs);
        if (!chyba.empty()) ZobrazStav(Q(chyba));
        return chyba.empty();
    }
    case Upozorneni::Ne:
        if (zahozeno) *zahozeno = true;
        return true;
    default:
        return false;
    }
}

void Hlavni::Button5Click() {
    if (!VyresZmeny()) return;
    if (!m_dotazy.Potvrd(tr("Bude vytvořena nová měřicí úloha."),
                         tr("Opravdu ji chcete vytvořit?")))
        return;
    m_dok.Novy();
    UkazUlohu();
}

void Hlavni::Button6Click() {
    if (!VyresZmeny()) return;
    const QString vyber = m_dotazy.OtevritUlohu(m_uloha->Jmeno());
    if (vyber.isEmpty()) return;
    // Task files live in the program folder; only the chosen name counts.
    const std::string jmeno = S(QFileInfo(vyber).fileName());
    // Any other file is refused, and the window keeps the task it has.
    if (const QString chyba = NelzeOtevritUlohu(jmeno); !chyba.isEmpty()) {
        ZobrazStav(chyba);
        return;
    }
    m_dok.NactiZeSlozky(m_slozka, jmeno, m_rs);
    UkazUlohu();
}

void Hlavni::Button7Click() {
    const QString vyber = m_dotazy.UlozitUlohu(m_uloha->Jmeno());
    if (vyber.isEmpty()) return;
    m_dok.Uloha.JmenoUlohy = S(QFileInfo(vyber).fileName());
    m_uloha->NastavJmeno(Q(m_dok.Uloha.JmenoUlohy));
    std::string ignorovano;
    PrectiOkno(m_dok.Uloha, ignorovano);
    ZobrazStav(Q(m_dok.UlozDoSlozky(m_slozka, m_rs)));
}

void Hlavni::UlozitDoSouboru() {
    if (m_dok.Soubor().empty()) {
        Button7Click();
        return;
    }
    std::string ignorovano;
    PrectiOkno(m_dok.Uloha, ignorovano);
    const std::string chyba = m_dok.Uloz(m_dok.Soubor(), m_rs);
    // Nothing else shows that the keys did anything.
    ZobrazStav(chyba.empty() ? tr("Úloha %1 uložena.").arg(Q(m_dok.Uloha.JmenoUlohy)) : Q(chyba));
}

void Hlavni::Button3Click() {
    // Edits the task's file does not hold are offered for saving, as before
    // a new or another task; "Ne" ends without them.
    bool zahozeno = false;
    if (!VyresZmeny(&zahozeno)) return;
    if (!m_dotazy.Potvrd(tr("Program bude ukončen."), tr("Opravdu ho chcete ukončit?"))) return;
    TCFG okno = m_dok.Uloha;
    std::string ignorovano;
    PrectiOkno(zahozeno ? okno : m_dok.Uloha, ignorovano);
    std::string chyba = UlozNastaveni(m_slozka, zahozeno ? okno : m_dok.Uloha);
    if (chyba.empty() && !zahozeno) chyba = m_dok.UlozDoSlozky(m_slozka, m_rs);
    if (!chyba.empty()) {
        // The task was not saved: stay open and say why, rather than end
        // the program and lose it. The title-bar button still closes.
        ZobrazStav(Q(chyba));
        return;
    }
    m_zmenyVyreseny = true;
    close();
}

void Hlavni::Button4Click() {
    std::string ignorovano;
    PrectiOkno(m_dok.Uloha, ignorovano);
    DefiniceKanalu dlg(m_rs, this);
    dlg.KodRozhrani = KodRozhraniPodleJmena(m_dok.Uloha.Rozhrani).value_or(0);
    dlg.Kanal = m_dok.Kanaly;
    dlg.PocetKanalu = uint32_t(std::max(0, m_dok.Uloha.PocetKanalu));
    if (dlg.exec() == QDialog::Accepted) {
        m_dok.Kanaly = dlg.Kanal;
        m_dok.Uloha.PocetKanalu = int32_t(dlg.PocetKanalu);
        ZapisOkno(m_dok.Uloha);
        InitOknoMereni(m_dok.Kanaly, m_dok.Uloha.PocetKanalu);
    }
}

void Hlavni::ButtonMqttClick() {
    PublikovaniMqtt dlg(this);
    dlg.Mqtt = m_dok.Mqtt;
    dlg.JmenoUlohy = S(m_uloha->Jmeno());
    dlg.Slozka = m_slozka;
    dlg.Zobraz();
    if (dlg.exec() == QDialog::Accepted) m_dok.Mqtt = dlg.Mqtt;
}
