/*
 * Builds the channels group: one row holding the channel count, the "Definice kanálů" button and
 * any buttons added later to its right. Clicking the button only emits DefiniceKanalu for the
 * owner to act on.
 */
#include "ui/SkupinaKanaly.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/Ovladace.h"

SkupinaKanaly::SkupinaKanaly(QWidget* parent) : QGroupBox(tr(" Měřené kanály "), parent) {
    setObjectName("GroupBox6");
    m_pocet = ModryPopisek(this, "Label16");
    m_definice = Tlacitko("Button4", tr("&Definice kanálů"), this);
    connect(m_definice, &QPushButton::clicked, this, &SkupinaKanaly::DefiniceKanalu);
    m_tlacitka = new QHBoxLayout(this);
    m_tlacitka->addWidget(Popisek(tr("Počet definovaných kanálů"), this));
    m_tlacitka->addWidget(m_pocet);
    m_tlacitka->addStretch(1);
    m_tlacitka->addWidget(m_definice);
}

void SkupinaKanaly::NastavPocet(int32_t pocet) {
    m_pocet->setText(QString::number(pocet));
}

// Reparented to the group and appended after the last widget of the row; its place in the tab
// order follows the order of the calls.
void SkupinaKanaly::PridejTlacitko(QPushButton* b) {
    b->setParent(this);
    m_tlacitka->addWidget(b);
    m_pridana << b;
}

QList<QWidget*> SkupinaKanaly::PoradiTab() const {
    return QList<QWidget*>{m_definice} + m_pridana;
}
