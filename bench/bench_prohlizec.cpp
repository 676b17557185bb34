// Seeing the data, measured in one run against baselines of the same run:
//   - load of a CSV archive of 1,000,000 rows (index, date, time, one error
//     word, 8 channels) by our reader against pandas.read_csv of the same
//     file (Debian's python3-pandas, the baseline only); MB/s beside it;
//   - the same data as a DBF table against our CSV load;
//   - memory held after loading against 8 bytes per value;
//   - the viewer's chart at 1200 x 600 pixels on noise, a sawtooth, a sine
//     and steps with gaps: a full redraw and a zoom step (the points of the
//     new range picked and drawn) with 1,000,000 points visible against
//     10,000; noise is where drawing a column's span costs most;
//   - picking a whole view's points at 1200 pixels alone (the chart's and
//     the web front end's range requests' core function), 1,000,000 points
//     against 10,000, with the archive's summary and reading every point;
//   - the whole `qx-datalogger --view FILE --png OUT` on noisy rows (one
//     channel and eight) against pandas.read_csv of the same file;
//   - the live chart: one completed cycle of 256 channels taken in, and the
//     polling loop's cost per read with the chart open against closed.
//
//   bench_prohlizec [folder]      default: $TMPDIR or /tmp
// QX_BENCH_SHORT=1 runs 100,000 rows and one round of each.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "archive/Prubeh.h"
#include "bench/CteniSimulatoru.h"
#include "bench/Kratce.h"
#include "engine/Trend.h"
#include "engine/Vlakna.h"
#include "ui/Graf.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Sekund(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool ZapisSoubor(const std::string& cesta, const std::string& obsah) {
    const int fd = ::open(cesta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, obsah.data(), obsah.size()) == ssize_t(obsah.size());
    return ::close(fd) == 0 && ok;
}

constexpr int kKanalu = 8;

// The shapes of a plant's signals. Noise turns every pixel column of the
// chart into a tall span; a sine keeps each column a few pixels high.
enum class Tvar { Sum, Pila, Sinus, Schody, Vlneni };

const char* JmenoTvaru(Tvar t) {
    switch (t) {
    case Tvar::Sum:
        return "noise";
    case Tvar::Pila:
        return "sawtooth";
    case Tvar::Sinus:
        return "sine";
    case Tvar::Schody:
        return "steps with gaps";
    case Tvar::Vlneni:
        return "sine with ripple";
    }
    return "";
}

// Value i of n of channel k; NaN for a failed read (steps only: runs of
// failed reads, the gaps of a disconnected module).
double Hodnota(Tvar t, size_t i, size_t n, int k) {
    // A fixed-seed hash, so every run draws the same noise.
    uint64_t h = (uint64_t(i) + 1) * 0x9E3779B97F4A7C15ull ^ uint64_t(k) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    const double nahoda = double(h >> 11) / double(1ull << 53); // [0, 1)
    switch (t) {
    case Tvar::Sum:
        return 20.0 + 10.0 * (nahoda - 0.5) + k;
    case Tvar::Pila: {
        const size_t perioda = std::max<size_t>(n / 40, 10);
        return 20.0 + 10.0 * double(i % perioda) / double(perioda) + k;
    }
    case Tvar::Sinus:
        return 20.0 + 10.0 * std::sin(6.283185307179586 * 3.0 * double(i) / double(n) + k);
    case Tvar::Schody: {
        const size_t beh = std::max<size_t>(n / 60, 4);
        if ((i / beh) % 7 == 3 && i % beh < beh / 3) return NAN;
        uint64_t s = (uint64_t(i / beh) + 7) * 0x9E3779B97F4A7C15ull;
        s ^= s >> 29;
        return 20.0 + double(s % 100) * 0.1 + 0.02 * nahoda + k;
    }
    case Tvar::Vlneni: // the archive loads' data
        return 20.0 + 10.0 * std::sin(double(i) * 0.001 + k) + double(i % 100) * 0.01;
    }
    return 0;
}

