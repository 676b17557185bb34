// A measurement from the window against the module simulator on a
// pseudo-terminal: start, live values in the grid, the running state of the
// window, stop, and the archive the run left behind.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include "engine/Mereni.h"
#include "task/Profil.h"
#include "tests/common/LimitSouboru.h"
#include "tests/ui/Pomocnici.h"
#include "tools/sim/Simulator.h"
#include "ui/Diagnostika.h"
#include "ui/Hlavni.h"
#include "ui/ModelHodnot.h"
#include "ui/ProhlizecArchivu.h"

namespace {
const char* kSkupiny[] = {"GroupBox1", "GroupBox2", "GroupBox5", "GroupBox6", "GroupBox7"};
}

TEST(MereniOkna, RunAgainstTheSimulatorFillsTheGridAndTheArchive) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string slozka = dir.path().toStdString();

    qxsim::Simulator sim;
    ASSERT_TRUE(
        sim.Configure("module=1,format=float32,value=21.5 module=2,format=uint32,source=counter "
                      "module=3,format=bool32,value=0xF0"));
    qxsim::PtyServer pty{sim};
    std::string chyba;
    ASSERT_TRUE(pty.Start(&chyba)) << chyba;
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM4", pty.Path());
    ASSERT_EQ(nastaveni.Save(slozka + "/QX_datalogger.ini"), "");

    Hlavni okno(RegionalSettings::Czech(), slozka);
    std::vector<QStringList> spusteno;
    okno.Dotazy().Spust = [&](const QString&, const QStringList& a) { spusteno.push_back(a); };
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    PrepisujJakoPotvrd(okno);
    okno.show();

    TCFG c = VychoziCFG();
    c.COMx_Port = 4;
    c.RS485_Baud = 115200;
    c.RS485_Timeout = 100;
    c.RS485_Opakovani = 1;
    c.PocetKanalu = 3;
    c.PeriodaMereni = 0; // every completed cycle
    c.JmenoSouboru = "demo.txt";
    c.Volby = VolbaZahlavi | VolbaIndex;
    okno.Uloha() = c;
    TPoleKanal& k = okno.Kanaly();
    k = VychoziKanaly();
    k[0].Adresa = 1;
    k[0].Desetiny = 2;
    k[1].Adresa = 2;
    k[1].Format = "uint32";
    k[1].Desetiny = 0;
    k[2].Adresa = 3;
    k[2].Format = "bool32";
    k[2].Maska = 0xF0;
    k[2].Posun = 4;
    okno.ZapisOkno(c);

    okno.Button2Click();
    ASSERT_EQ(Popis(Tlacitko(&okno, "Button2")), "Stop měření") << okno.Stav().toStdString();
    for (const char* g : kSkupiny)
        EXPECT_FALSE(Najdi<QGroupBox>(&okno, g)->isEnabled()) << g;

    const ModelHodnot& m = okno.Model();
    ASSERT_TRUE(CekejNa([&] {
        return m.Text(0, 2) == "21,50" && m.Text(2, 2) == "15" && m.Text(1, 2).toInt() > 0 &&
               okno.Beh().PocetVzorku() >= 3;
    })) << m.Text(0, 2).toStdString()
        << " " << m.Text(1, 2).toStdString() << " " << m.Text(2, 2).toStdString() << " "
        << okno.Stav().toStdString();
    EXPECT_EQ(m.Text(0, 3), "0");
    EXPECT_EQ(okno.Stav(), "Probíhá měření ...");
    EXPECT_EQ(Najdi<QLabel>(&okno, "Panel6")->text(), "Probíhá měření");
    // The counters reach the window through the timer and the logging thread.
    ASSERT_TRUE(CekejNa([&] { return Najdi<QLabel>(&okno, "Label22")->text().toInt() > 0; }));
    ASSERT_TRUE(CekejNa([&] { return Najdi<QLabel>(&okno, "Label7")->text().toInt() > 0; }));

    // While the polling thread runs no external viewer starts, even one named
    // in the settings for a text archive; the built-in viewer shows the
    // archive as far as it is written.
    Profil programy;
    programy.Load(slozka + "/QX_datalogger.ini");
    programy.WriteString("Programy", "Prohlížeč", "/bin/true");
    ASSERT_EQ(programy.Save(slozka + "/QX_datalogger.ini"), "");
    // A new archive file is put in place once its first sample is synced.
    ASSERT_TRUE(CekejNa([&] { return QFile::exists(dir.filePath("demo.txt")); }));
    okno.StringGrid1MouseUp(1, 2);
    EXPECT_TRUE(spusteno.empty());
    ASSERT_NE(okno.Prohlizec(), nullptr);
    EXPECT_GE(okno.Prohlizec()->Data()->PocetRadku(), 2u);
    EXPECT_EQ(okno.Prohlizec()->Data()->Kanaly[0].Hodnoty.back(), 21.5);
    // "Diagnostika" names the device that "COM 4" stands for.
    okno.OtevriDiagnostiku(-1);
    okno.DiagnostikaOkno()->Obnov();
    EXPECT_TRUE(okno.DiagnostikaOkno()->TextRozhrani().contains(
        QString("Port: COM4 = %1").arg(QString::fromStdString(pty.Path()))))
        << okno.DiagnostikaOkno()->TextRozhrani().toStdString();

    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
    EXPECT_FALSE(okno.Beh().MereniBezi());
    EXPECT_EQ(Popis(Tlacitko(&okno, "Button2")), "Start měření");
    EXPECT_EQ(Najdi<QLabel>(&okno, "Panel6")->text(), "Měření zastaveno");
    EXPECT_EQ(okno.Stav(), "Měření zastaveno");
    for (const char* g : kSkupiny)
        EXPECT_TRUE(Najdi<QGroupBox>(&okno, g)->isEnabled()) << g;

    // The archive: a header line, then one line per sample written.
    QFile f(dir.filePath("demo.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> radky = f.readAll().split('\n');
    int neprazdne = 0;
    for (const QByteArray& r : radky)
        if (!r.trimmed().isEmpty()) ++neprazdne;
    EXPECT_EQ(uint32_t(neprazdne), okno.Beh().PocetZapsanych() + 1);
    EXPECT_TRUE(radky.size() > 1 && radky[1].contains("21,50")) << radky.value(1).toStdString();
    EXPECT_EQ(okno.Archiv().JmenoAktualni, slozka + "/demo.txt");
    pty.Stop();
}

// The archive's file system runs full in the middle of a run (a file size
// limit makes the appends fail as a full disk does): "Uloženo" counts only
// what the file holds, the failures are counted beside it, the error stays
// in the status bar and the state panel in the error colour while reads go
// on, until a write succeeds again; the end says how many were lost.
TEST(MereniOkna, FullDiskIsShownUntilAWriteSucceedsAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string slozka = dir.path().toStdString();
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=uint32,source=counter"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM4", pty.Path());
    ASSERT_EQ(nastaveni.Save(slozka + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), slozka);
    okno.show();
    TCFG c = VychoziCFG();
    c.COMx_Port = 4;
    c.RS485_Baud = 115200;
    c.PeriodaMereni = 0; // every completed cycle
    c.JmenoSouboru = "plny.txt";
    c.Volby = VolbaZahlavi | VolbaIndex;
    okno.Uloha() = c;
    okno.ZapisOkno(c);

    auto text = [&](const char* jmeno) { return Najdi<QLabel>(&okno, jmeno)->text(); };
    auto ulozeno = [&] { return text("Label7").toUInt(); };
    auto chyb = [&] { return text("LabelChybyZapisu").toUInt(); };
    auto panel = [&] { return Najdi<QLabel>(&okno, "Panel6"); };
    const QString cesta = dir.filePath("plny.txt");
    auto radkuVSouboru = [&] {
        QFile f(cesta);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        return int(f.readAll().count('\n'));
    };

    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    ASSERT_TRUE(CekejNa([&] { return ulozeno() >= 3 && QFile::exists(cesta); }));
    EXPECT_EQ(chyb(), 0u);
    EXPECT_TRUE(panel()->styleSheet().contains("green"));

    uint32_t predChybou = 0;
    {
        qxtest::FileSizeLimit plno(QFileInfo(cesta).size());
        ASSERT_TRUE(plno.Ok());
        ASSERT_TRUE(CekejNa([&] { return chyb() >= 3; }));
        predChybou = ulozeno();
        // Reads go on and refresh the grid, and the failure stays shown.
        const uint32_t cyklu = okno.Beh().PocetCyklu();
        ASSERT_TRUE(CekejNa([&] { return okno.Beh().PocetCyklu() > cyklu + 20 && chyb() >= 6; }));
        EXPECT_EQ(ulozeno(), predChybou);
        EXPECT_TRUE(okno.Stav().startsWith("Chyba zápisu do souboru (" + cesta + ": "))
            << okno.Stav().toStdString();
        EXPECT_EQ(panel()->text(), "CHYBA ZÁPISU");
        EXPECT_TRUE(panel()->styleSheet().contains("red")) << panel()->styleSheet().toStdString();
        EXPECT_TRUE(Najdi<QLabel>(&okno, "LabelChybyZapisu")->styleSheet().contains("red"));
    }
    // Room again: the next write succeeds and the run's state is back.
    ASSERT_TRUE(CekejNa([&] { return ulozeno() > predChybou; }));
    ASSERT_TRUE(CekejNa([&] { return okno.Stav() == "Probíhá měření ..."; }))
        << okno.Stav().toStdString();
    EXPECT_EQ(panel()->text(), "Probíhá měření");
    EXPECT_TRUE(panel()->styleSheet().contains("green"));

    okno.Button2Click();
    ASSERT_FALSE(okno.Beh().Bezi());
    const uint32_t ztraceno = okno.Beh().PocetChybZapisu();
    EXPECT_EQ(chyb(), ztraceno);
    EXPECT_EQ(ulozeno(), okno.Beh().PocetZapsanych());
    EXPECT_EQ(okno.Stav(), QString("Měření zastaveno (nezapsáno vzorků: %1)").arg(ztraceno));
    // "Uloženo" is what the file holds: a header line and one line a sample.
    EXPECT_EQ(radkuVSouboru(), int(ulozeno()) + 1);
    pty.Stop();
}

