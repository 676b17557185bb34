#include "ui/Hlavni.h"

#include <cstdlib>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/Kontrola.h"
#include "engine/Mereni.h"
#include "engine/PublikaceMqtt.h"
#include "engine/Statistika.h"
#include "engine/Trend.h"
#include "engine/Vlakna.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Slozka.h"
#include "task/SouborUlohy.h"
#include "ui/About.h"
#include "ui/DefiniceKanalu.h"
#include "ui/Diagnostika.h"
#include "ui/FrontEndOkno.h"
#include "ui/Jazyk.h"
#include "ui/ModelHodnot.h"
#include "ui/MrizkaHodnot.h"
#include "ui/Ovladace.h"
#include "ui/PanelMqtt.h"
#include "ui/Prevodniky.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/PublikovaniMqtt.h"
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
#include "ui/Upozorneni.h"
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

QString JmenoSPriponou(const QString& jmeno, int filtr) {
    static const QString pripony[3] = {QStringLiteral(".txt"), QStringLiteral(".csv"),
                                       QStringLiteral(".dbf")};
    const QString& e = pripony[(filtr >= 1 && filtr <= 3) ? filtr - 1 : 0];
    // The extension is what follows the last dot of the name part.
    const int lomitko = int(jmeno.lastIndexOf(u'/'));
    const int tecka = int(jmeno.lastIndexOf(u'.'));
    if (tecka <= lomitko) return jmeno + e;
    const QString pripona = jmeno.mid(tecka);
    if (pripona == e) return jmeno;
    for (const QString& p : pripony)
        if (pripona == p) return jmeno.left(tecka) + e;
    return jmeno + e;
}

QString AdresarSOddelovacem(const QString& adresar, const QString& slozkaProgramu) {
    QString a = adresar.isEmpty() ? slozkaProgramu : adresar;
    if (!a.endsWith(u'/')) a += u'/';
    return a;
}

QString ArchivUlohy(const TCFG& cfg, const std::string& slozkaProgramu) {
    // The folder as a run resolves it (empty: the program folder).
    std::string a = SlozkaArchivu(slozkaProgramu, cfg).value_or(cfg.AdresarArchivu);
    if (!a.empty() && a.back() != '/') a += '/';
    const QString adresar = Q(a);
    if (cfg.TypArchivu == 0) return adresar + Q(cfg.JmenoSouboru);
    return adresar + Q(cfg.PrefixSouboru);
}

QStringList ArgumentyProhlizece(const TArchivDat& archiv, int R) {
    const uint32_t v = archiv.Volby;
    int c = 1;
    if (v & VolbaIndex) ++c;
    if (v & VolbaDatum) ++c;
    if (v & VolbaCas) ++c;
    if (v & VolbaChyba) c += (archiv.PocetKanalu + 31) / 32;
    c += R - 1;
    // Each piece of the viewer's command line is its own argument, so no
    // file name can change what the viewer is told.
    return {Q(archiv.JmenoAktualni), QStringLiteral("1"),
            (v & VolbaZahlavi) ? QStringLiteral("1") : QStringLiteral("0"), QString::number(c),
            QStringLiteral("1")};
}

