#include "ui/Graf.h"

#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "archive/Prubeh.h"
#include "engine/Hodnoty.h"

namespace {

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr int kNejvyseKanalu = 8;

// A column whose points (with the step from the column before) span more
// pixels than this and zigzag is drawn as one vertical bar: a stroked zigzag
// through tall columns costs Qt's antialiased stroker seconds, a bar costs
// its pixels. A line that only climbs or falls is cheap to stroke.
constexpr double kVysokySloupec_px = 3.0;

// One channel's line, drawn from the points each pixel column keeps
// (archive/Prubeh.h), picked again only when the range or the width changed,
// at a cost that follows the width where the channel has a summary.
// Where points are sparser than pixels, and where a column stays low or only
// climbs or falls, the line is an antialiased polyline; a tall zigzag column
// is a bar from its lowest to its highest point without antialiasing, so
// noise costs no more than a sine.
class CaraKanalu : public QCPGraph {
  public:
    CaraKanalu(QCPAxis* x, QCPAxis* y) : QCPGraph(x, y) {}

    // `nejdelsiKrok`: the longest step the line joins (NejdelsiKrokCary).
    void NastavKanal(std::shared_ptr<const TDataArchivu> data, int kanal, double nejdelsiKrok) {
        m_data = std::move(data);
        m_kanal = kanal;
        m_nejdelsiKrok = nejdelsiKrok;
        m_sirka = -1;
    }

  protected:
    void draw(QCPPainter* p) override;

  private:
    void Vyber(); // the points for the range and width in view

