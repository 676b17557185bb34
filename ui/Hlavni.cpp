#include "ui/Hlavni.h"

#include <cstdlib>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/Kontrola.h"
#include "engine/Mereni.h"
#include "task/Nastaveni.h"
#include "task/SouborUlohy.h"
#include "ui/About.h"
#include "ui/DefiniceKanalu.h"
#include "ui/FrontEndOkno.h"
#include "ui/ModelHodnot.h"
#include "ui/PohltitKolecko.h"
#include "ui/Texty.h"
#include "ui/Upozorneni.h"

namespace {

constexpr const char* StartMereni = "Start měření";
constexpr const char* StopMereni = "Stop měření";

const QStringList& PolozkyRozhrani() {
    static const QStringList l = {
        QStringLiteral("Standardní COMx"), QStringLiteral("USB konvertor USB-3870"),
        QStringLiteral("LAN konvertor QX-3870U"), QStringLiteral("PCI karta PCI-3870"),
        QStringLiteral("PCI karta PCI-3890U")};
    return l;
}
// The interface name each item of the list stands for.
constexpr const char* RozhraniPolozek[5] = {"COMx", "USB-3870", "QX-3870U", "PCI-3870",
                                            "PCI-3890U"};
constexpr int32_t Rychlosti[6] = {4800, 9600, 19200, 38400, 57600, 115200};

// Reports a left-button release on a widget; used for the logo and the grid.
class Klikac : public QObject {
  public:
    Klikac(QObject* parent, std::function<void(QMouseEvent*)> f)
        : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) m_f(static_cast<QMouseEvent*>(e));
        return false;
    }

  private:
    std::function<void(QMouseEvent*)> m_f;
};

QLabel* Popisek(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    return l;
}

void DrzMisto(QWidget* w) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

} // namespace

int PolozkaRozhrani(const std::string& r) {
    if (r == "COMx") return 0;
    if (r == "USB-3870") return 1;
    if (r == "QX-3870" || r == "QX-3870U") return 2;
    if (r == "PCI-3870") return 3;
    if (r == "PCI-3890U") return 4;
    return -1;
}

int BaudNaIndex(int32_t baud) {
    for (int i = 0; i < 6; ++i)
        if (Rychlosti[i] == baud) return i;
    return 1;
}

int32_t IndexNaBaud(int index) {
    return index >= 0 && index < 6 ? Rychlosti[index] : 9600;
}

QString TextBaze(int32_t baze) {
    return QStringLiteral("%1").arg(uint32_t(baze), 3, 16, QLatin1Char('0')).toUpper() + u'h';
}

std::optional<int32_t> CtiBazi(const QString& text) {
    QString t = text.isEmpty() ? QStringLiteral("300h") : text;
    if (t.endsWith(u'h') || t.endsWith(u'H')) return CtiCele(QStringLiteral("$") + t.chopped(1));
    return CtiCele(t);
}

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
    m_mereni = std::make_unique<Mereni>(*m_frontEnd, m_rs);

    m_dotazy.Potvrd = [this](const QString& a, const QString& b) { return ::Potvrd(this, a, b); };
    const QString filtrUloh = QStringLiteral("Měřicí úlohy (*.qx);;Všechny soubory (*)");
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
        const QStringList filtry = {QStringLiteral("Datové soubory (*.txt)"),
                                    QStringLiteral("Datové soubory (*.csv)"),
                                    QStringLiteral("Datové soubory (*.dbf)")};
        QFileDialog d(this, QString(), QString(), filtry.join(QStringLiteral(";;")));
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
        About dlg(this);
        dlg.exec();
    };
    m_dotazy.UkoncitProces = [] { std::_Exit(0); };

    Vytvor();

    // Start-up: defaults, then the remembered task over them; a missing file
    // leaves the defaults under the remembered name.
    m_cfg = VychoziCFG();
    m_kanaly = VychoziKanaly();
    NactiNastaveni(m_slozka, m_cfg);
    NactiUlohu(m_slozka, m_cfg, m_rs);
    NactiKanaly(m_slozka, m_cfg, m_kanaly, m_rs);
    setWindowTitle(QStringLiteral(" Vantor datalogger") + QStringLiteral("  (v.") +
                   QString::fromLatin1(Verze) + QStringLiteral(")"));
    ZapisOkno(m_cfg);
    m_label7->setText(QStringLiteral("0"));
    m_label22->setText(QStringLiteral("0"));
    m_label29->clear();
    m_label30->clear();
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);

    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer1");
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Hlavni::Timer1Timer);
    m_timer->start();
}

Hlavni::~Hlavni() {
    // A run still going ends here, before the window it reports to goes.
    m_mereni.reset();
}

