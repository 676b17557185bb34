#include "ui/SkupinaHodnoty.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/ModelHodnot.h"
#include "ui/MrizkaHodnot.h"
#include "ui/Ovladace.h"

namespace {
// Calls back when the watched widget changed its size.
class PriZmeneVelikosti : public QObject {
  public:
    PriZmeneVelikosti(QObject* cil, std::function<void()> f) : QObject(cil), m_f(std::move(f)) {
        cil->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) m_f();
        return false;
    }

  private:
    std::function<void()> m_f;
};

// Reports the release of a mouse button over the grid's cells.
class Uvolneni : public QObject {
  public:
    Uvolneni(MrizkaHodnot* grid, SkupinaHodnoty* skupina)
        : QObject(grid), m_grid(grid), m_skupina(skupina) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) {
            const QModelIndex i =
                m_grid->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (i.isValid()) emit m_skupina->KlikNaMrizku(i.row() + 1, i.column());
        }
        return false;
    }

  private:
    MrizkaHodnot* m_grid;
    SkupinaHodnoty* m_skupina;
};
} // namespace

SkupinaHodnoty::SkupinaHodnoty(QWidget* parent) : QGroupBox(tr(" Naměřené hodnoty  "), parent) {
    setObjectName("GroupBox3");
    m_model = new ModelHodnot(this);
    m_grid = new MrizkaHodnot(this);
    m_grid->setObjectName("StringGrid1");
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(std::max(19, fontMetrics().height() + 4));
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setStyleSheet("QTableView { background-color: #FFFBF0; }");
    {
        // The design widths, or the header's when wider; the name column
        // follows its names (RozmerNazvu).
        const int sirky[4] = {40, 100, 123, 43};
        int celkem = 0;
        for (int c = 0; c < 4; ++c) {
            const int w = std::max(sirky[c], m_grid->horizontalHeader()->sectionSizeHint(c));
            m_grid->setColumnWidth(c, w);
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            celkem += w;
        }
        m_nazevMin = m_nazevObsah = m_grid->columnWidth(ModelHodnot::SloupecNazev);
        m_nazevMax = std::max(m_nazevMin, 40 * m_grid->fontMetrics().averageCharWidth());
        m_grid->horizontalHeader()->setMinimumSectionSize(sirky[0]);
        m_grid->setMinimumWidth(celkem + m_grid->verticalScrollBar()->sizeHint().width() +
                                2 * m_grid->frameWidth());
        new PriZmeneVelikosti(m_grid->viewport(), [this] { RozmerNazvu(); });
    }
    m_grid->setMinimumHeight(200);
    m_grid->viewport()->installEventFilter(new Uvolneni(m_grid, this));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = m_grid->indexAt(p);
        if (!i.isValid() || m_nabidka.empty()) return;
        NabidkaKanalu(i.row())->popup(m_grid->viewport()->mapToGlobal(p));
    });
    // A read comes every few milliseconds at high baud rates; the grid is
    // repainted once a frame of the screen at most, not after every read.
    // The repaint rides on the hand-over of a read that comes a frame or more
    // after the last one; the timer only brings the last changes of a burst,
    // so that it wakes the window no more often than the reads do.
    m_snimek = new QTimer(this);
    m_snimek->setSingleShot(true);
    connect(m_snimek, &QTimer::timeout, this, &SkupinaHodnoty::VydejZmeny);
    m_odVydani.start();

    m_panel6 = Popisek(tr("Měření zastaveno"), this, "Panel6");
    m_panel6->setAlignment(Qt::AlignCenter);
    m_panel6->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel6->setMinimumHeight(40);
    m_label22 = ModryPopisek(this, "Label22");
    m_label7 = ModryPopisek(this, "Label7");
    m_chybyZapisu = ModryPopisek(this, "LabelChybyZapisu");
    m_label22->setText(QStringLiteral("0"));
    m_label7->setText(QStringLiteral("0"));
    m_chybyZapisu->setText(QStringLiteral("0"));
    m_cyklus = Popisek(QString(), this, "LabelCyklus");
    m_cyklus->setWordWrap(true);
    // Room for two lines whatever it says: the estimate before a run takes
    // one, the measured times often two, and the buttons below stay put.
    m_cyklus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_cyklus->setMinimumHeight(2 * m_cyklus->fontMetrics().lineSpacing());
    m_button2 = Tlacitko("Button2", tr("&Start měření"), this);
    Zkratka(m_button2, QKeySequence(Qt::Key_F5));
    connect(m_button2, &QPushButton::clicked, this, &SkupinaHodnoty::StartStop);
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
        const QFontMetrics m(fp);
        int sirka = 0;
        for (const QString& t :
             {tr("Měření zastaveno"), tr("Probíhá měření"), tr("CHYBA"), tr("CHYBA ZÁPISU")})
            sirka = std::max(sirka, m.horizontalAdvance(t));
        m_panel6->setMinimumWidth(sirka + 24);
        // The cycle label wraps within the column's width, never in a
        // narrower one that would make it a column of words.
        m_cyklus->setMinimumWidth(sirka + 24);
    }

    auto* pocty = new QGridLayout;
    pocty->addWidget(Popisek(tr("Odměřeno"), this, "Label21"), 0, 0);
    pocty->addWidget(m_label22, 0, 1);
    pocty->addWidget(Popisek(tr("Uloženo"), this, "Label6"), 1, 0);
    pocty->addWidget(m_label7, 1, 1);
    m_popisChyb = Popisek(tr("Chyby zápisu"), this, "Label6b");
    pocty->addWidget(m_popisChyb, 2, 0);
    pocty->addWidget(m_chybyZapisu, 2, 1);
    pocty->setColumnStretch(1, 1);
    m_sloupec = new QVBoxLayout;
    m_sloupec->setContentsMargins(0, 0, 0, 0);
    auto* vpravo = new QVBoxLayout;
    vpravo->addWidget(m_panel6);
    vpravo->addLayout(pocty);
    vpravo->addWidget(m_cyklus);
    vpravo->addLayout(m_sloupec);
    vpravo->addStretch(1);
    vpravo->addWidget(m_button2);
    auto* l = new QHBoxLayout(this);
    l->addWidget(m_grid, 1);
    l->addLayout(vpravo);
    NastavBeh(false);
}