    std::shared_ptr<const TDataArchivu> m_data;
    int m_kanal = -1;
    double m_nejdelsiKrok = INFINITY;
    double m_x0 = 0, m_x1 = 0;
    int m_sirka = -1;
    std::vector<double> m_vx, m_vy;
    QVector<QPointF> m_cara;
    QVector<QRect> m_sloupy;
};

void CaraKanalu::Vyber() {
    const QCPRange r = keyAxis()->range();
    const int sirka = std::max(1, keyAxis()->axisRect()->width());
    if (r.lower == m_x0 && r.upper == m_x1 && sirka == m_sirka) return;
    m_x0 = r.lower, m_x1 = r.upper, m_sirka = sirka;
    m_vx.clear();
    m_vy.clear();
    if (!m_data || m_kanal < 0 || size_t(m_kanal) >= m_data->Kanaly.size()) return;
    // The archive's summary takes whole blocks of points inside a column;
    // the live chart's snapshot has none and every visible point is read.
    const TKanalArchivu& k = m_data->Kanaly[size_t(m_kanal)];
    BodyProSloupce(m_data->X.data(), k.Hodnoty.data(), std::min(m_data->X.size(), k.Hodnoty.size()),
                   r.lower, r.upper, sirka, &k.Souhrn, m_nejdelsiKrok, m_vx, m_vy);
}

void CaraKanalu::draw(QCPPainter* p) {
    Vyber();
    if (m_vx.empty()) return;
    QCPAxis* osaX = keyAxis();
    QCPAxis* osaY = valueAxis();
    const QColor barva = pen().color();
    const QRect obdelnik = osaX->axisRect()->rect();
    const bool vektor = p->modes().testFlag(QCPPainter::pmVectorized);
    m_sloupy.clear();
    m_cara.clear();
    auto dokresli = [&] {
        if (m_cara.size() >= 2) {
            applyDefaultAntialiasingHint(p);
            p->setPen(pen());
            p->setBrush(Qt::NoBrush);
            p->drawPolyline(m_cara.constData(), int(m_cara.size()));
        }
        m_cara.clear();
    };
    // The points of one column since the last break, in pixels.
    QPointF sloupec[8];
    int bodu = 0;
    long c = 0;
    bool predchozi = false; // a point before this column, no break between
    QPointF posledni;       // that point
    long cPosledni = 0;     // its column
    auto uzavri = [&] {
        if (bodu == 0) return;
        const bool sousedni = predchozi && cPosledni == c - 1;
        double lo = sloupec[0].y(), hi = lo;
        for (int i = 1; i < bodu; ++i)
            lo = std::min(lo, sloupec[i].y()), hi = std::max(hi, sloupec[i].y());
        // The way the line travels up and down through the column: a steep
        // but smooth stretch goes one way only and stays an antialiased line.
        double cesta = sousedni ? std::fabs(sloupec[0].y() - posledni.y()) : 0;
        for (int i = 1; i < bodu; ++i)
            cesta += std::fabs(sloupec[i].y() - sloupec[i - 1].y());
        if (sousedni) lo = std::min(lo, posledni.y()), hi = std::max(hi, posledni.y());
        if (hi - lo > kVysokySloupec_px && cesta > hi - lo + 1.0) {
            // The step from a column further left stays a line.
            if (predchozi && !sousedni) {
                if (m_cara.isEmpty()) m_cara.append(posledni);
                m_cara.append(sloupec[0]);
            }
            dokresli();
            // Only the part inside the chart: a zoomed value axis puts
            // points millions of pixels away.
            lo = std::max(lo, double(obdelnik.top() - 2));
            hi = std::min(hi, double(obdelnik.bottom() + 2));
            if (lo <= hi && c >= obdelnik.left() - 1 && c <= obdelnik.right() + 1) {
                const int y0 = int(std::floor(lo)), y1 = int(std::ceil(hi));
                m_sloupy.append(QRect(int(c), y0, 1, std::max(1, y1 - y0)));
            }
            m_cara.append(sloupec[bodu - 1]);
        } else {
            if (m_cara.isEmpty() && predchozi) m_cara.append(posledni);
            for (int i = 0; i < bodu; ++i)
                m_cara.append(sloupec[i]);
        }
        predchozi = true;
        posledni = sloupec[bodu - 1];
        cPosledni = c;
        bodu = 0;
    };
    for (size_t i = 0; i < m_vx.size(); ++i) {
        if (std::isnan(m_vy[i])) {
            // A failed read, or a time when nothing was logged, breaks the line.
            uzavri();
            dokresli();
            predchozi = false;
            continue;
        }
        const QPointF b(osaX->coordToPixel(m_vx[i]), osaY->coordToPixel(m_vy[i]));
        const double s = std::floor(b.x());
        const long sb = s < -1e9 ? -1000000000L : s > 1e9 ? 1000000000L : long(s);
        if (bodu > 0 && (sb != c || bodu == int(std::size(sloupec)))) uzavri();
        if (bodu == 0) c = sb;
        sloupec[bodu++] = b;
    }
    uzavri();
    dokresli();
    if (!m_sloupy.isEmpty()) {
        // Whole pixels: without antialiasing neighbouring bars close into
        // one band and none blurs into its neighbours.
        if (!vektor) p->setAntialiasing(false);
        p->setPen(Qt::NoPen);
        p->setBrush(barva);
        for (const QRect& r : m_sloupy)
            p->fillRect(r, barva);
    }
}

// Digits after the decimal separator of a value text; -1 when none was seen.
int Mist(const TDataArchivu& d, int k) {
    if (k < 0 || size_t(k) >= d.Kanaly.size()) return -1;
    return d.Kanaly[size_t(k)].Desetiny;
}

} // namespace

std::vector<int> SkupinyOs(const std::vector<std::pair<double, double>>& rozsahy) {
    constexpr double kPomer = 100.0;
    struct TSkupina {
        double lo, hi, nejuzsi; // the axis's whole range, its narrowest channel's span
    };
    std::vector<TSkupina> skupiny;
    std::vector<int> vysledek;
    for (auto [lo, hi] : rozsahy) {
        if (!(lo <= hi)) {
            vysledek.push_back(0);
            if (skupiny.empty()) skupiny.push_back({INFINITY, -INFINITY, INFINITY});
            continue;
        }
        const double rozpeti = hi > lo ? hi - lo : std::max(1.0, std::fabs(hi) * 0.1);
        size_t kam = 0;
        for (; kam < skupiny.size(); ++kam) {
            const TSkupina& g = skupiny[kam];
            const double celek = std::max(g.hi, hi) - std::min(g.lo, lo);
            if (celek <= kPomer * std::min(g.nejuzsi, rozpeti)) break;
        }
        if (kam == skupiny.size()) skupiny.push_back({lo, hi, rozpeti});
        TSkupina& g = skupiny[kam];
        g.lo = std::min(g.lo, lo), g.hi = std::max(g.hi, hi),
        g.nejuzsi = std::min(g.nejuzsi, rozpeti);
        vysledek.push_back(int(kam));
    }
    return vysledek;
}

