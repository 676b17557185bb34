/*
 * A dialog listing the FTDI devices the USB library sees, marking which of them are USB-3870
 * converters and whether each is free. Obnov runs once when the dialog is built and again on
 * "Obnovit". It refills the table from UsbSeznamZarizeni and sets the message line, which Zprava
 * returns.
 */
#include "ui/Prevodniky.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "bus/Rozhrani.h"
#include "ui/Ovladace.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

namespace {
enum Sloupec { SloupecIndex = 0, SloupecPopis, SloupecSerial, SloupecStav, PocetSloupcu };
}

Prevodniky::Prevodniky(TZarizeni zarizeni, QWidget* parent)
    : QDialog(parent), m_nastaveni(std::move(zarizeni)) {
    setObjectName("FormPrevodniky");
    setWindowTitle(tr("Převodníky USB-3870"));

    m_popis = Popisek(QString(), this, "LabelKnihovna");
    m_popis->setWordWrap(true);

    m_seznam = SeznamDialogu("SeznamPrevodniku",
                             {tr("Číslo"), tr("Popis"), tr("Sériové číslo"), tr("Stav")}, this);
    m_seznam->setSelectionMode(QAbstractItemView::NoSelection);

    m_zprava = ZpravaDialogu(this);

    auto* obnovit = new QPushButton(tr("Obnovit"), this);
    obnovit->setObjectName("ButtonObnovit");
    auto* zavrit = new QPushButton(tr("Zavřít"), this);
    zavrit->setObjectName("ButtonZavrit");
    connect(obnovit, &QPushButton::clicked, this, &Prevodniky::Obnov);
    connect(zavrit, &QPushButton::clicked, this, &QDialog::accept);
    auto* tlacitka = new QHBoxLayout;
    tlacitka->addWidget(obnovit);
    tlacitka->addStretch();
    tlacitka->addWidget(zavrit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_popis);
    l->addWidget(m_seznam, 1);
    l->addWidget(m_zprava);
    l->addLayout(tlacitka);
    resize(560, 280);
    // The list is filled before the dialog is first shown.
    Obnov();
}

void Prevodniky::Obnov() {
    TPricina pricina;
    std::string knihovna;
    const uint32_t kod = UsbSeznamZarizeni(m_nastaveni, m_zarizeni, &pricina, &knihovna);
    // The library the driver really loaded: the vendor's, or the one on the
    // kernel's FTDI driver when the vendor's is not there.
    m_popis->setText(tr("Zařízení FTDI, která vidí knihovna %1:")
                         .arg(Q(knihovna.empty() ? m_nastaveni.FTD2XX : knihovna)));
    // Resets the row count to the new list; setItem replaces the items of rows kept from an
    // earlier refresh.
    m_seznam->setRowCount(int(m_zarizeni.size()));
    int prevodniku = 0;
    for (int r = 0; r < int(m_zarizeni.size()); ++r) {
        const TZarizeniFTDI& z = m_zarizeni[size_t(r)];
        prevodniku += z.JePrevodnik() ? 1 : 0;
        m_seznam->setItem(r, SloupecIndex, new QTableWidgetItem(QString::number(z.Index)));
        m_seznam->setItem(r, SloupecPopis, new QTableWidgetItem(Q(z.Popis)));
        m_seznam->setItem(r, SloupecSerial, new QTableWidgetItem(Q(z.SerioveCislo)));
        QString stav = z.Obsazeno()             ? tr("používá jiný program")
                       : z.ObsazeniNezjisteno() ? tr("nezjištěno")
                                                : tr("volný");
        // A device that is not a converter gets this text whatever its occupancy is.
        if (!z.JePrevodnik()) stav = tr("není USB-3870");
        auto* polozka = new QTableWidgetItem(stav);
        m_seznam->setItem(r, SloupecStav, polozka);
        // Every cell of a non-converter row is drawn in the disabled text colour.
        if (!z.JePrevodnik())
            for (int c = 0; c < PocetSloupcu; ++c)
                m_seznam->item(r, c)->setForeground(
                    palette().brush(QPalette::Disabled, QPalette::Text));
    }
    m_seznam->resizeColumnsToContents();
    // A failing listing is reported before anything else; only a successful one reports how many
    // converters it found, or that there are none.
    if (kod != 0)
        m_zprava->setText(PrelozJadro(DetailChyby(KodUSB3870, kod, &pricina)));
    else if (prevodniku == 0)
        m_zprava->setText(tr("Žádný převodník USB-3870 nenalezen."));
    else
        m_zprava->setText(tr("Převodníků USB-3870: %1").arg(prevodniku));
}

// The text of the message line as Obnov last set it.
QString Prevodniky::Zprava() const {
    return m_zprava->text();
}
