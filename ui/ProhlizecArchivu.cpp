/*
 * Builds the archive viewer window: the channel list beside the chart, a progress panel for
 * background reading, and labels for the cursor, the file list and what reading skipped. Every
 * opening runs through Cesty, which may widen one path into its whole set, and then through
 * CtiArchivy. That read happens at once in Otevri, or on a QThread in OtevriNaPozadi. Both ways
 * end in Zobraz, which takes the data, refills the list and hands the data to the chart. While a
 * thread runs, m_vlakno, m_postup, m_nacitane and m_nacitaneKanaly belong to that reading, and
 * NacitaniSkoncilo is the one place that clears them and takes the result. Each new opening first
 * stops a reading that is still running.
 */
#include "ui/ProhlizecArchivu.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "archive/ZapisVyberu.h"
#include "engine/Hodnoty.h"
#include "ui/Graf.h"

namespace {

// The size is passed explicitly, so the whole std::string is converted as UTF-8, bytes after an
// embedded zero included.
QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Turns a path into the local file-system encoding with QFile::encodeName; the archive reader gets
// paths in this form, and TextVynechani turns them back with decodeName.
std::string Cesta(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

} // namespace

// Shows only the file's name, without its folder. A value that no case names falls through to the
// empty string at the end.
QString TextVynechani(const TVynechano& v) {
    const QString soubor =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(v.Soubor))).fileName();
    // Spelled out, so that lupdate finds the texts.
    switch (v.Druh) {
    case DruhVynechani::NelzeOtevrit:
        return QCoreApplication::translate("ProhlizecArchivu", "Soubor %1 nelze otevřít.")
            .arg(soubor);
    case DruhVynechani::NeniArchiv:
        return QCoreApplication::translate(
                   "ProhlizecArchivu",
                   "Soubor %1 není archiv tohoto programu; nic z něj nebylo načteno.")
            .arg(soubor);
    case DruhVynechani::NeuplnyRadek:
        return QCoreApplication::translate("ProhlizecArchivu",
                                           "%1: neúplný poslední řádek %2 byl vynechán.")
            .arg(soubor)
            .arg(v.Radek);
    // Pocet counts the skipped rows and Radek is the first of them; for example, Pocet 3 and Radek
    // 17 give "...: 3 (první je řádek 17)".
    case DruhVynechani::ChybnyRadek:
        return QCoreApplication::translate(
                   "ProhlizecArchivu",
                   "%1: vynecháno řádků, které neodpovídají sloupcům: %2 (první je řádek %3).")
            .arg(soubor)
            .arg(v.Pocet)
            .arg(v.Radek);
    case DruhVynechani::NeuplnyZaznam:
        return QCoreApplication::translate(
                   "ProhlizecArchivu",
                   "%1: tabulka končí uprostřed záznamu %2; neúplný záznam byl vynechán.")
            .arg(soubor)
            .arg(v.Radek);
    // Udaj is the count the header states and Pocet is the count actually found, in that order in
    // the sentence.
    case DruhVynechani::PocetZaznamu:
        return QCoreApplication::translate(
                   "ProhlizecArchivu",
                   "%1: hlavička tabulky uvádí %2 záznamů, soubor jich obsahuje %3.")
            .arg(soubor)
            .arg(v.Udaj)
            .arg(v.Pocet);
    case DruhVynechani::OdhadnuteSloupce:
        return QCoreApplication::translate(
                   "ProhlizecArchivu",
                   "%1: soubor nemá záhlaví, sloupce byly určeny podle prvního řádku.")
            .arg(soubor);
    case DruhVynechani::PrilisVelky:
        return QCoreApplication::translate("ProhlizecArchivu",
                                           "Soubor je příliš velký: %1; nic z něj nebylo načteno.")
            .arg(soubor);
    }
    return QString();
}