void Hlavni::Vytvor() {
    setObjectName("Form1");
    auto* central = new QWidget(this);
    setCentralWidget(central);
    for (int i = 1; i <= 15; ++i) {
        m_edit[i] = new QLineEdit(central);
        m_edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i));
    }
    auto combo = [central](const char* name, const QStringList& items) {
        auto* c = new QComboBox(central);
        c->setObjectName(name);
        c->addItems(items);
        return c;
    };
    auto tlacitko = [central](const char* name, const QString& text) {
        auto* b = new QPushButton(text, central);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    auto modry = [](QLabel* l, bool tucny) {
        l->setStyleSheet(tucny ? "color: blue; font-weight: bold;" : "color: blue;");
        return l;
    };

    // Number fields are as wide as their largest numbers, not as a text field.
    const int sirkaCisla = fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) + 12;
    for (int i : {2, 4, 5, 6, 8, 9, 12, 13, 14, 15})
        m_edit[i]->setMaximumWidth(sirkaCisla);
    m_edit[7]->setMaximumWidth(sirkaCisla);

    // --- Měřicí úloha
    m_gb5 = new QGroupBox(QStringLiteral(" Měřicí úloha "), central);
    m_gb5->setObjectName("GroupBox5");
    auto* panel4 = new QFrame(m_gb5);
    panel4->setObjectName("Panel4");
    panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_label18 = modry(Popisek(QString(), panel4, "Label18"), true);
    auto* p4l = new QHBoxLayout(panel4);
    p4l->setContentsMargins(6, 2, 6, 2);
    p4l->addWidget(m_label18);
    auto* b5 = tlacitko("Button5", QStringLiteral("Nová úloha"));
    auto* b6 = tlacitko("Button6", QStringLiteral("Otevřít"));
    auto* b7 = tlacitko("Button7", QStringLiteral("Uložit"));
    auto* gb5l = new QGridLayout(m_gb5);
    gb5l->addWidget(panel4, 0, 0, 1, 3);
    gb5l->addWidget(b5, 1, 0);
    gb5l->addWidget(b6, 1, 1);
    gb5l->addWidget(b7, 1, 2);

    // --- Připojení modulů
    m_gb1 = new QGroupBox(QStringLiteral(" Připojení modulů "), central);
    m_gb1->setObjectName("GroupBox1");
    m_cb3 = combo("ComboBox3", PolozkyRozhrani());
    m_cb2 =
        combo("ComboBox2", {"4800 Bd", "9600 Bd", "19200 Bd", "38400 Bd", "57600 Bd", "115200 Bd"});
    m_cb2->setCurrentIndex(1);
    m_panel2 = new QWidget(m_gb1);
    m_panel2->setObjectName("Panel2");
    {
        auto* l = new QGridLayout(m_panel2);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(QStringLiteral("Číslo portu COMx"), m_panel2), 0, 0);
        l->addWidget(m_edit[5], 0, 1);
        l->setRowStretch(1, 1);
    }
    m_panel1 = new QWidget(m_gb1);
    m_panel1->setObjectName("Panel1");
    {
        auto* l = new QGridLayout(m_panel1);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(QStringLiteral("IP adresa"), m_panel1), 0, 0);
        l->addWidget(m_edit[1], 0, 1);
        l->addWidget(Popisek(QStringLiteral("UDP port"), m_panel1), 1, 0);
        l->addWidget(m_edit[2], 1, 1);
        l->addWidget(Popisek(QStringLiteral("LAN timeout [ms]"), m_panel1), 2, 0);
        l->addWidget(m_edit[6], 2, 1);
    }
    m_panel3 = new QWidget(m_gb1);
    m_panel3->setObjectName("Panel3");
    {
        auto* l = new QGridLayout(m_panel3);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(QStringLiteral("Bázová adresa"), m_panel3), 0, 0);
        l->addWidget(m_edit[7], 0, 1);
        l->setRowStretch(1, 1);
    }
    m_panel9 = new QWidget(m_gb1);
    m_panel9->setObjectName("Panel9");
    m_cb8 = combo("ComboBox8", {QStringLiteral("první nalezená karta"),
                                QStringLiteral("karta podle BUS a SLOT")});
    m_cb9 = combo("ComboBox9", {"EUART1", "EUART2", "EUART3", "EUART4"});
    {
        auto* l = new QGridLayout(m_panel9);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(QStringLiteral("Výběr"), m_panel9), 0, 0);
        l->addWidget(m_cb8, 0, 1, 1, 3);
        l->addWidget(Popisek(QStringLiteral("BUS"), m_panel9), 1, 0);
        l->addWidget(m_edit[14], 1, 1);
        l->addWidget(Popisek(QStringLiteral("SLOT"), m_panel9), 1, 2);
        l->addWidget(m_edit[15], 1, 3);
        l->addWidget(m_cb9, 2, 1, 1, 3);
    }
    for (QWidget* p : {m_panel1, m_panel2, m_panel3, m_panel9})
        DrzMisto(p);
    m_panel3->hide();
    {
        auto* l = new QGridLayout(m_gb1);
        l->addWidget(Popisek(QStringLiteral("Rozhraní"), m_gb1), 0, 0);
        l->addWidget(m_cb3, 0, 1, 1, 3);
        for (QWidget* p : {m_panel1, m_panel2, m_panel3, m_panel9})
            l->addWidget(p, 1, 0, 1, 4);
        auto* linka = Popisek(QStringLiteral("Linka RS-485"), m_gb1);
        linka->setStyleSheet("font-weight: bold;");
        l->addWidget(linka, 2, 0, 1, 4);
        l->addWidget(Popisek(QStringLiteral("Rychlost"), m_gb1), 3, 0);
        l->addWidget(m_cb2, 3, 1, 1, 3);
        l->addWidget(Popisek(QStringLiteral("Timeout [ms]"), m_gb1), 4, 0);
        l->addWidget(m_edit[8], 4, 1);
        l->addWidget(Popisek(QStringLiteral("Opakování"), m_gb1), 4, 2);
        l->addWidget(m_edit[9], 4, 3);
    }

    // --- Měřené kanály
    m_gb6 = new QGroupBox(QStringLiteral(" Měřené kanály "), central);
    m_gb6->setObjectName("GroupBox6");
    m_label16 = modry(Popisek(QString(), m_gb6, "Label16"), false);
    auto* b4 = tlacitko("Button4", QStringLiteral("Definice kanálů"));
    {
        auto* l = new QHBoxLayout(m_gb6);
        l->addWidget(Popisek(QStringLiteral("Počet definovaných kanálů"), m_gb6));
        l->addWidget(m_label16);
        l->addStretch(1);
        l->addWidget(b4);
    }

    // --- Konfigurace ukládání
    m_gb2 = new QGroupBox(QStringLiteral(" Konfigurace ukládání "), central);
    m_gb2->setObjectName("GroupBox2");
    QStringList periody;
    for (const TPerioda& p : PeriodyMereni)
        periody << QString::fromUtf8(p.Popis.data(), qsizetype(p.Popis.size()));
    m_cb1 = combo("ComboBox1", periody);
    m_cb1->setCurrentIndex(2);
    m_cb4 = combo("ComboBox4", {QStringLiteral("nulovat hodnotu"),
                                QStringLiteral("ponechat předchozí hodnotu")});
    m_cb5 = combo("ComboBox5", {QStringLiteral("pouze tlačítkem"),
                                QStringLiteral("tlačítkem nebo dosažením počtu záznamů")});
    m_label23 = Popisek(QStringLiteral("Počet záznamů"), m_gb2, "Label23");
    DrzMisto(m_label23);
    DrzMisto(m_edit[4]);
    {
        // The end-of-logging list holds the longest item of the window: it
        // gets a row of its own under its label.
        auto* l = new QGridLayout(m_gb2);
        l->setVerticalSpacing(3);
        l->addWidget(Popisek(QStringLiteral("Perioda ukládání"), m_gb2), 0, 0);
        l->addWidget(m_cb1, 0, 1);
        l->addWidget(Popisek(QStringLiteral("Při chybě měření"), m_gb2), 1, 0);
        l->addWidget(m_cb4, 1, 1);
        l->addWidget(Popisek(QStringLiteral("Konec ukládání"), m_gb2), 2, 0);
        l->addWidget(m_cb5, 3, 0, 1, 2);
        l->addWidget(m_label23, 4, 0);
        l->addWidget(m_edit[4], 4, 1, Qt::AlignLeft);
        l->setColumnStretch(1, 1);
    }

    // --- Archivní soubory
    m_gb7 = new QGroupBox(QStringLiteral(" Archivní soubory "), central);
    m_gb7->setObjectName("GroupBox7");
    QStringList typy;
    for (auto t : TypyArchivu)
        typy << QString::fromUtf8(t.data(), qsizetype(t.size()));
    m_cb6 = combo("ComboBox6", typy);
    auto* b8 = tlacitko("Button8", QStringLiteral("..."));
    auto* b1 = tlacitko("Button1", QStringLiteral("..."));
    for (QPushButton* b : {b8, b1})
        b->setFixedWidth(std::max(30, b->fontMetrics().horizontalAdvance("...") + 16));
    m_panel7 = new QWidget(m_gb7);
    m_panel7->setObjectName("Panel7");
    {
        auto* l = new QGridLayout(m_panel7);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(QStringLiteral("Jméno souboru"), m_panel7), 0, 0);
        l->addWidget(m_edit[3], 0, 1);
        l->addWidget(b1, 0, 2);
        l->setRowStretch(1, 1);
    }
    m_panel8 = new QWidget(m_gb7);
    m_panel8->setObjectName("Panel8");
    m_cb7 = combo("ComboBox7", {".txt", ".csv", ".dbf"});
    m_label26 = Popisek(QStringLiteral("Počet souborů"), m_panel8, "Label26");
    m_label27 = Popisek(QStringLiteral("Počet záznamů na soubor"), m_panel8, "Label27");
    for (QWidget* w : {static_cast<QWidget*>(m_label26), static_cast<QWidget*>(m_label27),
                       static_cast<QWidget*>(m_edit[12]), static_cast<QWidget*>(m_edit[13])})
        DrzMisto(w);
    {
        auto* l = new QGridLayout(m_panel8);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(QStringLiteral("Prefix souboru"), m_panel8), 0, 0);
        l->addWidget(m_edit[11], 0, 1);
        l->addWidget(Popisek(QStringLiteral("Typ souboru"), m_panel8), 0, 2);
        l->addWidget(m_cb7, 0, 3);
        l->addWidget(m_label26, 1, 0);
        l->addWidget(m_edit[12], 1, 1);
        l->addWidget(m_label27, 2, 0, 1, 2);
        l->addWidget(m_edit[13], 2, 2, 1, 2, Qt::AlignLeft);
    }
    DrzMisto(m_panel7);
    DrzMisto(m_panel8);
    auto* gb4 = new QGroupBox(QStringLiteral(" Vložit do souboru "), m_gb7);
    gb4->setObjectName("GroupBox4");
    {
        const char* texty[6] = {nullptr, "Záhlaví", "Index", "Datum", "Čas", "Chyba"};
        auto* l = new QVBoxLayout(gb4);
        l->setSpacing(1);
        for (int i = 1; i <= 5; ++i) {
            m_check[i] = new QCheckBox(QString::fromUtf8(texty[i]), gb4);
            m_check[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i));
            l->addWidget(m_check[i]);
        }
    }
    {
        auto* l = new QGridLayout(m_gb7);
        l->addWidget(Popisek(QStringLiteral("Typ archivu"), m_gb7), 0, 0);
        l->addWidget(m_cb6, 0, 1, 1, 2);
        l->addWidget(Popisek(QStringLiteral("Adresář archivu"), m_gb7), 1, 0);
        l->addWidget(m_edit[10], 1, 1);
        l->addWidget(b8, 1, 2);
        l->addWidget(m_panel7, 2, 0, 1, 3);
        l->addWidget(m_panel8, 2, 0, 1, 3);
        l->addWidget(gb4, 0, 3, 3, 1);
        l->setColumnStretch(1, 1);
    }

    // --- Naměřené hodnoty
    auto* gb3 = new QGroupBox(QStringLiteral(" Naměřené hodnoty  "), central);
    gb3->setObjectName("GroupBox3");
    m_model = new ModelHodnot(this);
    m_grid = new QTableView(gb3);
    m_grid->setObjectName("StringGrid1");
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(std::max(19, fontMetrics().height() + 4));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setStyleSheet("QTableView { background-color: #FFFBF0; }");
    {
        const int sirky[4] = {40, 100, 123, 43};
        int celkem = 0;
        for (int c = 0; c < 4; ++c) {
            const int w = std::max(
                sirky[c], m_grid->fontMetrics().horizontalAdvance(
                              m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                              14);
            m_grid->setColumnWidth(c, w);
            celkem += w;
        }
        m_grid->setMinimumWidth(celkem + 24);
    }
    m_grid->setMinimumHeight(200);
    PohltitKolecko(m_grid);
    m_grid->viewport()->installEventFilter(new Klikac(m_grid, [this](QMouseEvent* e) {
        const QModelIndex i = m_grid->indexAt(e->position().toPoint());
        if (i.isValid()) StringGrid1MouseUp(i.row() + 1, i.column());
    }));

    m_panel6 = new QLabel(QStringLiteral("Měření zastaveno"), gb3);
    m_panel6->setObjectName("Panel6");
    m_panel6->setAlignment(Qt::AlignCenter);
    m_panel6->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel6->setMinimumHeight(40);
    m_label7 = modry(Popisek(QStringLiteral("0"), gb3, "Label7"), false);
    m_label22 = modry(Popisek(QStringLiteral("0"), gb3, "Label22"), false);
    m_button2 = tlacitko("Button2", QString::fromUtf8(StartMereni));
    {
        QFont f = m_button2->font();
        f.setPointSizeF(f.pointSizeF() * 1.25);
        f.setBold(true);
        m_button2->setFont(f);
        m_button2->setMinimumHeight(50);
        QFont fp = m_panel6->font();
        fp.setPointSizeF(fp.pointSizeF() * 1.15);
        fp.setBold(true);
        m_panel6->setFont(fp);
        // Wide enough for the longest of its texts.
        m_panel6->setMinimumWidth(
            QFontMetrics(fp).horizontalAdvance(QStringLiteral("Měření zastaveno")) + 24);
    }
    {
        auto* vpravo = new QGridLayout;
        vpravo->addWidget(m_panel6, 0, 0, 1, 2);
        vpravo->addWidget(Popisek(QStringLiteral("Odměřeno"), gb3, "Label21"), 1, 0);
        vpravo->addWidget(m_label22, 1, 1);
        vpravo->addWidget(Popisek(QStringLiteral("Uloženo"), gb3, "Label6"), 2, 0);
        vpravo->addWidget(m_label7, 2, 1);
        vpravo->setRowStretch(3, 1);
        vpravo->addWidget(m_button2, 4, 0, 1, 2);
        vpravo->setColumnStretch(1, 1);
        auto* l = new QHBoxLayout(gb3);
        l->addWidget(m_grid, 1);
        l->addLayout(vpravo);
    }

    // --- Aktuální čas, logo, Konec
    auto* gb8 = new QGroupBox(QStringLiteral(" Aktuální čas "), central);
    gb8->setObjectName("GroupBox8");
    m_label29 = modry(Popisek(QString(), gb8, "Label29"), false);
    m_label30 = modry(Popisek(QString(), gb8, "Label30"), false);
    {
        auto* l = new QHBoxLayout(gb8);
        l->addWidget(m_label29);
        l->addSpacing(16);
        l->addWidget(m_label30);
        l->addStretch(1);
        // Room for the widest date and time of the user's formats from the
        // start, so the clock never waits for a relayout to be readable.
        const CivilTime siroky{2088, 12, 28, 20, 58, 58, 0};
        m_label29->setMinimumWidth(
            m_label29->fontMetrics().horizontalAdvance(Q(FormatShortDate(m_rs, siroky))) + 4);
        m_label30->setMinimumWidth(
            m_label30->fontMetrics().horizontalAdvance(Q(FormatLongTime(m_rs, siroky))) + 4);
    }
    auto* panel5 = new QFrame(central);
    panel5->setObjectName("Panel5");
    panel5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel5->setCursor(Qt::PointingHandCursor);
    auto* image1 = new QLabel(panel5);
    image1->setObjectName("Image1");
    image1->setPixmap(KresliLogo(97, 40));
    image1->setCursor(Qt::PointingHandCursor);
    {
        auto* l = new QHBoxLayout(panel5);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(image1);
    }
    panel5->installEventFilter(new Klikac(panel5, [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) Panel5Click();
    }));
    auto* b3 = tlacitko("Button3", QStringLiteral("Konec"));
    b3->setMinimumHeight(40);

    // --- the window
    auto* levy = new QVBoxLayout;
    levy->addWidget(m_gb5);
    levy->addWidget(m_gb1);
    levy->addWidget(m_gb6);
    levy->addWidget(m_gb2);
    levy->addStretch(1);
    auto* dole = new QHBoxLayout;
    dole->addWidget(gb8, 1);
    dole->addWidget(panel5);
    dole->addWidget(b3);
    auto* pravy = new QVBoxLayout;
    pravy->addWidget(m_gb7);
    pravy->addWidget(gb3, 1);
    pravy->addLayout(dole);
    auto* vse = new QHBoxLayout(central);
    vse->addLayout(levy);
    vse->addLayout(pravy, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName("StatusBar1");
    m_statusBar->setSizeGripEnabled(false);
    m_stavPanel = new QLabel(m_statusBar);
    m_stavPanel->setObjectName("StatusPanel");
    m_statusBar->addWidget(m_stavPanel, 1);
    setStatusBar(m_statusBar);
    NastavBeh(false);
    m_statusBar->clearMessage();

    connect(b1, &QPushButton::clicked, this, &Hlavni::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &Hlavni::Button2Click);
    connect(b3, &QPushButton::clicked, this, &Hlavni::Button3Click);
    connect(b4, &QPushButton::clicked, this, &Hlavni::Button4Click);
    connect(b5, &QPushButton::clicked, this, &Hlavni::Button5Click);
    connect(b6, &QPushButton::clicked, this, &Hlavni::Button6Click);
    connect(b7, &QPushButton::clicked, this, &Hlavni::Button7Click);
    connect(b8, &QPushButton::clicked, this, &Hlavni::Button8Click);
    connect(m_cb3, &QComboBox::activated, this, &Hlavni::ComboBox3Change);
    connect(m_cb5, &QComboBox::activated, this, &Hlavni::ComboBox5Change);
    connect(m_cb6, &QComboBox::activated, this, &Hlavni::ComboBox6Change);
    connect(m_edit[3], &QLineEdit::textChanged, this, &Hlavni::Edit3Change);

    // Fixed size: large enough for every panel that can be shown.
    for (QWidget* p : {m_panel1, m_panel2, m_panel9})
        p->show();
    m_panel7->show();
    m_panel8->show();
    const QSize s = sizeHint().expandedTo(QSize(818, 583));
    setFixedSize(s);
}

