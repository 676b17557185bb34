/*
 * Runs a module scan from a dialog. Hledej checks the range, starts m_hledani with a 50 ms timer
 * and locks the fields. On each tick Prevezmi takes the scan's progress, and Ukaz appends new
 * modules and moves the bar. Once the scan reports its end, Ukaz shows the result, unlocks the
 * controls and emits Dokonceno. m_nalezene and the table rows grow together in the same order, and
 * Vybrane relies on that to map ticked rows back to modules. Closing during a scan cancels it and
 * waits for it through Dokonci.
 */
#include "ui/VyhledatModuly.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "task/KanalyModulu.h"
#include "ui/Ovladace.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

namespace {
enum Sloupec {
    SloupecAdresa = 0,
    SloupecStatus,
    SloupecData,
    SloupecVysledek,
    SloupecUloha,
    PocetSloupcu
};

// A spin box limited to 0..NejvyssiAdresa, used for both range bounds and for the peripheral
// number.
QSpinBox* Pole(const char* jmeno, int hodnota, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(jmeno));
    s->setRange(0, NejvyssiAdresa);
    s->setValue(hodnota);
    return s;
}
} // namespace

VyhledatModuly::VyhledatModuly(const TCFG& cfg, const TZarizeni& zarizeni, RegionalSettings rs,
                               QWidget* parent)
    : QDialog(parent), m_cfg(cfg), m_zarizeni(zarizeni), m_rs(std::move(rs)) {
    setObjectName("FormVyhledatModuly");
    setWindowTitle(tr("Vyhledat moduly"));

    // The default range fills the fields and sets the progress bar's range before any scan.
    const TRozsahHledani vychozi;
    m_od = Pole("SpinOd", vychozi.Od, this);
    m_do = Pole("SpinDo", vychozi.Do, this);
    m_perifPole = Pole("SpinPerif", vychozi.Perif, this);
    auto* rozsah = new QFormLayout;
    // Three-digit numbers: fields as wide as those, not the dialog.
    rozsah->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    rozsah->addRow(tr("Od adresy"), m_od);
    rozsah->addRow(tr("Do adresy"), m_do);
    rozsah->addRow(tr("Periferie"), m_perifPole);

    auto* popis = new QLabel(
        tr("Každá adresa se přečte jednou s rozhraním a parametry linky úlohy (%1, %2 Bd, "
           "timeout %3 ms).")
            .arg(Q(cfg.Rozhrani))
            .arg(cfg.RS485_Baud)
            .arg(cfg.RS485_Timeout),
        this);
    popis->setWordWrap(true);
    popis->setTextFormat(Qt::PlainText);

    m_progres = new QProgressBar(this);
    m_progres->setObjectName("ProgressBar1");
    m_progres->setRange(0, int(vychozi.Pocet()));
    m_progres->setValue(0);

    m_seznam =
        SeznamDialogu("SeznamModulu",
                      {tr("Adresa"), tr("Status"), tr("Data"), tr("Výsledek"), tr("Úloha")}, this);
    // Rows cannot be selected; a module is chosen only by its check box.
    m_seznam->setSelectionMode(QAbstractItemView::NoSelection);

    m_zprava = ZpravaDialogu(this);

    m_hledat = new QPushButton(tr("Hledat"), this);
    m_hledat->setObjectName("ButtonHledat");
    m_tlacitkoZrusit = new QPushButton(tr("Zrušit"), this);
    m_tlacitkoZrusit->setObjectName("ButtonZrusit");
    m_tlacitkoZrusit->setEnabled(false);
    m_pridat = new QPushButton(tr("Přidat jako kanály"), this);
    m_pridat->setObjectName("ButtonPridat");
    m_pridat->setEnabled(false);
    auto* zavrit = new QPushButton(tr("Zavřít"), this);
    zavrit->setObjectName("ButtonZavrit");
    connect(m_hledat, &QPushButton::clicked, this, &VyhledatModuly::Hledej);
    connect(m_tlacitkoZrusit, &QPushButton::clicked, this, &VyhledatModuly::Zrus);
    // Přidat accepts the dialog; the caller then reads Vybrane and Perif.
    connect(m_pridat, &QPushButton::clicked, this, &QDialog::accept);
    connect(zavrit, &QPushButton::clicked, this, &VyhledatModuly::reject);

    auto* tlacitka = new QHBoxLayout;
    tlacitka->addWidget(m_hledat);
    tlacitka->addWidget(m_tlacitkoZrusit);
    tlacitka->addStretch();
    tlacitka->addWidget(m_pridat);
    tlacitka->addWidget(zavrit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(popis);
    l->addLayout(rozsah);
    l->addWidget(m_progres);
    l->addWidget(m_seznam, 1);
    l->addWidget(m_zprava);
    l->addLayout(tlacitka);
    // Room for the answers of a busy line and their results without
    // scrolling sideways; never so small that the list shows a few rows.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(560, 420)));
    PrvniVelikost(this, QSize(780, 600));

    m_timer = new QTimer(this);
    // The scan's progress is polled every 50 ms while it runs; Ukaz stops the timer at the end.
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &VyhledatModuly::Prevezmi);
}

