// The archive viewer, the live chart and the grid click that opens them, on
// the offscreen platform; "--view ... --png" as its own process.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "archive/Archiv.h"
#include "engine/Trend.h"
#include "task/Profil.h"
#include "tests/common/Proces.h"
#include "tests/ui/Pomocnici.h"
#include "ui/Graf.h"
#include "ui/Hlavni.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/SkupinaHodnoty.h"
#include "ui/ZivyGraf.h"

#ifndef QX_DATALOGGER
#error "QX_DATALOGGER must name the desktop program"
#endif

namespace {

const RegionalSettings kCz = RegionalSettings::Czech();

// An archive of `n` samples of three channels through the program's own
// archive code; channel 1 fails in sample 2.
TArchivDat ZapisArchiv(const QString& slozka, const std::string& jmeno, uint32_t volby, int n = 6) {
    TCFG cfg = VychoziCFG();
    cfg.AdresarArchivu = slozka.toStdString() + "/";
    cfg.JmenoSouboru = jmeno;
    cfg.PocetKanalu = 3;
    cfg.Volby = int32_t(volby);
    TArchivDat a;
    PripravArchiv(a, cfg);
    const char* jmena[] = {"Teplota", "Tlak", "Průtok"};
    for (int s = 0; s < n; ++s) {
        OznacVzorek(a.Vzorek, CivilTime{2017, 3, 5, 7, 0, s, 0}, kCz);
        for (int k = 0; k < 3; ++k) {
            a.Vzorek.Nazev[size_t(k)] = jmena[k];
            a.Vzorek.HodnotaS[size_t(k)] = std::to_string(10 * k + s) + ",50";
            a.Vzorek.Status[size_t(k)] = (s == 2 && k == 1) ? 4 : 0;
            a.Vzorek.Desetiny[size_t(k)] = 2;
        }
        EXPECT_EQ(ArchivujVzorek(a, CivilTime{2017, 3, 5, 12, 0, 0, 0}), "");
    }
    return a;
}

// Colours in the picture: a blank one has one or two.
int Barev(const QImage& obraz) {
    QSet<QRgb> barvy;
    for (int y = 0; y < obraz.height(); y += 3)
        for (int x = 0; x < obraz.width(); x += 3)
            barvy.insert(obraz.pixel(x, y));
    return int(barvy.size());
}

} // namespace

TEST(Prohlizec, GridClickOpensTheBuiltInViewerOnTheClickedChannelForEveryFileType) {
    for (const char* jmeno : {"a.txt", "a.csv", "a.dbf"}) {
        QTemporaryDir dir;
        Hlavni okno(kCz, dir.path().toStdString());
        std::vector<QStringList> spusteno;
        okno.Dotazy().Spust = [&](const QString&, const QStringList& a) { spusteno.push_back(a); };
        // The archive state as the last run left it: no header line, so the
        // viewer needs the run's options to tell the columns.
        okno.Archiv() = ZapisArchiv(dir.path(), jmeno, VolbaIndex | VolbaCas | VolbaChyba);
        okno.StringGrid1MouseUp(3, 2);
        ASSERT_NE(okno.Prohlizec(), nullptr) << jmeno;
        EXPECT_TRUE(okno.Prohlizec()->isVisible());
        EXPECT_TRUE(spusteno.empty());
        Graf& g = okno.Prohlizec()->Grafu();
        EXPECT_EQ(g.ZobrazeneKanaly(), std::vector<int>{2}) << jmeno;
        ASSERT_EQ(g.Data()->PocetRadku(), 6u) << jmeno;
        EXPECT_EQ(g.Data()->Kanaly[2].Hodnoty[5], 25.5);
        EXPECT_TRUE(std::isnan(g.Data()->Kanaly[1].Hodnoty[2])) << "a failed read is a gap";
        // The list shows the channel checked.
        auto* seznam = Najdi<QListWidget>(okno.Prohlizec(), "SeznamKanalu");
        EXPECT_EQ(seznam->item(2)->checkState(), Qt::Checked);
        EXPECT_EQ(seznam->item(0)->checkState(), Qt::Unchecked);
    }
}

// The tool buttons beside the grid open the live chart and the archive; the
// grid's context menu opens them on the row's channel.
TEST(Prohlizec, ToolButtonsAndTheGridMenuOpenTheLiveChartAndTheArchive) {
    QTemporaryDir dir;
    Hlavni okno(kCz, dir.path().toStdString());
    okno.Archiv() = ZapisArchiv(dir.path(), "b.csv", VolbaZahlavi | VolbaDatum | VolbaCas);
    okno.Uloha().PocetKanalu = 3;
    auto* skupina = Najdi<SkupinaHodnoty>(&okno, "GroupBox3");
    ASSERT_NE(skupina, nullptr);
    ASSERT_NE(Najdi<QPushButton>(skupina, "ButtonTrend"), nullptr) << "beside the grid";
    ASSERT_NE(Najdi<QPushButton>(skupina, "ButtonProhlizec"), nullptr);

    Tlacitko(&okno, "ButtonProhlizec")->click();
    ASSERT_NE(okno.Prohlizec(), nullptr);
    EXPECT_TRUE(okno.Prohlizec()->isVisible());
    ASSERT_NE(okno.Prohlizec()->Data(), nullptr);
    EXPECT_EQ(okno.Prohlizec()->Data()->PocetRadku(), 6u);
    Tlacitko(&okno, "ButtonTrend")->click();
    ASSERT_NE(okno.Trend(), nullptr);
    EXPECT_TRUE(okno.Trend()->isVisible());

    QMenu* menu = skupina->NabidkaKanalu(2);
    auto akce = [&](const char* jmeno) { return menu->findChild<QAction*>(jmeno); };
    ASSERT_NE(akce("AkceTrendKanalu"), nullptr);
    EXPECT_EQ(akce("AkceTrendKanalu")->text(), QString("Trend kanálu"));
    ASSERT_NE(akce("AkceArchivKanalu"), nullptr);
    EXPECT_EQ(akce("AkceArchivKanalu")->text(), QString("Otevřít archiv kanálu"));
    akce("AkceTrendKanalu")->trigger();
    const std::vector<int> trendu = okno.Trend()->ZobrazeneKanaly();
    EXPECT_NE(std::find(trendu.begin(), trendu.end(), 2), trendu.end());
    akce("AkceArchivKanalu")->trigger();
    EXPECT_EQ(okno.Prohlizec()->Grafu().ZobrazeneKanaly(), std::vector<int>{2});
}