// ---------------------------------------------------------------------------

void Hlavni::PanelyRozhrani(int item) {
    m_panel2->setVisible(item == 0);
    m_panel1->setVisible(item == 2);
    m_panel9->setVisible(item == 4);
    m_panel3->setVisible(false);
}

void Hlavni::PanelyArchivu(int item) {
    if (item < 0 || item > 4) return;
    const bool jeden = item == 0;
    m_panel7->setVisible(jeden);
    m_panel7->setEnabled(jeden);
    m_panel8->setVisible(!jeden);
    m_panel8->setEnabled(!jeden);
    if (jeden) return;
    const bool cyklus = item == 1;
    for (QWidget* w : {static_cast<QWidget*>(m_label26), static_cast<QWidget*>(m_edit[12]),
                       static_cast<QWidget*>(m_label27), static_cast<QWidget*>(m_edit[13])}) {
        w->setVisible(cyklus);
        w->setEnabled(cyklus);
    }
}

void Hlavni::ZapisOkno(const TCFG& CF) {
    m_label18->setText(Q(CF.JmenoUlohy));
    const int r = PolozkaRozhrani(CF.Rozhrani);
    if (r >= 0) {
        m_cb3->setCurrentIndex(r);
        PanelyRozhrani(r);
    }
    m_edit[1]->setText(Q(CF.QX3870U_IP));
    m_edit[2]->setText(QString::number(CF.QX3870U_Port));
    m_edit[5]->setText(QString::number(CF.COMx_Port));
    m_edit[6]->setText(QString::number(CF.QX3870U_Timeout));
    m_edit[7]->setText(TextBaze(CF.PCI587_Baze));
    m_cb2->setCurrentIndex(BaudNaIndex(CF.RS485_Baud));
    m_edit[8]->setText(QString::number(CF.RS485_Timeout));
    m_edit[9]->setText(QString::number(CF.RS485_Opakovani));
    m_cb8->setCurrentIndex(CF.PCI3890U_Vyber);
    m_cb9->setCurrentIndex(CF.PCI3890U_EUART);
    m_edit[14]->setText(QString::number(CF.PCI3890U_BUS));
    m_edit[15]->setText(QString::number(CF.PCI3890U_SLOT));
    m_label16->setText(QString::number(CF.PocetKanalu));
    m_cb1->setCurrentIndex(CF.PeriodaMereni);
    m_cb4->setCurrentIndex(CF.ChybovaHodnota);
    m_edit[4]->setText(QString::number(CF.PocetMereni));
    m_cb5->setCurrentIndex(CF.PocetMereni != 0 ? 1 : 0);
    m_label23->setVisible(CF.PocetMereni != 0);
    m_edit[4]->setVisible(CF.PocetMereni != 0);
    m_cb6->setCurrentIndex(CF.TypArchivu);
    PanelyArchivu(CF.TypArchivu);
    m_edit[10]->setText(Q(CF.AdresarArchivu));
    m_edit[3]->setText(Q(CF.JmenoSouboru));
    m_edit[11]->setText(Q(CF.PrefixSouboru));
    m_cb7->setCurrentIndex(CF.TypSouboru);
    m_edit[12]->setText(QString::number(CF.PocetSouboru));
    m_edit[13]->setText(QString::number(CF.PocetZaznamuS));
    for (int i = 1; i <= 5; ++i)
        m_check[i]->setChecked((CF.Volby & (1 << (i - 1))) != 0);
}

