#include "ui/SkupinaUloha.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "ui/Ovladace.h"

SkupinaUloha::SkupinaUloha(QWidget* parent) : QGroupBox(tr(" Měřicí úloha "), parent) {
    setObjectName("GroupBox5");
    auto* panel4 = new QFrame(this);
    panel4->setObjectName("Panel4");
    panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_jmeno = ModryPopisek(panel4, "Label18", true);
    auto* p4 = new QHBoxLayout(panel4);
    p4->setContentsMargins(6, 2, 6, 2);
    p4->addWidget(m_jmeno);

    m_nova = Tlacitko("Button5", tr("&Nová úloha"), this);
    m_otevrit = Tlacitko("Button6", tr("&Otevřít"), this);
    m_ulozit = Tlacitko("Button7", tr("&Uložit"), this);
    // Named keys, not the desktop's standard ones: these are what the guide
    // and the tooltips promise on every desktop.
    Zkratka(m_nova, QKeySequence(Qt::CTRL | Qt::Key_N));
    Zkratka(m_otevrit, QKeySequence(Qt::CTRL | Qt::Key_O));
    // "Uložit" asks for the name ("Uložit jako…"); Ctrl+S saves the task
    // to its own file without a question, which only a task that has none
    // turns into the same dialog.
    const QKeySequence jako(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    const QKeySequence doSouboru(Qt::CTRL | Qt::Key_S);
    Zkratka(m_ulozit, jako);
    auto* z = new QShortcut(doSouboru, m_ulozit);
    connect(z, &QShortcut::activated, this, [this] {
        if (m_ulozit->isEnabled() && m_ulozit->isVisible()) emit UlozitDoSouboru();
    });
    m_ulozit->setToolTip(tr("%1: Uložit jako…\n%2: uložit do souboru úlohy")
                             .arg(jako.toString(QKeySequence::NativeText),
                                  doSouboru.toString(QKeySequence::NativeText)));
    connect(m_nova, &QPushButton::clicked, this, &SkupinaUloha::NovaUloha);
    connect(m_otevrit, &QPushButton::clicked, this, &SkupinaUloha::Otevrit);
    connect(m_ulozit, &QPushButton::clicked, this, &SkupinaUloha::Ulozit);

    auto* l = new QGridLayout(this);
    l->addWidget(panel4, 0, 0, 1, 3);
    l->addWidget(m_nova, 1, 0);
    l->addWidget(m_otevrit, 1, 1);
    l->addWidget(m_ulozit, 1, 2);
}

void SkupinaUloha::NastavJmeno(const QString& jmeno) {
    m_jmeno->setText(jmeno);
}

QString SkupinaUloha::Jmeno() const {
    return m_jmeno->text();
}

QList<QWidget*> SkupinaUloha::PoradiTab() const {
    return {m_nova, m_otevrit, m_ulozit};
}