// Numbered and time-stamped sets show their name pattern and file count; for example, prefix
// "QX_", extension ".csv" and 12 files give "QX_nnn.csv – cyklické soubory (12)". A single-file
// set shows that file's name, or prefix plus extension when its list is empty.
QString PopisSady(const TSadaArchivu& s) {
    const auto tr = [](const char* t) {
        return QCoreApplication::translate("ProhlizecArchivu", t);
    };
    const QString prefix = Q(s.Prefix), pripona = Q(s.Pripona);
    const qsizetype n = qsizetype(s.Soubory.size());
    switch (s.Schema) {
    case SchemaSady::Cyklus:
        // arg(prefix, pripona) fills %1 and %2 in one call, and the next arg fills %3 with the
        // count.
        return tr("%1nnn%2 – cyklické soubory (%3)").arg(prefix, pripona).arg(n);
    case SchemaSady::PodleCasu:
        return tr("%1rrmmdd_hhnnss%2 – soubory podle času (%3)").arg(prefix, pripona).arg(n);
    case SchemaSady::JedenSoubor:
        break;
    }
    return n > 0 ? QFileInfo(Q(s.Soubory.front())).fileName() : prefix + pripona;
}

ProhlizecArchivu::ProhlizecArchivu(const RegionalSettings& rs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_rs(rs) {
    setObjectName(QStringLiteral("ProhlizecArchivu"));
    setWindowTitle(tr("Prohlížeč archivu"));
    resize(1000, 620);

    m_graf = new Graf(rs, this);
    m_graf->setObjectName(QStringLiteral("GrafArchivu"));
    m_graf->setMinimumSize(400, 250);

    m_seznam = new QListWidget(this);
    m_seznam->setObjectName(QStringLiteral("SeznamKanalu"));
    m_vlastniOsy = new QCheckBox(tr("Vlastní osa každého kanálu"), this);
    m_vlastniOsy->setObjectName(QStringLiteral("CheckBoxVlastniOsy"));
    auto* otevrit = new QPushButton(tr("Otevřít…"), this);
    otevrit->setObjectName(QStringLiteral("ButtonOtevrit"));
    auto* slozka = new QPushButton(tr("Otevřít složku…"), this);
    slozka->setObjectName(QStringLiteral("ButtonOtevritSlozku"));
    auto* obnovit = new QPushButton(tr("Celý rozsah"), this);
    obnovit->setObjectName(QStringLiteral("ButtonCelyRozsah"));
    auto* obrazek = new QPushButton(tr("Uložit obrázek…"), this);
    obrazek->setObjectName(QStringLiteral("ButtonObrazek"));
    auto* csv = new QPushButton(tr("Uložit výběr jako CSV…"), this);
    csv->setObjectName(QStringLiteral("ButtonCsv"));

    auto* vlevo = new QWidget(this);
    auto* lv = new QVBoxLayout(vlevo);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new QLabel(tr("Kanály:"), vlevo));
    lv->addWidget(m_seznam, 1);
    lv->addWidget(m_vlastniOsy);
    lv->addWidget(otevrit);
    lv->addWidget(slozka);
    lv->addWidget(obnovit);
    lv->addWidget(obrazek);
    lv->addWidget(csv);

    // Stretch factor 1 on the chart's side gives it all the width the window gains; the left panel
    // keeps its size.
    auto* delic = new QSplitter(this);
    delic->addWidget(vlevo);
    delic->addWidget(m_graf);
    delic->setStretchFactor(1, 1);
    delic->setSizes({220, 780});

    m_kurzor = new QLabel(this);
    m_kurzor->setObjectName(QStringLiteral("LabelKurzor"));
    m_kurzor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_soubory = new QLabel(this);
    m_soubory->setObjectName(QStringLiteral("LabelSoubory"));
    m_soubory->setWordWrap(true);
    m_vynechano = new QLabel(this);
    m_vynechano->setObjectName(QStringLiteral("LabelVynechano"));
    m_vynechano->setWordWrap(true);
    m_vynechano->setStyleSheet(QStringLiteral("color: #a00000"));
    m_vynechano->setVisible(false);

    // The reading of a big archive: how far it came, and a way out.
    m_prubeh = new QProgressBar(this);
    m_prubeh->setObjectName(QStringLiteral("ProgressBarNacitani"));
    // The range is 0..1000 rather than 0..100, so the bar moves in steps of a tenth of a percent
    // while %p still shows a whole percentage.
    m_prubeh->setRange(0, 1000);
    m_prubeh->setFormat(tr("Načítání archivu: %p %"));
    m_zrusit = new QPushButton(tr("Zrušit"), this);
    m_zrusit->setObjectName(QStringLiteral("ButtonZrusit"));
    auto* nacitani = new QWidget(this);
    nacitani->setObjectName(QStringLiteral("PanelNacitani"));
    auto* ln = new QHBoxLayout(nacitani);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->addWidget(m_prubeh, 1);
    ln->addWidget(m_zrusit);
    nacitani->setVisible(false);
    // The timer polls the reading's byte counters every 100 ms instead of taking signals from the
    // thread. Relaxed loads are enough because the numbers only feed the bar.
    m_casovacPrubehu = new QTimer(this);
    m_casovacPrubehu->setInterval(100);
    connect(m_casovacPrubehu, &QTimer::timeout, this, [this] {
        if (!m_postup) return;
        const uint64_t celkem = m_postup->Celkem_B.load(std::memory_order_relaxed);
        const uint64_t precteno = m_postup->Precteno_B.load(std::memory_order_relaxed);
        // For example, 40 MB in total with 10 MB read gives 250 of 1000, shown as 25 %. min caps a
        // read count that has passed the total, and a total of 0 shows 0 instead of dividing by
        // zero.
        m_prubeh->setValue(celkem ? int(std::min<uint64_t>(precteno, celkem) * 1000 / celkem) : 0);
    });
    connect(m_zrusit, &QPushButton::clicked, this, &ProhlizecArchivu::ZrusNacitani);

    VyberSlozky = [this] {
        return QFileDialog::getExistingDirectory(this, tr("Otevřít složku s archivy"), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    VyberSady = [this](const QStringList& sady) {
        QInputDialog d(this);
        d.setWindowTitle(tr("Otevřít složku s archivy"));
        d.setLabelText(tr("Ve složce je více archivů. Který otevřít?"));
        d.setComboBoxItems(sady);
        d.setOkButtonText(tr("Otevřít"));
        d.setCancelButtonText(tr("Zrušit"));
        // Cancelling gives -1, which OtevriSlozku treats as "open nothing".
        if (d.exec() != QDialog::Accepted) return -1;
        // indexOf finds the chosen text; if two sets have the same description, the first one's
        // place is returned.
        return int(sady.indexOf(d.textValue()));
    };

    auto* l = new QVBoxLayout(this);
    l->addWidget(delic, 1);
    l->addWidget(nacitani);
    l->addWidget(m_kurzor);
    l->addWidget(m_soubory);
    l->addWidget(m_vynechano);

    // m_plneni is set while code changes check states, in NaplnSeznam and Zobraz, so only the
    // user's clicks reach the chart. The row number is the channel number, because NaplnSeznam
    // adds one item per channel in order.
    connect(m_seznam, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) {
        if (m_plneni) return;
        m_graf->ZobrazKanal(m_seznam->row(i), i->checkState() == Qt::Checked);
    });
    connect(m_vlastniOsy, &QCheckBox::toggled, m_graf, &Graf::VlastniOsy);
    connect(obnovit, &QPushButton::clicked, m_graf, &Graf::Obnov);
    connect(obrazek, &QPushButton::clicked, this, &ProhlizecArchivu::ExportObrazku);
    connect(csv, &QPushButton::clicked, this, &ProhlizecArchivu::ExportCsv);
    connect(otevrit, &QPushButton::clicked, this, &ProhlizecArchivu::OtevritSoubor);
    connect(slozka, &QPushButton::clicked, this, [this] {
        const QString s = VyberSlozky();
        if (!s.isEmpty()) OtevriSlozku(s);
    });
    // Zobraz puts the row count in this label; the cursor's text replaces it on the first cursor
    // move.
    connect(m_graf, &Graf::KurzorPosunut, this,
            [this](double x) { m_kurzor->setText(m_graf->TextKurzoru(x)); });
}

// The wait comes before the delete because a QThread must not be destroyed while it still runs.
// Here the object is deleted directly, and NacitaniSkoncilo is not run.
ProhlizecArchivu::~ProhlizecArchivu() {
    // A reading under way stops at its next look at the flag.
    if (m_vlakno) {
        m_postup->Zrusit = true;
        m_vlakno->wait();
        delete m_vlakno;
    }
}

const TDataArchivu* ProhlizecArchivu::Data() const {
    return m_data.get();
}

// One path is first looked up as a member of a set; if it belongs to none, it is split into folder
// and prefix and tried with .csv, .txt and .dbf in that order, and the first extension that finds
// files wins. For example, "data/QX_" gives folder "data/" and prefix "QX_", while a path without
// '/' gives an empty folder and the whole path as prefix. If nothing is found, the path is read
// alone. Several paths are never widened.
std::vector<std::string> ProhlizecArchivu::Cesty(const QStringList& soubory) const {
    std::vector<std::string> cesty;
    if (soubory.size() == 1) {
        const std::string s = Cesta(soubory.front());
        cesty = NajdiSadu(s).Soubory;
        // A folder and prefix ("data/QX_") stand for the files they begin.
        const size_t lomitko = s.rfind('/');
        for (const char* pripona : {".csv", ".txt", ".dbf"})
            if (cesty.empty())
                cesty = NajdiSadu(lomitko == std::string::npos ? std::string()
                                                               : s.substr(0, lomitko + 1),
                                  s.substr(lomitko == std::string::npos ? 0 : lomitko + 1), pripona)
                            .Soubory;
        // No set matched, so the path is passed on alone and CtiArchivy reports it if it cannot be
        // read.
        if (cesty.empty()) cesty.push_back(s);
    } else {
        for (const QString& s : soubory)
            cesty.push_back(Cesta(s));
    }
    return cesty;
}

bool ProhlizecArchivu::Otevri(const QStringList& soubory, const std::vector<int>& kanaly,
                              const TNapovedaArchivu* napoveda) {
    // A background reading is stopped first, so that its later end cannot replace what this call
    // shows.
    ZrusNacitani();
    const std::vector<std::string> cesty = Cesty(soubory);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Here the progress object only carries the memory limit; nothing reads its counters, because
    // the event loop is blocked until CtiArchivy returns.
    TPostupCteni postup;
    postup.MezPameti_B = MezPameti_B;
    auto data = std::make_shared<TDataArchivu>(CtiArchivy(cesty, m_rs, napoveda, &postup));
    QApplication::restoreOverrideCursor();
    return Zobraz(std::move(data), kanaly);
}

void ProhlizecArchivu::OtevriNaPozadi(const QStringList& soubory, const std::vector<int>& kanaly,
                                      const TNapovedaArchivu* napoveda) {
    ZrusNacitani();
    const std::vector<std::string> cesty = Cesty(soubory);
    // A file that cannot be sized adds nothing to the total.
    uint64_t celkem_B = 0;
    for (const std::string& c : cesty)
        celkem_B += uint64_t(std::max<qint64>(0, QFileInfo(Q(c)).size()));
    // For example, files of 3 MiB and 4 MiB make 7 MiB, which is not above the default 8 MiB
    // limit, so they are read at once and Nacteno is emitted before this returns.
    if (celkem_B <= PrahPozadi_B) {
        emit Nacteno(Otevri(soubory, kanaly, napoveda));
        return;
    }
    // Each reading gets a fresh progress object and result, so a stopped reading's flag or partial
    // data is never reused.
    m_postup = std::make_shared<TPostupCteni>();
    m_postup->MezPameti_B = MezPameti_B;
    m_nacitane = std::make_shared<TDataArchivu>();
    m_nacitaneKanaly = kanaly;
    const std::optional<TNapovedaArchivu> n =
        napoveda ? std::optional<TNapovedaArchivu>(*napoveda) : std::nullopt;
    // The thread has its own copies; the window takes the result when the
    // thread has ended.
    m_vlakno = QThread::create([cesty, rs = m_rs, n, postup = m_postup, vysledek = m_nacitane] {
        *vysledek = CtiArchivy(cesty, rs, n ? &*n : nullptr, postup.get());
    });
    // finished reaches this window through its event loop, and NacitaniSkoncilo then takes the
    // result on the GUI thread.
    connect(m_vlakno, &QThread::finished, this, &ProhlizecArchivu::NacitaniSkoncilo);
    m_prubeh->setValue(0);
    // The bar's parent is the progress panel. The old data stays shown until the new data arrives.
    m_prubeh->parentWidget()->setVisible(true);
    m_vynechano->setVisible(false);
    m_casovacPrubehu->start();
    m_vlakno->start();
}

// The wait makes stopping synchronous: when this returns, no thread runs and Nacteno(false) has
// been emitted. Calling it with no reading under way does nothing.
void ProhlizecArchivu::ZrusNacitani() {
    if (!m_vlakno) return;
    // The result of a reading asked to stop is dropped; it ends soon.
    m_postup->Zrusit = true;
    m_vlakno->wait();
    NacitaniSkoncilo();
}

void ProhlizecArchivu::NacitaniSkoncilo() {
    if (!m_vlakno) return; // taken already (a stop asked before the thread's end came)
    // The QThread is deleted on a later turn of the event loop rather than here.
    m_vlakno->deleteLater();
    m_vlakno = nullptr;
    m_casovacPrubehu->stop();
    m_prubeh->parentWidget()->setVisible(false);
    // The flag is read before m_postup is reset. A stopped reading leaves m_data and the chart as
    // they were, and its partial result is dropped when the local pointer goes out of scope.
    const bool zruseno = m_postup->Zrusit.load();
    std::shared_ptr<TDataArchivu> data = std::move(m_nacitane);
    m_postup.reset();
    if (zruseno) {
        m_vynechano->setText(tr("Načítání archivu bylo zrušeno."));
        m_vynechano->setVisible(true);
        emit Nacteno(false);
        return;
    }
    // m_nacitaneKanaly still holds the channels given to OtevriNaPozadi, and this is the only
    // place that reads them.
    emit Nacteno(Zobraz(std::move(data), m_nacitaneKanaly));
}

// The order matters. The list is filled with every item unchecked, then the chart picks the
// channels to show (the given ones or its defaults), and only then are the check boxes copied from
// the chart under m_plneni. The result is true only when at least one row was read.
bool ProhlizecArchivu::Zobraz(std::shared_ptr<TDataArchivu> data, const std::vector<int>& kanaly) {
    m_data = std::move(data);
    NaplnSeznam();
    m_graf->NastavData(m_data, kanaly);
    for (int k = 0; k < m_seznam->count(); ++k) {
        m_plneni = true;
        m_seznam->item(k)->setCheckState(m_graf->Zobrazen(k) ? Qt::Checked : Qt::Unchecked);
        m_plneni = false;
    }
    // Drawn on the next turn of the event loop: a picture for --png draws
    // its own and needs no window's.
    m_graf->replot(QCustomPlot::rpQueuedReplot);

    QStringList jmena;
    for (const std::string& c : m_data->Soubory)
        jmena << QFileInfo(Q(c)).fileName();
    m_soubory->setText(
        tr("Soubory (%1): %2").arg(jmena.size()).arg(jmena.join(QStringLiteral(", "))));
    const QString vynechano = TextVynechani();
    m_vynechano->setText(vynechano);
    m_vynechano->setVisible(!vynechano.isEmpty());
    // For example, files a.csv and b.csv give the title "Prohlížeč archivu – a.csv …"; when no
    // file was read, the title is left as it was.
    if (!jmena.isEmpty())
        setWindowTitle(tr("Prohlížeč archivu") + QStringLiteral(" – ") + jmena.front() +
                       (jmena.size() > 1 ? QStringLiteral(" …") : QString()));
    m_kurzor->setText(tr("Řádků: %1").arg(m_data->PocetRadku()));
    return m_data->PocetRadku() > 0;
}

// Each item reads as the channel's index, two spaces and its name, for example "0  T1", so row k
// is channel k.
void ProhlizecArchivu::NaplnSeznam() {
    m_plneni = true;
    m_seznam->clear();
    for (size_t k = 0; k < m_data->Kanaly.size(); ++k) {
        auto* i = new QListWidgetItem(
            QString::number(k) + QStringLiteral("  ") + Q(m_data->Kanaly[k].Nazev), m_seznam);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Unchecked);
    }
    m_plneni = false;
}

