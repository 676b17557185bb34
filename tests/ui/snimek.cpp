// qx_snimek: takes the README's picture of the main window during a
// measurement, and with --diagnostika the one of the diagnostics window
// beside that measurement. Not a test: scripts/demo --screenshot runs it
// under a virtual display against the module simulator.
//
//   qx_snimek --home DIR --out FILE.png [--samples N] [--diagnostika FILE.png]
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <string>

#include <QTabWidget>

#include "engine/Mereni.h"
#include "engine/Statistika.h"
#include "ui/Diagnostika.h"
#include "ui/Hlavni.h"

int main(int argc, char** argv) {
    std::string home, out, diagnostika;
    unsigned vzorku = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--home"))
            home = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out"))
            out = argv[i + 1];
        else if (!std::strcmp(argv[i], "--diagnostika"))
            diagnostika = argv[i + 1];
        else if (!std::strcmp(argv[i], "--samples"))
            vzorku = unsigned(std::atoi(argv[i + 1]));
    }
    if (home.empty() || out.empty()) {
        std::fputs(
            "usage: qx_snimek --home DIR --out FILE.png [--samples N] [--diagnostika FILE.png]\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    Hlavni okno(RegionalSettings::Czech(), home);
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    okno.show();
    QApplication::processEvents();
    TStatistikaLinky statistika;
    okno.Beh().PridejOdber(&statistika);
    okno.Button2Click();
    if (!okno.Beh().Bezi()) {
        std::fprintf(stderr, "qx_snimek: the measurement did not start: %s\n",
                     okno.Stav().toUtf8().constData());
        return 2;
    }
    QElapsedTimer t;
    t.start();
    while (okno.Beh().PocetVzorku() < vzorku && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Let the timer show the clock and the counters once more.
    QElapsedTimer t2;
    t2.start();
    while (t2.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    bool ok = okno.grab().save(QString::fromStdString(out));
    if (ok && !diagnostika.empty()) {
        // The window as a user opens it during the run, on its channel table.
        Diagnostika d(statistika, RegionalSettings::Czech(), &okno);
        d.show();
        auto* zalozky = d.findChild<QTabWidget*>("TabDiagnostika");
        auto ukaz = [&](int zalozka) {
            zalozky->setCurrentIndex(zalozka);
            QElapsedTimer t3;
            t3.start();
            while (t3.elapsed() < 700)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        };
        // Every tab on its own picture as well, to look at them.
        if (qEnvironmentVariableIsSet("QX_SNIMEK_ZALOZKY"))
            for (int i = 0; i < zalozky->count(); ++i) {
                ukaz(i);
                d.grab().save(QString::fromStdString(diagnostika) +
                              QStringLiteral(".%1.png").arg(i));
            }
        ukaz(1);
        ok = d.grab().save(QString::fromStdString(diagnostika));
        if (ok) std::printf("%s\n", diagnostika.c_str());
        d.close();
    }
    okno.close();
    if (!ok) {
        std::fprintf(stderr, "qx_snimek: cannot write %s\n", out.c_str());
        return 2;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