TEST(MereniOkna, OpenFailureLeavesTheWindowIdle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM4", (dir.path() + "/no-such-tty").toStdString());
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    Edit(&okno, "Edit5")->setText("4");
    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
    EXPECT_EQ(Popis(Tlacitko(&okno, "Button2")), "Start měření");
    EXPECT_FALSE(okno.Stav().isEmpty());
    EXPECT_NE(okno.Stav(), "Probíhá inicializace měření ...");
    for (const char* g : kSkupiny)
        EXPECT_TRUE(Najdi<QGroupBox>(&okno, g)->isEnabled()) << g;
}

// An archive that cannot be made says why after the fixed text, with the
// system's reason. Each case fails for root as well: a folder where files
// cannot be created (sysfs), a folder in place of the archive file, and the
// archive folder under a plain file.
TEST(MereniOkna, AnArchiveThatCannotBeMadeSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    ASSERT_TRUE(QDir(d).mkpath("slozka/data.txt"));
    {
        QFile blok(d + "/blok");
        ASSERT_TRUE(blok.open(QIODevice::WriteOnly));
    }
    // What the system says to a new file in sysfs (read-only, or refused,
    // depending on how it is mounted).
    std::string sysfs;
    {
        char vzor[] = "/sys/.qx-XXXXXX";
        const int fd = ::mkstemp(vzor);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(vzor);
        } else {
            sysfs = strerrordesc_np(errno);
        }
    }
    struct Case {
        QString adresar, soubor, ocekavano;
    };
    std::vector<Case> cases = {
        {d + "/slozka/", "data.txt",
         "Nelze vytvořit soubor \"" + d + "/slozka/data.txt\" (Is a directory)"},
        {d + "/blok/sub/", "data.txt",
         "Nelze vytvořit adresář archivu \"" + d + "/blok/sub/\" (Not a directory)"},
    };
    if (!sysfs.empty())
        cases.push_back(
            {"/sys/", "data.txt",
             "Nelze vytvořit soubor \"/sys/data.txt\" (" + QString::fromStdString(sysfs) + ")"});
    Hlavni okno(RegionalSettings::Czech(), d.toStdString());
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    PrepisujJakoPotvrd(okno);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adresar.toStdString());
        Edit(&okno, "Edit10")->setText(c.adresar);
        Edit(&okno, "Edit3")->setText(c.soubor);
        okno.Button2Click();
        EXPECT_FALSE(okno.Beh().Bezi());
        EXPECT_EQ(okno.Stav(), c.ocekavano);
    }
}