namespace {
const char* const StylBehu = "background-color: green; color: yellow;";
const char* const StylKlidu = "background-color: silver; color: black;";
const char* const StylChyby = "background-color: red; color: white;";
} // namespace

void SkupinaHodnoty::Init(const TPoleKanal& kanaly, int32_t pocet) {
    // The frame of the screen the window is on when the run starts.
    const QScreen* s = screen();
    const qreal hz = s && s->refreshRate() >= 10 ? s->refreshRate() : 60.0;
    m_snimek_ms = std::max(1, int(1000.0 / hz));
    m_model->Init(kanaly, pocet);
    // The cell's text with the margins the style draws around it.
    const QFontMetrics fm(m_grid->font());
    const int okraj = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    m_nazevObsah = m_nazevMin;
    for (int r = 0; r < m_model->rowCount(); ++r)
        m_nazevObsah =
            std::max(m_nazevObsah,
                     fm.horizontalAdvance(m_model->Text(r, ModelHodnot::SloupecNazev)) + okraj);
    RozmerNazvu();
    m_grid->setCurrentIndex(QModelIndex());
    m_grid->viewport()->update();
}

void SkupinaHodnoty::Obnov(const TPoleKanal& kanaly, int32_t pocet, const QString& panel,
                           bool chyba) {
    if (m_model->Obnov(kanaly, pocet)) {
        if (m_odVydani.elapsed() >= m_snimek_ms)
            VydejZmeny();
        else if (!m_snimek->isActive())
            m_snimek->start(2 * m_snimek_ms);
    }
    m_panelCteni = panel;
    const bool zmenaBarvy = chyba != m_chybaCteni;
    m_chybaCteni = chyba;
    // A failed archive write stands above what the reads report.
    if (m_chybaZapisu) return;
    // Setting a label's text costs a relayout: most refreshes repeat it.
    if (m_panel6->text() != panel) m_panel6->setText(panel);
    if (zmenaBarvy) m_panel6->setStyleSheet(chyba ? StylChyby : StylBehu);
}

