#pragma once
// A line through many points drawn by pixel column: of the points that fall
// into each column only the first, the lowest, the highest and the last are
// kept, so the cost of drawing follows the width of the chart, not the
// number of points. NaN values break the line (a failed read is a gap).

#include <cstddef>
#include <vector>

// The points of x (rising) and y between x0 and x1 that a line `sirka`
// pixels wide needs, plus one point on each side beyond the range so the
// line runs to the edges. A NaN point is put where the line breaks.
// vx and vy are cleared first.
void BodyProSloupce(const double* x, const double* y, size_t n, double x0, double x1, int sirka,
                    std::vector<double>& vx, std::vector<double>& vy);

// The lowest and highest finite y of the points with x0 <= x <= x1; false
// when there is none.
bool RozsahHodnot(const double* x, const double* y, size_t n, double x0, double x1, double& min,
                  double& max);
