// qx_snimek: takes the README's picture of the main window during a
// measurement. Not a test: scripts/demo --screenshot runs it under a virtual
// display against the module simulator.
//
//   qx_snimek --home DIR --out FILE.png [--samples N] [--trend FILE.png]
//             [--viewer FILE.png]     also the live chart and the viewer on a
//                                     day of demo data
//             [--viewer-zoom FILE.png] the viewer zoomed to the stop at noon
//             [--diagnostika FILE.png] the diagnostics window beside the run
//             [--error FILE.png]      the main window once a module fails
//                                     (the simulator makes it fail)
//   qx_snimek --home DIR --out FILE.png --size 1100x760     a larger window
//   qx_snimek --window definice|nastaveni|about|upozorneni|vyhledat|porty|prepsani --out FILE.png
//   qx_snimek --check FILE.png      is it the window during a measurement?
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <cmath>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "engine/Hodnoty.h"
#include "engine/Mereni.h"
#include "tests/common/LimitSouboru.h"
#include "tools/napoveda/DenDemoDat.h"
#include "tools/napoveda/SnimkyDemo.h"
#include "ui/About.h"
#include "ui/DefiniceKanalu.h"
#include "ui/Diagnostika.h"
#include "ui/Graf.h"
#include "ui/Hlavni.h"
#include "ui/NastaveniKanalu.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/Upozorneni.h"
#include "ui/VyberPortu.h"
#include "ui/VyhledatModuly.h"
#include "ui/ZivyGraf.h"

namespace {

// The picture must be the main window during a measurement, not a blank or
// black frame: at least the window's minimum size, many colours with none
// covering nearly everything, and the running state's green panel in it.
int Zkontroluj(const char* soubor) {
    const QImage obraz(QString::fromLocal8Bit(soubor));
    if (obraz.isNull()) {
        std::fprintf(stderr, "qx_snimek: %s is not a picture\n", soubor);
        return 2;
    }
    const QImage rgb = obraz.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> barvy;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* radek = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++barvy[radek[x] & 0xFFFFFF];
    }
    qint64 nejcastejsi = 0;
    for (qint64 n : barvy)
        nejcastejsi = std::max(nejcastejsi, n);
    const qint64 vse = qint64(rgb.width()) * rgb.height();
    const bool velikost = rgb.width() >= 818 && rgb.height() >= 583;
    const bool pestry = barvy.size() >= 50 && nejcastejsi * 10 <= vse * 8;
    const bool beh = barvy.value(qRgb(0, 128, 0) & 0xFFFFFF) > 500;
    std::printf("%s: %dx%d, %lld colours, the commonest on %.0f %% of it, running panel %s\n",
                soubor, rgb.width(), rgb.height(), static_cast<long long>(barvy.size()),
                100.0 * double(nejcastejsi) / double(vse), beh ? "seen" : "missing");
    if (velikost && pestry && beh) return 0;
    std::fprintf(stderr, "qx_snimek: %s does not show the measuring main window\n", soubor);
    return 1;
}

} // namespace

