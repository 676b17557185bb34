#include "ui/SkupinaCas.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/Ovladace.h"
#include "ui/Texty.h"

SkupinaCas::SkupinaCas(const RegionalSettings& rs, QWidget* parent)
    : QGroupBox(tr(" Aktuální čas "), parent), m_rs(rs) {
    setObjectName("GroupBox8");
    m_datum = ModryPopisek(this, "Label29");
    m_cas = ModryPopisek(this, "Label30");
    auto* l = new QHBoxLayout(this);
    l->addWidget(m_datum);
    l->addSpacing(16);
    l->addWidget(m_cas);
    l->addStretch(1);
    // Room for the widest date and time of the user's formats from the
    // start, so the clock never waits for a relayout to be readable.
    const CivilTime siroky{2088, 12, 28, 20, 58, 58, 0};
    m_datum->setMinimumWidth(
        m_datum->fontMetrics().horizontalAdvance(Q(FormatShortDate(m_rs, siroky))) + 4);
    m_cas->setMinimumWidth(m_cas->fontMetrics().horizontalAdvance(Q(FormatLongTime(m_rs, siroky))) +
                           4);
}

void SkupinaCas::Zobraz(const CivilTime& ted) {
    m_datum->setText(Q(FormatShortDate(m_rs, ted)));
    m_cas->setText(Q(FormatLongTime(m_rs, ted)));
}

void SkupinaCas::Vymaz() {
    m_datum->clear();
    m_cas->clear();
}