// The buttons stay where they are when a run starts and the cycle label
// changes from the estimate to the measured times, in the window's first
// size and in its smallest.
TEST(MereniOkna, ButtonsKeepTheirPlacesWhenARunStarts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=uint32,source=counter"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM7", pty.Path());
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    PrepisujJakoPotvrd(okno);
    okno.Dotazy().Zeptej = [](const QString&, const QString&) { return Upozorneni::Ne; };
    okno.show();
    Edit(&okno, "Edit5")->setText("7");
    Combo(&okno, "ComboBox2")->setCurrentIndex(5);
    auto mista = [&] {
        QApplication::processEvents();
        std::map<QString, QString> m;
        for (QPushButton* b : okno.findChildren<QPushButton*>()) {
            const QPoint p = b->mapTo(&okno, QPoint());
            if (b->isVisibleTo(&okno))
                m[b->objectName()] =
                    QString("%1,%2 %3x%4").arg(p.x()).arg(p.y()).arg(b->width()).arg(b->height());
        }
        return m;
    };
    auto cyklus = [&] { return Najdi<QLabel>(&okno, "LabelCyklus")->text(); };
    for (const QSize velikost : {okno.size(), okno.minimumSize()}) {
        SCOPED_TRACE(QString("%1x%2").arg(velikost.width()).arg(velikost.height()).toStdString());
        okno.resize(velikost);
        okno.Timer1Timer();
        const std::map<QString, QString> zastaveno = mista();
        okno.Button2Click();
        ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
        ASSERT_TRUE(CekejNa([&] {
            okno.Timer1Timer();
            return cyklus().startsWith("Cyklus:") && okno.Beh().PocetCyklu() > 2;
        }));
        const std::map<QString, QString> bezi = mista();
        okno.Button2Click();
        ASSERT_FALSE(okno.Beh().Bezi());
        for (const auto& [jmeno, misto] : zastaveno)
            EXPECT_EQ(bezi.at(jmeno), misto)
                << jmeno.toStdString() << " with \"" << cyklus().toStdString() << "\"";
    }
    pty.Stop();
}

