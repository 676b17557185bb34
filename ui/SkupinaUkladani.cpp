/*
 * Builds the logging group box and maps it to and from a TCFG. The period list is filled from
 * PeriodyMereni's translated descriptions, and the record-limit row is shown only with the second
 * end-of-logging choice. The end choice has no field of its own: Zapis derives it from a nonzero
 * PocetMereni, and Precti stores 0 for the first choice. With PocetMereni 500, for example, Zapis
 * selects the second item and shows the row; after the user switches to "pouze tlačítkem", Precti
 * stores 0 and ignores the field.
 */
#include "ui/SkupinaUkladani.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/Ovladace.h"
#include "ui/TextyJadra.h"

SkupinaUkladani::SkupinaUkladani(QWidget* parent)
    : QGroupBox(tr(" Konfigurace ukládání "), parent) {
    setObjectName("GroupBox2");
    QStringList periody;
    for (const TPerioda& p : PeriodyMereni)
        periody << PrelozJadro(std::string(p.Popis));
    m_cb1 = Seznam("ComboBox1", periody, this);
    // The third period is preselected until Zapis sets the stored one.
    m_cb1->setCurrentIndex(2);
    m_cb4 = Seznam("ComboBox4", {tr("nulovat hodnotu"), tr("ponechat předchozí hodnotu")}, this);
    m_cb5 = Seznam("ComboBox5",
                   {tr("pouze tlačítkem"), tr("tlačítkem nebo dosažením počtu záznamů")}, this);
    m_label23 = Popisek(tr("Počet záznamů"), this, "Label23");
    m_edit4 = CiselnePole("Edit4", this);
    DrzMisto(m_label23);
    DrzMisto(m_edit4);

    // The end-of-logging list holds the longest item of the window: it gets
    // a row of its own under its label.
    auto* l = new QGridLayout(this);
    l->setVerticalSpacing(3);
    l->addWidget(Popisek(tr("Perioda ukládání"), this), 0, 0);
    l->addWidget(m_cb1, 0, 1);
    l->addWidget(Popisek(tr("Při chybě měření"), this), 1, 0);
    l->addWidget(m_cb4, 1, 1);
    l->addWidget(Popisek(tr("Konec ukládání"), this), 2, 0);
    l->addWidget(m_cb5, 3, 0, 1, 2);
    l->addWidget(m_label23, 4, 0);
    l->addWidget(m_edit4, 4, 1, Qt::AlignLeft);
    l->setColumnStretch(1, 1);

    // activated fires only on a user choice, so Zapis sets the row's visibility itself through
    // UkazLimit.
    connect(m_cb5, &QComboBox::activated, this, &SkupinaUkladani::ComboBox5Change);
    // Hidden at first, matching the end list's initial first item.
    UkazLimit(false);
}

void SkupinaUkladani::UkazLimit(bool limit) {
    m_label23->setVisible(limit);
    m_edit4->setVisible(limit);
}

void SkupinaUkladani::ComboBox5Change() {
    UkazLimit(m_cb5->currentIndex() == 1);
}

void SkupinaUkladani::Zapis(const TCFG& cf) {
    m_cb1->setCurrentIndex(cf.PeriodaMereni);
    m_cb4->setCurrentIndex(cf.ChybovaHodnota);
    m_edit4->setText(QString::number(cf.PocetMereni));
    m_cb5->setCurrentIndex(cf.PocetMereni != 0 ? 1 : 0);
    UkazLimit(cf.PocetMereni != 0);
}

void SkupinaUkladani::Precti(TCFG& cf, std::vector<PoleUlohy>& nerozebrana) const {
    cf.PeriodaMereni = m_cb1->currentIndex();
    cf.ChybovaHodnota = m_cb4->currentIndex();
    if (m_cb5->currentIndex() == 0)
        cf.PocetMereni = 0;
    else
        CtiCislo(m_edit4, cf.PocetMereni, PoleUlohy::PocetMereni, nerozebrana);
}

QList<QWidget*> SkupinaUkladani::PoradiTab() const {
    return {m_cb1, m_cb4, m_cb5, m_edit4};
}
