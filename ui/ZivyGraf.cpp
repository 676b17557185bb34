/*
 * Builds the live chart window. The left side of a splitter holds a checkable channel list, a
 * minutes spin box, an own-axis check box, the follow button and a status label; the right side
 * holds the Graf. While the window is shown, a 500 ms timer calls Obnov. Obnov takes a snapshot of
 * the checked channels from TTrend, hands it to the Graf and, unless paused, moves the visible
 * range to the last chosen minutes. A range change that the user makes pauses following, and the
 * follow button ends the pause. TTrend collects between show and hide or destruction.
 */
#include "ui/ZivyGraf.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "engine/Trend.h"
#include "ui/Graf.h"

namespace {
// Converts a UTF-8 std::string to QString using its length, not a terminating NUL.
QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

ZivyGraf::ZivyGraf(TTrend& trend, const RegionalSettings& rs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_trend(trend), m_rs(rs) {
    setObjectName(QStringLiteral("ZivyGraf"));
    setWindowTitle(tr("Průběh měření"));
    resize(900, 520);

    m_graf = new Graf(rs, this);
    m_graf->setObjectName(QStringLiteral("GrafZivy"));
    m_graf->setMinimumSize(400, 250);
    m_seznam = new QListWidget(this);
    m_seznam->setObjectName(QStringLiteral("SeznamKanalu"));
    m_minut = new QSpinBox(this);
    m_minut->setObjectName(QStringLiteral("SpinMinut"));
    m_minut->setRange(1, 60);
    // The spin box starts at the trend's own minute count; its 1 to 60 range limits what the user
    // can set later.
    m_minut->setValue(trend.Minuty());
    m_minut->setSuffix(tr(" min"));
    m_sledovat = new QPushButton(tr("Sledovat"), this);
    m_sledovat->setObjectName(QStringLiteral("ButtonSledovat"));
    // Stays disabled until Pozastav(true) enables it, so it can be pressed only while the scroll
    // is paused.
    m_sledovat->setEnabled(false);
    auto* osy = new QCheckBox(tr("Vlastní osa každého kanálu"), this);
    osy->setObjectName(QStringLiteral("CheckBoxVlastniOsy"));
    m_stav = new QLabel(this);
    m_stav->setObjectName(QStringLiteral("LabelStav"));
    m_stav->setWordWrap(true);

    auto* vlevo = new QWidget(this);
    auto* lv = new QVBoxLayout(vlevo);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new QLabel(tr("Kanály:"), vlevo));
    lv->addWidget(m_seznam, 1);
    auto* rm = new QHBoxLayout;
    rm->addWidget(new QLabel(tr("Posledních"), vlevo));
    rm->addWidget(m_minut, 1);
    lv->addLayout(rm);
    lv->addWidget(osy);
    lv->addWidget(m_sledovat);
    lv->addWidget(m_stav);

    auto* delic = new QSplitter(this);
    delic->addWidget(vlevo);
    delic->addWidget(m_graf);
    // Gives extra width to the chart, not to the channel list.
    delic->setStretchFactor(1, 1);
    delic->setSizes({200, 700});
    auto* l = new QVBoxLayout(this);
    l->addWidget(delic);

    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    // The timer is started in showEvent and stopped in hideEvent, so refreshes run only while the
    // window is visible.
    connect(m_timer, &QTimer::timeout, this, &ZivyGraf::Obnov);
    // A new minute count goes to the trend and is shown at once, without waiting for the next
    // tick.
    connect(m_minut, qOverload<int>(&QSpinBox::valueChanged), this, [this](int m) {
        m_trend.NastavMinuty(m);
        Obnov();
    });
    connect(osy, &QCheckBox::toggled, m_graf, &Graf::VlastniOsy);
    // The pause is cleared before refreshing, so this Obnov already moves the range to the newest
    // data.
    connect(m_sledovat, &QPushButton::clicked, this, [this] {
        Pozastav(false);
        Obnov();
    });
    // itemChanged also fires for every item added and checked in NastavKanaly; m_plneni suppresses
    // those, and NastavKanaly refreshes once at its end.
    connect(m_seznam, &QListWidget::itemChanged, this, [this] {
        if (!m_plneni) Obnov();
    });
    // A zoom or drag by the user holds the view still.
    connect(m_graf, &Graf::RozsahZmenen, this, [this] {
        // Obnov raises m_nastavuji while it sets data and range itself, so only ranges changed by
        // the user cause a pause.
        if (!m_nastavuji) Pozastav(true);
    });
}

ZivyGraf::~ZivyGraf() {
    // Collection is also switched off when the window is destroyed without having been hidden
    // first.
    m_trend.Zapni(false);
}

void ZivyGraf::NastavKanaly(const TPoleKanal& kanaly, int32_t pocet) {
    // The checked channels are read before the list is cleared, so refilling keeps the selection
    // by channel index.
    const std::vector<int> vybrane = ZobrazeneKanaly();
    m_plneni = true;
    m_seznam->clear();
    m_desetiny.clear();
    for (int32_t k = 0; k < pocet; ++k) {
        const TKanal& c = kanaly[size_t(k)];
        auto* i =
            new QListWidgetItem(QString::number(k) + QStringLiteral("  ") + Q(c.Nazev), m_seznam);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        // Example: with channels 2 and 5 checked before and 4 channels now, only 2 stays checked;
        // with nothing checked before, channel 0 is checked.
        const bool vybran = std::find(vybrane.begin(), vybrane.end(), k) != vybrane.end() ||
                            (vybrane.empty() && k == 0);
        i->setCheckState(vybran ? Qt::Checked : Qt::Unchecked);
        // The value texts' decimals: float32 channels have their own,
        // counters and bit patterns none.
        m_desetiny.push_back(c.Format == "float32" ? std::max(c.Desetiny, 0) : 0);
    }
    m_plneni = false;
    Obnov();
}

void ZivyGraf::ZobrazKanal(int k) {
    // Indexes outside the list are ignored. Checking an item fires itemChanged, which refreshes
    // because m_plneni is false here.
    if (k < 0 || k >= m_seznam->count()) return;
    m_seznam->item(k)->setCheckState(Qt::Checked);
}

std::vector<int> ZivyGraf::ZobrazeneKanaly() const {
    std::vector<int> v;
    // Returns the checked indexes in ascending list order, which Obnov relies on to pair them with
    // the snapshot's series.
    for (int k = 0; k < m_seznam->count(); ++k)
        if (m_seznam->item(k)->checkState() == Qt::Checked) v.push_back(k);
    return v;
}

void ZivyGraf::Pozastav(bool pauza) {
    // The follow button is enabled exactly while following is paused.
    m_pozastaveno = pauza;
    m_sledovat->setEnabled(pauza);
}

void ZivyGraf::Obnov() {
    const std::vector<int> kanaly = ZobrazeneKanaly();
    // A fresh data object on each refresh, shared with the Graf rather than edited in place.
    auto d = std::make_shared<TDataArchivu>();
    d->Osa = OsaArchivu::DatumCas;
    std::vector<std::vector<double>> y;
    // The loop below reads y[i] for each entry of kanaly, in the same order, and X as the time
    // axis.
    m_trend.Snimek(kanaly, d->X, y);
    std::vector<int> indexy;
    for (size_t i = 0; i < kanaly.size(); ++i) {
        const int k = kanaly[i];
        TKanalArchivu c;
        // Drops the "k  " prefix that NastavKanaly puts before the name: "3  Teplota" gives
        // "Teplota".
        c.Nazev = m_seznam->item(k)->text().section(QStringLiteral("  "), 1).toStdString();
        c.Hodnoty = std::move(y[i]);
        // A channel beyond the known decimals list falls back to 3 decimals.
        c.Desetiny = size_t(k) < m_desetiny.size() ? m_desetiny[size_t(k)] : 3;
        d->Kanaly.push_back(std::move(c));
        // Indexes 0..n-1 ask the Graf to draw every channel of d.
        indexy.push_back(int(i));
    }
    const bool prazdno = d->X.empty();
    const double konec = prazdno ? 0 : d->X.back();
    m_nastavuji = true;
    m_graf->NastavData(d, indexy, true);
    // Follows the newest point: with 5 minutes and a last time of 1000 s, the range becomes 700 to
    // 1000. It is skipped while paused, so the user's zoom stays, and when there is no data.
    if (!m_pozastaveno && !prazdno) m_graf->NastavRozsah(konec - m_minut->value() * 60.0, konec);
    m_nastavuji = false;
    m_stav->setText(prazdno         ? tr("Graf se plní během měření.")
                    : m_pozastaveno ? tr("Posun je pozastaven.")
                                    : QString());
}

void ZivyGraf::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Collection is switched on before the first refresh and before the timer starts.
    m_trend.Zapni(true);
    m_timer->start();
    Obnov();
}

void ZivyGraf::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The timer stops first, so no refresh runs after collection is switched off.
    m_timer->stop();
    m_trend.Zapni(false);
}
