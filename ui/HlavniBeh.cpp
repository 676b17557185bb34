// The main window's side of a run: start and stop through the run assembly
// (engine/Beh.h), the 100 ms timer, and the engine's refreshes.
#include "ui/Hlavni.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include "engine/Beh.h"
#include "engine/Kontrola.h"
#include "engine/Statistika.h"
#include "engine/Vlakna.h"
#include "ui/Diagnostika.h"
#include "ui/ModelHodnot.h"
#include "ui/PanelMqtt.h"
#include "ui/SkupinaArchiv.h"
#include "ui/SkupinaCas.h"
#include "ui/SkupinaHodnoty.h"
#include "ui/SkupinaKanaly.h"
#include "ui/SkupinaPripojeni.h"
#include "ui/SkupinaUkladani.h"
#include "ui/SkupinaUloha.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

void Hlavni::Button2Click() {
    // The button's caption is the run's state.
    if (m_hodnoty->Bezi()) {
        m_beh->Rizeni().Stop();
        return;
    }
    std::string textChyby;
    if (!PrectiOkno(m_dok.Uloha, textChyby)) {
        ZobrazStav(PrelozJadro(TextChybyParametru(textChyby)));
        return;
    }
    // The grid's tooltips name the codes of the run's interface.
    m_hodnoty->Model().NastavDruhRozhrani(
        KodRozhraniPodleJmena(m_dok.Uloha.Rozhrani).value_or(0xFF));
    // A password file named without a folder lies beside the task.
    m_beh->Start(m_dok.Uloha, m_dok.Kanaly, *m_archiv, NactiNastaveniBehu(m_slozka),
                 PublikaceUlohy(m_dok, m_slozka));
}

void Hlavni::Timer1Timer() {
    m_hodnoty->NastavPocetCyklu(m_beh->Rizeni().PocetCyklu());
    m_cas->Zobraz(LocalNow());
    // The MQTT panel while measuring, and after the stop while the last
    // samples are still on their way.
    TStavMqtt mqtt = m_beh->Publikace().Stav();
    if (!m_beh->Rizeni().Bezi() && mqtt.Spojeni == SpojeniMqtt::Ukonceno)
        mqtt.Spojeni = SpojeniMqtt::Vypnuto;
    m_panelMqtt->Zobraz(mqtt);
    if (m_beh->Rizeni().Bezi()) m_beh->Rizeni().Tik();
    // The cycle achieved every tick; the estimate of an idle window twice a
    // second, since it reads the window's fields.
    if (m_beh->Rizeni().Bezi() || ++m_tikuOdhadu >= 5) {
        m_tikuOdhadu = 0;
        UkazCyklus();
    }
}

void Hlavni::UkazCyklus() {
    const int64_t posledni = m_beh->Statistika().CyklusPosledni_us();
    if (m_beh->Rizeni().Bezi() || (posledni > 0 && m_beh->Statistika().Bezi())) {
        const int32_t perioda = PeriodaMsZKodu(m_dok.Uloha.PeriodaMereni);
        const std::string varovani = VarovaniCyklu(posledni, perioda);
        m_hodnoty->NastavCyklus(TextCyklu(posledni, m_beh->Statistika().CyklusPrumer_us(), 0, m_rs),
                                varovani.empty() ? QString() : PrelozJadro(varovani));
        return;
    }
    // Idle: what the window's task can expect.
    TCFG cfg = m_dok.Uloha;
    std::string ignorovano;
    PrectiOkno(cfg, ignorovano);
    const int64_t odhad = OdhadCykluUs(cfg, m_dok.Kanaly);
    const std::string varovani = VarovaniCyklu(odhad, PeriodaMsZKodu(cfg.PeriodaMereni));
    m_hodnoty->NastavCyklus(TextCyklu(0, 0, odhad, m_rs),
                            varovani.empty() ? QString() : PrelozJadro(varovani));
}

void Hlavni::ZobrazMereni(const TPoleKanal& kanaly, int32_t pocet, const std::string& stav,
                          const std::string& panel) {
    if (stav != m_stavJadra) {
        m_stavJadra = stav;
        m_stavPrelozeny = PrelozJadro(stav);
    }
    if (panel != m_panelJadra) {
        m_panelJadra = panel;
        m_panelPrelozeny = PrelozJadro(panel);
    }
    m_hodnoty->Obnov(kanaly, pocet, m_panelPrelozeny, panel == PanelChyba);
    if (!m_chybaZapisu.isEmpty()) return;
    // Setting a label's text costs a relayout: most refreshes repeat it.
    if (m_stavPanel->text() != m_stavPrelozeny) m_stavPanel->setText(m_stavPrelozeny);
}

void Hlavni::ZobrazZapis(uint32_t zapsanych, uint32_t chybZapisu, const QString& chyba) {
    m_hodnoty->NastavPocetVzorku(zapsanych);
    m_hodnoty->NastavPocetChybZapisu(chybZapisu);
    if (!chyba.isEmpty()) {
        m_chybaZapisu = chyba;
        m_stavPanel->setText(chyba);
        m_hodnoty->UkazChybuZapisu(true);
    } else if (!m_chybaZapisu.isEmpty()) {
        // Written again: the reads' own state is back.
        m_chybaZapisu.clear();
        m_stavPanel->setText(m_stavPrelozeny);
        m_hodnoty->UkazChybuZapisu(false);
    }
}

void Hlavni::NastavBeh(bool bezi) {
    m_chybaZapisu.clear();
    m_hodnoty->NastavBeh(bezi);
    for (QWidget* g : std::initializer_list<QWidget*>{m_pripojeni, m_ukladani, m_uloha,
                                                      m_skupinaKanalu, m_archivniSoubory})
        g->setEnabled(!bezi);
}

void Hlavni::ZobrazPocetCyklu(uint32_t n) {
    m_hodnoty->NastavPocetCyklu(n);
}

void Hlavni::ZobrazStav(const QString& text) {
    m_stavPanel->setText(text);
    m_stavPanel->repaint();
}

QString Hlavni::Stav() const {
    return m_stavPanel->text();
}

void Hlavni::closeEvent(QCloseEvent* e) {
    // While a stop waits for the polling thread the window stays. Past the
    // regular wait a module holds the bus, maybe for minutes: the user may
    // end the program without it, after the archive write under way.
    if (m_beh->Rizeni().Konci()) {
        if (m_beh->Rizeni().CekaPresLimit() && m_dotazy.Potvrd(tr("Měření čeká na odpověď modulu."),
                                                               tr("Ukončit bez čekání na modul?")))
            m_beh->Rizeni().NecekejNaModul();
        e->ignore();
        return;
    }
    if (!m_konci) {
        // Every way out asks about edits the task's file does not hold, as
        // "Konec" does; "Zrušit" keeps the window.
        if (!m_zmenyVyreseny && !VyresZmeny()) {
            e->ignore();
            return;
        }
        m_konci = true;
        ZapamatujOkno();
        ZobrazStav(PrelozJadro("Probíhá ukončení programu ..."));
        m_timer->stop();
        m_beh->Rizeni().Zavri();
    }
    e->accept();
}
