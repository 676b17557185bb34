// Where the viewer's line breaks at times when nothing was logged: the
// usual step of a file's clock and the points picked by pixel column.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "archive/Prubeh.h"

namespace {

// A day of samples at a 1 s step as a plant logs them; the fast ones at
// the 16 ms of a short line logging every cycle.
enum class Kroky {
    Pravidelne,
    JednaZastavka,
    Rozkolisane,
    RozkolisaneSeZastavkou,
    Nepravidelne,
    RychleSeZadrhy,
    RychleSeZastavkou
};

// x of the pattern; `zastavka` gets the x where the stop begins (NaN when none).
std::vector<double> Casy(Kroky k, size_t n, double& zastavka) {
    std::vector<double> x(n);
    uint64_t h = 88172645463325252ull;
    auto nahoda = [&h] { // 0..1
        h ^= h << 13, h ^= h >> 7, h ^= h << 17;
        return double(h >> 11) / double(1ull << 53);
    };
    zastavka = NAN;
    double t = 0;
    for (size_t i = 0; i < n; ++i) {
        x[i] = t;
        double krok = 1.0;
        switch (k) {
        case Kroky::Pravidelne:
        case Kroky::JednaZastavka:
            break;
        case Kroky::Rozkolisane:
        case Kroky::RozkolisaneSeZastavkou:
            // A busy machine's timer: mostly on time, now and then twice late.
            krok = 0.6 + 0.8 * nahoda() + (i % 97 == 0 ? 1.0 : 0.0);
            break;
        case Kroky::RychleSeZadrhy:
        case Kroky::RychleSeZastavkou:
            // Every cycle of a busy machine: one in twenty-five held up by
            // 60 to 300 ms (another program, the disk), far past three of
            // the usual steps.
            krok = 0.016 + 0.004 * nahoda() + (i % 25 == 0 ? 0.06 + 0.24 * nahoda() : 0.0);
            break;
        case Kroky::Nepravidelne:
            // Written on change: steps from a tenth of a second to minutes.
            krok = std::pow(10.0, -1.0 + 3.5 * nahoda());
            break;
        }
        if ((k == Kroky::JednaZastavka || k == Kroky::RozkolisaneSeZastavkou ||
             k == Kroky::RychleSeZastavkou) &&
            i == n / 3) {
            zastavka = t;
            krok = 1800; // stopped for half an hour
        }
        t += krok;
    }
    return x;
}

} // namespace