QString FormatDataQt(const RegionalSettings& rs) {
    QString f;
    const std::string& s = rs.shortDateFormat;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%' || i + 1 >= s.size()) {
            if (s[i] == '\'')
                f += QStringLiteral("''");
            else if (QChar(s[i]).isLetter())
                f += u'\'' + QString(QChar(s[i])) + u'\'';
            else
                f += QChar(s[i]);
            continue;
        }
        bool bezNuly = false;
        char c = s[++i];
        if ((c == '-' || c == 'E' || c == 'O') && i + 1 < s.size()) {
            bezNuly = c == '-';
            c = s[++i];
        }
        switch (c) {
        case 'd':
            f += bezNuly ? QStringLiteral("d") : QStringLiteral("dd");
            break;
        case 'e':
            f += QStringLiteral("d");
            break;
        case 'm':
            f += bezNuly ? QStringLiteral("M") : QStringLiteral("MM");
            break;
        case 'Y':
            f += QStringLiteral("yyyy");
            break;
        case 'y':
            f += QStringLiteral("yy");
            break;
        case 'D':
            f += QStringLiteral("MM/dd/yy");
            break;
        case 'F':
            f += QStringLiteral("yyyy-MM-dd");
            break;
        default:
            break;
        }
    }
    return f.isEmpty() ? QStringLiteral("d.M.yyyy") : f;
}

Graf::Graf(const RegionalSettings& rs, QWidget* parent) : QCustomPlot(parent), m_rs(rs) {
    setLocale(rs.decimalSeparator == ',' ? QLocale(QLocale::Czech) : QLocale::c());
    setNoAntialiasingOnDrag(true);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    // Half the range a wheel step: a day to a minute in ten steps.
    axisRect()->setRangeZoomFactor(0.5, 0.85);
    setFocusPolicy(Qt::StrongFocus);
    // The range dragged over, a narrow one taken for a slip of the hand.
    connect(selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& r, QMouseEvent*) {
                if (!m_data || r.normalized().width() < 4) return;
                const double a = xAxis->pixelToCoord(r.normalized().left());
                const double b = xAxis->pixelToCoord(r.normalized().right());
                NastavRozsah(std::min(a, b), std::max(a, b));
            });
    m_tickerCas.reset(new QCPAxisTickerDateTime);
    // The axis holds the logger's wall clock counted as if it were UTC, so
    // no time zone or daylight saving shifts it.
    m_tickerCas->setDateTimeSpec(Qt::UTC);
    m_tickerCas->setDateTimeFormat(FormatDataQt(rs) + QStringLiteral("\nHH:mm:ss"));
    m_tickerCisla.reset(new QCPAxisTicker);
    xAxis->setTicker(m_tickerCisla);
    // The legend in a row of its own above the chart, where it covers no
    // data; four channels to a line.
    legend->setVisible(true);
    legend->setBrush(Qt::NoBrush);
    legend->setBorderPen(Qt::NoPen);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    legend->setWrap(4);
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, legend);
    plotLayout()->setRowStretchFactor(0, 0.001);
    m_cara = new QCPItemStraightLine(this);
    m_cara->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    m_cara->setVisible(false);
    // On a layer of its own: moving the cursor redraws only the cursor.
    m_cara->setLayer(QStringLiteral("overlay"));
    setMouseTracking(true);
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& r) {
                if (!m_prepocet) emit RozsahZmenen(r.lower, r.upper);
            });
}

