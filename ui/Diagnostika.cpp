/*
 * Builds a non-modal window that turns snapshots of the line statistics into a text summary and
 * three tables, refreshed by a 500 ms timer that runs only while the window is shown. Each refresh
 * (Obnov) copies one snapshot from the shared statistics object and hands that same pointer to all
 * three models before rebuilding the summary text. Every tab and the CSV export therefore describe
 * the same moment. Export asks for a path through the replaceable VyberSouboru, writes the held
 * snapshot through QSaveFile, and reports the outcome in the label beside the buttons.
 */
#include "ui/Diagnostika.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"
#include "ui/ModelDiagnostiky.h"
#include "ui/Texty.h"

namespace {

// Common setup of the three diagnostic tables: whole-row single selection, no editing, no row
// header, rows one font line plus 6 px high, and the last column stretched to the view's width.
QTableView* Tabulka(QAbstractItemModel* model, const char* jmeno, QWidget* parent) {
    auto* t = new QTableView(parent);
    t->setObjectName(QString::fromLatin1(jmeno));
    t->setModel(model);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(false);
    return t;
}

} // namespace

// Picks the text by priority: any last cycle above zero wins and the estimate is ignored;
// otherwise a positive estimate gives the estimate line. For example, posledni_us 0 and odhad_us
// 142000 give the estimate line, and both zero give an empty string.
QString TextCyklu(int64_t posledni_us, int64_t prumer_us, int64_t odhad_us,
                  const RegionalSettings& rs) {
    // A narrow label wraps the text: a number keeps its unit on its line.
    const auto ms = [&rs](int64_t us) { return TextMs(us, rs).replace(u' ', QChar(0x00A0)); };
    if (posledni_us > 0)
        return QCoreApplication::translate("Diagnostika", "Cyklus: %1 (průměr %2)")
            .arg(ms(posledni_us), ms(prumer_us));
    if (odhad_us > 0)
        return QCoreApplication::translate("Diagnostika", "Odhad cyklu: %1").arg(ms(odhad_us));
    return {};
}

// statistika is kept by reference, so it must outlive the window. The snapshot starts
// default-constructed, and the constructor's own Obnov replaces it before the window is ever
// shown.
Diagnostika::Diagnostika(const TStatistikaLinky& statistika, RegionalSettings rs, QWidget* parent)
    : QDialog(parent), m_statistika(statistika), m_rs(std::move(rs)),
      m_snimek(std::make_shared<TSnimekLinky>()) {
    setObjectName("FormDiagnostika");
    setWindowTitle(tr("Diagnostika"));
    // A window beside the main one, not a modal question: the run goes on.
    setModal(false);
    // Qt::Window makes it a top-level window with its own minimize and maximize buttons, although
    // it has a parent.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);

    m_kanaly = new ModelKanaluDiag(m_rs, this);
    // The two journal models differ only in the flag: false for the table shown as the last 200
    // transactions, true for the failed ones.
    m_posledni = new ModelZurnalu(false, m_rs, this);
    m_chybne = new ModelZurnalu(true, m_rs, this);

    m_zalozky = new QTabWidget(this);
    m_zalozky->setObjectName("TabDiagnostika");

    auto* strankaRozhrani = new QWidget(m_zalozky);
    m_rozhrani = new QLabel(strankaRozhrani);
    m_rozhrani->setObjectName("LabelRozhrani");
    // PlainText shows device and port names literally; Qt never reads them as rich text.
    m_rozhrani->setTextFormat(Qt::PlainText);
    m_rozhrani->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rozhrani->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* lr = new QVBoxLayout(strankaRozhrani);
    lr->addWidget(m_rozhrani);
    lr->addStretch();
    m_zalozky->addTab(strankaRozhrani, tr("Rozhraní"));

    m_tabulkaKanalu = Tabulka(m_kanaly, "TabulkaKanalu", m_zalozky);
    m_zalozky->addTab(m_tabulkaKanalu, tr("Kanály"));
    m_tabulkaPoslednich = Tabulka(m_posledni, "TabulkaPoslednich", m_zalozky);
    m_tabulkaChybnych = Tabulka(m_chybne, "TabulkaChybnych", m_zalozky);
    m_zalozky->addTab(m_tabulkaPoslednich, tr("Posledních 200 přenosů"));
    m_zalozky->addTab(m_tabulkaChybnych, tr("Chybné přenosy"));

    m_zprava = new QLabel(this);
    m_zprava->setObjectName("LabelZprava");
    m_zprava->setTextFormat(Qt::PlainText);
    auto* exportCsv = new QPushButton(tr("Exportovat CSV…"), this);
    exportCsv->setObjectName("ButtonExport");
    auto* zavrit = new QPushButton(tr("Zavřít"), this);
    zavrit->setObjectName("ButtonZavrit");
    connect(exportCsv, &QPushButton::clicked, this, &Diagnostika::Exportuj);
    connect(zavrit, &QPushButton::clicked, this, &QDialog::close);

    auto* tlacitka = new QHBoxLayout;
    tlacitka->addWidget(m_zprava, 1);
    tlacitka->addWidget(exportCsv);
    tlacitka->addWidget(zavrit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_zalozky, 1);
    l->addLayout(tlacitka);
    resize(1180, 500);

    m_timer = new QTimer(this);
    // 500 ms gives the twice-a-second refresh. showEvent starts the timer and hideEvent stops it.
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &Diagnostika::Obnov);

    // The default chooser; a cancelled dialog returns an empty path, which makes Exportuj do
    // nothing.
    VyberSouboru = [this](const QString& navrh) {
        return QFileDialog::getSaveFileName(this, tr("Export diagnostiky"), navrh,
                                            tr("CSV soubory (*.csv)"));
    };
    Obnov();
}

