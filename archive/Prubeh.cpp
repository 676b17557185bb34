#include "archive/Prubeh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The points [od, do) that matter for the range: those inside and one on
// each side.
void Okno(const double* x, size_t n, double x0, double x1, size_t& od, size_t& po) {
    od = size_t(std::lower_bound(x, x + n, x0) - x);
    po = size_t(std::upper_bound(x, x + n, x1) - x);
    if (od > 0) --od;
    if (po < n) ++po;
}

// The points that one pixel column keeps, gathered as they come: the run of
// points inside one column since the last break, and what was given out.
struct TVyber {
    const double* x;
    const double* y;
    double x0, naPixel;
    long sirka;
    double nejdelsiKrok;
    std::vector<double>& vx;
    std::vector<double>& vy;

    bool beh = false;
    size_t iPrvni = 0, iMin = 0, iMax = 0, iPosledni = 0;
    double min = 0, max = 0; // y[iMin], y[iMax], kept at hand
    long sloupec = 0;
    // Where the run's column ends: a point before it stays in the column
    // without a floor() of its own (a library call on the baseline x86-64).
    double konecSloupce = -INFINITY;

    void Vydej() {
        if (!beh) return;
        size_t idx[4] = {iPrvni, iMin, iMax, iPosledni};
        std::sort(idx, idx + 4);
        for (int k = 0; k < 4; ++k) {
            if (k > 0 && idx[k] == idx[k - 1]) continue;
            vx.push_back(x[idx[k]]);
            vy.push_back(y[idx[k]]);
        }
        beh = false;
    }
    void Mezera(size_t i) {
        Vydej();
        if (!vy.empty() && !std::isnan(vy.back())) {
            vx.push_back(x[i]);
            vy.push_back(kNaN);
        }
    }
    // A run in a column of the chart takes every point before the column's
    // end without looking at where it falls.
    bool VeSloupciGrafu() const { return beh && sloupec >= 0 && sloupec < sirka; }
    void Pridej(size_t i, double v) {
        if (v < min) min = v, iMin = i;
        if (v > max) max = v, iMax = i;
        iPosledni = i;
    }
    // Point i as it comes.
    void Bod(size_t i) {
        const double v = y[i];
        if (std::isnan(v)) {
            Mezera(i);
            return;
        }
        if (VeSloupciGrafu() && x[i] < konecSloupce) {
            Pridej(i, v);
            return;
        }
        // Columns beyond the chart (the two outside points) get one each.
        const double s = std::floor((x[i] - x0) * naPixel);
        const long c = s < -1 ? -1 : s > sirka ? sirka : long(s);
        konecSloupce = x0 + double(c + 1) / naPixel;
        if (beh && c != sloupec) {
            // Nothing logged between the last point and this one: the line
            // breaks as at a failed read.
            if (x[i] - x[iPosledni] > nejdelsiKrok)
                Mezera(i);
            else
                Vydej();
        }
        if (!beh) {
            beh = true;
            sloupec = c;
            iPrvni = iMin = iMax = iPosledni = i;
            min = max = v;
            return;
        }
        Pridej(i, v);
    }
    // The `bodu` points from i summed up in b, none of them NaN.
    void PridejBlok(size_t i, const TSouhrnPrubehu::TBlok& b, size_t iMinBloku, size_t iMaxBloku,
                    size_t bodu) {
        if (b.Min < min) min = b.Min, iMin = iMinBloku;
        if (b.Max > max) max = b.Max, iMax = iMaxBloku;
        iPosledni = i + bodu - 1;
    }
    // The run takes the points [i, po), whole blocks from the summary, up
    // to the first NaN; where it stopped.
    size_t Pohlt(size_t i, size_t po, const TSouhrnPrubehu& s) {
        constexpr size_t B = kBlokPrubehu, B2 = kBlokPrubehu * kBlokPrubehu;
        while (i < po) {
            if (i % B == 0 && i + B <= po) {
                if (i % B2 == 0 && i + B2 <= po) {
                    const TSouhrnPrubehu::TBlok& b = s.Bloky2[i / B2];
                    if (!b.Nan) {
                        const size_t iMinB = i + b.PoziceMin * B, iMaxB = i + b.PoziceMax * B;
                        PridejBlok(i, b, iMinB + s.Bloky[iMinB / B].PoziceMin,
                                   iMaxB + s.Bloky[iMaxB / B].PoziceMax, B2);
                        i += B2;
                        continue;
                    }
                }
                const TSouhrnPrubehu::TBlok& b = s.Bloky[i / B];
                if (!b.Nan) {
                    PridejBlok(i, b, i + b.PoziceMin, i + b.PoziceMax, B);
                    i += B;
                    continue;
                }
            }
            const double v = y[i];
            if (std::isnan(v)) return i;
            Pridej(i, v);
            ++i;
        }
        return po;
    }
};