// Before any run, "Archiv" opens what the task in the window names: here
// the numbered files of a cycle in the program folder (an empty folder).
TEST(Prohlizec, WithoutARunTheArchiveButtonOpensTheArchiveOfTheWindowsTask) {
    QTemporaryDir dir;
    Hlavni okno(kCz, dir.path().toStdString());
    ZapisArchiv(dir.path(), "QX_000.csv", VolbaZahlavi | VolbaIndex, 4);
    ZapisArchiv(dir.path(), "QX_001.csv", VolbaZahlavi | VolbaIndex, 5);
    TCFG c = VychoziCFG();
    c.TypArchivu = 1;
    c.AdresarArchivu = "";
    c.PrefixSouboru = "QX_";
    c.TypSouboru = 1;
    okno.ZapisOkno(c);
    Tlacitko(&okno, "ButtonProhlizec")->click();
    ASSERT_NE(okno.Prohlizec(), nullptr);
    ASSERT_NE(okno.Prohlizec()->Data(), nullptr);
    EXPECT_EQ(okno.Prohlizec()->Data()->Soubory.size(), 2u);
    EXPECT_EQ(okno.Prohlizec()->Data()->PocetRadku(), 9u);
}

TEST(Prohlizec, AConfiguredExternalViewerIsStartedWithItsArgumentsAndNoShell) {
    QTemporaryDir dir;
    // The external viewer: a script that writes its arguments, one a line,
    // and then renames the file into place, so argv.txt appears whole.
    const QString skript = dir.filePath("zaznam.sh");
    QFile f(skript);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
            "\"$d/argv.tmp\"\nmv \"$d/argv.tmp\" \"$d/argv.txt\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Profil p;
    p.WriteString("Programy", "Prohlížeč", "zaznam.sh");
    ASSERT_EQ(p.Save(dir.filePath("QX_datalogger.ini").toStdString()), "");

    Hlavni okno(kCz, dir.path().toStdString());
    okno.Archiv() = ZapisArchiv(dir.path(), "data $(touch x).txt", VolbaZahlavi | VolbaCas);
    okno.StringGrid1MouseUp(2, 0);
    EXPECT_EQ(okno.Prohlizec(), nullptr) << "the external viewer takes precedence";
    ASSERT_TRUE(CekejNa([&] { return QFile::exists(dir.filePath("argv.txt")); }, 30000));
    QFile argv(dir.filePath("argv.txt"));
    ASSERT_TRUE(argv.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(argv.readAll()),
              dir.filePath("data $(touch x).txt") + "\n1\n1\n3\n1\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
}

TEST(Prohlizec, ChannelsShowAndHideAxesSplitAndTheVisibleRangeExports) {
    QTemporaryDir dir;
    ZapisArchiv(dir.path(), "a.csv", VolbaZahlavi | VolbaDatum | VolbaCas | VolbaChyba, 10);
    ProhlizecArchivu v(kCz);
    v.resize(900, 500);
    v.show();
    ASSERT_TRUE(v.Otevri({dir.filePath("a.csv")}));
    Graf& g = v.Grafu();
    EXPECT_EQ(g.ZobrazeneKanaly(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.graphCount(), 3);
    auto* seznam = Najdi<QListWidget>(&v, "SeznamKanalu");
    seznam->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(g.ZobrazeneKanaly(), (std::vector<int>{0, 2}));
    EXPECT_EQ(g.graph(1)->name(), "Průtok");
    Najdi<QCheckBox>(&v, "CheckBoxVlastniOsy")->setChecked(true);
    EXPECT_EQ(g.axisRect()->axes(QCPAxis::atLeft).size(), 2);
    EXPECT_NE(g.graph(0)->valueAxis(), g.graph(1)->valueAxis());

    // A read-out at the cursor, with the channel's decimals.
    const double t3 = XZCasu({2017, 3, 5, 7, 0, 3, 0});
    EXPECT_EQ(g.TextKurzoru(t3 + 0.2), "5.3.2017 07:00:03.000   Teplota: 3,50   Průtok: 23,50");

    // Zoom to seconds 2 to 5: the CSV holds those rows, a gap empty.
    seznam->item(1)->setCheckState(Qt::Checked);
    g.NastavRozsah(XZCasu({2017, 3, 5, 7, 0, 2, 0}), XZCasu({2017, 3, 5, 7, 0, 5, 0}));
    ASSERT_TRUE(v.UlozCsv(dir.filePath("vyber.csv")));
    QFile c(dir.filePath("vyber.csv"));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(c.readAll()),
              QString::fromUtf8("\xEF\xBB\xBF"
                                "Datum;Čas;Teplota;Tlak;Průtok\r\n"
                                "5.3.2017;07:00:02.000;2,50;;22,50\r\n"
                                "5.3.2017;07:00:03.000;3,50;13,50;23,50\r\n"
                                "5.3.2017;07:00:04.000;4,50;14,50;24,50\r\n"
                                "5.3.2017;07:00:05.000;5,50;15,50;25,50\r\n"));
    // Pictures of the view.
    ASSERT_TRUE(v.UlozObrazek(dir.filePath("v.png"), 600, 300));
    QImage obraz(dir.filePath("v.png"));
    EXPECT_EQ(obraz.size(), QSize(600, 300));
    EXPECT_GT(Barev(obraz), 10);
    ASSERT_TRUE(v.UlozObrazek(dir.filePath("v.pdf"), 600, 300));
    QFile pdf(dir.filePath("v.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // The reset button brings the whole time range back.
    Tlacitko(&v, "ButtonCelyRozsah")->click();
    EXPECT_DOUBLE_EQ(g.X0(), XZCasu({2017, 3, 5, 7, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(g.X1(), XZCasu({2017, 3, 5, 7, 0, 9, 0}));
}

// A picture of the view leaves the read-out cursor out and carries the
// file and the range; a PDF is an A4 landscape page; the dialogs propose a
// name from the archive and the range.
TEST(Prohlizec, ExportsCarryATitleAndNoCursorAndPdfIsAnA4Page) {
    QTemporaryDir dir;
    ZapisArchiv(dir.path(), "a.csv", VolbaZahlavi | VolbaDatum | VolbaCas, 10);
    ProhlizecArchivu v(kCz);
    v.resize(900, 500);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    ASSERT_TRUE(v.Otevri({dir.filePath("a.csv")}));
    Graf& g = v.Grafu();
    g.NastavRozsah(XZCasu({2017, 3, 5, 7, 0, 2, 0}), XZCasu({2017, 3, 5, 7, 0, 8, 0}));
    QCoreApplication::processEvents();
    EXPECT_EQ(v.Titulek(), "a.csv, 5.3.2017 07:00:02.000 – 5.3.2017 07:00:08.000");
    EXPECT_EQ(v.NavrhJmena("png"), dir.filePath("a_20170305-070002_20170305-070008.png"));

    // The cursor where the mouse is: a dashed grey line on screen.
    const QPointF kde(g.axisRect()->left() + 137.0, g.axisRect()->center().y());
    QMouseEvent pohyb(QEvent::MouseMove, kde, g.mapToGlobal(kde), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&g, &pohyb);
    ASSERT_FALSE(std::isnan(g.Kurzor()));
    const QSize velikost = g.size();
    auto sedych = [](const QImage& o, int x) {
        int n = 0;
        for (int y = 0; y < o.height(); ++y)
            n += o.pixelColor(x, y) == QColor(120, 120, 120);
        return n;
    };
    QImage naObrazovce = g.toPixmap(velikost.width(), velikost.height()).toImage();
    const int xKurzoru = int(kde.x());
    ASSERT_GT(sedych(naObrazovce, xKurzoru), 20) << "the cursor is shown on screen";
    ASSERT_TRUE(v.UlozObrazek(dir.filePath("v.png"), velikost.width(), velikost.height()));
    const QImage obraz(dir.filePath("v.png"));
    ASSERT_EQ(obraz.size(), velikost);
    for (int x = xKurzoru - 2; x <= xKurzoru + 2; ++x)
        EXPECT_LT(sedych(obraz, x), 5) << "no cursor in the picture at " << x;
    // The title takes a line above the chart: the chart starts lower.
    int prvniRadek = obraz.height();
    for (int y = 0; y < obraz.height() && prvniRadek == obraz.height(); ++y)
        for (int x = 0; x < obraz.width(); ++x)
            if (obraz.pixelColor(x, y).lightness() < 100) {
                prvniRadek = y;
                break;
            }
    EXPECT_LT(prvniRadek, g.axisRect()->top() - 20) << "a title above the legend and the chart";

    ASSERT_TRUE(v.UlozObrazek(dir.filePath("v.pdf"), velikost.width(), velikost.height()));
    QFile pdf(dir.filePath("v.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray obsah = pdf.readAll();
    EXPECT_TRUE(obsah.startsWith("%PDF-"));
    EXPECT_TRUE(obsah.contains("/MediaBox [0 0 841.8") || obsah.contains("/MediaBox [0 0 842"))
        << obsah.mid(obsah.indexOf("/MediaBox"), 40).toStdString();
}

TEST(Prohlizec, ADamagedFileOpensWhatItCanAndSaysWhatItSkipped) {
    QTemporaryDir dir;
    QFile f(dir.filePath("a.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A;B\r\n1;2\r\n3\r\n5;6\r\n7;");
    f.close();
    ProhlizecArchivu v(kCz);
    EXPECT_TRUE(v.Otevri({dir.filePath("a.csv")}));
    EXPECT_EQ(v.Data()->PocetRadku(), 2u);
    EXPECT_EQ(v.TextVynechani(),
              "a.csv: neúplný poslední řádek 5 byl vynechán.\n"
              "a.csv: vynecháno řádků, které neodpovídají sloupcům: 1 (první je řádek 3).");
    EXPECT_EQ(Najdi<QLabel>(&v, "LabelVynechano")->text(), v.TextVynechani());
    // Not an archive at all.
    QFile b(dir.filePath("b.dbf"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(QByteArray(100, '\x03'));
    b.close();
    EXPECT_FALSE(v.Otevri({dir.filePath("b.dbf")}));
    EXPECT_EQ(v.TextVynechani(),
              "Soubor b.dbf není archiv tohoto programu; nic z něj nebylo načteno.");
}

// A big archive is read on a thread of its own: the window shows how far,
// takes the data at the end, and "Zrušit" keeps what was shown before.
TEST(Prohlizec, ABigArchiveLoadsInTheBackgroundAndCanBeCancelled) {
    QTemporaryDir dir;
    ZapisArchiv(dir.path(), "a.csv", VolbaZahlavi | VolbaDatum | VolbaCas, 6);
    ZapisArchiv(dir.path(), "b.dbf", VolbaZahlavi | VolbaDatum | VolbaCas, 9);
    ProhlizecArchivu v(kCz);
    v.show();
    v.PrahPozadi_B = 0; // every archive counts as big here
    int konce = 0;
    bool sData = false;
    QObject::connect(&v, &ProhlizecArchivu::Nacteno, [&](bool d) { ++konce, sData = d; });
    auto* panel = Najdi<QWidget>(&v, "PanelNacitani");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());

    v.OtevriNaPozadi({dir.filePath("a.csv")}, {1});
    EXPECT_TRUE(v.Nacita());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(v.Data(), nullptr) << "nothing taken before the end";
    ASSERT_TRUE(CekejNa([&] { return konce == 1; }, 60000));
    EXPECT_TRUE(sData);
    EXPECT_FALSE(v.Nacita());
    EXPECT_FALSE(panel->isVisible());
    ASSERT_NE(v.Data(), nullptr);
    EXPECT_EQ(v.Data()->PocetRadku(), 6u);
    EXPECT_EQ(v.Grafu().ZobrazeneKanaly(), std::vector<int>{1});

    // Cancelled: the shown archive stays, the window says so.
    v.OtevriNaPozadi({dir.filePath("b.dbf")});
    ASSERT_TRUE(v.Nacita());
    Tlacitko(&v, "ButtonZrusit")->click();
    EXPECT_FALSE(v.Nacita());
    EXPECT_EQ(konce, 2);
    EXPECT_FALSE(sData);
    EXPECT_EQ(v.Data()->PocetRadku(), 6u);
    EXPECT_EQ(Najdi<QLabel>(&v, "LabelVynechano")->text(), "Načítání archivu bylo zrušeno.");
    QTest::qWait(50); // the thread's own end, queued, changes nothing
    EXPECT_EQ(konce, 2);
    EXPECT_EQ(v.Data()->PocetRadku(), 6u);
}

// "Otevřít složku…": one archive opens at once, of several the user picks.
TEST(Prohlizec, AFolderOpensItsArchiveOrTheOneTheUserPicks) {
    QTemporaryDir dir;
    ProhlizecArchivu v(kCz);
    QStringList nabidnuto;
    int volba = -1;
    v.VyberSady = [&](const QStringList& sady) {
        nabidnuto = sady;
        return volba;
    };
    v.OtevriSlozku(dir.path());
    EXPECT_EQ(v.Data(), nullptr);
    EXPECT_EQ(Najdi<QLabel>(&v, "LabelVynechano")->text(),
              QString("Ve složce %1 není žádný archiv.").arg(dir.path()));

    ZapisArchiv(dir.path(), "QX_000.csv", VolbaZahlavi | VolbaIndex, 4);
    ZapisArchiv(dir.path(), "QX_001.csv", VolbaZahlavi | VolbaIndex, 5);
    v.OtevriSlozku(dir.path());
    EXPECT_TRUE(nabidnuto.isEmpty()) << "one archive: no question";
    ASSERT_NE(v.Data(), nullptr);
    EXPECT_EQ(v.Data()->Soubory.size(), 2u);

    ZapisArchiv(dir.path(), "mereni.dbf", VolbaZahlavi | VolbaIndex, 3);
    v.OtevriSlozku(dir.path());
    EXPECT_EQ(nabidnuto, (QStringList{"QX_nnn.csv – cyklické soubory (2)", "mereni.dbf"}));
    EXPECT_EQ(v.Data()->Soubory.size(), 2u) << "cancelled: what was shown stays";
    volba = 1;
    v.OtevriSlozku(dir.path());
    EXPECT_EQ(v.Data()->PocetRadku(), 3u);
}

TEST(Prohlizec, PngFromTheCommandLineWithoutADisplay) {
    QTemporaryDir dir;
    ZapisArchiv(dir.path(), "QX_000.csv", VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas, 50);
    const std::string png = dir.filePath("graf.png").toStdString();
    const std::string err = dir.filePath("err.txt").toStdString();
    std::vector<std::pair<std::string, std::string>> prostredi = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    const pid_t pid =
        qxtest::SpustProces({QX_DATALOGGER, "--view", dir.filePath("QX_000.csv").toStdString(),
                             "--channel", "1", "--png", png, "--size", "640x360"},
                            err, {}, prostredi);
    ASSERT_EQ(qxtest::PockejNaProces(pid), 0) << qxtest::Precti(err);
    QImage obraz(QString::fromStdString(png));
    ASSERT_FALSE(obraz.isNull());
    EXPECT_EQ(obraz.size(), QSize(640, 360));
    EXPECT_GT(Barev(obraz), 10) << "a blank picture";
    // The chosen channel's line is drawn in the first colour of the chart.
    int modrych = 0;
    for (int y = 0; y < obraz.height(); ++y)
        for (int x = 0; x < obraz.width(); ++x)
            modrych += obraz.pixelColor(x, y).blue() > 150 && obraz.pixelColor(x, y).red() < 100;
    EXPECT_GT(modrych, 100);

    // The folder and the prefix name the same archive.
    const pid_t pid3 = qxtest::SpustProces(
        {QX_DATALOGGER, "--view", dir.filePath("QX_").toStdString(), "--png", png + "3"}, err, {},
        prostredi);
    ASSERT_EQ(qxtest::PockejNaProces(pid3), 0) << qxtest::Precti(err);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(png + "3")));

    // A file that is no archive: a message and a failure, no picture.
    const pid_t pid2 = qxtest::SpustProces({QX_DATALOGGER, "--view", err, "--png", png + "2"},
                                           err + "2", {}, prostredi);
    EXPECT_EQ(qxtest::PockejNaProces(pid2), 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(png + "2")));
}

namespace {

// One channel of `n` points over one day.
std::shared_ptr<TDataArchivu> JedenKanal(const std::vector<double>& y) {
    auto d = std::make_shared<TDataArchivu>();
    d->Osa = OsaArchivu::DatumCas;
    const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
    for (size_t i = 0; i < y.size(); ++i)
        d->X.push_back(start + 86400.0 * double(i) / double(y.size()));
    d->Kanaly.push_back(TKanalArchivu{"A", y});
    return d;
}

// The chart of the data drawn into a picture of its size, the legend
// hidden so it covers no line.
QImage Obraz(Graf& g, std::shared_ptr<TDataArchivu> d) {
    g.resize(600, 300);
    g.NastavData(std::move(d), {});
    g.legend->setVisible(false);
    QImage obraz(g.size(), QImage::Format_ARGB32_Premultiplied);
    g.Vykresli(obraz);
    return obraz;
}

// A pixel of the first channel's blue, also at the antialiased edge of a
// line; the white background and grey grid are not.
bool Modry(const QImage& obraz, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        if (y + dy < 0 || y + dy >= obraz.height()) continue;
        const QColor c = obraz.pixelColor(x, y + dy);
        if (c.blue() - c.red() > 40) return true;
    }
    return false;
}

} // namespace

// Noise makes every pixel column a tall span; the chart still shows each
// column from its lowest to its highest point, without a hole, whether the
// points are picked with a loaded archive's summary or one by one.
TEST(Prohlizec, NoisyDataShowsEveryPixelColumnsWholeSpan) {
    std::vector<double> y(200000);
    uint32_t s = 12345;
    for (double& v : y) {
        s = s * 1664525u + 1013904223u;
        v = 20.0 + 10.0 * double(s >> 8) / double(1u << 24);
    }
    for (bool souhrn : {false, true}) {
        SCOPED_TRACE(souhrn ? "with the summary" : "point by point");
        const auto d = JedenKanal(y);
        if (souhrn) ShrnKanaly(*d);
        Graf g(kCz);
        const QImage obraz = Obraz(g, d);
        const QRect r = g.axisRect()->rect();
        std::vector<double> lo(size_t(obraz.width()), INFINITY),
            hi(size_t(obraz.width()), -INFINITY);
        for (size_t i = 0; i < y.size(); ++i) {
            const int c = int(std::floor(g.xAxis->coordToPixel(d->X[i])));
            if (c < r.left() || c > r.right()) continue;
            lo[size_t(c)] = std::min(lo[size_t(c)], y[i]);
            hi[size_t(c)] = std::max(hi[size_t(c)], y[i]);
        }
        int sloupcu = 0, chyb = 0;
        // The value axis's line covers the leftmost column.
        for (int c = r.left() + 1; c <= r.right(); ++c) {
            if (lo[size_t(c)] > hi[size_t(c)]) continue;
            ++sloupcu;
            const int yHi = int(std::lround(g.yAxis->coordToPixel(hi[size_t(c)])));
            const int yLo = int(std::lround(g.yAxis->coordToPixel(lo[size_t(c)])));
            for (int py = yHi; py <= yLo; ++py)
                if (!Modry(obraz, c, py)) {
                    if (++chyb <= 5) ADD_FAILURE() << "column " << c << " unpainted at " << py;
                    break;
                }
        }
        EXPECT_GT(sloupcu, r.width() - 4);
        EXPECT_EQ(chyb, 0);
    }
}

// A loaded archive's summary changes how the points are found, never the
// picture: noise, and steps with runs of failed reads, zoomed to ranges
// that cut its blocks.
TEST(Prohlizec, TheSummaryDrawsTheSamePictureAsEveryPoint) {
    std::vector<double> y(300000);
    uint32_t s = 777;
    for (size_t i = 0; i < y.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        y[i] = i < 150000                      ? 20.0 + 10.0 * double(s >> 8) / double(1u << 24)
               : i % 7000 < 900 || s % 61 == 0 ? NAN
                                               : double(i / 5000 % 9);
    }
    const auto prosta = JedenKanal(y);
    const auto shrnuta = JedenKanal(y);
    ShrnKanaly(*shrnuta);
    Graf a(kCz), b(kCz);
    EXPECT_EQ(Obraz(a, prosta), Obraz(b, shrnuta));
    const double x0 = prosta->X.front(), w = prosta->X.back() - x0;
    for (auto [f0, f1] : {std::pair{0.1234, 0.8765}, {0.45, 0.55}, {0.5001, 0.5002}, {0.7, 0.99}}) {
        a.NastavRozsah(x0 + f0 * w, x0 + f1 * w);
        b.NastavRozsah(x0 + f0 * w, x0 + f1 * w);
        QImage oa(a.size(), QImage::Format_ARGB32_Premultiplied), ob = oa;
        a.Vykresli(oa);
        b.Vykresli(ob);
        EXPECT_EQ(oa, ob) << f0 << ".." << f1;
    }
}

// With fewer points than pixels the channel is a line from point to point;
// a failed read breaks it.
TEST(Prohlizec, FewerPointsThanPixelsAreALineBrokenAtAFailedRead) {
    std::vector<double> y(21);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = i % 2 ? 30 : 10;
    y[10] = NAN;
    const auto d = JedenKanal(y);
    Graf g(kCz);
    const QImage obraz = Obraz(g, d);
    for (size_t i = 0; i + 1 < y.size(); ++i) {
        // The middle and the quarter of each step between two points.
        for (double t : {0.25, 0.5}) {
            const double x = d->X[i] + t * (d->X[i + 1] - d->X[i]);
            const int px = int(std::floor(g.xAxis->coordToPixel(x)));
            if (std::isnan(y[i]) || std::isnan(y[i + 1])) {
                for (int py = g.axisRect()->top(); py < g.axisRect()->bottom(); ++py)
                    EXPECT_FALSE(Modry(obraz, px, py)) << "a gap at step " << i << " row " << py;
                continue;
            }
            const double v = y[i] + t * (y[i + 1] - y[i]);
            const int py = int(std::lround(g.yAxis->coordToPixel(v)));
            EXPECT_TRUE(Modry(obraz, px, py)) << "step " << i << " at " << t;
        }
    }
}

// A measurement stopped for two hours leaves a hole in the line, not a
// straight stroke from the last sample before to the first after; a bit
// channel's 0 and 1e9 on either side make no ramp either.
TEST(Prohlizec, ALineBreaksWhereTheMeasurementWasStopped) {
    for (double vyska : {1.0, 1e9}) {
        auto d = std::make_shared<TDataArchivu>();
        d->Osa = OsaArchivu::DatumCas;
        const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
        std::vector<double> y;
        for (int i = 0; i < 8640; ++i) {
            // 10 s steps; from 10:00 to 12:00 nothing was logged.
            const double t = start + 10.0 * i;
            if (t >= start + 36000 && t < start + 43200) continue;
            d->X.push_back(t);
            y.push_back(t < start + 36000 ? 0 : vyska);
        }
        d->Kanaly.push_back(TKanalArchivu{"Bit", y});
        ShrnKanaly(*d);
        Graf g(kCz);
        const QImage obraz = Obraz(g, d);
        const int vlevo = int(std::ceil(g.xAxis->coordToPixel(start + 36000))) + 2;
        const int vpravo = int(std::floor(g.xAxis->coordToPixel(start + 43200))) - 2;
        ASSERT_GT(vpravo, vlevo + 10);
        int modrych = 0;
        for (int px = vlevo; px <= vpravo; ++px)
            for (int py = g.axisRect()->top(); py < g.axisRect()->bottom(); ++py)
                modrych += Modry(obraz, px, py);
        EXPECT_EQ(modrych, 0) << vyska;
        // Either side of the gap the line is there.
        EXPECT_TRUE(Modry(obraz, vlevo - 6, int(std::lround(g.yAxis->coordToPixel(0)))));
        EXPECT_TRUE(Modry(obraz, vpravo + 6, int(std::lround(g.yAxis->coordToPixel(vyska)))));
    }
}

// Channels go on one value axis while their ranges are alike; a channel
// whose range is a hundred times another's gets its own.
TEST(Prohlizec, ChannelsOfLikeRangesShareAnAxisAndOthersGetTheirOwn) {
    using R = std::vector<std::pair<double, double>>;
    const struct {
        const char* jmeno;
        R rozsahy;
        std::vector<int> osy;
    } pripady[] = {
        {"alike", {{20, 30}, {0, 100}, {-5, 5}}, {0, 0, 0}},
        {"a counter beside temperatures", {{20, 30}, {0, 4.2e9}, {18, 25}}, {0, 1, 0}},
        {"a bit beside a counter", {{0, 1}, {0, 4.2e9}, {0, 1}}, {0, 1, 0}},
        {"three scales", {{0, 1}, {0, 1000}, {0, 1e6}, {0, 50}}, {0, 1, 2, 0}},
        {"a pressure's small swing far from zero", {{1000, 1001}, {0, 10}}, {0, 1}},
        {"flat channels of like size", {{5, 5}, {7, 7}}, {0, 0}},
        {"no values", {{NAN, NAN}, {0, 4e9}, {1, 2}}, {0, 0, 1}},
        {"exactly a hundred times", {{0, 1}, {0, 100}}, {0, 0}},
        {"just over a hundred times", {{0, 1}, {0, 100.5}}, {0, 1}},
    };
    for (const auto& p : pripady)
        EXPECT_EQ(SkupinyOs(p.rozsahy), p.osy) << p.jmeno;
}

// The first view of a temperature beside a counter: two axes, each with
// its channel's decimals; the legend above the data, not over it; time
// labels apart in a small window.
TEST(Prohlizec, MixedChannelsGetReadableAxesALegendBesideAndLabelsApart) {
    auto d = std::make_shared<TDataArchivu>();
    d->Osa = OsaArchivu::DatumCas;
    const double start = XZCasu({2017, 3, 5, 0, 0, 0, 0});
    std::vector<double> teplota, citac;
    for (int i = 0; i < 8640; ++i) {
        d->X.push_back(start + 10.0 * i);
        teplota.push_back(20 + 5 * std::sin(i * 0.001));
        citac.push_back(4.0e9 * (i % 2));
    }
    d->Kanaly.push_back(TKanalArchivu{"Teplota", teplota});
    d->Kanaly.back().Desetiny = 1;
    d->Kanaly.push_back(TKanalArchivu{"Bity", citac});
    d->Kanaly.back().Desetiny = 0;
    for (int sirka : {1000, 420}) {
        SCOPED_TRACE(sirka);
        Graf g(kCz);
        g.resize(sirka, 300);
        g.NastavData(d, {});
        QImage obraz(g.size(), QImage::Format_ARGB32_Premultiplied);
        g.Vykresli(obraz);
        ASSERT_EQ(g.graphCount(), 2);
        QCPAxis* osaT = g.graph(0)->valueAxis();
        QCPAxis* osaB = g.graph(1)->valueAxis();
        ASSERT_NE(osaT, osaB);
        EXPECT_EQ(osaT->numberPrecision(), 1);
        EXPECT_EQ(osaB->numberPrecision(), 0);
        EXPECT_LT(osaT->range().upper, 100) << "the temperature fills its axis";
        // The legend is outside the data's rectangle.
        EXPECT_TRUE(g.legend->visible());
        EXPECT_FALSE(g.legend->outerRect().intersects(g.axisRect()->rect()));
        // Time labels: no two closer than the widest label.
        const QVector<double> znacky = g.xAxis->tickVector();
        const QVector<QString> texty = g.xAxis->tickVectorLabels();
        ASSERT_GE(znacky.size(), 2);
        const QFontMetrics m(g.xAxis->tickLabelFont());
        int nejsirsi = 0;
        for (const QString& t : texty)
            for (const QString& radek : t.split(u'\n'))
                nejsirsi = std::max(nejsirsi, m.horizontalAdvance(radek));
        for (qsizetype i = 1; i < znacky.size(); ++i)
            EXPECT_GT(g.xAxis->coordToPixel(znacky[i]) - g.xAxis->coordToPixel(znacky[i - 1]),
                      nejsirsi + 8);
    }
}

// A burst of wheel steps moves the range with every step and draws the
// chart once; so does a drag.
TEST(Prohlizec, ABurstOfWheelStepsOrDragMovesIsDrawnOnce) {
    std::vector<double> y(100000);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = std::sin(double(i) * 1e-3);
    Graf g(kCz);
    g.resize(600, 300);
    g.NastavData(JedenKanal(y), {});
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    int kresleni = 0;
    QObject::connect(&g, &QCustomPlot::afterReplot, [&] { ++kresleni; });
    const double sirka0 = g.X1() - g.X0();
    const QPointF stred = g.axisRect()->center();
    for (int i = 0; i < 5; ++i) {
        QWheelEvent e(stred, g.mapToGlobal(stred), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&g, &e);
    }
    EXPECT_NEAR(g.X1() - g.X0(),
                sirka0 * std::pow(g.axisRect()->rangeZoomFactor(Qt::Horizontal), 5), sirka0 * 1e-9)
        << "each step zooms at once";
    ASSERT_TRUE(CekejNa([&] { return kresleni > 0; }, 10000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(kresleni, 1);

    kresleni = 0;
    const double x0 = g.X0();
    auto mys = [&](QEvent::Type typ, QPointF kde, Qt::MouseButtons tlacitka) {
        QMouseEvent e(typ, kde, g.mapToGlobal(kde), Qt::LeftButton, tlacitka, Qt::NoModifier);
        QCoreApplication::sendEvent(&g, &e);
    };
    mys(QEvent::MouseButtonPress, stred, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        mys(QEvent::MouseMove, stred + QPointF(10 * i, 0), Qt::LeftButton);
    EXPECT_LT(g.X0(), x0) << "dragged to the right, the range moves left";
    ASSERT_TRUE(CekejNa([&] { return kresleni > 0; }, 10000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(kresleni, 1);
    mys(QEvent::MouseButtonRelease, stred + QPointF(50, 0), Qt::NoButton);
    // The read-out cursor follows the mouse.
    EXPECT_NEAR(g.Kurzor(), g.xAxis->pixelToCoord(stred.x() + 50), 1e-6);
}

// A range dragged over with Ctrl, or with "Přiblížit výběrem" on, is
// zoomed to; a plain drag still pans; keys zoom and pan; a wheel step
// halves the range, so a day comes down to a minute in ten or eleven.
TEST(Prohlizec, ADraggedRangeKeysAndTheWheelZoom) {
    QTemporaryDir dir;
    ZapisArchiv(dir.path(), "a.csv", VolbaZahlavi | VolbaDatum | VolbaCas, 60);
    ProhlizecArchivu v(kCz);
    v.resize(900, 500);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    ASSERT_TRUE(v.Otevri({dir.filePath("a.csv")}));
    Graf& g = v.Grafu();
    QCoreApplication::processEvents();
    const QRect r = g.axisRect()->rect();
    auto tahni = [&](QPointF od, QPointF po, Qt::KeyboardModifiers m) {
        auto mys = [&](QEvent::Type typ, QPointF kde, Qt::MouseButton b, Qt::MouseButtons bs) {
            QMouseEvent e(typ, kde, g.mapToGlobal(kde), b, bs, m);
            QCoreApplication::sendEvent(&g, &e);
        };
        mys(QEvent::MouseButtonPress, od, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            mys(QEvent::MouseMove, od + (po - od) * i / 4, Qt::NoButton, Qt::LeftButton);
        mys(QEvent::MouseButtonRelease, po, Qt::LeftButton, Qt::NoButton);
    };
    const double y = r.center().y();
    const QPointF a(r.left() + 100, y), b(r.left() + 300, y);
    const double ca = g.xAxis->pixelToCoord(a.x()), cb = g.xAxis->pixelToCoord(b.x());
    tahni(a, b, Qt::ControlModifier);
    EXPECT_NEAR(g.X0(), ca, (cb - ca) * 0.01); // within two pixels of the 200
    EXPECT_NEAR(g.X1(), cb, (cb - ca) * 0.01);

    // A plain drag moves the view and keeps its width.
    const double w = g.X1() - g.X0(), x0 = g.X0();
    tahni(b, a, Qt::NoModifier);
    EXPECT_NEAR(g.X1() - g.X0(), w, w * 1e-9);
    EXPECT_GT(g.X0(), x0);

    // The tool button makes a plain drag zoom, backwards too.
    Tlacitko(&v, "ButtonVyberRozsahu")->click();
    const double c1 = g.xAxis->pixelToCoord(r.left() + 50),
                 c2 = g.xAxis->pixelToCoord(r.left() + 150);
    tahni(QPointF(r.left() + 150, y), QPointF(r.left() + 50, y), Qt::NoModifier);
    EXPECT_NEAR(g.X0(), c1, (c2 - c1) * 0.02); // within two pixels of the 100
    EXPECT_NEAR(g.X1(), c2, (c2 - c1) * 0.02);
    Tlacitko(&v, "ButtonVyberRozsahu")->click();

    // Keys: + halves about the middle, - doubles, arrows move by a quarter,
    // Page Down by a whole width, Home shows everything.
    const double s0 = g.X0(), s1 = g.X1(), sw = s1 - s0;
    QTest::keyClick(&g, Qt::Key_Plus);
    EXPECT_NEAR(g.X0(), s0 + sw / 4, sw * 1e-6);
    EXPECT_NEAR(g.X1(), s1 - sw / 4, sw * 1e-6);
    QTest::keyClick(&g, Qt::Key_Minus);
    EXPECT_NEAR(g.X0(), s0, sw * 1e-6);
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_NEAR(g.X0(), s0 + sw / 4, sw * 1e-6);
    QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_NEAR(g.X0(), s0 + sw * 5 / 4, sw * 1e-6);
    QTest::keyClick(&g, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(g.X0(), g.Data()->X.front());
    EXPECT_DOUBLE_EQ(g.X1(), g.Data()->X.back());

    const double f = g.axisRect()->rangeZoomFactor(Qt::Horizontal);
    EXPECT_LE(std::ceil(std::log(60.0 / 86400.0) / std::log(f)), 11.0);
}

TEST(ZivyGrafTest, CyclesScrollByFailedReadsAreGapsAndAZoomPausesTheScroll) {
    TTrend trend(10);
    ZivyGraf okno(trend, kCz);
    TCFG cfg = VychoziCFG();
    cfg.PocetKanalu = 2;
    TPoleKanal k = VychoziKanaly();
    k[0].Nazev = "Teplota";
    k[0].Desetiny = 2;
    k[1].Nazev = "Kusy";
    k[1].Format = "uint32";
    trend.ZacatekBehu(cfg, 2);
    okno.NastavKanaly(k, 2);
    EXPECT_FALSE(trend.Zapnuto()) << "closed, it collects nothing";
    trend.PoCyklu(k, 2, 1, 1000);
    EXPECT_EQ(trend.Prijato(), 0u);

    okno.show();
    EXPECT_TRUE(trend.Zapnuto());
    okno.ZobrazKanal(1);
    for (int c = 0; c < 5; ++c) {
        k[0].Hodnota_float32 = 20.0 + c;
        k[1].Hodnota_uint32 = uint32_t(c);
        k[1].Status = c == 2 ? 4 : 0;
        trend.PoCyklu(k, 2, uint32_t(c + 1), 1000);
    }
    okno.Obnov();
    Graf& g = okno.Grafu();
    ASSERT_EQ(g.Data()->PocetRadku(), 5u);
    EXPECT_EQ(g.Data()->Kanaly[0].Hodnoty, (std::vector<double>{20, 21, 22, 23, 24}));
    EXPECT_TRUE(std::isnan(g.Data()->Kanaly[1].Hodnoty[2]));
    // The axis keeps the value texts' decimals: two for the float channel.
    EXPECT_EQ(g.Desetiny(0), 2);
    EXPECT_EQ(g.Desetiny(1), 0);
    // The last ten minutes up to the newest cycle.
    EXPECT_NEAR(g.X1() - g.X0(), 600.0, 1e-6);
    EXPECT_DOUBLE_EQ(g.X1(), g.Data()->X.back());

    // A zoom by the user holds the view; "Sledovat" lets it scroll again.
    const double x0 = g.Data()->X.front(), x1 = g.Data()->X.back();
    g.xAxis->setRange(x0 - 1, x1 + 1);
    EXPECT_TRUE(okno.Pozastaveno());
    trend.PoCyklu(k, 2, 6, 1000);
    okno.Obnov();
    EXPECT_DOUBLE_EQ(g.X1(), x1 + 1);
    Tlacitko(&okno, "ButtonSledovat")->click();
    EXPECT_FALSE(okno.Pozastaveno());
    EXPECT_DOUBLE_EQ(g.X1(), g.Data()->X.back());

    okno.hide();
    EXPECT_FALSE(trend.Zapnuto());
}
