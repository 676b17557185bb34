// qx_snimek: takes the README's pictures: the main window during a
// measurement, the live chart after a while of it, and the archive viewer on
// a day of demo data. Not a test: scripts/demo --screenshot runs it under a
// virtual display against the module simulator.
//
//   qx_snimek --home DIR --out FILE.png [--samples N] [--trend FILE.png]
//             [--viewer FILE.png]
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QSpinBox>
#include <cstdio>
#include <cstring>
#include <string>

#include <cmath>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "engine/Hodnoty.h"
#include "engine/Mereni.h"
#include "ui/Graf.h"
#include "ui/Hlavni.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/ZivyGraf.h"

namespace {

void Cekej(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A day of the demo's five channels, one sample a second, through the
// archive writers' own CSV lines: an oven warming and cooling in cycles, a
// pressure, a piece counter, a flow and a bit pattern, and ten minutes in
// which the pressure module did not answer.
bool DenDemoDat(const std::string& cesta) {
    const RegionalSettings rs = RegionalSettings::Czech();
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = 5;
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    TArchivDat a;
    PripravArchiv(a, cfg);
    const char* jmena[] = {"Teplota pece", "Tlak [bar]", "Počet kusů", "Průtok [l/min]",
                           "Stav vstupů"};
    const int desetiny[] = {2, 3, 0, 1, 0};
    for (int k = 0; k < 5; ++k)
        a.Vzorek.Nazev[size_t(k)] = jmena[k], a.Vzorek.Desetiny[size_t(k)] = uint8_t(desetiny[k]);
    std::string t = RadekZahlaviCSV(a) + "\r\n";
    const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
    uint32_t kusy = 1000;
    uint32_t nahoda = 12345;
    auto sum = [&] {
        nahoda = nahoda * 1103515245u + 12345u;
        return double((nahoda >> 8) & 0xFFFF) / 65535.0 - 0.5;
    };
    for (int s = 0; s < 86400; ++s) {
        a.Ulozeno = uint32_t(s + 1);
        OznacVzorek(a.Vzorek, CasZX(start + s), rs);
        const double h = s / 3600.0;
        const double den = std::sin((h - 9) / 24 * 2 * M_PI);
        const double v[5] = {182.5 + 10 * den + 6 * std::sin(s / 2400.0 * 2 * M_PI) + 0.6 * sum(),
                             2.45 + 0.25 * den + 0.02 * sum(),
                             double(kusy += (s % 7 == 0 && h > 6 && h < 22) ? 1 : 0),
                             120 + 40 * (den > 0 ? den : 0) + 2 * sum(),
                             double((s / 900) % 2 ? 0x0F : 0xF0)};
        for (int k = 0; k < 5; ++k) {
            a.Vzorek.HodnotaS[size_t(k)] = TextHodnoty(v[k], desetiny[k], rs);
            a.Vzorek.Status[size_t(k)] = (k == 1 && s >= 50400 && s < 51000) ? 4 : 0;
        }
        t += RadekVzorkuCSV(a) + "\r\n";
    }
    QFile f(QString::fromStdString(cesta));
    return f.open(QIODevice::WriteOnly) && f.write(t.data(), qint64(t.size())) == qint64(t.size());
}

} // namespace

int main(int argc, char** argv) {
    std::string home, out, trend, prohlizec;
    unsigned vzorku = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--home"))
            home = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out"))
            out = argv[i + 1];
        else if (!std::strcmp(argv[i], "--trend"))
            trend = argv[i + 1];
        else if (!std::strcmp(argv[i], "--viewer"))
            prohlizec = argv[i + 1];
        else if (!std::strcmp(argv[i], "--samples"))
            vzorku = unsigned(std::atoi(argv[i + 1]));
    }
    if (home.empty() || out.empty()) {
        std::fputs("usage: qx_snimek --home DIR --out FILE.png [--samples N]\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    Hlavni okno(RegionalSettings::Czech(), home);
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    okno.show();
    QApplication::processEvents();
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
    if (ok && !trend.empty()) {
        // The live chart of the oven and the pressure over the run so far.
        okno.OtevriTrend(0);
        okno.Trend()->ZobrazKanal(1);
        okno.Trend()->resize(900, 520);
        okno.Trend()->findChild<QSpinBox*>(QStringLiteral("SpinMinut"))->setValue(1);
        okno.Trend()->findChild<QCheckBox*>(QStringLiteral("CheckBoxVlastniOsy"))->setChecked(true);
        Cekej(45000);
        okno.Trend()->Obnov();
        Cekej(300);
        ok = okno.Trend()->grab().save(QString::fromStdString(trend));
    }
    okno.close();
    if (ok && !prohlizec.empty()) {
        const std::string den = home + "/demo_den.csv";
        ProhlizecArchivu v(RegionalSettings::Czech());
        ok = DenDemoDat(den) && v.Otevri({QString::fromStdString(den)}, {0, 1, 3});
        v.resize(1100, 620);
        v.show();
        v.findChild<QCheckBox*>(QStringLiteral("CheckBoxVlastniOsy"))->setChecked(true);
        Cekej(500);
        // The cursor at a quarter past two in the afternoon.
        Graf& g = v.Grafu();
        const QPointF bod(g.xAxis->coordToPixel(XZCasu({2017, 3, 5, 14, 15, 0, 0})),
                          g.axisRect()->center().y());
        QMouseEvent pohyb(QEvent::MouseMove, bod, g.mapToGlobal(bod), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&g, &pohyb);
        Cekej(300);
        ok = ok && v.grab().save(QString::fromStdString(prohlizec));
    }
    if (!ok) {
        std::fprintf(stderr, "qx_snimek: cannot write %s\n", out.c_str());
        return 2;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
