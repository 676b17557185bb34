#include "ui/Hlavni.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/Beh.h"
#include "engine/Kontrola.h"
#include "task/KanalyModulu.h"
#include "task/Nastaveni.h"
#include "task/Slozka.h"
#include "ui/About.h"
#include "ui/Diagnostika.h"
#include "ui/FrontEndOkno.h"
#include "ui/Jazyk.h"
#include "ui/ModelHodnot.h"
#include "ui/MrizkaHodnot.h"
#include "ui/Ovladace.h"
#include "ui/PanelMqtt.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/SkupinaArchiv.h"
#include "ui/SkupinaCas.h"
#include "ui/SkupinaHodnoty.h"
#include "ui/SkupinaKanaly.h"
#include "ui/SkupinaPripojeni.h"
#include "ui/SkupinaUkladani.h"
#include "ui/SkupinaUloha.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"
#include "ui/UmisteniOkna.h"
#include "ui/VyberPortu.h"
#include "ui/VyhledatModuly.h"
#include "ui/ZivyGraf.h"

namespace {

// Reports a left-button release on the logo's panel, or Enter or Space
// while it has the keyboard focus.
class Klikac : public QObject {
  public:
    Klikac(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            m_f();
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
                m_f();
                return true;
            }
        }
        return false;
    }

  private:
    std::function<void()> m_f;
};

} // namespace

Hlavni::Hlavni(const RegionalSettings& rs, std::string slozkaProgramu, QWidget* parent)
    : QMainWindow(parent), m_rs(rs), m_slozka(std::move(slozkaProgramu)),
      m_archiv(std::make_unique<TArchivDat>()) {
    m_frontEnd = std::make_unique<FrontEndOkno>(*this);
    m_beh = std::make_unique<TBeh>(*m_frontEnd, m_rs);

    NastavDotazy();
    Vytvor();
    m_hodnoty->Model().NastavDetailChyby(
        [this](int kanal, uint32_t kod) { return m_beh->Statistika().DetailChyby(kanal, kod); });
    const QString odmitnuto = NactiPamatovanouUlohu();
    setWindowTitle(QStringLiteral(" Vantor datalogger") + QStringLiteral("  (v.") +
                   QString::fromLatin1(Verze) + QStringLiteral(")"));
    ZapisOkno(m_dok.Uloha);
    m_hodnoty->NastavPocetVzorku(0);
    m_hodnoty->NastavPocetCyklu(0);
    m_cas->Vymaz();
    UkazCyklus();
    InitOknoMereni(m_dok.Kanaly, m_dok.Uloha.PocetKanalu);
    ZmerVychoziVelikost();
    UmistiOkno();

    if (!odmitnuto.isEmpty()) ZobrazStav(odmitnuto);

    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer1");
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Hlavni::Timer1Timer);
    m_timer->start();
}

Hlavni::~Hlavni() {
    // The chart windows go before the stores they read; the run assembly
    // then ends a run still going, before the window it reports to goes.
    if (m_timer) m_timer->stop();
    delete m_zivyGraf;
    delete m_prohlizec;
    delete m_diagnostika;
    m_beh.reset();
}

ModelHodnot& Hlavni::Model() {
    return m_hodnoty->Model();
}

void Hlavni::Vytvor() {
    setObjectName("Form1");
    // The window may be made smaller than its controls need (a small
    // screen, a window beside another): the controls then scroll.
    auto* posuv = new QScrollArea(this);
    posuv->setObjectName("PosuvOkna");
    posuv->setFrameShape(QFrame::NoFrame);
    posuv->setWidgetResizable(true);
    // Tab goes from control to control, never to the frame around them.
    posuv->setFocusPolicy(Qt::NoFocus);
    auto* central = new QWidget(posuv);
    central->setObjectName("ObsahOkna");

    m_uloha = new SkupinaUloha(central);
    m_pripojeni = new SkupinaPripojeni(central);
    m_skupinaKanalu = new SkupinaKanaly(central);
    m_ukladani = new SkupinaUkladani(central);
    m_archivniSoubory = new SkupinaArchiv(central);
    m_hodnoty = new SkupinaHodnoty(central);
    m_cas = new SkupinaCas(m_rs, central);

    VytvorPanelLoga(central);
    m_konec = Tlacitko("Button3", tr("&Konec"), central);
    m_konec->setMinimumHeight(40);
    Zkratka(m_konec, QKeySequence(Qt::CTRL | Qt::Key_Q));

    Rozvrhni(central);
    posuv->setWidget(central);
    setCentralWidget(posuv);
    VytvorStavovyRadek();
    PridejTlacitkaDat(central);
    NastavBeh(false);
    Propoj();
    NastavPoradiTab();

    setMinimumSize(NejmensiOkno);
}