// The first of [od, po) with x >= k, searched from od + odhad: a column's
// end is about as far as the column before's.
size_t PrvniOd(const double* x, size_t od, size_t po, double k, size_t odhad) {
    size_t lo = od, hi = po, krok = 1;
    const size_t g = od + odhad;
    if (g < po && !(x[g] < k)) {
        hi = g;
        while (hi - od >= krok && !(x[hi - krok] < k)) {
            hi -= krok;
            krok *= 2;
        }
        lo = hi - od >= krok ? hi - krok : od;
    } else {
        if (g < po) lo = g;
        while (lo + krok < po && x[lo + krok] < k) {
            lo += krok;
            krok *= 2;
        }
        hi = std::min(lo + krok, po);
    }
    return size_t(std::lower_bound(x + lo, x + hi, k) - x);
}

// The first of [i, po) that is no NaN; whole blocks of NaN skipped.
size_t ZaMezerou(const double* y, size_t i, size_t po, const TSouhrnPrubehu& s) {
    constexpr size_t B = kBlokPrubehu, B2 = kBlokPrubehu * kBlokPrubehu;
    while (i < po) {
        if (i % B == 0 && i + B <= po) {
            if (i % B2 == 0 && i + B2 <= po && (s.Bloky2[i / B2].Nan & TSouhrnPrubehu::kVsudeNan)) {
                i += B2;
                continue;
            }
            if (s.Bloky[i / B].Nan & TSouhrnPrubehu::kVsudeNan) {
                i += B;
                continue;
            }
        }
        if (!std::isnan(y[i])) break;
        ++i;
    }
    return i;
}

// The summary of `bloku` blocks of `vBloku` items each, item j of block b
// given by polozka(b * vBloku + j) as a block (a point: Min == Max).
template <class F> std::vector<TSouhrnPrubehu::TBlok> Shrn(size_t bloku, size_t vBloku, F polozka) {
    std::vector<TSouhrnPrubehu::TBlok> v(bloku);
    for (size_t b = 0; b < bloku; ++b) {
        TSouhrnPrubehu::TBlok k{kNaN, kNaN};
        bool nekde = false, vsude = true;
        for (size_t j = 0; j < vBloku; ++j) {
            const TSouhrnPrubehu::TBlok p = polozka(b * vBloku + j);
            nekde |= p.Nan != 0;
            vsude &= (p.Nan & TSouhrnPrubehu::kVsudeNan) != 0;
            if (p.Nan & TSouhrnPrubehu::kVsudeNan) continue;
            // The first of equal extremes, as a run takes them.
            if (!(p.Min >= k.Min)) k.Min = p.Min, k.PoziceMin = uint8_t(j);
            if (!(p.Max <= k.Max)) k.Max = p.Max, k.PoziceMax = uint8_t(j);
        }
        k.Nan = uint8_t((nekde ? TSouhrnPrubehu::kNekdeNan : 0) |
                        (vsude ? TSouhrnPrubehu::kVsudeNan : 0));
        v[b] = k;
    }
    return v;
}

} // namespace

