#pragma once
// A line through many points drawn by pixel column: of the points that fall
// into each column only the first, the lowest, the highest and the last are
// kept, so the cost of drawing follows the width of the chart, not the
// number of points. NaN values break the line (a failed read is a gap).

#include <cstddef>
#include <cstdint>
#include <vector>

// A column of values summed up by blocks of kBlokPrubehu points, and those
// by blocks of kBlokPrubehu blocks, built once when the column is loaded: a
// pixel column that spans whole blocks takes their extremes from here and
// reads its points only at its edges, so picking costs follow the width of
// the chart, not the number of visible points. About 0.4 bytes per value.
constexpr size_t kBlokPrubehu = 64;
struct TSouhrnPrubehu {
    struct TBlok {
        double Min, Max;       // of the finite values
        uint8_t PoziceMin = 0; // the first point with Min, from the block's start
        uint8_t PoziceMax = 0; // (of the block below: a second level's blocks)
        uint8_t Nan = 0;       // kNekdeNan | kVsudeNan
    };
    static constexpr uint8_t kNekdeNan = 1, kVsudeNan = 2;
    std::vector<TBlok> Bloky;  // one per whole block of points
    std::vector<TBlok> Bloky2; // one per whole block of Bloky
    size_t Bodu = 0;           // the points summed up

    size_t Pamet_B() const { return (Bloky.capacity() + Bloky2.capacity()) * sizeof(TBlok); }
};

// The summary of y[0, n). Rebuilt whenever the column changes: a stale
// summary picks wrong points.
TSouhrnPrubehu ShrnPrubeh(const double* y, size_t n);

// The points of x (rising) and y between x0 and x1 that a line `sirka`
// pixels wide needs, plus one point on each side beyond the range so the
// line runs to the edges. A NaN point is put where the line breaks.
// vx and vy are cleared first.
void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    std::vector<double>& vx, std::vector<double>& vy);
// The same points, faster: whole blocks of the summary of y (of at least n
// points) inside one pixel column are taken from it. Without a summary
// (null, or of fewer points) every point is read.
void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    const TSouhrnPrubehu* souhrn, std::vector<double>& vx, std::vector<double>& vy);
void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    const TSouhrnPrubehu* souhrn, double nejdelsiKrok, std::vector<double>& vx,
                    std::vector<double>& vy);

// The longest step of x (rising) that still joins two points by a line:
// three times the median step, and at least a second (x in seconds) more
// than it. Infinite (no break) with fewer than three
// points, and where sampling has no usual step (more than one step in ten
// beyond that limit: an archive written on change, not by a clock).
// The median is taken from at most a few thousand steps spread over x.
double NejdelsiKrokCary(const double* x, size_t n);

// The lowest and highest finite y of the points with x0 <= x <= x1; false
// when there is none.
bool RozsahHodnot(const double* x, const double* y, size_t n, double x0, double x1, double& min,
                  double& max);