// Refreshes before showing, so the first paint is current and does not wait 500 ms for the timer.
void Diagnostika::showEvent(QShowEvent* e) {
    Obnov();
    m_timer->start();
    QDialog::showEvent(e);
}

void Diagnostika::hideEvent(QHideEvent* e) {
    // Nothing is refreshed for a window nobody sees.
    m_timer->stop();
    QDialog::hideEvent(e);
}

QString Diagnostika::TextRozhrani() const {
    const TSnimekLinky& s = *m_snimek;
    // An interface code of 0xFF gives only the no-measurement message, with none of the lines
    // below.
    if (s.KodRozhrani == 0xFF) return tr("Zatím neproběhlo žádné měření.");
    QStringList radky;
    radky << tr("Rozhraní: %1").arg(Q(s.Rozhrani));
    // Which device "COM n" stands for on this computer; a link (a
    // /dev/serial/by-id name) with the device it leads to.
    if (!s.Zarizeni.empty()) {
        QString port = Q(s.Zarizeni);
        // canonicalFilePath resolves links and is empty for a path that does not exist. The target
        // is appended only when it differs, giving "port (target)".
        const QString cil = QFileInfo(port).canonicalFilePath();
        if (!cil.isEmpty() && cil != port) port += QStringLiteral(" (") + cil + QLatin1Char(')');
        radky << tr("Port: COM%1 = %2").arg(s.CisloPortu).arg(port);
    }
    QStringList id;
    // Identification fields with empty text are skipped; when none remain, the line shows the word
    // for none.
    for (const TPole16& p : s.Identifikace)
        if (!TextPole16(p).empty()) id << Q(TextPole16(p));
    radky << tr("Identifikace: %1").arg(id.isEmpty() ? tr("žádná") : id.join(QStringLiteral(", ")));
    if (!s.CasSpusteni.empty()) radky << tr("Otevřeno: %1").arg(Q(s.CasSpusteni));
    radky << tr("Přenosů: %1, chybných: %2, chybovost %3 %")
                 .arg(s.Prenosu)
                 .arg(s.Chyb)
                 .arg(Q(TextHodnoty(s.Chybovost, 2, m_rs)));
    // The cycle line appears only after at least one cycle, and the estimate line only for a
    // positive estimate.
    if (s.Cyklu > 0)
        radky << tr("Cyklů: %1, poslední %2, průměr %3, nejdelší %4")
                     .arg(s.Cyklu)
                     .arg(TextMs(s.CyklusPosledni_us, m_rs), TextMs(s.CyklusPrumer_us(), m_rs),
                          TextMs(s.CyklusMax_us, m_rs));
    if (s.Odhad_us > 0) radky << tr("Odhad cyklu před startem: %1").arg(TextMs(s.Odhad_us, m_rs));
    radky << tr("Perioda archivace: %1 ms").arg(s.PeriodaMs);
    const std::string varovani = VarovaniCyklu(s.CyklusPosledni_us, s.PeriodaMs);
    // An empty text from VarovaniCyklu means no warning line.
    if (!varovani.empty()) radky << tr("Pozor: %1").arg(Q(varovani));
    radky << (s.Bezi ? tr("Probíhá měření.") : tr("Měření skončilo."));
    return radky.join(QLatin1Char('\n'));
}