Hlavni::Hlavni(const RegionalSettings& rs, std::string slozkaProgramu, QWidget* parent)
    : QMainWindow(parent), m_rs(rs), m_slozka(std::move(slozkaProgramu)),
      m_archiv(std::make_unique<TArchivDat>()) {
    m_frontEnd = std::make_unique<FrontEndOkno>(*this);
    m_publikace = std::make_unique<TPublikaceMqtt>(m_rs);
    m_mereni = std::make_unique<Mereni>(*m_frontEnd, m_rs);
    m_trend = std::make_unique<TTrend>(10);
    m_mereni->PridejOdber(m_trend.get());
    m_statistika = std::make_unique<TStatistikaLinky>();
    m_mereni->PridejOdber(m_statistika.get());
    // Follows every run; it publishes only while the task asks for it.
    m_mereni->PridejOdber(m_publikace.get());

    m_dotazy.Potvrd = [this](const QString& a, const QString& b) { return ::Potvrd(this, a, b); };
    m_dotazy.PrepsatSoubor = [this](const QString& a, const QString& b) {
        return PrepsatNeboPripojit(this, a, b);
    };
    m_dotazy.Zeptej = [this](const QString& a, const QString& b) { return ::Zeptej(this, a, b); };
    const QString filtrUloh =
        tr("Měřicí úlohy (*.qx)") + QStringLiteral(";;") + tr("Všechny soubory (*)");
    m_dotazy.OtevritUlohu = [this, filtrUloh](const QString& navrh) {
        QFileDialog d(this, QString(), Q(m_slozka), filtrUloh);
        d.setObjectName("OpenDialog1");
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix("qx");
        d.selectFile(navrh);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    m_dotazy.UlozitUlohu = [this, filtrUloh](const QString& navrh) {
        QFileDialog d(this, QString(), Q(m_slozka), filtrUloh);
        d.setObjectName("SaveDialog2");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("qx");
        d.selectFile(navrh);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    m_dotazy.SouborArchivu = [this](const QString& navrh, int* filtr) {
        const QStringList filtry = {tr("Datové soubory (*.txt)"), tr("Datové soubory (*.csv)"),
                                    tr("Datové soubory (*.dbf)")};
        QFileDialog d(this, QString(), QFileInfo(navrh).path(), filtry.join(QStringLiteral(";;")));
        d.setObjectName("SaveDialog1");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setOption(QFileDialog::DontConfirmOverwrite);
        d.setDefaultSuffix("txt");
        d.selectFile(navrh);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
        *filtr = int(filtry.indexOf(d.selectedNameFilter())) + 1;
        return d.selectedFiles().first();
    };
    m_dotazy.AdresarArchivu = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::ShowDirsOnly);
    };
    m_dotazy.Spust = [](const QString& program, const QStringList& argumenty) {
        QProcess::startDetached(program, argumenty);
    };
    m_dotazy.OProgramu = [this] {
        About dlg(this, Q(CestaVeSlozce(m_slozka, JmenoNapovedy(AktualniJazyk()))));
        dlg.exec();
    };
    m_dotazy.UkoncitProces = [] { std::_Exit(0); };
    DialogVyhledat = [this](const TCFG& cfg, std::vector<TOdpovedModulu>& moduly, uint8_t& perif) {
        VyhledatModuly d(cfg, NactiZarizeni(m_slozka), m_rs, this);
        if (d.exec() != QDialog::Accepted) return false;
        moduly = d.Vybrane();
        perif = d.Perif();
        return true;
    };
    DialogPort = [this](int com, const QString& soucasne) {
        VyberPortu d(com, m_slozka, soucasne, this);
        return d.exec() == QDialog::Accepted;
    };
    DialogPrevodniky = [this] {
        Prevodniky d(NactiZarizeni(m_slozka), this);
        d.exec();
    };

    Vytvor();

    // Start-up: defaults, then the remembered task over them; a missing file
    // leaves the defaults under the remembered name.
    m_cfg = VychoziCFG();
    m_kanaly = VychoziKanaly();
    NactiNastaveni(m_slozka, m_cfg);
    // A remembered file that is no task is neither taken nor later saved
    // over: the window starts as with a new task.
    const QString odmitnuto = NelzeOtevritUlohu(m_cfg.JmenoUlohy);
    if (odmitnuto.isEmpty()) {
        NactiUlohu(m_slozka, m_cfg, m_rs);
        NactiKanaly(m_slozka, m_cfg, m_kanaly, m_rs);
        NactiMqtt(m_slozka, m_cfg, m_mqtt);
    } else {
        m_cfg.JmenoUlohy = VychoziJmenoUlohy;
    }
    setWindowTitle(QStringLiteral(" Vantor datalogger") + QStringLiteral("  (v.") +
                   QString::fromLatin1(Verze) + QStringLiteral(")"));
    ZapisOkno(m_cfg);
    m_hodnoty->NastavPocetVzorku(0);
    m_hodnoty->NastavPocetCyklu(0);
    m_cas->Vymaz();
    UkazCyklus();
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
    UmistiOkno();

    if (!odmitnuto.isEmpty()) ZobrazStav(odmitnuto);

    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer1");
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Hlavni::Timer1Timer);
    m_timer->start();
}

