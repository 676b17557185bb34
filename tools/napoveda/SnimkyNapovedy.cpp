// The user guide's screenshots, made at build time on the offscreen
// platform: the real windows with the content a user sees, in the language
// of the guide (the program's own translation for English).
//   qx_snimky_napovedy cs|en OUTDIR
// The main window measures a task of five channels on the module simulator
// (in process, on a pseudo-terminal) with the live chart and "Diagnostika"
// open beside it; the module scan runs against the same simulator; the
// viewer shows a generated day with noise, steps and a stop. Every picture
// is written beside its name and renamed over it, so a failed run leaves the
// old set or none, never half a picture.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "archive/Cteni.h"
#include "engine/Mereni.h"
#include "task/Nastaveni.h"
#include "tests/common/FalesnySystem.h"
#include "tools/napoveda/DenDemoDat.h"
#include "tools/napoveda/SnimkyDemo.h"
#include "tools/sim/Simulator.h"
#include "ui/DefiniceKanalu.h"
#include "ui/Diagnostika.h"
#include "ui/Graf.h"
#include "ui/Hlavni.h"
#include "ui/Jazyk.h"
#include "ui/NastaveniKanalu.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/PublikovaniMqtt.h"
#include "ui/VyberPortu.h"
#include "ui/VyhledatModuly.h"
#include "ui/ZivyGraf.h"