// A table over step patterns: the line breaks exactly where a measurement
// was stopped, never inside a clock's ordinary jitter, and not at all where
// samples have no usual step; with or without the summary, at a day's view.
TEST(CaraPriZastaveni, BreaksWhereNothingWasLoggedAndNowhereElse) {
    struct Pripad {
        const char* jmeno;
        Kroky kroky;
        bool zlom;
    };
    const Pripad pripady[] = {
        {"regular", Kroky::Pravidelne, false},
        {"one stop gap", Kroky::JednaZastavka, true},
        {"jittered", Kroky::Rozkolisane, false},
        {"jittered with a stop gap", Kroky::RozkolisaneSeZastavkou, true},
        {"irregular", Kroky::Nepravidelne, false},
        {"every cycle, held up now and then", Kroky::RychleSeZadrhy, false},
        {"every cycle, with a stop gap", Kroky::RychleSeZastavkou, true},
    };
    const size_t n = 86400;
    for (const Pripad& p : pripady) {
        SCOPED_TRACE(p.jmeno);
        double zastavka;
        const std::vector<double> x = Casy(p.kroky, n, zastavka);
        std::vector<double> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = 20 + std::sin(double(i) * 0.01) + double(i % 7) * 0.1; // noise on a wave
        const double mez = NejdelsiKrokCary(x.data(), n);
        const bool rychle = p.kroky == Kroky::RychleSeZadrhy || p.kroky == Kroky::RychleSeZastavkou;
        if (p.kroky == Kroky::Nepravidelne)
            EXPECT_TRUE(std::isinf(mez)) << mez;
        else if (rychle)
            EXPECT_NEAR(mez, 1.018, 0.01); // a second past the usual step
        else
            EXPECT_NEAR(mez, 3.0, 0.3);
        const TSouhrnPrubehu s = ShrnPrubeh(y.data(), n);
        for (int sirka : {800, 3000}) {
            for (const TSouhrnPrubehu* souhrn : {static_cast<const TSouhrnPrubehu*>(nullptr), &s}) {
                std::vector<double> vx, vy;
                BodyProSloupce(x.data(), y.data(), n, x.front(), x.back(), sirka, souhrn, mez, vx,
                               vy);
                std::vector<double> zlomy;
                for (size_t i = 0; i < vy.size(); ++i)
                    if (std::isnan(vy[i])) zlomy.push_back(vx[i]);
                if (!p.zlom) {
                    EXPECT_TRUE(zlomy.empty()) << sirka << " first at " << zlomy.front();
                    continue;
                }
                ASSERT_EQ(zlomy.size(), 1u) << sirka;
                // The break stands after the last point before the stop and
                // the line goes on from the first after it.
                EXPECT_GT(zlomy[0], zastavka);
                EXPECT_LE(zlomy[0], zastavka + 1800);
                const size_t j = size_t(
                    std::find_if(vy.begin(), vy.end(), [](double v) { return std::isnan(v); }) -
                    vy.begin());
                ASSERT_GT(j, 0u);
                ASSERT_LT(j + 1, vx.size());
                EXPECT_EQ(vx[j - 1], zastavka);
                EXPECT_EQ(vx[j + 1], zastavka + 1800);
            }
        }
    }
}

// The live chart of a run logging every cycle shows its last minute: there
// a busy machine's hold-ups of a few cycles span pixel columns of their own,
// and the line still runs through them.
TEST(CaraPriZastaveni, AFastClocksHoldUpsDoNotBreakTheLastMinute) {
    double zastavka;
    const std::vector<double> x = Casy(Kroky::RychleSeZadrhy, 86400, zastavka);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = double(i % 13);
    const double mez = NejdelsiKrokCary(x.data(), x.size());
    const double x1 = x.back(), x0 = x1 - 60;
    std::vector<double> vx, vy;
    BodyProSloupce(x.data(), y.data(), x.size(), x0, x1, 1200, nullptr, mez, vx, vy);
    ASSERT_FALSE(vy.empty());
    EXPECT_EQ(std::count_if(vy.begin(), vy.end(), [](double v) { return std::isnan(v); }), 0);
}

// A stop shorter than a pixel column is not worth a break: the picked points
// stay those of the plain path and of the summary's.
TEST(CaraPriZastaveni, AStopInsideOnePixelColumnKeepsTheLine) {
    double zastavka;
    const std::vector<double> x = Casy(Kroky::JednaZastavka, 86400, zastavka);
    std::vector<double> y(x.size(), 5.0);
    std::vector<double> vx, vy;
    // 20 columns over more than a day: the half hour is inside one.
    BodyProSloupce(x.data(), y.data(), x.size(), x.front(), x.back(), 20, nullptr,
                   NejdelsiKrokCary(x.data(), x.size()), vx, vy);
    EXPECT_EQ(std::count_if(vy.begin(), vy.end(), [](double v) { return std::isnan(v); }), 0);
}

TEST(CaraPriZastaveni, FewPointsOrNoRisingStepHaveNoLimit) {
    const std::vector<double> dva = {0, 1}, stejne = {5, 5, 5, 5};
    EXPECT_TRUE(std::isinf(NejdelsiKrokCary(dva.data(), dva.size())));
    EXPECT_TRUE(std::isinf(NejdelsiKrokCary(stejne.data(), stejne.size())));
    EXPECT_TRUE(std::isinf(NejdelsiKrokCary(nullptr, 0)));
}