VyhledatModuly::~VyhledatModuly() = default;

void VyhledatModuly::NastavKanaly(const TPoleKanal& kanaly, int32_t pocet) {
    m_kanaly = kanaly;
    m_pocetKanalu = pocet;
}

void VyhledatModuly::Hledej() {
    // A second click while scanning starts nothing.
    if (Bezi()) return;
    const int od = m_od->value(), po = m_do->value();
    // Example: from 20 to 10 is refused with a message and nothing starts; from 10 to 10 scans one
    // address.
    if (od > po) {
        m_zprava->setText(tr("Adresa „od“ je větší než „do“."));
        return;
    }
    const TRozsahHledani rozsah{uint8_t(od), uint8_t(po), uint8_t(m_perifPole->value())};
    // When the scan cannot start, the previous results and the unlocked controls stay as they
    // were.
    if (!m_hledani.Spust(m_cfg, m_zarizeni, m_rs, rozsah)) return;
    // Stored per scan, so Perif reports the peripheral the found modules were read with even if
    // the field changes later.
    m_perif = rozsah.Perif;
    m_nalezene.clear();
    // The previous scan's results are dropped only once the new scan has started.
    m_vUloze = 0;
    m_seznam->setRowCount(0);
    m_progres->setRange(0, int(rozsah.Pocet()));
    m_progres->setValue(0);
    m_zprava->setText(tr("Probíhá hledání ..."));
    m_hledat->setEnabled(false);
    m_pridat->setEnabled(false);
    m_tlacitkoZrusit->setEnabled(true);
    m_od->setEnabled(false);
    m_do->setEnabled(false);
    m_perifPole->setEnabled(false);
    m_timer->start();
}

void VyhledatModuly::Zrus() {
    if (!Bezi()) return;
    m_hledani.Zrus();
    m_zprava->setText(tr("Hledání se ukončuje ..."));
}

void VyhledatModuly::reject() {
    // Closing during a scan cancels it first; it ends within one address.
    if (Bezi()) {
        Zrus();
        // The final progress from Dokonci goes through Ukaz, so the list, the message and
        // Dokonceno are complete before the dialog closes.
        Ukaz(m_hledani.Dokonci());
    }
    QDialog::reject();
}

