/*
 * Lists the serial devices in a table and saves the chosen one for a single COM number. Obnov
 * fills m_porty from SeznamPortu and resets m_zeptano, so every row starts unasked. ZobrazRadek
 * draws a row's later columns from its port. ZeptejSe runs when the user selects a row: it calls
 * ZeptejSePortu on that port and redraws the row. Pouzij takes the selected row's path through
 * Vybrana and stores it with UlozCestuPortu, accepting only when that returns no error text.
 */
#include "ui/VyberPortu.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "task/Nastaveni.h"
#include "ui/Ovladace.h"
#include "ui/Texty.h"

namespace {
// The column order of the table; the header list in the constructor follows it.
enum Sloupec {
    SloupecCesta = 0,
    SloupecPopis,
    SloupecRs485,
    SloupecLatence,
    SloupecDrzeni,
    SloupecPoznamka,
    PocetSloupcu
};
}

QString TextRs485(TStavRs485 s) {
    switch (s) {
    case TStavRs485::Zapnuto:
        return VyberPortu::tr("zapnuto");
    case TStavRs485::Vypnuto:
        return VyberPortu::tr("k dispozici");
    case TStavRs485::Nepodporuje:
        return VyberPortu::tr("ne");
    default:
        return VyberPortu::tr("nezjištěno");
    }
}

QString TextLatence(const TSeriovyPort& p) {
    // A measured latency wins, and 1 ms or less is marked low: 16 gives "16 ms", 1 gives "1 ms
    // (nízká)". Without one, NizkaLatence 1 gives "nízká", 0 on a USB port gives "běžná", and
    // anything else gives an empty text.
    if (p.Latence_ms >= 0)
        return p.Latence_ms <= 1 ? VyberPortu::tr("%1 ms (nízká)").arg(p.Latence_ms)
                                 : VyberPortu::tr("%1 ms").arg(p.Latence_ms);
    if (p.NizkaLatence == 1) return VyberPortu::tr("nízká");
    if (p.NizkaLatence == 0 && p.Usb) return VyberPortu::tr("běžná");
    return {};
}

QString TextDrzeni(const TSeriovyPort& p) {
    switch (p.Drzeni) {
    case TDrzeni::Drzene:
        return VyberPortu::tr("používá %1").arg(Q(p.Drzitel));
    case TDrzeni::Volne:
        return VyberPortu::tr("volný");
    default:
        return VyberPortu::tr("nezjištěno");
    }
}