TEST(MereniOkna, ClosingTheWindowEndsTheRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=float32,value=1"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM2", pty.Path());
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    // The task was never saved: the close asks, and is told not to save it.
    okno.Dotazy().Zeptej = [](const QString&, const QString&) { return Upozorneni::Ne; };
    okno.show();
    Edit(&okno, "Edit5")->setText("2");
    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    ASSERT_TRUE(CekejNa([&] { return okno.Beh().PocetCyklu() > 2; }));
    okno.close();
    EXPECT_FALSE(okno.Beh().Bezi());
    EXPECT_FALSE(okno.Beh().MereniBezi());
    pty.Stop();
}

TEST(MereniOkna, RecordLimitStopsTheRunOnTheWindowTimer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=uint32,source=counter"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM3", pty.Path());
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::English(), dir.path().toStdString());
    okno.show();
    Edit(&okno, "Edit5")->setText("3");
    Combo(&okno, "ComboBox2")->setCurrentIndex(5);
    Combo(&okno, "ComboBox1")->setCurrentIndex(0); // every cycle
    Combo(&okno, "ComboBox5")->setCurrentIndex(1);
    okno.ComboBox5Change();
    Edit(&okno, "Edit4")->setText("5");
    Edit(&okno, "Edit3")->setText("limit.csv");
    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    // Nothing but the 100 ms timer ends this run.
    ASSERT_TRUE(CekejNa([&] { return !okno.Beh().Bezi(); }));
    EXPECT_GE(okno.Beh().PocetVzorku(), 5u);
    EXPECT_EQ(Popis(Tlacitko(&okno, "Button2")), "Start měření");
    EXPECT_EQ(okno.Stav(), "Měření zastaveno");
    EXPECT_EQ(Najdi<QLabel>(&okno, "Label7")->text().toUInt(), okno.Beh().PocetZapsanych());
    pty.Stop();
}