// The logo's panel: "O programu" on a click, Enter or Space.
void Hlavni::VytvorPanelLoga(QWidget* central) {
    m_panel5 = new QFrame(central);
    m_panel5->setObjectName("Panel5");
    static_cast<QFrame*>(m_panel5)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel5->setCursor(Qt::PointingHandCursor);
    // Reached by Tab as well, and shows when it has the focus.
    m_panel5->setFocusPolicy(Qt::StrongFocus);
    m_panel5->setToolTip(tr("O programu"));
    m_panel5->setStyleSheet("#Panel5:focus { border: 2px solid palette(highlight); }");
    auto* image1 = new QLabel(m_panel5);
    image1->setObjectName("Image1");
    image1->setPixmap(KresliLogo(97, 40));
    image1->setCursor(Qt::PointingHandCursor);
    {
        auto* l = new QHBoxLayout(m_panel5);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(image1);
    }
    m_panel5->installEventFilter(new Klikac(m_panel5, [this] { Panel5Click(); }));
}

// The groups in two columns, the clock, the logo and "Konec" under the right one.
void Hlavni::Rozvrhni(QWidget* central) {
    auto* levy = new QVBoxLayout;
    levy->addWidget(m_uloha);
    levy->addWidget(m_pripojeni);
    levy->addWidget(m_skupinaKanalu);
    levy->addWidget(m_ukladani);
    levy->addStretch(1);
    auto* dole = new QHBoxLayout;
    dole->addWidget(m_cas, 1);
    dole->addWidget(m_panel5);
    dole->addWidget(m_konec);
    auto* pravy = new QVBoxLayout;
    pravy->addWidget(m_archivniSoubory);
    pravy->addWidget(m_hodnoty, 1);
    pravy->addLayout(dole);
    auto* vse = new QHBoxLayout(central);
    vse->addLayout(levy);
    vse->addLayout(pravy, 1);
}

void Hlavni::VytvorStavovyRadek() {
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName("StatusBar1");
    statusBar->setSizeGripEnabled(false);
    m_stavPanel = Popisek(QString(), statusBar, "StatusPanel");
    statusBar->addWidget(m_stavPanel, 1);
    m_panelMqtt = new PanelMqtt(statusBar);
    statusBar->addPermanentWidget(m_panelMqtt);
    setStatusBar(statusBar);
}

// The buttons other parts add to the groups: the MQTT settings, and seeing
// the data (the live chart and the task's archive, for the whole run or for
// the channel of the grid's row).
void Hlavni::PridejTlacitkaDat(QWidget* central) {
    auto* mqtt = new QPushButton(tr("Publikování MQTT…"), central);
    mqtt->setObjectName("ButtonMqtt");
    m_archivniSoubory->PridejTlacitko(mqtt);
    connect(mqtt, &QPushButton::clicked, this, &Hlavni::ButtonMqttClick);
    // Seeing the data: the live chart and the task's archive, for the whole
    // run or for the channel of the grid's row.
    auto* trend = Tlacitko("ButtonTrend", tr("Trend"), m_hodnoty);
    m_hodnoty->PridejDoSloupce(trend);
    connect(trend, &QPushButton::clicked, this, [this] { OtevriTrend(-1); });
    auto* archiv = Tlacitko("ButtonProhlizec", tr("Archiv"), m_hodnoty);
    m_hodnoty->PridejDoSloupce(archiv);
    connect(archiv, &QPushButton::clicked, this, [this] { OtevriProhlizec(-1); });
    m_hodnoty->PridejDoNabidky(tr("Trend kanálu"), "AkceTrendKanalu",
                               [this](int kanal) { OtevriTrend(kanal); });
    m_hodnoty->PridejDoNabidky(tr("Otevřít archiv kanálu"), "AkceArchivKanalu",
                               [this](int kanal) { OtevriProhlizec(kanal); });
}

