// qx-datalogger: the desktop program. The program folder (settings file, task
// files, default archive folder) is the executable's folder unless
// "--home DIR" names another.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "task/Regional.h"
#include "task/Slozka.h"
#include "ui/Hlavni.h"
#include "ui/ProhlizecArchivu.h"

namespace {

constexpr const char* kUsage =
    "Usage: qx-datalogger [--home DIR] [--start]\n"
    "       qx-datalogger --view FILE... [--channel N]... [--png OUT.png [--size WxH]]\n"
    "\n"
    "  --home DIR   program folder: settings file QX_datalogger.ini, task files and\n"
    "               the default archive folder (default: the executable's folder,\n"
    "               or ~/.local/share/qx-datalogger when that cannot be written)\n"
    "  --start      start a measurement as soon as the window is up\n"
    "  --view FILE...  open only the archive viewer on the archive FILE belongs to\n"
    "               (every numbered or time-stamped file of its scheme; several\n"
    "               files are joined as given; FOLDER/PREFIX names the files that\n"
    "               begin so); --channel N shows channel N\n"
    "               (from 0, repeatable); --png OUT.png renders the chart to a\n"
    "               picture (--size WxH, default 1200x600) and exits, without a\n"
    "               display\n"
    "  --help       this text\n"
    "  --version    the program version\n";

bool MaDisplej() {
    // Qt aborts without a display; say why in words instead.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

// $XDG_DATA_HOME/qx-datalogger, or ~/.local/share/qx-datalogger.
std::string UzivatelskaSlozka() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/qx-datalogger";
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : ".") + "/.local/share/qx-datalogger";
}

// The options of --view; `chyba` says what was wrong with them.
struct VolbyProhlizece {
    bool zapnuto = false;
    std::vector<std::string> soubory;
    std::vector<int> kanaly;
    std::string png;
    int sirka = 1200, vyska = 600;
    std::string chyba;
};

VolbyProhlizece VyjmiProhlizec(std::vector<std::string>& args) {
    VolbyProhlizece v;
    auto it = std::find(args.begin(), args.end(), "--view");
    if (it == args.end()) return v;
    v.zapnuto = true;
    std::vector<std::string> zbytek(args.begin(), it);
    for (++it; it != args.end(); ++it) {
        const std::string& a = *it;
        const bool dalsi = it + 1 != args.end();
        if (a == "--channel" || a == "--png" || a == "--size") {
            if (!dalsi) {
                v.chyba = a + " needs a value";
                break;
            }
            const std::string h = *++it;
            if (a == "--png") {
                v.png = h;
            } else if (a == "--channel") {
                char* e = nullptr;
                const long k = std::strtol(h.c_str(), &e, 10);
                if (h.empty() || *e || k < 0 || k > 1000) v.chyba = "--channel needs a channel number";
                else v.kanaly.push_back(int(k));
            } else if (std::sscanf(h.c_str(), "%dx%d", &v.sirka, &v.vyska) != 2 || v.sirka < 16 ||
                       v.vyska < 16 || v.sirka > 10000 || v.vyska > 10000) {
                v.chyba = "--size needs WIDTHxHEIGHT, for example 1200x600";
            }
        } else if (a.starts_with("-platform") || (a.starts_with("--") && a.size() > 2)) {
            zbytek.push_back(a);
        } else {
            v.soubory.push_back(a);
        }
    }
    if (v.soubory.empty() && v.chyba.empty()) v.chyba = "--view needs an archive file";
    args = zbytek;
    return v;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool chybiHodnota = false;
    const std::optional<std::string> home = VyjmiHome(args, &chybiHodnota);
    if (chybiHodnota) {
        std::fputs("qx-datalogger: --home needs a folder\n", stderr);
        return 1;
    }
    bool spustit = false;
    std::erase_if(args, [&](const std::string& a) { return a == "--start" && (spustit = true); });
    const VolbyProhlizece prohlizec = VyjmiProhlizec(args);
    if (!prohlizec.chyba.empty()) {
        std::fprintf(stderr, "qx-datalogger: %s; see qx-datalogger --help\n", prohlizec.chyba.c_str());
        return 1;
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::puts(Hlavni::Verze);
            return 0;
        }
    }
    if (!args.empty() && !args.front().starts_with("-platform")) {
        std::fprintf(stderr, "qx-datalogger: unknown argument \"%s\"; see qx-datalogger --help\n",
                     args.front().c_str());
        return 1;
    }
    if (prohlizec.zapnuto && !prohlizec.png.empty() && !MaDisplej()) {
        // A picture for a script needs no display.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (!MaDisplej()) {
        std::fputs(
            "qx-datalogger: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a desktop session, or under a virtual display: xvfb-run qx-datalogger\n",
            stderr);
        return 1;
    }
    if (prohlizec.zapnuto) {
        const RegionalSettings rs = RegionalSettings::FromEnvironment();
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("qx-datalogger"));
        QStringList soubory;
        for (const std::string& s : prohlizec.soubory) soubory << QString::fromLocal8Bit(s.c_str());
        ProhlizecArchivu okno(rs);
        const bool data = okno.Otevri(soubory, prohlizec.kanaly);
        const QString vynechano = okno.TextVynechani();
        if (!vynechano.isEmpty()) std::fprintf(stderr, "%s\n", vynechano.toLocal8Bit().constData());
        if (!prohlizec.png.empty()) {
            if (!data) {
                std::fputs("qx-datalogger: no samples to draw\n", stderr);
                return 1;
            }
            if (!okno.UlozObrazek(QString::fromLocal8Bit(prohlizec.png.c_str()), prohlizec.sirka,
                                  prohlizec.vyska)) {
                std::fprintf(stderr, "qx-datalogger: cannot write \"%s\"\n", prohlizec.png.c_str());
                return 1;
            }
            return 0;
        }
        okno.show();
        return app.exec();
    }

    std::string slozka = SlozkaProgramu(home, SlozkaSpustitelneho());
    if (!home && ::access(slozka.c_str(), W_OK) != 0) {
        // Installed into a system folder: keep tasks and settings where the
        // user may write, instead of failing every save.
        slozka = UzivatelskaSlozka();
    }
    std::error_code ec;
    std::filesystem::create_directories(slozka, ec);
    if (!std::filesystem::is_directory(slozka, ec)) {
        std::fprintf(stderr, "qx-datalogger: the program folder \"%s\" cannot be created\n",
                     slozka.c_str());
        return 1;
    }

    // The regional settings are read once here and handed down.
    const RegionalSettings rs = RegionalSettings::FromEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qx-datalogger"));
    QApplication::setApplicationVersion(QString::fromLatin1(Hlavni::Verze));
    Hlavni okno(rs, slozka);
    okno.Ukaz();
    if (spustit) QTimer::singleShot(0, &okno, [&okno] { okno.Button2Click(); });
    return app.exec();
}