TEST(MereniOkna, NewTaskAndOpenShowTheCycleCountFromZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string slozka = dir.path().toStdString();
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=uint32,source=counter"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM5", pty.Path());
    ASSERT_EQ(nastaveni.Save(slozka + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), slozka);
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    PrepisujJakoPotvrd(okno);
    okno.Dotazy().OtevritUlohu = [](const QString&) { return QStringLiteral("Jina.qx"); };
    okno.Dotazy().Zeptej = [](const QString&, const QString&) { return Upozorneni::Ne; };
    okno.show();

    for (const char* akce : {"Nová úloha", "Otevřít"}) {
        Edit(&okno, "Edit5")->setText("5");
        Combo(&okno, "ComboBox2")->setCurrentIndex(5);
        okno.Button2Click();
        ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
        ASSERT_TRUE(CekejNa([&] { return okno.Beh().PocetCyklu() > 2; }));
        okno.Button2Click();
        ASSERT_FALSE(okno.Beh().Bezi());
        if (QString(akce) == "Nová úloha")
            okno.Button5Click();
        else
            okno.Button6Click();
        // The window's timer shows the count again and again: it must be the new task's 0.
        okno.Timer1Timer();
        EXPECT_EQ(Najdi<QLabel>(&okno, "Label22")->text(), "0") << akce;
        EXPECT_EQ(Najdi<QLabel>(&okno, "Label7")->text(), "0") << akce;
    }
    pty.Stop();
}

// The adapter is pulled during a run: the status bar and the failing row's
// tooltip give the code's own text and then the device with the system's
// reason, as a failed open does, never the bare code.
TEST(MereniOkna, AVanishedPortSaysWhyBesideItsCode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string slozka = dir.path().toStdString();
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=uint32,source=counter"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM6", pty.Path());
    ASSERT_EQ(nastaveni.Save(slozka + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), slozka);
    okno.Dotazy().Zeptej = [](const QString&, const QString&) { return Upozorneni::Ne; };
    okno.show();
    Edit(&okno, "Edit5")->setText("6");
    Combo(&okno, "ComboBox2")->setCurrentIndex(5);
    Edit(&okno, "Edit8")->setText("100"); // reply timeout
    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    ASSERT_TRUE(CekejNa([&] { return okno.Beh().PocetCyklu() > 2; }));

    pty.Stop();
    const QString zarizeni = QString::fromStdString(pty.Path());
    // The first failure may be the read that was under way (116); the ones
    // after it find the port gone when they clear it (114).
    ASSERT_TRUE(CekejNa(
        [&] {
            return okno.Stav().startsWith("Chyba komunikace (114 - Library error (PurgeComm) (");
        },
        10000))
        << okno.Stav().toStdString();
    EXPECT_TRUE(okno.Stav().contains(zarizeni + ": ")) << okno.Stav().toStdString();
    EXPECT_TRUE(okno.Stav().endsWith("))")) << okno.Stav().toStdString();
    const QString tip = okno.Model()
                            .data(okno.Model().index(0, ModelHodnot::SloupecChyba), Qt::ToolTipRole)
                            .toString();
    EXPECT_TRUE(tip.startsWith("114 - Library error (PurgeComm) (" + zarizeni + ": "))
        << tip.toStdString();
    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
}