// Every group's commands to the window's handlers.
void Hlavni::Propoj() {
    connect(m_uloha, &SkupinaUloha::NovaUloha, this, &Hlavni::Button5Click);
    connect(m_uloha, &SkupinaUloha::Otevrit, this, &Hlavni::Button6Click);
    connect(m_uloha, &SkupinaUloha::Ulozit, this, &Hlavni::Button7Click);
    connect(m_uloha, &SkupinaUloha::UlozitDoSouboru, this, &Hlavni::UlozitDoSouboru);
    connect(m_skupinaKanalu, &SkupinaKanaly::DefiniceKanalu, this, &Hlavni::Button4Click);
    connect(m_archivniSoubory, &SkupinaArchiv::VyberSoubor, this, &Hlavni::Button1Click);
    connect(m_archivniSoubory, &SkupinaArchiv::VyberAdresar, this, &Hlavni::Button8Click);
    connect(m_hodnoty, &SkupinaHodnoty::StartStop, this, &Hlavni::Button2Click);
    connect(m_hodnoty, &SkupinaHodnoty::KlikNaMrizku, this, &Hlavni::StringGrid1MouseUp);
    connect(m_konec, &QPushButton::clicked, this, &Hlavni::Button3Click);

    // Diagnosing the line: the port behind "COM n", the converters, the
    // module scan, the statistics window and the channel's statistics.
    connect(m_pripojeni, &SkupinaPripojeni::VybratPort, this, &Hlavni::VybratPortClick);
    connect(m_pripojeni, &SkupinaPripojeni::Prevodniky, this, &Hlavni::PrevodnikyClick);
    connect(m_pripojeni, &SkupinaPripojeni::CisloPortuZmeneno, this, &Hlavni::UkazZarizeniPortu);
    auto* vyhledat = Tlacitko("ButtonVyhledat", tr("Vyhledat moduly"), m_skupinaKanalu);
    m_skupinaKanalu->PridejTlacitko(vyhledat);
    connect(vyhledat, &QPushButton::clicked, this, &Hlavni::VyhledatModulyClick);
    auto* diagnostika = Tlacitko("ButtonDiagnostika", tr("Diagnostika"), m_hodnoty);
    m_hodnoty->PridejDoSloupce(diagnostika);
    connect(diagnostika, &QPushButton::clicked, this, [this] { OtevriDiagnostiku(-1); });
    m_hodnoty->PridejDoNabidky(tr("Statistika kanálu"), "AkceStatistikaKanalu",
                               [this](int kanal) { OtevriDiagnostiku(kanal); });
}

void Hlavni::ZmerVychoziVelikost() {
    // The first size: the design's, or more when every panel that can be
    // shown needs more (a larger font, another language), so that nothing
    // scrolls until the user makes the window smaller.
    m_pripojeni->UkazVsechnyPanely();
    m_archivniSoubory->UkazVsechnyPanely();
    // Measured afresh: the layouts still keep the sizes the groups had
    // before their buttons and texts came.
    QWidget* obsah = static_cast<QScrollArea*>(centralWidget())->widget();
    for (QWidget* w : obsah->findChildren<QWidget*>())
        w->updateGeometry();
    for (QLayout* l : obsah->findChildren<QLayout*>())
        l->invalidate();
    const QSize potreba = obsah->sizeHint().expandedTo(obsah->minimumSizeHint());
    m_vychoziVelikost = QSize(potreba.width(), potreba.height() + statusBar()->sizeHint().height())
                            .expandedTo(QSize(818, 583));
    // Measured: now the panel rules decide again, for the task's interface
    // and archive scheme.
    m_pripojeni->PanelyRozhrani(0);
    m_archivniSoubory->PanelyArchivu(0);
    ZapisOkno(m_dok.Uloha);
}