// The :: prefix calls the free function, which the member's own name would otherwise hide. There
// is one line per skipped entry.
QString ProhlizecArchivu::TextVynechani() const {
    if (!m_data) return QString();
    QStringList t;
    for (const TVynechano& v : m_data->Vynechano)
        t << ::TextVynechani(v);
    return t.join(u'\n');
}

bool ProhlizecArchivu::UlozObrazek(const QString& cesta, int sirka, int vyska) {
    // For example, a picture made for --png never shows the window, so the chart is given the
    // picture's size by hand here.
    if (!isVisible()) {
        // The chart at the picture's size; the lines pick their points for
        // the width they are drawn at.
        m_graf->resize(sirka, vyska);
        m_graf->setViewport(QRect(0, 0, sirka, vyska)); // a hidden widget gets no resize event
    }
    // A name ending in .pdf, in any letter case, gives a PDF; any other name gives a PNG.
    if (cesta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return m_graf->savePdf(cesta, sirka, vyska, QCP::epNoCosmetic);
    return m_graf->savePng(cesta, sirka, vyska);
}

bool ProhlizecArchivu::UlozCsv(const QString& cesta) {
    if (!m_data) return false;
    size_t od, po;
    // The rows written are the ones visible in the chart. There is one decimals value per shown
    // channel, in the same order as ZobrazeneKanaly.
    m_graf->ViditelneRadky(od, po);
    std::vector<int> desetiny;
    for (int k : m_graf->ZobrazeneKanaly())
        desetiny.push_back(m_graf->Desetiny(k));
    const std::string t =
        TextCsvVyberu(*m_data, od, po, m_graf->ZobrazeneKanaly(), desetiny, m_rs, TextHodnoty);
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves an existing file unchanged.
    QSaveFile f(cesta);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(t.data(), qint64(t.size()));
    return f.commit();
}

void ProhlizecArchivu::ExportObrazku() {
    QString filtr;
    const QString c =
        QFileDialog::getSaveFileName(this, tr("Uložit obrázek"), QString(),
                                     tr("Obrázek PNG (*.png);;Dokument PDF (*.pdf)"), &filtr);
    if (c.isEmpty()) return;
    QString cesta = c;
    // The chosen filter decides a missing extension; for example, "graf" saved with the PDF filter
    // becomes "graf.pdf". The picture keeps the chart's on-screen size.
    if (!cesta.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) &&
        !cesta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        cesta +=
            filtr.contains(QLatin1String("pdf")) ? QStringLiteral(".pdf") : QStringLiteral(".png");
    if (!UlozObrazek(cesta, m_graf->width(), m_graf->height()))
        m_vynechano->setText(tr("Obrázek se nepodařilo uložit.")), m_vynechano->setVisible(true);
}

void ProhlizecArchivu::ExportCsv() {
    QString cesta = QFileDialog::getSaveFileName(this, tr("Uložit výběr jako CSV"), QString(),
                                                 tr("Soubor CSV (*.csv)"));
    if (cesta.isEmpty()) return;
    // For example, "vyber" becomes "vyber.csv".
    if (!cesta.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        cesta += QStringLiteral(".csv");
    if (!UlozCsv(cesta))
        m_vynechano->setText(tr("Soubor CSV se nepodařilo uložit.")), m_vynechano->setVisible(true);
}

void ProhlizecArchivu::OtevritSoubor() {
    const QStringList s = QFileDialog::getOpenFileNames(
        this, tr("Otevřít archiv"), QString(),
        tr("Archivy (*.txt *.csv *.dbf *.TXT *.CSV *.DBF);;Všechny soubory (*)"));
    // A single chosen file is widened to its set by Cesty; several are read as given.
    if (!s.isEmpty()) OtevriNaPozadi(s);
}

void ProhlizecArchivu::OtevriSlozku(const QString& slozka) {
    const std::vector<TSadaArchivu> sady = SadyVAdresari(Cesta(slozka));
    if (sady.empty()) {
        m_vynechano->setText(tr("Ve složce %1 není žádný archiv.").arg(slozka));
        m_vynechano->setVisible(true);
        return;
    }
    // A folder with one set opens it without asking. With several, a cancelled or out-of-range
    // choice opens nothing.
    int ktera = 0;
    if (sady.size() > 1) {
        QStringList popisy;
        for (const TSadaArchivu& s : sady)
            popisy << PopisSady(s);
        ktera = VyberSady(popisy);
        if (ktera < 0 || ktera >= int(sady.size())) return;
    }
    QStringList soubory;
    for (const std::string& c : sady[size_t(ktera)].Soubory)
        soubory << Q(c);
    OtevriNaPozadi(soubory);
}