// The rows through the writers' own line and record layouts, one second
// apart, values with two decimals of the shape, every 97th read of a
// channel failed. No DBF when `dbf` is empty.
void ZapisArchivy(size_t radku, const std::string& csv, const std::string& dbf, Tvar tvar,
                  int kanalu) {
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = kanalu;
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    TArchivDat a;
    PripravArchiv(a, cfg);
    for (int k = 0; k < kanalu; ++k) {
        a.Vzorek.Nazev[size_t(k)] = "Teplota " + std::to_string(k);
        a.Vzorek.Desetiny[size_t(k)] = 2;
    }
    const RegionalSettings rs = RegionalSettings::Czech();
    const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
    std::string t = RadekZahlaviCSV(a) + "\r\n";
    std::string d;
    if (!dbf.empty()) {
        d = HlavickaDBF(a, {2017, 3, 5, 0, 0, 0, 0}, uint32_t(radku));
        d.reserve(d.size() + radku * (14 * 12 + 1) + 1);
    }
    t.reserve(radku * (40 + 8 * size_t(kanalu)));
    char b[32];
    for (size_t r = 0; r < radku; ++r) {
        a.Ulozeno = uint32_t(r + 1);
        OznacVzorek(a.Vzorek, CasZX(start + double(r)), rs);
        for (int k = 0; k < kanalu; ++k) {
            double v = Hodnota(tvar, r, radku, k);
            if (std::isnan(v)) v = 0;
            std::snprintf(b, sizeof b, "%.2f", v);
            for (char* p = b; *p; ++p)
                if (*p == '.') *p = ',';
            a.Vzorek.HodnotaS[size_t(k)] = b;
            a.Vzorek.Status[size_t(k)] = (r + size_t(k)) % 97 == 0 ? 4 : 0;
        }
        t += RadekVzorkuCSV(a);
        t += "\r\n";
        if (!dbf.empty()) d += ZaznamDBF(a);
    }
    if (!dbf.empty()) d += '\x1A';
    if (!ZapisSoubor(csv, t) || (!dbf.empty() && !ZapisSoubor(dbf, d))) {
        std::fprintf(stderr, "bench_prohlizec: cannot write the test files\n");
        std::exit(1);
    }
}

// Seconds of pandas.read_csv, best of `kol`; a negative number when pandas
// is not there.
double Pandas(const std::string& csv, int kol) {
    const std::string skript =
        "import sys, time\n"
        "import pandas as pd\n"
        "best = 1e9\n"
        "for _ in range(int(sys.argv[2])):\n"
        "    t = time.perf_counter()\n"
        "    df = pd.read_csv(sys.argv[1], sep=';', decimal=',', encoding='cp1250')\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "    assert len(df) > 0\n"
        "print(best)\n";
    const std::string cesta = csv + ".py";
    if (!ZapisSoubor(cesta, skript)) return -1;
    const std::string prikaz =
        "/usr/bin/python3 '" + cesta + "' '" + csv + "' " + std::to_string(kol) + " 2>/dev/null";
    FILE* p = ::popen(prikaz.c_str(), "r");
    if (!p) return -1;
    double s = -1;
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    ::pclose(p);
    ::unlink(cesta.c_str());
    return s;
}

double NejlepeNacti(const std::string& cesta, int kol, TDataArchivu* vysledek = nullptr) {
    double nej = 1e300;
    for (int i = 0; i < kol; ++i) {
        const auto t0 = Clock::now();
        TDataArchivu d = CtiArchiv(cesta, RegionalSettings::Czech());
        nej = std::min(nej, Sekund(t0));
        if (vysledek && i == kol - 1) *vysledek = std::move(d);
    }
    return nej;
}

size_t Alokovano() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// ---------------------------------------------------------------------------
// The chart

// `bodu` points of the shape over one day in one channel.
std::shared_ptr<TDataArchivu> DataGrafu(Tvar tvar, size_t bodu) {
    auto d = std::make_shared<TDataArchivu>();
    d->Osa = OsaArchivu::DatumCas;
    d->X.resize(bodu);
    const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
    const double krok = 86400.0 / double(bodu);
    TKanalArchivu k{"A", std::vector<double>(bodu)};
    for (size_t i = 0; i < bodu; ++i) {
        d->X[i] = start + double(i) * krok;
        k.Hodnoty[i] = Hodnota(tvar, i, bodu, 0);
    }
    d->Kanaly.push_back(std::move(k));
    // As the reading leaves a loaded archive.
    ShrnKanaly(*d);
    return d;
}