namespace {

QString g_vystup;

// Waits for `hotovo` at most `ms`; false when it never came.
template <class F> bool CekejNa(F hotovo, int ms) {
    QElapsedTimer t;
    t.start();
    while (!hotovo()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool Uloz(QWidget* w, const char* jmeno) {
    QApplication::processEvents();
    const QString cesta = g_vystup + QLatin1Char('/') + QLatin1String(jmeno);
    QSaveFile f(cesta);
    if (!f.open(QIODevice::WriteOnly) || !w->grab().save(&f, "PNG") || !f.commit()) {
        std::fprintf(stderr, "qx_snimky_napovedy: cannot write %s\n", cesta.toUtf8().constData());
        return false;
    }
    return true;
}

// The task of the pictures: five modules as the demo's, measured as often
// as the line allows (period "vše"), into a CSV file.
std::string Uloha(bool anglicky) {
    const TJmenaDemo cesky = JmenaDemoCesky();
    const TJmenaDemo jmena = anglicky ? TJmenaDemo{"Oven temperature", "Pressure [bar]", "Pieces",
                                                   "Flow [l/min]", "Input states"}
                                      : cesky;
    const char* formaty[] = {"float32", "float32", "uint32", "uint32", "bool32"};
    const int desetiny[] = {2, 3, 0, 1, 0};
    const char* k[] = {"1", "1", "1", "0.1", "1"};
    std::string t = "[Připojení]\nRozhraní=COMx\nČíslo portu COMx=1\nRS-485 rychlost=9600\n"
                    "RS-485 timeout=200\nRS-485 opakování=1\n\n"
                    "[Konfigurace]\nPerioda měření=0\nPočet kanálů=5\nJméno souboru=mereni.csv\n"
                    "Volby=15\nChybová hodnota=0\nPočet měření=0\nTyp archivu=0\n"
                    "Adresář archivu=\nPrefix souboru=QX_\nTyp souboru=1\nPočet souborů=10\n"
                    "Počet záznamů na soubor=100\n";
    for (int i = 0; i < 5; ++i)
        t += "\n[Ch" + std::to_string(i) + "]\nNázev=" + jmena[size_t(i)] +
             "\nAdresa=" + std::to_string(i + 1) + "\nPeriferie=0\nFormát=" + formaty[i] +
             "\nDesetinná místa=" + std::to_string(desetiny[i]) + "\nKonstanta K=" + k[i] +
             "\nKonstanta Q=0\nMaska=-1\nPosun=0\n";
    return t;
}

bool ZapisSoubor(const std::string& cesta, const std::string& text) {
    std::ofstream f(cesta, std::ios::binary);
    f << text;
    f.close();
    return bool(f);
}

// The main window measuring, the live chart, "Diagnostika", the channel
// dialogs on the task, MQTT and the scan.
bool OknaMereni(const std::string& home, bool anglicky) {
    qxsim::Simulator sim;
    std::string chyba;
    // The demo's modules, faster waves, a sixth module the task does not
    // read yet (the scan offers it), and a few bad answers and silences
    // for "Diagnostika" to count.
    if (!sim.Configure(
            "module=1,format=float32,source=sine,value=182.5,amp=12,period=6,decimals=2 "
            "module=2,format=float32,source=sine,value=2.45,amp=0.35,period=4,decimals=3 "
            "module=3,format=uint32,source=counter,value=1000,step=1 "
            "module=4,format=uint32,source=ramp,value=120,step=7 "
            "module=5,format=bool32,source=bits,value=0x0F,rotate=1 "
            "module=7,format=uint32,source=const,value=42 "
            "fault=2,kind=crc,after=30,count=2 fault=4,kind=silence,after=40,count=2 line=9600",
            &chyba)) {
        std::fprintf(stderr, "qx_snimky_napovedy: simulator: %s\n", chyba.c_str());
        return false;
    }
    qxsim::PtyServer pty(sim);
    if (!pty.Start(&chyba)) {
        std::fprintf(stderr, "qx_snimky_napovedy: simulator: %s\n", chyba.c_str());
        return false;
    }
    if (!ZapisSoubor(home + "/QX_datalogger.ini",
                     "[Měřicí úloha]\nJméno=Demo.qx\n\n[Sériové porty]\nCOM1=" + pty.Path() +
                         "\n") ||
        !ZapisSoubor(home + "/Demo.qx", Uloha(anglicky)))
        return false;

    const RegionalSettings rs = RegionalSettings::Czech();
    Hlavni hlavni(rs, home);
    hlavni.Dotazy().Potvrd = [](const QString&, const QString&) { return true; };
    hlavni.Dotazy().PrepsatSoubor = [](const QString&, const QString&) {
        return FrontEnd::Odpoved::Prepsat;
    };
    // Wide enough for the channels' names in either language.
    hlavni.resize(std::max(hlavni.width(), 1060), hlavni.height());
    hlavni.show();
    QApplication::processEvents();

    // The scan first: it needs the line to itself.
    {
        VyhledatModuly d(hlavni.Uloha(), NactiZarizeni(home), rs);
        d.NastavKanaly(hlavni.Kanaly(), hlavni.Uloha().PocetKanalu);
        d.findChild<QSpinBox*>(QStringLiteral("SpinOd"))->setValue(1);
        d.findChild<QSpinBox*>(QStringLiteral("SpinDo"))->setValue(8);
        // Room for "already in the task: …" with the longest name.
        d.resize(std::max(d.width(), 760), d.height());
        d.show();
        d.Hledej();
        if (!CekejNa([&] { return !d.Bezi(); }, 30000)) return false;
        Cekej(200);
        if (!Uloz(&d, "vyhledat.png")) return false;
    }

    hlavni.Button2Click();
    if (!hlavni.Beh().Bezi()) {
        std::fprintf(stderr, "qx_snimky_napovedy: the measurement did not start: %s\n",
                     hlavni.Stav().toUtf8().constData());
        return false;
    }
    // The live chart collects only while it is open.
    hlavni.OtevriTrend(0);
    hlavni.Trend()->ZobrazKanal(1);
    hlavni.Trend()->resize(900, 520);
    hlavni.Trend()->findChild<QSpinBox*>(QStringLiteral("SpinMinut"))->setValue(1);
    hlavni.Trend()->findChild<QCheckBox*>(QStringLiteral("CheckBoxVlastniOsy"))->setChecked(true);
    if (!CekejNa([&] { return hlavni.Beh().PocetVzorku() >= 20; }, 30000)) return false;
    Cekej(8000);
    // The main window with a good read last (the faults are behind).
    QLabel* panel = hlavni.findChild<QLabel*>(QStringLiteral("Panel6"));
    CekejNa(
        [&] {
            return !panel || !(panel->text().startsWith(QStringLiteral("CHYB")) ||
                               panel->text().startsWith(QStringLiteral("ERR")));
        },
        5000);
    Cekej(400);
    if (!Uloz(&hlavni, "hlavni.png")) return false;

    hlavni.OtevriDiagnostiku(0);
    Diagnostika* diag = hlavni.DiagnostikaOkno();
    diag->findChild<QTabWidget*>(QStringLiteral("TabDiagnostika"))->setCurrentIndex(1);
    Cekej(700);
    // Every column of the channel table in view.
    // (twice: the columns fit their contents again at the next refresh).
    if (auto* t = diag->findChild<QTableView*>(QStringLiteral("TabulkaKanalu"))) {
        for (int i = 0; i < 2; ++i) {
            diag->resize(diag->width() - t->viewport()->width() + t->horizontalHeader()->length() +
                             24,
                         diag->height());
            Cekej(600);
        }
    }
    if (!Uloz(diag, "diagnostika.png")) return false;
    diag->close();

    // The chart as it stands: seconds of a run on a minute's axis, so the
    // picture shows the run from its start (as a drag over the axis would).
    ZivyGraf* trend = hlavni.Trend();
    trend->Obnov();
    Graf& g = trend->Grafu();
    if (const TDataArchivu* d = g.Data(); d && d->PocetRadku() > 1)
        g.NastavRozsah(d->X.front(), d->X.back());
    Cekej(300);
    if (!Uloz(trend, "trend.png")) return false;
    trend->close();

    hlavni.Button2Click(); // stop
    CekejNa([&] { return !hlavni.Beh().Bezi(); }, 10000);
    Cekej(200);

    {
        DefiniceKanalu d(rs);
        d.Kanal = hlavni.Kanaly();
        d.PocetKanalu = hlavni.Uloha().PocetKanalu;
        d.show();
        if (!Uloz(&d, "definice.png")) return false;
    }
    {
        NastaveniKanalu d(rs);
        d.JedenKanal = hlavni.Kanaly()[3];
        d.show();
        if (!Uloz(&d, "kanal.png")) return false;
    }
    {
        PublikovaniMqtt d;
        d.Mqtt = VychoziMqtt();
        d.Mqtt.Zapnuto = true;
        d.Mqtt.Uzivatel = "linka3";
        d.Mqtt.SouborHesla = "mqtt-heslo.txt";
        d.JmenoUlohy = "Demo.qx";
        d.Slozka = home;
        d.Zobraz();
        d.show();
        if (!Uloz(&d, "mqtt.png")) return false;
    }
    hlavni.close();
    return true;
}

// The port chooser over a computer with a USB converter and a serial port.
bool VyberPortuSnimek(const std::string& home) {
    namespace fs = std::filesystem;
    qxtest::FalesnySystem s(fs::path(home) / "strom");
    s.UsbAdapter("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "USB-RS485 Cable", "A10K5Z", 1);
    s.Uart("ttyS0", 4);
    s.OdkazById("usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0", "ttyUSB0");
    qxtest::HraneJadro j;
    j.porty["ttyUSB0"] = {true, true, true, true};
    j.porty["ttyS0"] = {false, false, true, false};
    const std::string program = home + "/porty";
    fs::create_directories(program);
    VyberPortu d(1, program, QString::fromStdString((s.Dev() / "ttyS0").string()), nullptr,
                 s.Koreny(), &j);
    d.show();
    d.Vyber(0);
    // The tree stands in for the computer's own: its texts as there, with
    // the device paths under /dev.
    const QString koren = QString::fromStdString(fs::path(home).string() + "/strom");
    for (QLabel* l : d.findChildren<QLabel*>())
        l->setText(l->text().replace(koren, QString()));
    auto* seznam = d.findChild<QTableWidget*>(QStringLiteral("SeznamPortu"));
    for (int r = 0; r < seznam->rowCount(); ++r)
        for (int c = 0; c < seznam->columnCount(); ++c)
            if (QTableWidgetItem* i = seznam->item(r, c))
                i->setText(i->text().replace(koren, QString()));
    // Wide enough for every column: the dialog's frame around the list's
    // view, and the columns in it at the width of their contents.
    QApplication::processEvents();
    seznam->horizontalHeader()->setStretchLastSection(false);
    seznam->resizeColumnsToContents();
    const int okraj = d.width() - seznam->viewport()->width();
    d.resize(okraj + seznam->horizontalHeader()->length() + 24, 300);
    seznam->horizontalHeader()->setStretchLastSection(true);
    return Uloz(&d, "porty.png");
}

// The viewer on a generated day: first view with the cursor in the
// afternoon, then zoomed to the stop at noon.
bool Prohlizec(const std::string& home, bool anglicky) {
    const std::string den = home + "/den.csv";
    const TJmenaDemo jmena = anglicky ? TJmenaDemo{"Oven temperature", "Pressure [bar]", "Pieces",
                                                   "Flow [l/min]", "Input states"}
                                      : JmenaDemoCesky();
    ProhlizecArchivu v(RegionalSettings::Czech());
    if (!DenDemoDat(den, jmena) || !UkazDenDemo(v, den)) return false;
    if (!Uloz(&v, "prohlizec.png")) return false;
    PriblizKZastavce(v);
    return Uloz(&v, "prohlizec-zoom.png");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "cs") && std::strcmp(argv[1], "en"))) {
        std::fputs("usage: qx_snimky_napovedy cs|en OUTDIR\n", stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const bool anglicky = !std::strcmp(argv[1], "en");
    QString chyba;
    if (!NactiPreklady(app, anglicky ? Jazyk::Anglictina : Jazyk::Cestina, &chyba) && anglicky) {
        std::fprintf(stderr, "qx_snimky_napovedy: %s\n", chyba.toUtf8().constData());
        return 1;
    }
    g_vystup = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_vystup);
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    const std::string home = tmp.path().toStdString();
    const bool ok =
        OknaMereni(home, anglicky) && VyberPortuSnimek(home) && Prohlizec(home, anglicky);
    return ok ? 0 : 1;
}