bool Hlavni::PrectiOkno(TCFG& CF, std::string& TextChyby) {
    // The window's own parse failures, each with its place in the order of
    // rules; the range rules on the record come from the engine's table.
    // The text reported is that of the last failing rule in that order.
    int posledni = 0;
    std::string text;
    auto chyba = [&](int poradi, const char* t) {
        if (poradi >= posledni) {
            posledni = poradi;
            text = t;
        }
    };
    auto cele = [&](int edit, int32_t& pole, int poradi, const char* t) {
        if (auto v = CtiCele(m_edit[edit]->text()))
            pole = *v;
        else
            chyba(poradi, t);
    };

    const int r = m_cb3->currentIndex();
    CF.Rozhrani = (r >= 0 && r < 5) ? RozhraniPolozek[r] : "COMx";
    cele(5, CF.COMx_Port, 2, "Číslo portu COMx");
    if (auto b = CtiBazi(m_edit[7]->text())) {
        CF.PCI587_Baze = *b;
    } else {
        CF.PCI587_Baze = 768;
        chyba(3, "Bázová adresa");
    }
    CF.QX3870U_IP = S(m_edit[1]->text());
    cele(2, CF.QX3870U_Port, 5, "UDP port");
    cele(6, CF.QX3870U_Timeout, 7, "LAN timeout");
    CF.PCI3890U_Vyber = m_cb8->currentIndex();
    cele(14, CF.PCI3890U_BUS, 10, "BUS");
    cele(15, CF.PCI3890U_SLOT, 12, "SLOT");
    CF.PCI3890U_EUART = m_cb9->currentIndex();
    CF.RS485_Baud = IndexNaBaud(m_cb2->currentIndex());
    cele(8, CF.RS485_Timeout, 16, "RS-485 timeout");
    cele(9, CF.RS485_Opakovani, 18, "RS-485 opakování");
    CF.PocetKanalu = m_cfg.PocetKanalu;
    CF.PeriodaMereni = m_cb1->currentIndex();
    CF.ChybovaHodnota = m_cb4->currentIndex();
    if (m_cb5->currentIndex() == 0)
        CF.PocetMereni = 0;
    else
        cele(4, CF.PocetMereni, 23, "Počet záznamů");
    CF.TypArchivu = m_cb6->currentIndex();
    CF.AdresarArchivu = S(m_edit[10]->text());
    CF.JmenoSouboru = S(m_edit[3]->text());
    CF.PrefixSouboru = S(m_edit[11]->text());
    CF.TypSouboru = m_cb7->currentIndex();
    cele(12, CF.PocetSouboru, 30, "Počet souborů");
    cele(13, CF.PocetZaznamuS, 32, "Počet záznamů na soubor");
    int32_t volby = 0;
    for (int i = 1; i <= 5; ++i)
        if (m_check[i]->isChecked()) volby |= 1 << (i - 1);
    CF.Volby = volby;

    for (const TPravidloUlohy& p : PravidlaUlohy())
        if (!p.Plati(CF) && p.Poradi >= posledni) {
            posledni = p.Poradi;
            text = std::string(p.Text);
        }
    TextChyby = text;
    return posledni == 0;
}