// Microseconds of picking the points of a whole view of `bodu` points at
// `sirka` pixels (what the chart and a range request of the web front end
// do), best of `kol`; with the summary or reading every point.
double Vyber(Tvar tvar, size_t bodu, int sirka, bool souhrnem, int kol) {
    const std::shared_ptr<TDataArchivu> d = DataGrafu(tvar, bodu);
    const TKanalArchivu& k = d->Kanaly.front();
    std::vector<double> vx, vy;
    double nej = 1e300;
    for (int i = 0; i < kol; ++i) {
        const auto t0 = Clock::now();
        BodyProSloupce(d->X.data(), k.Hodnoty.data(), bodu, d->X.front(), d->X.back(), sirka,
                       souhrnem ? &k.Souhrn : nullptr, vx, vy);
        nej = std::min(nej, Sekund(t0));
    }
    return nej * 1e6;
}

struct Kresba {
    double prekresleni = 0; // s: the same view drawn again
    double krok = 0;        // s: a zoom step, the new range's points picked and drawn
};

Kresba Kresli(Tvar tvar, size_t bodu, int kol) {
    Graf g(RegionalSettings::Czech());
    g.resize(1200, 600);
    g.NastavData(DataGrafu(tvar, bodu), {});
    QImage obraz(g.size(), QImage::Format_ARGB32_Premultiplied);
    g.Vykresli(obraz); // the first draw sets up fonts and caches
    Kresba k{1e300, 1e300};
    for (int i = 0; i < kol; ++i) {
        const auto t0 = Clock::now();
        g.Vykresli(obraz);
        k.prekresleni = std::min(k.prekresleni, Sekund(t0));
    }
    const double x0 = g.X0(), x1 = g.X1();
    for (int i = 0; i < kol; ++i) {
        // What a wheel step does: the time axis changes, then the chart is drawn.
        const auto t0 = Clock::now();
        g.xAxis->setRange(x0 + (i % 2 ? 0.0 : (x1 - x0) * 1e-3), x1);
        g.Vykresli(obraz);
        k.krok = std::min(k.krok, Sekund(t0));
    }
    return k;
}

// Seconds of the whole `--view FILE --png OUT` at 1200 x 600 without a
// display, best of `kol`; negative when it failed.
double CelyPng(const std::string& csv, int kol) {
    const std::string png = csv + ".png";
    const std::string prikaz = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen '" +
                               std::string(QX_DATALOGGER) + "' --view '" + csv + "' --png '" + png +
                               "' --size 1200x600 >/dev/null 2>&1";
    double nej = 1e300;
    for (int i = 0; i < kol; ++i) {
        const auto t0 = Clock::now();
        if (std::system(prikaz.c_str()) != 0) return -1;
        nej = std::min(nej, Sekund(t0));
    }
    ::unlink(png.c_str());
    return nej;
}

// ---------------------------------------------------------------------------
// The live chart

using namespace bench;

constexpr int kKanaluZive = 256;

// One completed cycle of 256 channels handed to the open chart: us per cycle.
double PridaniCyklu(int opakovani) {
    TTrend trend(10);
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = kKanaluZive;
    TPoleKanal k = Kanaly256();
    trend.ZacatekBehu(cfg, kKanaluZive);
    trend.Zapni(true);
    const auto t0 = Clock::now();
    for (int i = 0; i < opakovani; ++i) {
        k[size_t(i % kKanaluZive)].Hodnota_float32 = i;
        trend.PoCyklu(k, kKanaluZive, uint32_t(i + 1), 300000);
    }
    return Sekund(t0) * 1e6 / opakovani;
}