TSouhrnPrubehu ShrnPrubeh(const double* y, size_t n) {
    static_assert(kBlokPrubehu <= 256, "positions are kept in a byte");
    TSouhrnPrubehu s;
    s.Bodu = n;
    s.Bloky = Shrn(n / kBlokPrubehu, kBlokPrubehu, [y](size_t i) {
        const double v = y[i];
        const uint8_t nan =
            std::isnan(v) ? TSouhrnPrubehu::kNekdeNan | TSouhrnPrubehu::kVsudeNan : 0;
        return TSouhrnPrubehu::TBlok{v, v, 0, 0, nan};
    });
    s.Bloky2 =
        Shrn(s.Bloky.size() / kBlokPrubehu, kBlokPrubehu, [&s](size_t i) { return s.Bloky[i]; });
    return s;
}

void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    std::vector<double>& vx, std::vector<double>& vy) {
    BodyProSloupce(x, y, n, x0, x1, sirka, nullptr, vx, vy);
}

void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    const TSouhrnPrubehu* souhrn, std::vector<double>& vx,
                    std::vector<double>& vy) {
    BodyProSloupce(x, y, n, x0, x1, sirka, souhrn, INFINITY, vx, vy);
}

void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    const TSouhrnPrubehu* souhrn, double nejdelsiKrok, std::vector<double>& vx,
                    std::vector<double>& vy) {
    vx.clear();
    vy.clear();
    if (n == 0 || !(x1 > x0) || sirka < 1) return;
    size_t od, po;
    Okno(x, n, x0, x1, od, po);
    TVyber v{x, y, x0, double(sirka) / (x1 - x0), sirka, nejdelsiKrok, vx, vy};
    vx.reserve(size_t(sirka) * 4 + 8);
    vy.reserve(size_t(sirka) * 4 + 8);
    if (!souhrn || souhrn->Bodu < n) {
        for (size_t i = od; i < po; ++i)
            v.Bod(i);
        v.Vydej();
        return;
    }
    // What the loop above does, with the points of a run inside its column
    // found by search and taken by blocks, and runs of NaN skipped.
    size_t i = od, odhad = 0;
    while (i < po) {
        if (v.VeSloupciGrafu()) {
            const size_t konec = PrvniOd(x, i, po, v.konecSloupce, odhad);
            odhad = konec - i;
            i = v.Pohlt(i, konec, *souhrn);
            if (i == po) break;
        }
        if (std::isnan(y[i])) {
            v.Mezera(i);
            i = ZaMezerou(y, i + 1, po, *souhrn);
            continue;
        }
        v.Bod(i++);
    }
    v.Vydej();
}

bool RozsahHodnot(const double* x, const double* y, size_t n, double x0, double x1, double& min,
                  double& max) {
    const size_t od = size_t(std::lower_bound(x, x + n, x0) - x);
    const size_t po = size_t(std::upper_bound(x, x + n, x1) - x);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (size_t i = od; i < po; ++i) {
        const double v = y[i];
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) return false;
    min = lo;
    max = hi;
    return true;
}

double NejdelsiKrokCary(const double* x, size_t n) {
    if (n < 3) return INFINITY;
    // Steps spread evenly over the data; enough for the median of a clock's
    // steps, cheap enough for the live chart's refresh each second.
    constexpr size_t kVzorku = 4096;
    const size_t krokuCelkem = n - 1;
    const size_t vzorku = std::min(krokuCelkem, kVzorku);
    std::vector<double> kroky(vzorku);
    for (size_t j = 0; j < vzorku; ++j) {
        const size_t i = j * krokuCelkem / vzorku;
        kroky[j] = x[i + 1] - x[i];
    }
    std::vector<double> serazene = kroky;
    std::nth_element(serazene.begin(), serazene.begin() + ptrdiff_t(vzorku / 2), serazene.end());
    const double median = serazene[vzorku / 2];
    if (!(median > 0) || !std::isfinite(median)) return INFINITY;
    // A clock of under half a second (a run logging every cycle) is held up
    // now and then by many of its steps on a busy machine; only a pause of a
    // second beyond its step is a stop. On the index and row axes (steps of
    // 1 and more) this changes nothing.
    const double mez = std::max(3.0 * median, median + 1.0);
    const size_t delsich =
        size_t(std::count_if(kroky.begin(), kroky.end(), [mez](double k) { return k > mez; }));
    if (delsich * 10 > vzorku) return INFINITY;
    return mez;
}