void Hlavni::InitOknoMereni(const TPoleKanal& K, int32_t PocetK) {
    m_model->Init(K, PocetK);
    m_grid->setCurrentIndex(QModelIndex());
    m_grid->viewport()->update();
}

void Hlavni::ZobrazMereni(const TPoleKanal& kanaly, int32_t pocet, const std::string& stav,
                          const std::string& panel) {
    m_model->Obnov(kanaly, pocet);
    // Texts are compared first: most refreshes repeat the previous ones, and
    // setting a label's text costs a relayout.
    const QString s = Q(stav);
    if (m_stavPanel->text() != s) m_stavPanel->setText(s);
    const QString p = Q(panel);
    if (m_panel6->text() != p) m_panel6->setText(p);
}

void Hlavni::NastavBeh(bool bezi) {
    m_button2->setText(QString::fromUtf8(bezi ? StopMereni : StartMereni));
    m_panel6->setText(bezi ? QStringLiteral("Probíhá měření") : QStringLiteral("Měření zastaveno"));
    m_panel6->setStyleSheet(bezi ? "background-color: green; color: yellow;"
                                 : "background-color: silver; color: black;");
    for (QGroupBox* g : {m_gb1, m_gb2, m_gb5, m_gb6, m_gb7})
        g->setEnabled(!bezi);
}