QColor Graf::Barva(int i) const {
    static const QColor barvy[] = {
        QColor(31, 119, 180),  QColor(214, 39, 40), QColor(44, 160, 44),   QColor(255, 127, 14),
        QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(23, 190, 207)};
    return barvy[i % 8];
}

void Graf::NastavData(std::shared_ptr<const TDataArchivu> data, const std::vector<int>& zobrazene,
                      bool zachovatRozsah) {
    const double x0 = X0(), x1 = X1();
    bool stejneKanaly = m_data && data && zobrazene == m_zobrazene &&
                        data->Kanaly.size() == m_data->Kanaly.size() && data->Osa == m_data->Osa;
    for (size_t k = 0; stejneKanaly && k < data->Kanaly.size(); ++k)
        stejneKanaly = data->Kanaly[k].Nazev == m_data->Kanaly[k].Nazev;
    m_data = std::move(data);
    m_nejdelsiKrok = m_data ? NejdelsiKrokCary(m_data->X.data(), m_data->X.size()) : INFINITY;
    const int kanalu = m_data ? int(m_data->Kanaly.size()) : 0;
    m_desetiny.resize(size_t(kanalu), -1);
    m_zobrazene.clear();
    for (int k : zobrazene)
        if (k >= 0 && k < kanalu && int(m_zobrazene.size()) < kNejvyseKanalu)
            m_zobrazene.push_back(k);
    if (zobrazene.empty())
        for (int k = 0; k < std::min(kanalu, kNejvyseKanalu); ++k)
            m_zobrazene.push_back(k);
    const bool cas = m_data && m_data->Osa == OsaArchivu::DatumCas;
    xAxis->setTicker(cas ? QSharedPointer<QCPAxisTicker>(m_tickerCas) : m_tickerCisla);
    if (!stejneKanaly || !zachovatRozsah)
        Prestav();
    else
        PredejData();
    if (zachovatRozsah) {
        NastavRozsah(x0, x1);
    } else {
        Obnov();
    }
}

void Graf::ZobrazKanal(int k, bool zobrazit) {
    auto it = std::find(m_zobrazene.begin(), m_zobrazene.end(), k);
    if (zobrazit == (it != m_zobrazene.end()) || !m_data || k < 0 ||
        size_t(k) >= m_data->Kanaly.size())
        return;
    if (zobrazit) {
        m_zobrazene.push_back(k);
        std::sort(m_zobrazene.begin(), m_zobrazene.end());
    } else {
        m_zobrazene.erase(it);
    }
    Prestav();
    PrizpusobOsy();
    replot();
}

bool Graf::Zobrazen(int k) const {
    return std::find(m_zobrazene.begin(), m_zobrazene.end(), k) != m_zobrazene.end();
}

void Graf::VlastniOsy(bool vlastni) {
    if (m_vlastniOsy == vlastni) return;
    m_vlastniOsy = vlastni;
    Prestav();
    PrizpusobOsy();
    replot();
}

void Graf::NastavDesetiny(int k, int desetiny) {
    if (k < 0) return;
    if (size_t(k) >= m_desetiny.size()) m_desetiny.resize(size_t(k) + 1, -1);
    m_desetiny[size_t(k)] = desetiny;
}

int Graf::Desetiny(int k) const {
    if (k >= 0 && size_t(k) < m_desetiny.size() && m_desetiny[size_t(k)] >= 0)
        return m_desetiny[size_t(k)];
    return m_data ? Mist(*m_data, k) : -1;
}