// A read that the test holds until it lets it go: a module that keeps the
// bus far past the stop's regular wait.
namespace drzene {
std::mutex m;
std::condition_variable cv;
bool drzet = true, vCteni = false;
void Cti(uint8_t, HNDL, uint8_t, uint8_t, uint8_t, uint8_t& p, uint8_t& d0, uint8_t& d1,
         uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t*, TVysledekCteni&) {
    std::unique_lock<std::mutex> l(m);
    vCteni = true;
    cv.wait(l, [] { return !drzet; });
    p = d0 = d1 = d2 = d3 = 0;
    status = 4;
}
bool VCteni() {
    std::lock_guard<std::mutex> l(m);
    return vCteni;
}
void Pust() {
    {
        std::lock_guard<std::mutex> l(m);
        drzet = false;
    }
    cv.notify_all();
}
} // namespace drzene

TEST(MereniOkna, ClosingWhileAModuleHoldsTheBusAsksAndEndsWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=float32,value=1"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM2", pty.Path());
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    std::vector<QString> otazky;
    okno.Dotazy().Potvrd = [&](const QString& a, const QString& b) {
        otazky.push_back(a + "|" + b);
        return true;
    };
    PrepisujJakoPotvrd(okno);
    int ukonceni = 0;
    okno.Dotazy().UkoncitProces = [&] { ++ukonceni; };
    okno.show();
    Edit(&okno, "Edit5")->setText("2");
    okno.Beh().NastavCteni(drzene::Cti);
    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    ASSERT_TRUE(CekejNa([] { return drzene::VCteni(); }));

    // The user closes the window once the status bar says how long the stop
    // has waited for the module.
    QStringList stavy;
    QTimer hlidac;
    hlidac.setInterval(5);
    QObject::connect(&hlidac, &QTimer::timeout, [&] {
        if (stavy.isEmpty() || stavy.back() != okno.Stav()) stavy.push_back(okno.Stav());
        if (okno.Stav().startsWith("Čekání na dokončení přenosu ... ")) {
            hlidac.stop();
            okno.close();
        }
    });
    hlidac.start();
    okno.Button2Click(); // the stop; it returns once the program was ended
    hlidac.stop();
    EXPECT_EQ(ukonceni, 1);
    EXPECT_EQ(otazky,
              std::vector<QString>{"Měření čeká na odpověď modulu.|Ukončit bez čekání na modul?"});
    EXPECT_TRUE(stavy.contains("Čekání na dokončení přenosu ... 1 s"))
        << stavy.join(" / ").toStdString();
    // The interface stays open under the read that is still under way.
    EXPECT_TRUE(okno.Beh().MereniBezi());

    drzene::Pust();
    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
    EXPECT_EQ(ukonceni, 1);
    pty.Stop();
}