void Hlavni::ZobrazPocetVzorku(uint32_t n) {
    m_label7->setText(QString::number(n));
}
void Hlavni::ZobrazPocetCyklu(uint32_t n) {
    m_label22->setText(QString::number(n));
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
    PanelyRozhrani(m_cb3->currentIndex());
}

void Hlavni::ComboBox5Change() {
    const bool limit = m_cb5->currentIndex() == 1;
    m_label23->setVisible(limit);
    m_edit[4]->setVisible(limit);
}

void Hlavni::ComboBox6Change() {
    PanelyArchivu(m_cb6->currentIndex());
}

void Hlavni::Edit3Change() {
    const QString t = m_edit[3]->text();
    if (t.isEmpty()) return;
    // A DBF table has no header line; the extension is compared exactly.
    const QString jmeno = QFileInfo(t).fileName();
    const qsizetype tecka = jmeno.lastIndexOf(u'.');
    m_check[1]->setEnabled(tecka < 0 || jmeno.mid(tecka) != QLatin1String(".dbf"));
}

void Hlavni::Panel5Click() {
    m_dotazy.OProgramu();
}

void Hlavni::NactiUlohuZeSouboru() {
    NactiUlohu(m_slozka, m_cfg, m_rs);
    NactiKanaly(m_slozka, m_cfg, m_kanaly, m_rs);
    ZapisOkno(m_cfg);
    m_label7->setText(QStringLiteral("0"));
    m_label22->setText(QStringLiteral("0"));
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
}