// The polling thread's time per read over `cyklu` whole cycles after the first.
double CteniSTrendem(TTrend* trend, int cyklu) {
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = kKanaluZive;
    TPoleKanal k = Kanaly256();
    TStavMereni stav;
    if (trend) {
        stav.Odbery.push_back(trend);
        trend->ZacatekBehu(cfg, kKanaluZive);
    }
    BenchFrontEnd fe(false);
    int handle = 0;
    TKomThread v(cfg, 0, &handle, k, stav, fe, RegionalSettings::Czech(), CtiZeSimulatoru);
    v.Start();
    while (stav.PocetCyklu.load() < 1)
        std::this_thread::sleep_for(2ms);
    const uint32_t c0 = stav.PocetCyklu.load();
    const auto t0 = Clock::now();
    while (stav.PocetCyklu.load() < c0 + uint32_t(cyklu))
        std::this_thread::sleep_for(2ms);
    const double us = Sekund(t0) * 1e6 / (cyklu * kKanaluZive);
    v.Terminate();
    v.Join();
    return us;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool kratce = qEnvironmentVariable("QX_BENCH_SHORT") == QLatin1String("1");
    const char* tmp = std::getenv("TMPDIR");
    const std::string slozka = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const size_t radku = kratce ? 100000 : 1000000;
    const int kol = kratce ? 1 : 3;
    const std::string csv = slozka + "/bench_prohlizec_" + std::to_string(::getpid()) + ".csv";
    const std::string dbf = slozka + "/bench_prohlizec_" + std::to_string(::getpid()) + ".dbf";

    std::printf("archive load: %zu rows, index, date, time, one error word, %d channels\n", radku,
                kKanalu);
    ZapisArchivy(radku, csv, dbf, Tvar::Vlneni, kKanalu);
    struct stat st {};
    ::stat(csv.c_str(), &st);
    const double mb = double(st.st_size) / 1e6;

    const size_t pred = Alokovano();
    TDataArchivu d;
    const double nasCsv = NejlepeNacti(csv, kol, &d);
    const size_t po = Alokovano();
    const double nasDbf = NejlepeNacti(dbf, kol);
    const double pandas = Pandas(csv, kol);
    const double hodnot = double(d.PocetRadku()) * double(d.Kanaly.size());
    std::printf("  CSV %.1f MB: our reader %.3f s (%.0f MB/s)\n", mb, nasCsv, mb / nasCsv);
    if (pandas > 0)
        std::printf("  pandas.read_csv %.3f s; ratio ours/pandas %.3f (target at most 0.3)\n",
                    pandas, nasCsv / pandas);
    else
        std::printf("  pandas.read_csv not available (python3-pandas); no ratio\n");
    std::printf("  DBF: our reader %.3f s; ratio DBF/CSV %.3f (target at most 0.5)\n", nasDbf,
                nasDbf / nasCsv);
    std::printf("  memory after loading: columns %.1f MB, heap grew %.1f MB, for %.0f values: %.3f "
                "and %.3f "
                "times 8 bytes per value (target at most 1.5)\n",
                double(PametDat(d)) / 1e6, double(po - pred) / 1e6, hodnot,
                double(PametDat(d)) / (8 * hodnot), double(po - pred) / (8 * hodnot));
    ::unlink(csv.c_str());
    ::unlink(dbf.c_str());
    d = {};

    std::printf("chart, 1200 x 600 pixels, one channel: redraw of the same view / zoom step\n");
    const int kolGrafu = kratce ? 3 : 20;
    Kresba sum10k, sum1m;
    for (Tvar t : {Tvar::Sum, Tvar::Pila, Tvar::Sinus, Tvar::Schody}) {
        const Kresba m = Kresli(t, 10000, kolGrafu);
        const Kresba v = Kresli(t, 1000000, kolGrafu);
        std::printf("  %-16s 10,000 points %6.2f / %6.2f ms, 1,000,000 points %6.2f / %6.2f ms; "
                    "ratio %.2f / %.2f\n",
                    JmenoTvaru(t), m.prekresleni * 1e3, m.krok * 1e3, v.prekresleni * 1e3,
                    v.krok * 1e3, v.prekresleni / m.prekresleni, v.krok / m.krok);
        if (t == Tvar::Sum) sum10k = m, sum1m = v;
    }

    std::printf("picking the points of the whole view at 1200 pixels (summary / every point "
                "read)\n");
    double vyber1m = 0;
    for (Tvar t : {Tvar::Sum, Tvar::Pila, Tvar::Sinus, Tvar::Schody}) {
        const int kolVyberu = kratce ? 5 : 50;
        const double m = Vyber(t, 10000, 1200, true, kolVyberu);
        const double v = Vyber(t, 1000000, 1200, true, kolVyberu);
        const double vCteni = Vyber(t, 1000000, 1200, false, kratce ? 2 : 10);
        std::printf("  %-16s 10,000 points %7.1f us, 1,000,000 points %7.1f / %7.1f us; ratio "
                    "%.2f\n",
                    JmenoTvaru(t), m, v, vCteni, v / m);
        if (t == Tvar::Sum) vyber1m = v;
    }

    const size_t radkuPng = kratce ? 100000 : 1000000;
    std::printf("the whole --view FILE --png OUT (1200 x 600), %zu noisy rows\n", radkuPng);
    double pomerPng = -1;
    for (int kanalu : {1, kKanalu}) {
        ZapisArchivy(radkuPng, csv, "", Tvar::Sum, kanalu);
        const double png = CelyPng(csv, kol);
        const double pd = Pandas(csv, kol);
        ::unlink(csv.c_str());
        if (png < 0) {
            std::printf("  %d channel(s): qx-datalogger failed\n", kanalu);
            continue;
        }
        if (pd > 0) {
            std::printf("  %d channel(s): %.3f s, pandas.read_csv %.3f s; ratio %.3f\n", kanalu,
                        png, pd, png / pd);
            if (kanalu == 1) pomerPng = png / pd;
        } else {
            std::printf("  %d channel(s): %.3f s; pandas.read_csv not available, no ratio\n",
                        kanalu, png);
        }
    }

    std::printf("live chart, %d channels\n", kKanaluZive);
    const double cyklus = PridaniCyklu(kratce ? 2000 : 20000);
    std::printf("  one completed cycle taken in: %.2f us (target at most 20)\n", cyklus);
    qxsim::Simulator sim;
    sim.Configure(
        "module=1,format=float32,value=-123.45,decimals=2 module=2,format=uint32,value=123456 "
        "module=3,format=bool32,value=300");
    g_sim = &sim;
    TTrend otevreny(10);
    otevreny.Zapni(true);
    TTrend zavreny(10);
    double bez = 1e300, s = 1e300;
    // Sleeps jitter with the machine's load: alternate and keep the best.
    for (int i = 0; i < (kratce ? 1 : 3); ++i) {
        bez = std::min(bez, CteniSTrendem(&zavreny, kratce ? 2 : 4));
        s = std::min(s, CteniSTrendem(&otevreny, kratce ? 2 : 4));
    }
    std::printf("  polling loop per read: chart closed %.1f us, open %.1f us; ratio %.3f (target "
                "at most 1.1)\n",
                bez, s, s / bez);

    // The zoom step is the full redraw a user waits for: the points picked
    // anew and drawn.
    HlasCilCislo("full redraw of 1,000,000 noisy points at 1200x600", sum1m.krok * 1e3, 30, false,
                 " ms");
    HlasCilCislo("redraw of 1,000,000 noisy points against 10,000 (same view)",
                 sum1m.prekresleni / sum10k.prekresleni, 3, false, "x");
    HlasCilCislo("redraw of 1,000,000 noisy points against 10,000 (zoom step)",
                 sum1m.krok / sum10k.krok, 3, false, "x");
    // A range request of the coming web page picks with the same function;
    // its limit is on the whole answer, so picking's own ratio to 10,000
    // points is printed above as a figure only.
    HlasCilCislo("picking min and max per column of 1,000,000 noisy points at 1200 px",
                 vyber1m / 1e3, 50, false, " ms");
    // The limit is set for 1,000,000 rows; under QX_BENCH_SHORT=1 the
    // program's start outweighs reading 100,000, so the ratio stays a figure.
    const std::string cilPng =
        "whole --view --png of " + std::to_string(radkuPng) + " noisy rows against pandas.read_csv";
    if (pomerPng < 0)
        HlasCil(cilPng.c_str(), false, "no figure (qx-datalogger or pandas missing)", "<= 0.6x");
    else if (!kratce)
        HlasCilCislo(cilPng.c_str(), pomerPng, 0.6, false, "x");
    return 0;
}