Hlavni::~Hlavni() {
    // A run still going ends here, before the window it reports to goes.
    m_mereni.reset();
    // The chart windows go before the store they read.
    delete m_zivyGraf;
    delete m_prohlizec;
    delete m_diagnostika;
}

ModelHodnot& Hlavni::Model() {
    return m_hodnoty->Model();
}

void Hlavni::Vytvor() {
    setObjectName("Form1");
    auto* central = new QWidget(this);
    setCentralWidget(central);

    m_uloha = new SkupinaUloha(central);
    m_pripojeni = new SkupinaPripojeni(central);
    m_skupinaKanalu = new SkupinaKanaly(central);
    m_ukladani = new SkupinaUkladani(central);
    m_archivniSoubory = new SkupinaArchiv(central);
    m_hodnoty = new SkupinaHodnoty(central);
    m_cas = new SkupinaCas(m_rs, central);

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
    m_konec = Tlacitko("Button3", tr("&Konec"), central);
    m_konec->setMinimumHeight(40);
    Zkratka(m_konec, QKeySequence(Qt::CTRL | Qt::Key_Q));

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

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName("StatusBar1");
    statusBar->setSizeGripEnabled(false);
    m_stavPanel = Popisek(QString(), statusBar, "StatusPanel");
    statusBar->addWidget(m_stavPanel, 1);
    m_panelMqtt = new PanelMqtt(statusBar);
    statusBar->addPermanentWidget(m_panelMqtt);
    setStatusBar(statusBar);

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
    NastavBeh(false);

    connect(m_uloha, &SkupinaUloha::NovaUloha, this, &Hlavni::Button5Click);
    connect(m_uloha, &SkupinaUloha::Otevrit, this, &Hlavni::Button6Click);
    connect(m_uloha, &SkupinaUloha::Ulozit, this, &Hlavni::Button7Click);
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
    NastavPoradiTab();

    // The smallest size: the design's, or more when every panel that can
    // be shown needs more (a larger font, another language).
    m_pripojeni->UkazVsechnyPanely();
    m_archivniSoubory->UkazVsechnyPanely();
    setMinimumSize(minimumSizeHint().expandedTo(QSize(818, 583)));
    m_vychoziVelikost = sizeHint().expandedTo(minimumSize());
    // Measured: now the panel rules decide again, also for a task whose
    // interface or archive scheme the lists do not know.
    m_pripojeni->PanelyRozhrani(0);
    m_archivniSoubory->PanelyArchivu(0);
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
    CF.PocetKanalu = m_cfg.PocetKanalu;
    m_ukladani->Precti(CF, nerozebrana);
    m_archivniSoubory->Precti(CF, nerozebrana);
    TextChyby = PosledniChyba(CF, nerozebrana);
    return TextChyby.empty();
}

void Hlavni::InitOknoMereni(const TPoleKanal& K, int32_t PocetK) {
    m_hodnoty->Init(K, PocetK);
}

