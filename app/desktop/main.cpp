// qx-datalogger: the desktop program. The program folder (settings file, task
// files, default archive folder) is the executable's folder unless
// "--home DIR" names another.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "task/Regional.h"
#include "task/Slozka.h"
#include "ui/Hlavni.h"

namespace {

constexpr const char* kUsage =
    "Usage: qx-datalogger [--home DIR]\n"
    "\n"
    "  --home DIR   program folder: settings file QX_datalogger.ini, task files and\n"
    "               the default archive folder (default: the executable's folder,\n"
    "               or ~/.local/share/qx-datalogger when that cannot be written)\n"
    "  --start      start a measurement as soon as the window is up\n"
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
    if (!MaDisplej()) {
        std::fputs(
            "qx-datalogger: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a desktop session, or under a virtual display: xvfb-run qx-datalogger\n",
            stderr);
        return 1;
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