void Graf::Prestav() {
    clearGraphs();
    for (QCPAxis* a : axisRect()->axes(QCPAxis::atLeft))
        if (a != yAxis) axisRect()->removeAxis(a);
    m_osy.clear();
    if (!m_data) return;
    // The axes by the channels' whole ranges, not the range in view: a zoom
    // does not move channels between axes.
    std::vector<int> skupiny;
    if (m_vlastniOsy) {
        for (size_t i = 0; i < m_zobrazene.size(); ++i)
            skupiny.push_back(int(i));
    } else {
        std::vector<std::pair<double, double>> rozsahy;
        for (int k : m_zobrazene) {
            const std::vector<double>& y = m_data->Kanaly[size_t(k)].Hodnoty;
            double lo = NAN, hi = NAN;
            const size_t n = std::min(y.size(), m_data->X.size());
            if (n == 0 || !RozsahHodnot(m_data->X.data(), y.data(), n, m_data->X.front(),
                                        m_data->X.back(), lo, hi))
                lo = hi = NAN;
            rozsahy.emplace_back(lo, hi);
        }
        skupiny = SkupinyOs(rozsahy);
    }
    std::vector<QCPAxis*> osy;
    for (size_t i = 0; i < m_zobrazene.size(); ++i) {
        const size_t g = size_t(skupiny[i]);
        while (osy.size() <= g)
            osy.push_back(osy.empty() ? yAxis : axisRect()->addAxis(QCPAxis::atLeft));
        m_osy.push_back(osy[g]);
        auto* cara = new CaraKanalu(xAxis, osy[g]);
        const int k = m_zobrazene[i];
        cara->NastavKanal(m_data, k, m_nejdelsiKrok);
        cara->setName(Q(m_data->Kanaly[size_t(k)].Nazev));
        cara->setPen(QPen(Barva(int(i)), 1.3));
    }
    // Each axis's labels with its channels' decimals (the most of them), in
    // the colour of its channel when it has one of its own.
    for (QCPAxis* osa : osy) {
        int mist = 0, kanalu = 0;
        QColor barva = Qt::black;
        for (size_t i = 0; i < m_zobrazene.size(); ++i)
            if (m_osy[i] == osa) {
                mist = std::max(mist, Desetiny(m_zobrazene[i]));
                barva = Barva(int(i));
                ++kanalu;
            }
        if (osy.size() == 1 || kanalu > 1) barva = Qt::black;
        osa->setNumberFormat(QStringLiteral("f"));
        osa->setNumberPrecision(mist);
        osa->setTickLabelColor(barva);
        osa->setBasePen(QPen(barva));
    }
    legend->setVisible(!m_zobrazene.empty());
}

void Graf::PredejData() {
    // Each line picks its points when it is drawn, for the range and width
    // it is drawn at; here it only learns of new data.
    for (size_t i = 0; i < m_zobrazene.size() && int(i) < graphCount(); ++i)
        if (auto* g = dynamic_cast<CaraKanalu*>(graph(int(i))))
            g->NastavKanal(m_data, m_zobrazene[i], m_nejdelsiKrok);
}

void Graf::PrizpusobOsy() {
    if (!m_data) return;
    const QCPRange r = xAxis->range();
    // The union of the ranges in view of each axis's channels.
    std::vector<std::pair<QCPAxis*, QCPRange>> osy;
    for (size_t i = 0; i < m_zobrazene.size() && i < m_osy.size(); ++i) {
        const std::vector<double>& y = m_data->Kanaly[size_t(m_zobrazene[i])].Hodnoty;
        double lo, hi;
        if (!RozsahHodnot(m_data->X.data(), y.data(), std::min(y.size(), m_data->X.size()), r.lower,
                          r.upper, lo, hi))
            continue;
        auto it = std::find_if(osy.begin(), osy.end(),
                               [&](const auto& o) { return o.first == m_osy[i]; });
        if (it == osy.end())
            osy.emplace_back(m_osy[i], QCPRange(lo, hi));
        else
            it->second = QCPRange(std::min(it->second.lower, lo), std::max(it->second.upper, hi));
    }
    for (auto& [osa, o] : osy) {
        const double okraj = o.upper > o.lower ? (o.upper - o.lower) * 0.05
                                               : std::max(1.0, std::fabs(o.upper) * 0.05);
        osa->setRange(o.lower - okraj, o.upper + okraj);
    }
}

void Graf::PrizpusobZnacky(int sirka) {
    // A label is a date over a time, about 70 pixels wide: one for every
    // 150 pixels keeps them apart whatever step the ticker rounds to.
    m_tickerCas->setTickCount(std::max(2, sirka / 150));
    m_tickerCisla->setTickCount(std::max(2, sirka / 100));
}