// A card library whose refused open leaves a thread of its own running in
// the library's code: the start is refused, and the program lives on while
// that thread works, so the library was not unloaded under it.
TEST(MereniOkna, StartRefusedByACardLibraryWithAThreadOfItsOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Profil nastaveni;
    nastaveni.WriteString("Knihovny", "OX9162", QX_OX9162_VLAKNO);
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    okno.show();
    TCFG c = VychoziCFG();
    c.Rozhrani = "PCI-3870";
    okno.ZapisOkno(c);
    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
    EXPECT_TRUE(okno.Stav().startsWith("5")) << okno.Stav().toStdString();

    // Still loaded (RTLD_NOLOAD finds only a loaded library, and loads none).
    void* knihovna = dlopen(QX_OX9162_VLAKNO, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(knihovna, nullptr) << "the card library was unloaded after the refused start";
    if (knihovna == nullptr) {
        // Its thread now runs in unmapped code: the process dies here.
        CekejNa([] { return false; }, 2000);
        return;
    }
    auto spustena = reinterpret_cast<int (*)()>(dlsym(knihovna, "qxsim_vlakna_spustena"));
    auto dokoncena = reinterpret_cast<int (*)()>(dlsym(knihovna, "qxsim_vlakna_dokoncena"));
    ASSERT_TRUE(spustena && dokoncena);
    EXPECT_GE(spustena(), 1);
    EXPECT_TRUE(CekejNa([&] { return dokoncena() == spustena(); }));
    // A second refused start loads nothing new and survives as well.
    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
    EXPECT_TRUE(CekejNa([&] { return dokoncena() == spustena(); }));
    dlclose(knihovna);
}

// The refresh after a read: the polling thread never waits for the window;
// reads made while the window is busy or within a frame of the last refresh
// join one pending refresh, so nothing piles up and no read is skipped; the
// run's last reads are shown before its end is.
TEST(MereniOkna, RefreshAfterAReadNeverHoldsThePollingThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    okno.show();
    FrontEnd& dvere = okno.Dvere();
    TPoleKanal& k = okno.Kanaly();
    k = VychoziKanaly();
    dvere.InitOknoMereni(k, 3);
    dvere.NastavBeh(true);

    struct Pocitadlo : QObject {
        int posted = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::MetaCall && o->objectName() == "ObnovaPoCteni") ++posted;
            return false;
        }
    } pocitadlo;
    qApp->installEventFilter(&pocitadlo);

    std::mutex zamek;
    auto cti = [&](int od, int po) {
        for (int i = od; i <= po; ++i) {
            {
                std::lock_guard<std::mutex> z(zamek);
                k[0].HodnotaS = std::to_string(i);
                k[1].HodnotaS = std::to_string(i % 7);
            }
            dvere.PredejCteni(k, 3, zamek, "Probíhá měření ...", "Probíhá měření");
        }
    };
    const ModelHodnot& m = okno.Model();
    // The window's thread serves no event meanwhile: a hand-over that
    // waited for it would never end.
    auto vlakno = std::async(std::launch::async, cti, 1, 1000);
    const bool necekalo = vlakno.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    while (vlakno.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(); // let a waiting thread go
    ASSERT_TRUE(necekalo) << "the polling thread waits for the window";
    QCoreApplication::processEvents();
    EXPECT_EQ(pocitadlo.posted, 1);
    EXPECT_EQ(m.Text(0, 2), "1000");
    EXPECT_EQ(m.Text(1, 2), "6");
    EXPECT_EQ(Najdi<QLabel>(&okno, "Panel6")->text(), "Probíhá měření");

    // Reads within the frame that follows are shown at its end, unposted.
    std::async(std::launch::async, cti, 1001, 1500).wait();
    EXPECT_TRUE(CekejNa([&] { return m.Text(0, 2) == "1500"; })) << m.Text(0, 2).toStdString();
    EXPECT_EQ(pocitadlo.posted, 1);
    // After a quiet frame (one is 100 ms at most), the next read is taken at
    // once.
    QTest::qWait(250);
    std::async(std::launch::async, cti, 1501, 1501).wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(pocitadlo.posted, 2);
    EXPECT_EQ(m.Text(0, 2), "1501");

    // The last read comes just before the stop; it waits for its frame when
    // the window is told the run has ended.
    std::async(std::launch::async, cti, 1502, 1502).wait();
    dvere.NastavBeh(false);
    EXPECT_EQ(m.Text(0, 2), "1502");
    EXPECT_EQ(Najdi<QLabel>(&okno, "Panel6")->text(), "Měření zastaveno");
    QTest::qWait(100);
    EXPECT_EQ(Najdi<QLabel>(&okno, "Panel6")->text(), "Měření zastaveno");
    qApp->removeEventFilter(&pocitadlo);
}