VyberPortu::VyberPortu(int com, std::string slozkaProgramu, const QString& soucasna,
                       QWidget* parent, TKorenySystemu koreny, const TIoctlPortu* io)
    : QDialog(parent), m_com(com), m_slozka(std::move(slozkaProgramu)), m_soucasna(soucasna),
      m_koreny(std::move(koreny)), m_io(io ? *io : IoctlJadra()) {
    setObjectName("FormVyberPortu");
    setWindowTitle(tr("Vybrat port COM%1").arg(com));

    auto* popis = new QLabel(
        tr("COM%1 nyní znamená %2. Vyberte zařízení, které má znamenat:").arg(com).arg(soucasna),
        this);
    popis->setTextFormat(Qt::PlainText);
    popis->setWordWrap(true);

    m_seznam = SeznamDialogu(
        "SeznamPortu",
        {tr("Zařízení"), tr("Popis"), tr("RS-485"), tr("Latence"), tr("Používá"), tr("Poznámka")},
        this);
    m_seznam->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_seznam->setSelectionMode(QAbstractItemView::SingleSelection);
    m_seznam->setWordWrap(false);

    m_zprava = ZpravaDialogu(this);

    auto* obnovit = new QPushButton(tr("Obnovit"), this);
    obnovit->setObjectName("ButtonObnovit");
    auto* pouzit = new QPushButton(tr("Použít"), this);
    pouzit->setObjectName("ButtonPouzit");
    pouzit->setDefault(true);
    auto* zrusit = new QPushButton(tr("Zrušit"), this);
    zrusit->setObjectName("ButtonZrusit");
    connect(obnovit, &QPushButton::clicked, this, &VyberPortu::Obnov);
    connect(pouzit, &QPushButton::clicked, this, &VyberPortu::Pouzij);
    connect(zrusit, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click applies the row just as the Použít button does.
    connect(m_seznam, &QTableWidget::cellDoubleClicked, this, [this] { Pouzij(); });
    // Only a row the user picks is asked (Obnov's own choice of the current
    // device is not): asking opens the port.
    connect(m_seznam, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto vybrane = m_seznam->selectionModel()->selectedRows();
        // With single selection at most one row is selected; when the selection is cleared,
        // nothing is asked.
        if (!vybrane.isEmpty()) ZeptejSe(vybrane.front().row());
    });

    auto* tlacitka = new QHBoxLayout;
    tlacitka->addWidget(obnovit);
    tlacitka->addStretch();
    tlacitka->addWidget(pouzit);
    tlacitka->addWidget(zrusit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(popis);
    l->addWidget(m_seznam, 1);
    l->addWidget(m_zprava);
    l->addLayout(tlacitka);
    resize(760, 320);
    // The list is filled already in the constructor, so the dialog opens with the devices shown.
    Obnov();
}

void VyberPortu::Obnov() {
    // Blocks the table's signals while the rows are rebuilt, so preselecting the current device
    // here does not reach ZeptejSe.
    const QSignalBlocker ticho(m_seznam);
    m_porty = SeznamPortu(m_koreny);
    // A new list brings new flags: after a refresh every port must be picked again before its
    // RS-485 column shows anything.
    m_zeptano.assign(m_porty.size(), false);
    m_seznam->clearSelection();
    m_seznam->setRowCount(int(m_porty.size()));
    for (int r = 0; r < int(m_porty.size()); ++r) {
        const TSeriovyPort& p = m_porty[size_t(r)];
        QString cesta = Q(p.Cesta);
        // A name whose device differs from it shows both, as "name → device".
        if (p.Zarizeni != p.Cesta) cesta += QStringLiteral(" → ") + Q(p.Zarizeni);
        m_seznam->setItem(r, SloupecCesta, new QTableWidgetItem(cesta));
        m_seznam->setItem(r, SloupecPopis, new QTableWidgetItem(Q(PopisPortu(p))));
        ZobrazRadek(r);
        // The row whose path or device equals the current device is preselected.
        if (Q(p.Cesta) == m_soucasna || Q(p.Zarizeni) == m_soucasna) m_seznam->selectRow(r);
    }
    m_seznam->resizeColumnsToContents();
    // An empty list gets a message; otherwise any earlier message is cleared.
    m_zprava->setText(m_porty.empty() ? tr("Nenalezeno žádné sériové zařízení.") : QString());
}

void VyberPortu::ZobrazRadek(int r) {
    const TSeriovyPort& p = m_porty[size_t(r)];
    // A port not asked yet shows nothing: "nezjištěno" is for one that
    // could not be asked.
    m_seznam->setItem(r, SloupecRs485,
                      new QTableWidgetItem(m_zeptano[size_t(r)] ? TextRs485(p.Rs485) : QString()));
    m_seznam->setItem(r, SloupecLatence, new QTableWidgetItem(TextLatence(p)));
    m_seznam->setItem(r, SloupecDrzeni, new QTableWidgetItem(TextDrzeni(p)));
    m_seznam->setItem(r, SloupecPoznamka, new QTableWidgetItem(Q(p.Poznamka)));
}

void VyberPortu::ZeptejSe(int r) {
    // Out-of-range rows do nothing, so an index that does not fit the current list cannot touch
    // m_porty or m_zeptano.
    if (r < 0 || r >= int(m_porty.size())) return;
    ZeptejSePortu(m_porty[size_t(r)], m_io);
    m_zeptano[size_t(r)] = true;
    ZobrazRadek(r);
}

QString VyberPortu::Vybrana() const {
    const int r = m_seznam->currentRow();
    const auto vybrane = m_seznam->selectionModel()->selectedRows();
    // A result needs both a current row inside the list and a selected row; the path is taken from
    // the selected row.
    if (vybrane.isEmpty() || r < 0 || r >= int(m_porty.size())) return {};
    return Q(m_porty[size_t(vybrane.front().row())].Cesta);
}

void VyberPortu::Vyber(int radek) {
    m_seznam->selectRow(radek);
}

bool VyberPortu::Pouzij() {
    const QString cesta = Vybrana();
    // With no selection the dialog stays open and shows a hint.
    if (cesta.isEmpty()) {
        m_zprava->setText(tr("Vyberte zařízení ze seznamu."));
        return false;
    }
    // A non-empty returned string is the error; the dialog then stays open and shows it.
    const std::string chyba = UlozCestuPortu(m_slozka, m_com, S(cesta));
    if (!chyba.empty()) {
        m_zprava->setText(tr("Nastavení nelze uložit: %1").arg(Q(chyba)));
        return false;
    }
    accept();
    return true;
}

QString VyberPortu::Zprava() const {
    return m_zprava->text();
}