void Hlavni::UmistiOkno() {
    QList<QRect> obrazovky;
    if (QScreen* p = QGuiApplication::primaryScreen()) obrazovky << p->availableGeometry();
    for (QScreen* o : QGuiApplication::screens())
        if (o != QGuiApplication::primaryScreen()) obrazovky << o->availableGeometry();
    const std::optional<TOkno> ulozene = NactiOkno(m_slozka);
    const QRect misto = UmisteniOkna(ulozene, minimumSize(), m_vychoziVelikost, obrazovky);
    resize(misto.size());
    move(misto.topLeft());
    m_maximalizovat = ulozene && ulozene->Maximalizovano;
}

void Hlavni::Ukaz() {
    if (m_maximalizovat)
        showMaximized();
    else
        show();
}

void Hlavni::ZapamatujOkno() {
    // Maximized, it keeps the place it will come back to.
    const bool max = isMaximized();
    UlozOkno(m_slozka, TOkno{x(), y(), width(), height(), max}, max);
}

void Hlavni::NastavPoradiTab() {
    QList<QWidget*> poradi;
    poradi += m_uloha->PoradiTab();
    poradi += m_pripojeni->PoradiTab();
    poradi += m_skupinaKanalu->PoradiTab();
    poradi += m_ukladani->PoradiTab();
    poradi += m_archivniSoubory->PoradiTab();
    poradi += m_hodnoty->PoradiTab();
    poradi << m_panel5 << m_konec;
    for (qsizetype i = 1; i < poradi.size(); ++i)
        setTabOrder(poradi[i - 1], poradi[i]);
}

// ---------------------------------------------------------------------------

void Hlavni::ZapisOkno(const TCFG& CF) {
    m_uloha->NastavJmeno(Q(CF.JmenoUlohy));
    m_pripojeni->Zapis(CF);
    m_skupinaKanalu->NastavPocet(CF.PocetKanalu);
    m_ukladani->Zapis(CF);
    m_archivniSoubory->Zapis(CF);
}

bool Hlavni::PrectiOkno(TCFG& CF, std::string& TextChyby) {
    // Fields that do not parse keep the record's value; which rule is
    // reported, of these and of the range rules, the engine's table decides.
    std::vector<PoleUlohy> nerozebrana;
    m_pripojeni->Precti(CF, nerozebrana);
    CF.PocetKanalu = m_dok.Uloha.PocetKanalu;
    m_ukladani->Precti(CF, nerozebrana);
    m_archivniSoubory->Precti(CF, nerozebrana);
    TextChyby = PosledniChyba(CF, nerozebrana);
    return TextChyby.empty();
}

void Hlavni::InitOknoMereni(const TPoleKanal& K, int32_t PocetK) {
    m_hodnoty->Init(K, PocetK);
}

Mereni& Hlavni::Beh() {
    return m_beh->Rizeni();
}

TStatistikaLinky& Hlavni::Statistika() {
    return m_beh->Statistika();
}

TPublikaceMqtt& Hlavni::Publikace() {
    return m_beh->Publikace();
}

FrontEnd& Hlavni::Dvere() {
    return *m_frontEnd;
}

// ---------------------------------------------------------------------------

void Hlavni::ComboBox3Change() {
    m_pripojeni->ComboBox3Change();
}

void Hlavni::ComboBox5Change() {
    m_ukladani->ComboBox5Change();
}

void Hlavni::ComboBox6Change() {
    m_archivniSoubory->ComboBox6Change();
}

void Hlavni::Edit3Change() {
    m_archivniSoubory->Edit3Change();
}

void Hlavni::Panel5Click() {
    m_dotazy.OProgramu();
}

void Hlavni::StringGrid1MouseUp(int R, int C) {
    if (R < 1 || R > m_archiv->PocetKanalu || C < 0 || C >= ModelHodnot::PocetSloupcu) return;
    const QString archiv = Q(m_archiv->JmenoAktualni);
    if (archiv.isEmpty() || !QFileInfo(archiv).isFile()) return;
    // The external viewer only where the settings file names it (never one
    // found in the working folder), only for text archives and only while
    // no measurement runs; each piece of its command line its own argument.
    const QString externi = Q(NactiProhlizec(m_slozka));
    const QString jmeno = QFileInfo(archiv).fileName();
    const int tecka = int(jmeno.lastIndexOf(u'.'));
    const bool text = tecka >= 0 && jmeno.mid(tecka) == QLatin1String(".txt");
    if (!externi.isEmpty() && text && !m_beh->Rizeni().MereniBezi() &&
        QFileInfo(externi).isFile()) {
        m_dotazy.Spust(externi, ArgumentyProhlizece(*m_archiv, R));
        return;
    }
    OtevriProhlizec(R - 1);
}