void Graf::resizeEvent(QResizeEvent* e) {
    PrizpusobZnacky(e->size().width());
    QCustomPlot::resizeEvent(e);
}

void Graf::Obnov() {
    double x0 = 0, x1 = 1;
    if (m_data && !m_data->X.empty()) {
        x0 = m_data->X.front();
        x1 = m_data->X.back();
        if (x1 <= x0) x1 = x0 + 1;
    }
    NastavRozsah(x0, x1);
}

void Graf::NastavRozsah(double x0, double x1) {
    m_prepocet = true;
    xAxis->setRange(x0, x1);
    m_prepocet = false;
    PrizpusobOsy();
    replot(QCustomPlot::rpQueuedReplot);
    emit RozsahZmenen(x0, x1);
}

double Graf::X0() const {
    return xAxis->range().lower;
}
double Graf::X1() const {
    return xAxis->range().upper;
}

void Graf::ViditelneRadky(size_t& od, size_t& po) const {
    od = po = 0;
    if (!m_data) return;
    const std::vector<double>& x = m_data->X;
    od = size_t(std::lower_bound(x.begin(), x.end(), X0()) - x.begin());
    po = size_t(std::upper_bound(x.begin(), x.end(), X1()) - x.begin());
}

QString Graf::TextX(double x) const {
    if (!m_data || m_data->Osa != OsaArchivu::DatumCas) return QString::number(std::llround(x));
    const CivilTime t = CasZX(x);
    char cas[16];
    std::snprintf(cas, sizeof cas, "%02d%c%02d%c%02d.%03d", t.hour, m_rs.timeSeparator, t.minute,
                  m_rs.timeSeparator, t.second, t.millisecond);
    return Q(FormatShortDate(m_rs, t)) + u' ' + QString::fromLatin1(cas);
}

QString Graf::TextKurzoru(double x) const {
    if (!m_data || m_data->X.empty() || std::isnan(x)) return QString();
    const std::vector<double>& xs = m_data->X;
    size_t i = size_t(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
    if (i == xs.size() || (i > 0 && x - xs[i - 1] < xs[i] - x)) i = i == 0 ? 0 : i - 1;
    QString t = TextX(xs[i]);
    for (int k : m_zobrazene) {
        const double v = m_data->Kanaly[size_t(k)].Hodnoty[i];
        t += QStringLiteral("   ") + Q(m_data->Kanaly[size_t(k)].Nazev) + QStringLiteral(": ") +
             (std::isnan(v) ? QStringLiteral("—")
                            : Q(TextHodnoty(v, std::max(Desetiny(k), 0), m_rs)));
    }
    return t;
}

void Graf::Vykresli(QImage& obraz) {
    PrizpusobZnacky(obraz.width());
    obraz.fill(Qt::white);
    QCPPainter p(&obraz);
    toPainter(&p, obraz.width(), obraz.height());
}

bool Graf::Export(const QString& cesta, int w, int h, const QString& titulek) {
    // The cursor follows the mouse on screen; on paper it marks nothing.
    const bool kurzor = m_cara->visible();
    m_cara->setVisible(false);
    QCPTextElement* nadpis = nullptr;
    if (!titulek.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        nadpis = new QCPTextElement(this, titulek, f);
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, nadpis);
    }
    bool ok = false;
    if (cesta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter pdf(cesta);
        pdf.setTitle(titulek);
        pdf.setCreator(QCoreApplication::applicationName());
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        const QRect stranka = pdf.pageLayout().paintRectPixels(pdf.resolution());
        // Laid out as on a screen w pixels wide, of the page's shape.
        const int sirka = std::max(w, 600);
        const int vyska =
            std::max(1, int(std::lround(double(sirka) * stranka.height() / stranka.width())));
        const QRect puvodni = viewport();
        setViewport(QRect(0, 0, sirka, vyska));
        PrizpusobZnacky(sirka);
        QCPPainter p;
        if (p.begin(&pdf)) {
            p.setMode(QCPPainter::pmVectorized);
            p.setMode(QCPPainter::pmNoCaching);
            p.setMode(QCPPainter::pmNonCosmetic);
            p.setWindow(0, 0, sirka, vyska);
            p.setViewport(0, 0, stranka.width(), stranka.height());
            draw(&p);
            ok = p.end();
        }
        setViewport(puvodni);
        PrizpusobZnacky(puvodni.width());
    } else {
        PrizpusobZnacky(w);
        ok = savePng(cesta, w, h);
        PrizpusobZnacky(viewport().width());
    }
    if (nadpis) {
        plotLayout()->remove(nadpis);
        plotLayout()->simplify();
    }
    m_cara->setVisible(kurzor);
    replot(QCustomPlot::rpQueuedReplot);
    return ok;
}