FrontEnd& Hlavni::Dvere() {
    return *m_frontEnd;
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
    m_hodnoty->Obnov(kanaly, pocet, m_panelPrelozeny);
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

void Hlavni::NulujPocty() {
    m_hodnoty->NastavPocetVzorku(0);
    m_hodnoty->NastavPocetChybZapisu(0);
    m_mereni->NulujPocetCyklu();
    m_hodnoty->NastavPocetCyklu(0);
}

QString Hlavni::NelzeOtevritUlohu(const std::string& jmeno) const {
    TCFG c;
    c.JmenoUlohy = jmeno;
    Profil p;
    std::string chyba;
    switch (p.Load(CestaUlohy(m_slozka, c), &chyba)) {
    case Profil::LoadResult::Missing:
        return {};
    case Profil::LoadResult::Unreadable:
        return Q(chyba);
    case Profil::LoadResult::Loaded:
        break;
    }
    if (JeSouborUlohy(p)) return {};
    return tr("Soubor %1 není měřicí úloha.")
        .arg(Q(jmeno.empty() ? std::string(VychoziJmenoUlohy) : jmeno));
}

void Hlavni::NactiUlohuZeSouboru() {
    NactiUlohu(m_slozka, m_cfg, m_rs);
    NactiKanaly(m_slozka, m_cfg, m_kanaly, m_rs);
    m_mqtt = VychoziMqtt();
    NactiMqtt(m_slozka, m_cfg, m_mqtt);
    ZapisOkno(m_cfg);
    NulujPocty();
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
}

bool Hlavni::VyresZmeny() {
    TCFG okno = m_cfg;
    std::string ignorovano;
    PrectiOkno(okno, ignorovano);
    // The task's file also holds the MQTT settings, edited in their own
    // dialog and kept until "Uložit".
    TMqtt mqttSouboru = VychoziMqtt();
    NactiMqtt(m_slozka, m_cfg, mqttSouboru);
    if (!LisiSeOdSouboru(m_slozka, okno, m_kanaly, m_rs) && m_mqtt == mqttSouboru) return true;
    const QString jmeno = Q(m_cfg.JmenoUlohy.empty() ? VychoziJmenoUlohy : m_cfg.JmenoUlohy);
    switch (m_dotazy.Zeptej(tr("Úloha obsahuje neuložené změny."),
                            tr("Uložit změny v úloze %1?").arg(jmeno))) {
    case Upozorneni::Ano: {
        m_cfg = okno;
        const std::string chyba = UlozUlohuAKanaly(m_slozka, m_cfg, m_kanaly, m_rs, &m_mqtt);
        if (!chyba.empty()) ZobrazStav(Q(chyba));
        return chyba.empty();
    }
    case Upozorneni::Ne:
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
    m_cfg = VychoziCFG();
    m_kanaly = VychoziKanaly();
    m_mqtt = VychoziMqtt();
    ZapisOkno(m_cfg);
    NulujPocty();
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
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
    m_cfg = VychoziCFG();
    m_kanaly = VychoziKanaly();
    m_cfg.JmenoUlohy = jmeno;
    m_uloha->NastavJmeno(Q(m_cfg.JmenoUlohy));
    NactiUlohuZeSouboru();
}

void Hlavni::Button7Click() {
    const QString vyber = m_dotazy.UlozitUlohu(m_uloha->Jmeno());
    if (vyber.isEmpty()) return;
    m_cfg.JmenoUlohy = S(QFileInfo(vyber).fileName());
    m_uloha->NastavJmeno(Q(m_cfg.JmenoUlohy));
    std::string ignorovano;
    PrectiOkno(m_cfg, ignorovano);
    std::string chyba = UlozUlohuAKanaly(m_slozka, m_cfg, m_kanaly, m_rs, &m_mqtt);
    ZobrazStav(Q(chyba));
}

void Hlavni::Button3Click() {
    if (!m_dotazy.Potvrd(tr("Program bude ukončen."), tr("Opravdu ho chcete ukončit?"))) return;
    std::string ignorovano;
    PrectiOkno(m_cfg, ignorovano);
    std::string chyba = UlozNastaveni(m_slozka, m_cfg);
    if (chyba.empty()) chyba = UlozUlohuAKanaly(m_slozka, m_cfg, m_kanaly, m_rs, &m_mqtt);
    if (!chyba.empty()) {
        // The task was not saved: stay open and say why, rather than end
        // the program and lose it. The title-bar button still closes.
        ZobrazStav(Q(chyba));
        return;
    }
    close();
}

void Hlavni::Button4Click() {
    std::string ignorovano;
    PrectiOkno(m_cfg, ignorovano);
    DefiniceKanalu dlg(m_rs, this);
    dlg.KodRozhrani = KodRozhraniPodleJmena(m_cfg.Rozhrani).value_or(0);
    dlg.Kanal = m_kanaly;
    dlg.PocetKanalu = uint32_t(std::max(0, m_cfg.PocetKanalu));
    if (dlg.exec() == QDialog::Accepted) {
        m_kanaly = dlg.Kanal;
        m_cfg.PocetKanalu = int32_t(dlg.PocetKanalu);
        ZapisOkno(m_cfg);
        InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
    }
}

QString Hlavni::SlozkaArchivuOkna() const {
    TCFG cf;
    cf.AdresarArchivu = S(m_archivniSoubory->Adresar());
    return QDir::cleanPath(
        QDir(Q(m_slozka)).absoluteFilePath(Q(SlozkaArchivu(m_slozka, cf).value_or(m_slozka))));
}

void Hlavni::Button1Click() {
    int filtr = 1;
    const QString slozka = SlozkaArchivuOkna();
    const QString vyber = m_dotazy.SouborArchivu(
        QDir(slozka).filePath(QFileInfo(m_archivniSoubory->Soubor()).fileName()), &filtr);
    if (vyber.isEmpty()) return;
    const QFileInfo zvoleny(JmenoSPriponou(vyber, filtr));
    m_archivniSoubory->NastavSoubor(zvoleny.fileName());
    // A file picked in another folder moves the archive there.
    const QString kam = QDir::cleanPath(zvoleny.absolutePath());
    if (kam != slozka) m_archivniSoubory->NastavAdresar(AdresarSOddelovacem(kam, Q(m_slozka)));
    ZobrazStav(QString());
}

void Hlavni::Button8Click() {
    const QString slozka = Q(m_slozka);
    const QString start = AdresarSOddelovacem(m_archivniSoubory->Adresar(), slozka);
    const QString vyber = m_dotazy.AdresarArchivu(start);
    m_archivniSoubory->NastavAdresar(AdresarSOddelovacem(vyber.isEmpty() ? start : vyber, slozka));
}

void Hlavni::ButtonMqttClick() {
    PublikovaniMqtt dlg(this);
    dlg.Mqtt = m_mqtt;
    dlg.JmenoUlohy = S(m_uloha->Jmeno());
    dlg.Slozka = m_slozka;
    dlg.Zobraz();
    if (dlg.exec() == QDialog::Accepted) m_mqtt = dlg.Mqtt;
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
    if (!externi.isEmpty() && text && !m_mereni->MereniBezi() && QFileInfo(externi).isFile()) {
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
        TCFG cfg = m_cfg;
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
    if (!m_zivyGraf) m_zivyGraf = new ZivyGraf(*m_trend, m_rs, this);
    m_zivyGraf->NastavKanaly(m_kanaly, m_cfg.PocetKanalu);
    if (kanal >= 0) m_zivyGraf->ZobrazKanal(kanal);
    m_zivyGraf->show();
    m_zivyGraf->raise();
    m_zivyGraf->activateWindow();
}

void Hlavni::Button2Click() {
    // The button's caption is the run's state.
    if (m_hodnoty->Bezi()) {
        m_mereni->Stop();
        return;
    }
    std::string textChyby;
    if (!PrectiOkno(m_cfg, textChyby)) {
        ZobrazStav(PrelozJadro(TextChybyParametru(textChyby)));
        return;
    }
    m_statistika->NastavOdhad(OdhadCykluUs(m_cfg, m_kanaly));
    // The grid's tooltips name the codes of the run's interface.
    m_hodnoty->Model().NastavDruhRozhrani(KodRozhraniPodleJmena(m_cfg.Rozhrani).value_or(0xFF));
    TNastaveniPublikace publikace;
    publikace.Mqtt = m_mqtt;
    // A password file named without a folder lies beside the task.
    publikace.Slozka = m_slozka;
    m_publikace->Nastav(std::move(publikace));
    m_mereni->Start(m_cfg, m_kanaly, *m_archiv, NactiZarizeni(m_slozka), m_slozka);
}

void Hlavni::Timer1Timer() {
    m_hodnoty->NastavPocetCyklu(m_mereni->PocetCyklu());
    m_cas->Zobraz(LocalNow());
    // The MQTT panel while measuring, and after the stop while the last
    // samples are still on their way.
    TStavMqtt mqtt = m_publikace->Stav();
    if (!m_mereni->Bezi() && mqtt.Spojeni == SpojeniMqtt::Ukonceno)
        mqtt.Spojeni = SpojeniMqtt::Vypnuto;
    m_panelMqtt->Zobraz(mqtt);
    if (m_mereni->Bezi()) m_mereni->Tik();
    // The cycle achieved every tick; the estimate of an idle window twice a
    // second, since it reads the window's fields.
    if (m_mereni->Bezi() || ++m_tikuOdhadu >= 5) {
        m_tikuOdhadu = 0;
        UkazCyklus();
    }
}

void Hlavni::UkazCyklus() {
    const int64_t posledni = m_statistika->CyklusPosledni_us();
    if (m_mereni->Bezi() || (posledni > 0 && m_statistika->Bezi())) {
        const int32_t perioda = PeriodaMsZKodu(m_cfg.PeriodaMereni);
        const std::string varovani = VarovaniCyklu(posledni, perioda);
        m_hodnoty->NastavCyklus(TextCyklu(posledni, m_statistika->CyklusPrumer_us(), 0, m_rs),
                                varovani.empty() ? QString() : PrelozJadro(varovani));
        return;
    }
    // Idle: what the window's task can expect.
    TCFG cfg = m_cfg;
    std::string ignorovano;
    PrectiOkno(cfg, ignorovano);
    const int64_t odhad = OdhadCykluUs(cfg, m_kanaly);
    const std::string varovani = VarovaniCyklu(odhad, PeriodaMsZKodu(cfg.PeriodaMereni));
    m_hodnoty->NastavCyklus(TextCyklu(0, 0, odhad, m_rs),
                            varovani.empty() ? QString() : PrelozJadro(varovani));
}

void Hlavni::UkazZarizeniPortu() {
    const std::optional<int32_t> n = m_pripojeni->CisloPortu();
    m_pripojeni->NastavZarizeniPortu(
        n && *n >= 1 && *n <= 255 ? Q(NactiZarizeni(m_slozka).CestaPortu(*n)) : QString());
}

void Hlavni::OtevriDiagnostiku(int kanal) {
    if (!m_diagnostika) m_diagnostika = new Diagnostika(*m_statistika, m_rs, this);
    m_diagnostika->show();
    m_diagnostika->raise();
    m_diagnostika->activateWindow();
    if (kanal >= 0) m_diagnostika->UkazKanal(kanal);
}

void Hlavni::VyhledatModulyClick() {
    // The scan opens the interface itself: never beside a run.
    if (m_mereni->Bezi()) return;
    TCFG cfg = m_cfg;
    std::string ignorovano;
    PrectiOkno(cfg, ignorovano);
    std::vector<TOdpovedModulu> moduly;
    uint8_t perif = 0;
    if (!DialogVyhledat(cfg, moduly, perif) || moduly.empty()) return;
    // Edits in the window survive the refresh below.
    PrectiOkno(m_cfg, ignorovano);
    m_cfg.PocetKanalu = PridejNalezeneKanaly(m_kanaly, m_cfg.PocetKanalu, moduly, perif,
                                             JeModbus(m_cfg.Rozhrani));
    ZapisOkno(m_cfg);
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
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

void Hlavni::closeEvent(QCloseEvent* e) {
    // While a stop waits for the polling thread the window stays. Past the
    // regular wait a module holds the bus, maybe for minutes: the user may
    // end the program without it, after the archive write under way.
    if (m_mereni->Konci()) {
        if (m_mereni->CekaPresLimit() && m_dotazy.Potvrd(tr("Měření čeká na odpověď modulu."),
                                                         tr("Ukončit bez čekání na modul?")))
            m_mereni->NecekejNaModul();
        e->ignore();
        return;
    }
    if (!m_konci) {
        m_konci = true;
        ZapamatujOkno();
        ZobrazStav(PrelozJadro("Probíhá ukončení programu ..."));
        m_timer->stop();
        m_mereni->Zavri();
    }
    e->accept();
}
