/*
 * Keeps the live chart's data: a ring with one row per completed poll cycle, holding a time and
 * every channel's value. ZacatekBehu clears the ring and sets the time origin. PoCyklu then writes
 * each row at m_zapsano modulo the capacity, and Snimek reads the held rows oldest first; all
 * three share one mutex. The ring is allocated only once the switch is on and the channel count is
 * known. Priprav resizes it when the minutes change and keeps the newest rows.
 */
#include "engine/Trend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "archive/Cteni.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The shortest cycle the polling thread can make: its 10 ms pause and 1 ms
// before each read; the ring holds the chosen minutes at that pace.
size_t Radku(int minut, int32_t kanalu) {
    // For 10 minutes and 4 channels: 600000 / 14 = 42857 rows, plus 64 spare, gives 42921.
    return size_t(minut) * 60000 / size_t(10 + std::max(kanalu, int32_t(1))) + 64;
}

} // namespace

TTrend::TTrend(int minut) : m_minut(std::clamp(minut, 1, 60)) {}

void TTrend::Zapni(bool zapnuto) {
    std::lock_guard<std::mutex> z(m_zamek);
    // Only an off-to-on switch with rows already held marks a gap; a fresh run or an already open
    // chart gets none.
    if (zapnuto && !m_zapnuto.load()) m_mezera = m_zapsano > 0;
    if (zapnuto && m_kanalu > 0 && m_kapacita == 0) Priprav(Radku(m_minut, m_kanalu));
    m_zapnuto.store(zapnuto);
}

void TTrend::NastavMinuty(int minut) {
    std::lock_guard<std::mutex> z(m_zamek);
    m_minut = std::clamp(minut, 1, 60);
    // An unallocated ring stays so here; Zapni or ZacatekBehu size it once the chart is open.
    if (m_kapacita > 0) Priprav(Radku(m_minut, m_kanalu));
}

int TTrend::Minuty() const {
    std::lock_guard<std::mutex> z(m_zamek);
    return m_minut;
}

void TTrend::Priprav(size_t radku) {
    // Keep the newest rows that fit.
    const size_t mame = size_t(std::min<uint64_t>(m_zapsano, m_kapacita));
    const size_t nechat = std::min(mame, radku);
    std::vector<double> cas(radku), hodnoty(radku * size_t(m_kanalu));
    for (size_t r = 0; r < nechat; ++r) {
        const size_t z = size_t((m_zapsano - nechat + r) % m_kapacita);
        cas[r] = m_cas[z];
        std::copy_n(m_hodnoty.begin() + ptrdiff_t(z * size_t(m_kanalu)), m_kanalu,
                    hodnoty.begin() + ptrdiff_t(r * size_t(m_kanalu)));
    }
    m_cas.swap(cas);
    m_hodnoty.swap(hodnoty);
    m_kapacita = radku;
    // Rows now sit from 0; count on from there.
    m_zapsano = nechat;
}

void TTrend::ZacatekBehu(const TCFG&, int32_t pocetKanalu) {
    std::lock_guard<std::mutex> z(m_zamek);
    m_kanalu = std::clamp(pocetKanalu, int32_t(0), int32_t(MaxKanalu));
    m_zapsano = 0;
    m_kapacita = 0;
    m_mezera = false;
    m_cas.clear();
    m_hodnoty.clear();
    // Row times are the wall clock at the start plus steady-clock time since, so a clock change
    // during the run does not bend the axis.
    m_x0 = XZCasu(LocalNow());
    m_t0 = std::chrono::steady_clock::now();
    if (m_zapnuto.load() && m_kanalu > 0) Priprav(Radku(m_minut, m_kanalu));
}

void TTrend::PoCyklu(const TPoleKanal& kanaly, int32_t pocetKanalu, uint32_t, int64_t) {
    // Checked before the lock, so a closed chart costs the polling thread one load.
    if (!m_zapnuto.load(std::memory_order_relaxed)) return;
    const double x =
        m_x0 + std::chrono::duration<double>(std::chrono::steady_clock::now() - m_t0).count();
    std::lock_guard<std::mutex> z(m_zamek);
    if (m_kapacita == 0) return;
    const int32_t n = std::min(pocetKanalu, m_kanalu);
    if (m_mezera) {
        // A row of gaps where the chart was closed.
        const size_t r = size_t(m_zapsano++ % m_kapacita);
        m_cas[r] = x;
        std::fill_n(m_hodnoty.begin() + ptrdiff_t(r * size_t(m_kanalu)), m_kanalu, kNaN);
        m_mezera = false;
    }
    const size_t r = size_t(m_zapsano++ % m_kapacita);
    m_cas[r] = x;
    double* radek = m_hodnoty.data() + r * size_t(m_kanalu);
    for (int32_t k = 0; k < n; ++k) {
        const TKanal& c = kanaly[size_t(k)];
        double v;
        if (c.Status != 0)
            v = kNaN; // a failed read is a gap, not the substituted value
        else if (!c.Format.empty() && c.Format[0] == 'u')
            v = c.Hodnota_uint32;
        else if (!c.Format.empty() && c.Format[0] == 'b')
            v = c.Hodnota_bool32;
        else
            v = c.Hodnota_float32;
        radek[k] = v;
    }
    // Channels the cycle did not report become gaps, so a row never keeps values from the ring's
    // previous round.
    for (int32_t k = n; k < m_kanalu; ++k)
        radek[k] = kNaN;
}

uint64_t TTrend::Snimek(const std::vector<int>& kanaly, std::vector<double>& x,
                        std::vector<std::vector<double>>& y) const {
    std::lock_guard<std::mutex> z(m_zamek);
    const size_t n = size_t(std::min<uint64_t>(m_zapsano, m_kapacita));
    const uint64_t prvni = m_zapsano - n;
    x.resize(n);
    y.resize(kanaly.size());
    for (size_t r = 0; r < n; ++r)
        x[r] = m_cas[size_t((prvni + r) % m_kapacita)];
    for (size_t i = 0; i < kanaly.size(); ++i) {
        const int k = kanaly[i];
        y[i].resize(n);
        for (size_t r = 0; r < n; ++r)
            y[i][r] =
                k >= 0 && k < m_kanalu
                    ? m_hodnoty[size_t((prvni + r) % m_kapacita) * size_t(m_kanalu) + size_t(k)]
                    : kNaN;
    }
    return m_zapsano;
}

uint64_t TTrend::Prijato() const {
    std::lock_guard<std::mutex> z(m_zamek);
    return m_zapsano;
}

int32_t TTrend::PocetKanalu() const {
    std::lock_guard<std::mutex> z(m_zamek);
    return m_kanalu;
}
