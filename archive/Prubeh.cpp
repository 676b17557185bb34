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

} // namespace

void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    std::vector<double>& vx, std::vector<double>& vy) {
    vx.clear();
    vy.clear();
    if (n == 0 || !(x1 > x0) || sirka < 1) return;
    size_t od, po;
    Okno(x, n, x0, x1, od, po);
    const double naPixel = double(sirka) / (x1 - x0);

    // The run of points inside one column since the last break.
    bool beh = false;
    size_t iPrvni = 0, iMin = 0, iMax = 0, iPosledni = 0;
    long sloupec = 0;
    auto vydej = [&] {
        if (!beh) return;
        size_t idx[4] = {iPrvni, iMin, iMax, iPosledni};
        std::sort(idx, idx + 4);
        for (int k = 0; k < 4; ++k) {
            if (k > 0 && idx[k] == idx[k - 1]) continue;
            vx.push_back(x[idx[k]]);
            vy.push_back(y[idx[k]]);
        }
        beh = false;
    };
    auto mezera = [&](size_t i) {
        vydej();
        if (!vy.empty() && !std::isnan(vy.back())) {
            vx.push_back(x[i]);
            vy.push_back(kNaN);
        }
    };
    vx.reserve(size_t(sirka) * 4 + 8);
    vy.reserve(size_t(sirka) * 4 + 8);
    // Where the run's column ends: a point before it stays in the column
    // without a floor() of its own (a library call on the baseline x86-64).
    double konecSloupce = -INFINITY;
    for (size_t i = od; i < po; ++i) {
        const double v = y[i];
        if (std::isnan(v)) {
            mezera(i);
            continue;
        }
        if (beh && x[i] < konecSloupce && sloupec >= 0 && sloupec < sirka) {
            if (v < y[iMin]) iMin = i;
            if (v > y[iMax]) iMax = i;
            iPosledni = i;
            continue;
        }
        // Columns beyond the chart (the two outside points) get one each.
        const double s = std::floor((x[i] - x0) * naPixel);
        const long c = s < -1 ? -1 : s > sirka ? sirka : long(s);
        konecSloupce = x0 + double(c + 1) / naPixel;
        if (beh && c != sloupec) vydej();
        if (!beh) {
            beh = true;
            sloupec = c;
            iPrvni = iMin = iMax = iPosledni = i;
            continue;
        }
        if (v < y[iMin]) iMin = i;
        if (v > y[iMax]) iMax = i;
        iPosledni = i;
    }
    vydej();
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