// An archive too big for the memory the viewer may take: the viewer says
// so, holds nothing of it, and the run in the same window goes on.
TEST(MereniOkna, AnArchiveTooBigForTheMemoryIsSaidWhileTheRunGoesOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=uint32,source=counter"));
    qxsim::PtyServer pty{sim};
    ASSERT_TRUE(pty.Start());
    Profil nastaveni;
    nastaveni.WriteString("Sériové porty", "COM2", pty.Path());
    ASSERT_EQ(nastaveni.Save(dir.path().toStdString() + "/QX_datalogger.ini"), "");
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    okno.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    PrepisujJakoPotvrd(okno);
    okno.show();
    TCFG c = VychoziCFG();
    c.COMx_Port = 2;
    c.RS485_Baud = 115200;
    c.RS485_Timeout = 100;
    c.PocetKanalu = 1;
    c.PeriodaMereni = 0;
    c.JmenoSouboru = "beh.csv";
    c.Volby = VolbaZahlavi | VolbaIndex;
    okno.Uloha() = c;
    okno.Kanaly() = VychoziKanaly();
    okno.Kanaly()[0].Adresa = 1;
    okno.Kanaly()[0].Format = "uint32";
    okno.ZapisOkno(c);
    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    ASSERT_TRUE(CekejNa([&] { return QFile::exists(dir.filePath("beh.csv")); }));
    okno.StringGrid1MouseUp(1, 2);
    ProhlizecArchivu* v = okno.Prohlizec();
    ASSERT_NE(v, nullptr);

    // 100,000 samples: 1.6 MB of columns against a bound of 256 KiB.
    QFile f(dir.filePath("velky.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Index;A\r\n");
    for (int i = 1; i <= 100000; ++i)
        f.write(QByteArray::number(i) + ";1,5\r\n");
    f.close();
    v->MezPameti_B = 256 << 10;
    v->PrahPozadi_B = 0; // on the reading thread, as a big archive is read
    bool konec = false, sData = true;
    QObject::connect(v, &ProhlizecArchivu::Nacteno, [&](bool d) { konec = true, sData = d; });
    v->OtevriNaPozadi({dir.filePath("velky.csv")});
    ASSERT_TRUE(CekejNa([&] { return konec; }));
    EXPECT_FALSE(sData);
    ASSERT_NE(v->Data(), nullptr);
    EXPECT_EQ(PametDat(*v->Data()), 0u);
    auto* zprava = Najdi<QLabel>(v, "LabelVynechano");
    EXPECT_EQ(zprava->text(), "Soubor je příliš velký: velky.csv; nic z něj nebylo načteno.");
    EXPECT_TRUE(zprava->isVisible());

    const uint32_t vzorku = okno.Beh().PocetVzorku();
    ASSERT_TRUE(CekejNa([&] { return okno.Beh().PocetVzorku() >= vzorku + 3; }));
    EXPECT_TRUE(okno.Beh().Bezi());
    EXPECT_EQ(Popis(Tlacitko(&okno, "Button2")), "Stop měření");
    // Within its bound the same window reads the run's archive again.
    v->MezPameti_B = 0;
    EXPECT_TRUE(v->Otevri({dir.filePath("beh.csv")}));
    EXPECT_GE(v->Data()->PocetRadku(), size_t(vzorku));
    okno.Button2Click();
    EXPECT_FALSE(okno.Beh().Bezi());
    pty.Stop();
}