void Hlavni::OtevriProhlizec(int kanal) {
    // The file the run writes to, else the archive of the window's task.
    QString archiv = Q(m_archiv->JmenoAktualni);
    TNapovedaArchivu napoveda{m_archiv->Volby, m_archiv->PocetKanalu};
    if (archiv.isEmpty() || !QFileInfo(archiv).isFile()) {
        TCFG cfg = m_dok.Uloha;
        std::string ignorovano;
        PrectiOkno(cfg, ignorovano);
        archiv = ArchivUlohy(cfg, m_slozka);
        napoveda = {uint32_t(cfg.Volby), cfg.PocetKanalu};
    }
    if (!m_prohlizec) m_prohlizec = new ProhlizecArchivu(m_rs, this);
    std::vector<int> kanaly;
    if (kanal >= 0) kanaly.push_back(kanal);
    m_prohlizec->OtevriNaPozadi(QStringList{archiv}, kanaly, &napoveda);
    m_prohlizec->show();
    m_prohlizec->raise();
    m_prohlizec->activateWindow();
}

void Hlavni::OtevriTrend(int kanal) {
    if (!m_zivyGraf) m_zivyGraf = new ZivyGraf(m_beh->Trend(), m_rs, this);
    m_zivyGraf->NastavKanaly(m_dok.Kanaly, m_dok.Uloha.PocetKanalu);
    if (kanal >= 0) m_zivyGraf->ZobrazKanal(kanal);
    m_zivyGraf->show();
    m_zivyGraf->raise();
    m_zivyGraf->activateWindow();
}

void Hlavni::UkazZarizeniPortu() {
    const std::optional<int32_t> n = m_pripojeni->CisloPortu();
    m_pripojeni->NastavZarizeniPortu(
        n && *n >= 1 && *n <= 255 ? Q(NactiZarizeni(m_slozka).CestaPortu(*n)) : QString());
}

void Hlavni::OtevriDiagnostiku(int kanal) {
    if (!m_diagnostika) m_diagnostika = new Diagnostika(m_beh->Statistika(), m_rs, this);
    m_diagnostika->show();
    m_diagnostika->raise();
    m_diagnostika->activateWindow();
    if (kanal >= 0) m_diagnostika->UkazKanal(kanal);
}

void Hlavni::VyhledatModulyClick() {
    // The scan opens the interface itself: never beside a run.
    if (m_beh->Rizeni().Bezi()) return;
    TCFG cfg = m_dok.Uloha;
    std::string ignorovano;
    PrectiOkno(cfg, ignorovano);
    std::vector<TOdpovedModulu> moduly;
    uint8_t perif = 0;
    if (!DialogVyhledat(cfg, moduly, perif) || moduly.empty()) return;
    // Edits in the window survive the refresh below.
    PrectiOkno(m_dok.Uloha, ignorovano);
    std::vector<uint8_t> adresy;
    for (const TOdpovedModulu& m : moduly)
        adresy.push_back(m.Adresa);
    m_dok.Uloha.PocetKanalu = PridejModuly(m_dok.Kanaly, m_dok.Uloha.PocetKanalu, adresy, perif,
                                           JeModbus(m_dok.Uloha.Rozhrani));
    ZapisOkno(m_dok.Uloha);
    InitOknoMereni(m_dok.Kanaly, m_dok.Uloha.PocetKanalu);
}

void Hlavni::VybratPortClick() {
    const std::optional<int32_t> n = m_pripojeni->CisloPortu();
    if (!n || *n < 1 || *n > 255) {
        ZobrazStav(PrelozJadro(TextChybyParametru("Číslo portu COMx")));
        return;
    }
    if (DialogPort(*n, Q(NactiZarizeni(m_slozka).CestaPortu(*n)))) UkazZarizeniPortu();
}

void Hlavni::PrevodnikyClick() {
    DialogPrevodniky();
}