void Hlavni::Button5Click() {
    if (!m_dotazy.Potvrd(QStringLiteral("Bude vytvořena nová měřicí úloha."),
                         QStringLiteral("Opravdu ji chcete vytvořit?")))
        return;
    m_cfg = VychoziCFG();
    m_kanaly = VychoziKanaly();
    ZapisOkno(m_cfg);
    m_label7->setText(QStringLiteral("0"));
    m_label22->setText(QStringLiteral("0"));
    InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
}

void Hlavni::Button6Click() {
    const QString vyber = m_dotazy.OtevritUlohu(m_label18->text());
    if (vyber.isEmpty()) return;
    m_cfg = VychoziCFG();
    m_kanaly = VychoziKanaly();
    // Task files live in the program folder; only the chosen name counts.
    m_cfg.JmenoUlohy = S(QFileInfo(vyber).fileName());
    m_label18->setText(Q(m_cfg.JmenoUlohy));
    NactiUlohuZeSouboru();
}

void Hlavni::Button7Click() {
    const QString vyber = m_dotazy.UlozitUlohu(m_label18->text());
    if (vyber.isEmpty()) return;
    m_cfg.JmenoUlohy = S(QFileInfo(vyber).fileName());
    m_label18->setText(Q(m_cfg.JmenoUlohy));
    std::string ignorovano;
    PrectiOkno(m_cfg, ignorovano);
    std::string chyba = UlozUlohu(m_slozka, m_cfg, m_rs);
    if (chyba.empty()) chyba = UlozKanaly(m_slozka, m_cfg, m_kanaly, m_rs);
    ZobrazStav(Q(chyba));
}