namespace {

bool Uloz(QWidget* w, const std::string& out) {
    QApplication::processEvents();
    if (!w->grab().save(QString::fromStdString(out))) {
        std::fprintf(stderr, "qx_snimek: cannot write %s\n", out.c_str());
        return false;
    }
    std::printf("%s\n", out.c_str());
    return true;
}

// One of the dialogs, filled as a user meets it.
int SnimekDialogu(const std::string& jaky, const std::string& out) {
    const RegionalSettings rs = RegionalSettings::Czech();
    std::unique_ptr<QWidget> w;
    if (jaky == "definice") {
        auto d = std::make_unique<DefiniceKanalu>(rs);
        d->Kanal = VychoziKanaly();
        d->Kanal[1].Format = "bool32";
        d->Kanal[1].Maska = 0xF0;
        d->Kanal[1].Posun = 4;
        d->PocetKanalu = 12;
        w = std::move(d);
    } else if (jaky == "nastaveni") {
        auto d = std::make_unique<NastaveniKanalu>(rs);
        d->JedenKanal = VychoziKanal(3);
        w = std::move(d);
    } else if (jaky == "about") {
        w = std::make_unique<About>();
    } else if (jaky == "upozorneni" || jaky == "prepsani") {
        auto d = std::make_unique<Upozorneni>();
        d->PrvniRadka = QStringLiteral("Soubor demo.csv již existuje.");
        d->DruhaRadka = QStringLiteral("Opravdu ho chcete přepsat?");
        // The question at a start, with the answer that appends.
        if (jaky == "prepsani") d->NabidniPripojeni();
        w = std::move(d);
    } else if (jaky == "vyhledat") {
        w = std::make_unique<VyhledatModuly>(VychoziCFG(), TZarizeni{}, rs);
    } else if (jaky == "porty") {
        // The serial devices of this computer, COM1 as the default names it.
        w = std::make_unique<VyberPortu>(1, std::string("/nonexistent"),
                                         QStringLiteral("/dev/ttyS0"));
    } else {
        std::fprintf(stderr, "qx_snimek: no window \"%s\"\n", jaky.c_str());
        return 1;
    }
    w->show();
    return Uloz(w.get(), out) ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--check")) return Zkontroluj(argv[2]);
    std::string home, out, okno = "hlavni", trend, prohlizec, diagnostika, priblizeni, chyba;
    unsigned vzorku = 5;
    bool plnyDisk = false;
    int sirka = 0, vyska = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--home"))
            home = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out"))
            out = argv[i + 1];
        else if (!std::strcmp(argv[i], "--samples"))
            vzorku = unsigned(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--size"))
            std::sscanf(argv[i + 1], "%dx%d", &sirka, &vyska);
        else if (!std::strcmp(argv[i], "--trend"))
            trend = argv[i + 1];
        else if (!std::strcmp(argv[i], "--viewer"))
            prohlizec = argv[i + 1];
        else if (!std::strcmp(argv[i], "--viewer-zoom"))
            priblizeni = argv[i + 1];
        else if (!std::strcmp(argv[i], "--error"))
            chyba = argv[i + 1];
        else if (!std::strcmp(argv[i], "--diagnostika"))
            diagnostika = argv[i + 1];
        else if (!std::strcmp(argv[i], "--window"))
            okno = argv[i + 1];
        else if (!std::strcmp(argv[i], "--full-disk"))
            plnyDisk = std::atoi(argv[i + 1]) != 0;
    }
    if (out.empty() || (home.empty() && okno == "hlavni")) {
        std::fputs("usage: qx_snimek --home DIR --out FILE.png [--samples N] [--size WxH] "
                   "[--full-disk 1]\n"
                   "       qx_snimek --window "
                   "definice|nastaveni|about|upozorneni|vyhledat|porty|prepsani --out "
                   "FILE.png\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    if (okno != "hlavni") return SnimekDialogu(okno, out);
    Hlavni hlavni(RegionalSettings::Czech(), home);
    hlavni.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    hlavni.Dotazy().PrepsatSoubor = [](const QString&, const QString&) {
        return FrontEnd::Odpoved::Prepsat;
    };
    if (sirka > 0 && vyska > 0) hlavni.resize(sirka, vyska);
    hlavni.show();
    QApplication::processEvents();
    hlavni.Button2Click();
    if (!hlavni.Beh().Bezi()) {
        std::fprintf(stderr, "qx_snimek: the measurement did not start: %s\n",
                     hlavni.Stav().toUtf8().constData());
        return 2;
    }
    QElapsedTimer t;
    t.start();
    while (hlavni.Beh().PocetVzorku() < vzorku && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Let the timer show the clock and the counters once more.
    QElapsedTimer t2;
    t2.start();
    while (t2.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (plnyDisk) {
        // The archive's file system runs full: the window as it shows failed
        // writes. The picture is taken before any write could succeed again.
        auto plno = std::make_unique<qxtest::FileSizeLimit>(0);
        QElapsedTimer t3;
        t3.start();
        while (hlavni.Beh().PocetChybZapisu() < 3 && t3.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        Cekej(300);
        plno.reset();
    }
    bool ok = Uloz(&hlavni, out);
    if (ok && !chyba.empty()) {
        // A module stops answering well: the state panel shows "CHYBA" from
        // its failed read to the next good one, and the picture is taken then.
        QLabel* panel = hlavni.findChild<QLabel*>(QStringLiteral("Panel6"));
        Cekej(2000);
        QElapsedTimer t4;
        t4.start();
        while (panel && panel->text() != QStringLiteral("CHYBA") && t4.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        ok = hlavni.grab().save(QString::fromStdString(chyba)); // no event in between
    }
    if (ok && !diagnostika.empty()) {
        // The window as a user opens it during the run, on its channel table.
        hlavni.OtevriDiagnostiku(0);
        hlavni.DiagnostikaOkno()->findChild<QTabWidget*>("TabDiagnostika")->setCurrentIndex(1);
        Cekej(700);
        ok = Uloz(hlavni.DiagnostikaOkno(), diagnostika);
        hlavni.DiagnostikaOkno()->close();
    }
    if (ok && !trend.empty()) {
        // The live chart of the oven and the pressure over the run so far.
        hlavni.OtevriTrend(0);
        hlavni.Trend()->ZobrazKanal(1);
        hlavni.Trend()->resize(900, 520);
        hlavni.Trend()->findChild<QSpinBox*>(QStringLiteral("SpinMinut"))->setValue(1);
        hlavni.Trend()
            ->findChild<QCheckBox*>(QStringLiteral("CheckBoxVlastniOsy"))
            ->setChecked(true);
        Cekej(45000);
        hlavni.Trend()->Obnov();
        Cekej(300);
        ok = hlavni.Trend()->grab().save(QString::fromStdString(trend));
    }
    hlavni.close();
    if (ok && (!prohlizec.empty() || !priblizeni.empty())) {
        // A day of demo data, every channel as the viewer first shows it.
        const std::string den = home + "/demo_den.csv";
        ProhlizecArchivu v(RegionalSettings::Czech());
        ok = DenDemoDat(den) && UkazDenDemo(v, den);
        if (!prohlizec.empty()) ok = ok && v.grab().save(QString::fromStdString(prohlizec));
        if (ok && !priblizeni.empty()) {
            PriblizKZastavce(v);
            ok = v.grab().save(QString::fromStdString(priblizeni));
        }
    }
    return ok ? 0 : 2;
}