void Graf::wheelEvent(QWheelEvent* e) {
    // The range follows each step at once; the chart is drawn once per turn
    // of the event loop, so a burst of steps costs one redraw. (QCustomPlot's
    // own zoom redraws on every step.)
    e->accept();
    const QPointF pos = e->position();
    const double kroky = e->angleDelta().y() / 120.0;
    if (!m_data || kroky == 0 || !axisRect()->outerRect().contains(pos.toPoint())) return;
    // Shift zooms the value axes, the wheel alone the time axis.
    if (e->modifiers() & Qt::ShiftModifier) {
        const double f = std::pow(axisRect()->rangeZoomFactor(Qt::Vertical), kroky);
        QList<QCPAxis*> osy;
        for (QCPAxis* a : m_osy)
            if (!osy.contains(a)) osy.append(a);
        if (osy.isEmpty()) osy.append(yAxis);
        for (QCPAxis* a : osy)
            a->scaleRange(f, a->pixelToCoord(pos.y()));
    } else {
        const double f = std::pow(axisRect()->rangeZoomFactor(Qt::Horizontal), kroky);
        xAxis->scaleRange(f, xAxis->pixelToCoord(pos.x()));
    }
    replot(QCustomPlot::rpQueuedReplot);
}

void Graf::mousePressEvent(QMouseEvent* e) {
    // Chosen at the press, for this drag: QCustomPlot drops a rectangle
    // under way when the mode changes.
    const bool vyber =
        e->button() == Qt::LeftButton && (m_vyberRozsahu || (e->modifiers() & Qt::ControlModifier));
    setSelectionRectMode(vyber ? QCP::srmCustom : QCP::srmNone);
    QCustomPlot::mousePressEvent(e);
}

void Graf::keyPressEvent(QKeyEvent* e) {
    const double x0 = X0(), x1 = X1(), w = x1 - x0, stred = (x0 + x1) / 2;
    switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        NastavRozsah(stred - w / 4, stred + w / 4);
        break;
    case Qt::Key_Minus:
        NastavRozsah(stred - w, stred + w);
        break;
    case Qt::Key_Left:
        NastavRozsah(x0 - w / 4, x1 - w / 4);
        break;
    case Qt::Key_Right:
        NastavRozsah(x0 + w / 4, x1 + w / 4);
        break;
    case Qt::Key_PageUp:
        NastavRozsah(x0 - w, x1 - w);
        break;
    case Qt::Key_PageDown:
        NastavRozsah(x0 + w, x1 + w);
        break;
    case Qt::Key_Home:
        Obnov();
        break;
    default:
        QCustomPlot::keyPressEvent(e);
        return;
    }
    e->accept();
}

void Graf::mouseMoveEvent(QMouseEvent* e) {
    QCustomPlot::mouseMoveEvent(e);
    if (!m_data || !axisRect()->rect().contains(e->pos())) return;
    m_kurzor = xAxis->pixelToCoord(e->position().x());
    m_cara->point1->setCoords(m_kurzor, 0);
    m_cara->point2->setCoords(m_kurzor, 1);
    m_cara->setVisible(true);
    if (hasInvalidatedPaintBuffers())
        replot(QCustomPlot::rpQueuedReplot);
    else
        m_cara->layer()->replot();
    emit KurzorPosunut(m_kurzor);
}