void Hlavni::Button3Click() {
    if (!m_dotazy.Potvrd(QStringLiteral("Program bude ukončen."),
                         QStringLiteral("Opravdu ho chcete ukončit?")))
        return;
    std::string ignorovano;
    PrectiOkno(m_cfg, ignorovano);
    std::string chyba = UlozNastaveni(m_slozka, m_cfg);
    if (chyba.empty()) chyba = UlozUlohu(m_slozka, m_cfg, m_rs);
    if (chyba.empty()) chyba = UlozKanaly(m_slozka, m_cfg, m_kanaly, m_rs);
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
    dlg.Kanal = m_kanaly;
    dlg.PocetKanalu = uint32_t(std::max(0, m_cfg.PocetKanalu));
    if (dlg.exec() == QDialog::Accepted) {
        m_kanaly = dlg.Kanal;
        m_cfg.PocetKanalu = int32_t(dlg.PocetKanalu);
        ZapisOkno(m_cfg);
        InitOknoMereni(m_kanaly, m_cfg.PocetKanalu);
    }
}

void Hlavni::Button1Click() {
    int filtr = 1;
    const QString vyber = m_dotazy.SouborArchivu(m_edit[3]->text(), &filtr);
    if (vyber.isEmpty()) return;
    m_edit[3]->setText(QFileInfo(JmenoSPriponou(vyber, filtr)).fileName());
    ZobrazStav(QString());
}

void Hlavni::Button8Click() {
    const QString slozka = Q(m_slozka);
    const QString start = AdresarSOddelovacem(m_edit[10]->text(), slozka);
    const QString vyber = m_dotazy.AdresarArchivu(start);
    m_edit[10]->setText(AdresarSOddelovacem(vyber.isEmpty() ? start : vyber, slozka));
}

void Hlavni::StringGrid1MouseUp(int R, int C) {
    if (m_mereni->MereniBezi()) return;
    if (R < 1 || R > m_archiv->PocetKanalu || C < 0 || C >= ModelHodnot::PocetSloupcu) return;
    const QString prohlizec = QDir::current().absoluteFilePath(QString::fromLatin1(Prohlizec));
    const QString archiv = Q(m_archiv->JmenoAktualni);
    if (!QFileInfo(prohlizec).isFile() || archiv.isEmpty() || !QFileInfo(archiv).isFile()) return;
    const QString jmeno = QFileInfo(archiv).fileName();
    const int tecka = int(jmeno.lastIndexOf(u'.'));
    if (tecka < 0 || jmeno.mid(tecka) != QLatin1String(".txt")) return;
    m_dotazy.Spust(prohlizec, ArgumentyProhlizece(*m_archiv, R));
}

void Hlavni::Button2Click() {
    if (m_button2->text() != QString::fromUtf8(StartMereni)) {
        m_mereni->Stop();
        return;
    }
    std::string textChyby;
    if (!PrectiOkno(m_cfg, textChyby)) {
        ZobrazStav(Q(TextChybyParametru(textChyby)));
        return;
    }
    m_mereni->Start(m_cfg, m_kanaly, *m_archiv, NactiZarizeni(m_slozka), m_slozka);
}

void Hlavni::Timer1Timer() {
    m_label22->setText(QString::number(m_mereni->PocetCyklu()));
    const CivilTime ted = LocalNow();
    m_label29->setText(Q(FormatShortDate(m_rs, ted)));
    m_label30->setText(Q(FormatLongTime(m_rs, ted)));
    if (m_mereni->Bezi()) m_mereni->Tik();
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
        ZobrazStav(QStringLiteral("Probíhá ukončení programu ..."));
        m_timer->stop();
        m_mereni->Zavri();
    }
    e->accept();
}