void SkupinaHodnoty::RozmerNazvu() {
    int ostatni = 0;
    for (int c :
         {ModelHodnot::SloupecKanal, ModelHodnot::SloupecHodnota, ModelHodnot::SloupecChyba})
        ostatni += m_grid->columnWidth(c);
    const int volno = m_grid->viewport()->width() - ostatni;
    const int sirka = std::clamp(volno, m_nazevMin, std::min(m_nazevObsah, m_nazevMax));
    if (m_grid->columnWidth(ModelHodnot::SloupecNazev) != sirka)
        m_grid->setColumnWidth(ModelHodnot::SloupecNazev, sirka);
}

void SkupinaHodnoty::VydejZmeny() {
    m_snimek->stop();
    m_odVydani.start();
    if (!m_grid->isVisible()) {
        m_model->VydejZmeny(0, -1);
        return;
    }
    const int prvni = m_grid->rowAt(0);
    int posledni = m_grid->rowAt(m_grid->viewport()->height() - 1);
    if (posledni < 0) posledni = m_model->rowCount() - 1;
    m_model->VydejZmeny(prvni < 0 ? 0 : prvni, prvni < 0 ? -1 : posledni);
}

void SkupinaHodnoty::NastavBeh(bool bezi) {
    m_chybaZapisu = false;
    m_chybaCteni = false;
    m_button2->setText(bezi ? tr("&Stop měření") : tr("&Start měření"));
    m_panel6->setText(bezi ? tr("Probíhá měření") : tr("Měření zastaveno"));
    m_panelCteni = m_panel6->text();
    m_panel6->setStyleSheet(bezi ? StylBehu : StylKlidu);
}

void SkupinaHodnoty::UkazChybuZapisu(bool chyba) {
    if (chyba == m_chybaZapisu) return;
    m_chybaZapisu = chyba;
    m_panel6->setText(chyba ? tr("CHYBA ZÁPISU") : m_panelCteni);
    m_panel6->setStyleSheet(chyba || m_chybaCteni ? StylChyby : StylBehu);
}

bool SkupinaHodnoty::Bezi() const {
    return m_button2->text() != tr("&Start měření");
}

void SkupinaHodnoty::NastavPocetCyklu(uint32_t n) {
    m_label22->setText(QString::number(n));
}

void SkupinaHodnoty::NastavPocetVzorku(uint32_t n) {
    m_label7->setText(QString::number(n));
}

void SkupinaHodnoty::NastavPocetChybZapisu(uint32_t n) {
    m_chybyZapisu->setText(QString::number(n));
    // Red once a sample is lost, so the count is seen beside "Uloženo".
    m_chybyZapisu->setStyleSheet(n > 0 ? QStringLiteral("color: red;")
                                       : QStringLiteral("color: blue;"));
}

void SkupinaHodnoty::NastavCyklus(const QString& text, const QString& tip) {
    // Setting a label's text costs a relayout: the timer often repeats it.
    if (m_cyklus->text() != text) m_cyklus->setText(text);
    if (m_cyklus->toolTip() != tip) m_cyklus->setToolTip(tip);
}

void SkupinaHodnoty::PridejDoNabidky(const QString& text, const char* jmeno,
                                     std::function<void(int kanal)> akce) {
    m_nabidka.push_back({text, jmeno, std::move(akce)});
}

QMenu* SkupinaHodnoty::NabidkaKanalu(int kanal) {
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName("NabidkaKanalu");
    for (const PolozkaNabidky& p : m_nabidka) {
        QAction* a = m_menu->addAction(p.text);
        a->setObjectName(QString::fromLatin1(p.jmeno));
        const auto akce = p.akce;
        connect(a, &QAction::triggered, this, [akce, kanal] { akce(kanal); });
    }
    return m_menu;
}

void SkupinaHodnoty::PridejDoSloupce(QWidget* w) {
    w->setParent(this);
    m_sloupec->addWidget(w);
    if (w->focusPolicy() & Qt::TabFocus) m_pridane << w;
}

QList<QWidget*> SkupinaHodnoty::PoradiTab() const {
    return QList<QWidget*>{m_grid} + m_pridane + QList<QWidget*>{m_button2};
}