void VyhledatModuly::Zobraz(const TNalezenyModul& m) {
    const int r = m_seznam->rowCount();
    m_seznam->insertRow(r);
    // The channel of the task that reads this address, or a negative value when none does.
    const int32_t kanal = KanalModulu(m_kanaly, m_pocetKanalu, m.Adresa);
    auto* adresa = new QTableWidgetItem(QString::number(m.Adresa));
    // Ticked for adding: every module that answered is on the line. One the
    // task reads already is shown as such and cannot be added again.
    adresa->setFlags(kanal >= 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    adresa->setCheckState(kanal >= 0 ? Qt::Unchecked : Qt::Checked);
    m_seznam->setItem(r, SloupecAdresa, adresa);
    m_seznam->setItem(
        r, SloupecStatus,
        new QTableWidgetItem(
            QStringLiteral("%1").arg(m.StatusModulu, 2, 16, QLatin1Char('0')).toUpper()));
    m_seznam->setItem(r, SloupecData, new QTableWidgetItem(Q(HexBajty(m.Data.data(), 4))));
    m_seznam->setItem(r, SloupecVysledek,
                      new QTableWidgetItem(m.Kod == 0 ? tr("odpověděl") : PrelozJadro(m.Detail)));
    m_seznam->setItem(
        r, SloupecUloha,
        new QTableWidgetItem(
            kanal >= 0 ? tr("již v úloze: %1").arg(Q(m_kanaly[size_t(kanal)].Nazev)) : QString()));
    // m_vUloze counts these rows; Skonci compares that count with the number found.
    if (kanal >= 0) {
        ++m_vUloze;
        for (int c = 0; c < PocetSloupcu; ++c)
            m_seznam->item(r, c)->setForeground(
                palette().brush(QPalette::Disabled, QPalette::Text));
    }
}

void VyhledatModuly::Prevezmi() {
    Ukaz(m_hledani.Prevezmi());
}

void VyhledatModuly::Ukaz(const TPrubehHledani& p) {
    for (const TNalezenyModul& m : p.Nove) {
        m_nalezene.push_back(m);
        Zobraz(m);
    }
    // Progress is the number of addresses done, within the range set in Hledej.
    m_progres->setValue(int(p.Prohledano));
    // While the scan goes on, only the list and the bar change.
    if (!p.Skonceno) return;
    // An interface that could not open replaces the summary, and Přidat stays disabled as Hledej
    // left it.
    if (!p.ChybaOtevreni.empty())
        m_zprava->setText(tr("Rozhraní nelze otevřít: %1").arg(PrelozJadro(p.ChybaOtevreni)));
    else
        Skonci(p);
    m_timer->stop();
    m_hledat->setEnabled(true);
    m_tlacitkoZrusit->setEnabled(false);
    m_od->setEnabled(true);
    m_do->setEnabled(true);
    m_perifPole->setEnabled(true);
    emit Dokonceno();
}

void VyhledatModuly::Skonci(const TPrubehHledani& p) {
    // Example: cancelled after 12 addresses with 3 modules found, 1 of them in the task, the
    // message reads "Hledání zrušeno po 12 adresách. Odpovědělo modulů: 3. Již v úloze: 1."
    QString t = p.Zruseno ? tr("Hledání zrušeno po %1 adresách. ").arg(p.Prohledano) : QString();
    if (m_nalezene.empty())
        t += tr("Žádný modul neodpověděl.");
    else
        t += tr("Odpovědělo modulů: %1.").arg(m_nalezene.size());
    if (m_vUloze > 0) t += QLatin1Char(' ') + tr("Již v úloze: %1.").arg(m_vUloze);
    m_zprava->setText(t);
    // Přidat is enabled only when some found module is not yet in the task: 3 found with 3 in the
    // task leaves it off.
    m_pridat->setEnabled(int(m_nalezene.size()) > m_vUloze);
}

std::vector<TOdpovedModulu> VyhledatModuly::Vybrane() const {
    std::vector<TOdpovedModulu> v;
    // Row r shows m_nalezene[r], because Ukaz pushes each module and Zobraz appends its row in the
    // same step.
    for (int r = 0; r < m_seznam->rowCount() && r < int(m_nalezene.size()); ++r)
        if (m_seznam->item(r, SloupecAdresa)->checkState() == Qt::Checked)
            v.push_back(m_nalezene[size_t(r)]);
    return v;
}

QString VyhledatModuly::Zprava() const {
    return m_zprava->text();
}
