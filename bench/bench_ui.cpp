// The user-interface cost of one refresh after a channel read with 256
// channels: the main window's refresh (copying the live texts into the grid's
// model and marking the changed cells), alone and together with the repaint
// it causes, against the plain way of a grid of 512 string cells rewritten on
// every read, measured in the same run on the same platform.
//
//   bench_ui [reads]      (runs on the offscreen platform unless one is set)

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/Kratce.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "ui/FrontEndOkno.h"
#include "ui/Hlavni.h"
#include "ui/Texty.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Kanalu = 256;

struct Vysledek {
    double median_us = 0;
    double p99_us = 0;
    double mean_us = 0;
};

template <class F> Vysledek Mer(int reads, F&& krok) {
    std::vector<double> t;
    t.reserve(size_t(reads));
    for (int i = 0; i < reads; ++i) {
        const auto a = Clock::now();
        krok(i);
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
    }
    Vysledek v;
    double sum = 0;
    for (double x : t)
        sum += x;
    v.mean_us = sum / double(t.size());
    std::sort(t.begin(), t.end());
    v.median_us = t[t.size() / 2];
    v.p99_us = t[std::min(t.size() - 1, t.size() * 99 / 100)];
    return v;
}

// What the polling thread does between two refreshes: one channel gets a new
// value text (the others keep theirs).
void NovaHodnota(TPoleKanal& k, int i, const RegionalSettings& rs) {
    const int kanal = i % Kanalu;
    k[size_t(kanal)].HodnotaS = std::to_string(20 + i % 1000) + rs.decimalSeparator + "125";
    k[size_t(kanal)].Status = uint8_t(i % 7 == 0 ? 4 : 0);
}

void Tiskni(const char* nazev, const Vysledek& v) {
    std::printf("  %-44s median %8.2f us   mean %8.2f us   p99 %8.2f us\n", nazev, v.median_us,
                v.mean_us, v.p99_us);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int reads = argc > 1 ? std::max(100, std::atoi(argv[1])) : PodleBehu(20000, 500);
    QApplication app(argc, argv);
    const RegionalSettings rs = RegionalSettings::Czech();
    const std::string slozka = "/nonexistent-qx-bench-folder";

    TPoleKanal k = VychoziKanaly();
    for (int i = 0; i < Kanalu; ++i)
        k[size_t(i)].HodnotaS = "0,000";

    Hlavni okno(rs, slozka);
    okno.Uloha().PocetKanalu = Kanalu;
    okno.InitOknoMereni(k, Kanalu);
    okno.show();
    QApplication::processEvents();
    const std::string stav = "Probíhá měření ...";
    const std::string panel = "Probíhá měření";

    // Warm-up, then the window's refresh alone.
    for (int i = 0; i < 1000; ++i) {
        NovaHodnota(k, i, rs);
        okno.ZobrazMereni(k, Kanalu, stav, panel);
    }
    QApplication::processEvents();
    const Vysledek refresh = Mer(reads, [&](int i) {
        NovaHodnota(k, i, rs);
        okno.ZobrazMereni(k, Kanalu, stav, panel);
    });
    QApplication::processEvents();
    // The refresh with the repaint it causes served at once (the worst case:
    // a paint after every read).
    const Vysledek refreshPaint = Mer(reads / 4, [&](int i) {
        NovaHodnota(k, i, rs);
        okno.ZobrazMereni(k, Kanalu, stav, panel);
        QApplication::processEvents();
    });

    // The whole hand-over as the polling thread sees it: a blocking queued
    // call onto the window's thread that runs the refresh, while that thread
    // serves its event loop (repaints included).
    Vysledek predani;
    {
        FrontEndOkno fe(okno);
        bool hotovo = false;
        std::thread vlakno([&] {
            predani = Mer(reads / 4, [&](int i) {
                fe.RunOnFrontEndThread([&] {
                    NovaHodnota(k, i, rs);
                    okno.ZobrazMereni(k, Kanalu, stav, panel);
                });
            });
            fe.RunOnFrontEndThread([&] { hotovo = true; });
        });
        while (!hotovo)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        vlakno.join();
    }

    // Baseline: a string grid whose two value columns are rewritten cell by
    // cell after every read.
    QTableWidget grid(Kanalu, 4);
    for (int r = 0; r < Kanalu; ++r)
        for (int c = 0; c < 4; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("0")));
    grid.resize(400, 500);
    grid.show();
    QApplication::processEvents();
    auto prepis = [&](int i) {
        NovaHodnota(k, i, rs);
        for (int r = 0; r < Kanalu; ++r) {
            grid.item(r, 2)->setText(Q(k[size_t(r)].HodnotaS));
            grid.item(r, 3)->setText(QString::number(k[size_t(r)].Status));
        }
    };
    const Vysledek zaklad = Mer(reads / 10, prepis);
    const Vysledek zakladPaint = Mer(reads / 40, [&](int i) {
        prepis(i);
        QApplication::processEvents();
    });

    std::printf("bench_ui: one refresh after a channel read, %d channels, %d reads\n", Kanalu,
                reads);
    Tiskni("window refresh (model copy + changed cells)", refresh);
    Tiskni("window refresh + repaint", refreshPaint);
    Tiskni("worker hand-over (blocking queued) + refresh", predani);
    Tiskni("baseline: 512 grid cells rewritten", zaklad);
    Tiskni("baseline: 512 grid cells rewritten + repaint", zakladPaint);
    std::printf("  ratio refresh / baseline:                   %.3f\n",
                refresh.median_us / zaklad.median_us);
    std::printf("  ratio refresh+repaint / baseline+repaint:   %.3f\n",
                refreshPaint.median_us / zakladPaint.median_us);
    HlasCilCislo("window refresh after a read (median)", refresh.median_us, 100, false, " us");
    return 0;
}