void Diagnostika::Obnov() {
    // Row counts are read before the models get the new snapshot, so a change in row count can be
    // seen.
    const int kanalu = m_kanaly->rowCount(), poslednich = m_posledni->rowCount(),
              chybnych = m_chybne->rowCount();
    m_snimek = std::make_shared<const TSnimekLinky>(m_statistika.Snimek());
    m_kanaly->Nastav(m_snimek);
    m_posledni->Nastav(m_snimek);
    m_chybne->Nastav(m_snimek);
    m_rozhrani->setText(TextRozhrani());
    // Columns fit their texts when rows come or go, not on every refresh:
    // measuring every cell twice a second would cost the window's thread,
    // which the polling thread waits for after each read.
    auto prizpusob = [](QTableView* t, int pred, int po) {
        // For example, 0 to 5 rows resizes the columns, but 200 to 200 rows does not, even when
        // the texts changed.
        if (pred != po || (po > 0 && pred == 0)) t->resizeColumnsToContents();
    };
    prizpusob(m_tabulkaKanalu, kanalu, m_kanaly->rowCount());
    prizpusob(m_tabulkaPoslednich, poslednich, m_posledni->rowCount());
    prizpusob(m_tabulkaChybnych, chybnych, m_chybne->rowCount());
}

// Refreshes first, so k is checked against the newest snapshot. An out-of-range k still switches
// to the channel tab but selects nothing.
void Diagnostika::UkazKanal(int k) {
    Obnov();
    m_zalozky->setCurrentWidget(m_tabulkaKanalu);
    if (k >= 0 && k < m_kanaly->rowCount()) {
        m_tabulkaKanalu->selectRow(k);
        m_tabulkaKanalu->scrollTo(m_kanaly->index(k, 0));
    }
}

// Writes the snapshot the window already holds and takes no new one. The chain stops at the first
// failed step. Without commit, QSaveFile leaves the target untouched. chyba may be null.
bool Diagnostika::UlozCsv(const QString& cesta, QString* chyba) {
    const std::string csv = CsvSnimku(*m_snimek, m_rs, TextKoduRozhrani);
    QSaveFile f(cesta);
    // The byte order mark lets a spreadsheet take the file as UTF-8.
    const bool ok = f.open(QIODevice::WriteOnly) && f.write("\xEF\xBB\xBF", 3) == 3 &&
                    f.write(csv.data(), qint64(csv.size())) == qint64(csv.size()) && f.commit();
    if (!ok && chyba) *chyba = f.errorString();
    return ok;
}

void Diagnostika::Exportuj() {
    // With no chooser set, or a cancelled one, nothing is written and the message stays as it was.
    const QString cesta =
        VyberSouboru ? VyberSouboru(QStringLiteral("diagnostika.csv")) : QString();
    if (cesta.isEmpty()) return;
    QString chyba;
    if (UlozCsv(cesta, &chyba))
        m_zprava->setText(tr("Uloženo do %1").arg(cesta));
    else
        m_zprava->setText(tr("Nelze uložit %1 (%2)").arg(cesta, chyba));
}
