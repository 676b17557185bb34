// qx-datalogger: the desktop program. The program folder (settings file, task
// files, default archive folder, a copy of the help document) is chosen by
// SlozkaProgramuDesktopu: --home, a portable copy's or the build tree's
// executable folder, else the user's data folder.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Pouziti.h"
#include "task/Regional.h"
#include "task/Slozka.h"
#include "ui/Hlavni.h"
#include "ui/Jazyk.h"
#include "ui/ProhlizecArchivu.h"

namespace {

// True as soon as one of the three variables is set and non-empty. QT_QPA_PLATFORM counts too,
// since main sets it to offscreen for a --png picture.
bool MaDisplej() {
    // Qt aborts without a display; say why in words instead.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* s = std::getenv(v);
        // An empty value, as in DISPLAY=, counts as unset.
        if (s && *s) return true;
    }
    return false;
}

// The options of --view; `chyba` says what was wrong with them.
struct VolbyProhlizece {
    bool zapnuto = false;
    // Every word after --view that is not a value, a long option or -platform, in the order given.
    std::vector<std::string> soubory;
    // In the order given, with duplicates kept. Empty when no --channel was given.
    std::vector<int> kanaly;
    std::string png;
    // Used for --png when --size is absent.
    int sirka = 1200, vyska = 600;
    // Empty when the options are usable. A bad --channel does not stop the parsing, so a later
    // problem replaces its message.
    std::string chyba;
};

// Words before --view, and long options after it, go back into args for main's checks; the rest is
// the viewer's. Example: "--view a.dbf --channel 2 --help" gives soubory {a.dbf}, kanaly {2}, and
// args {--help}, so main prints the usage text.
VolbyProhlizece VyjmiProhlizec(std::vector<std::string>& args) {
    VolbyProhlizece v;
    // Without --view, args stays as it was and zapnuto stays false.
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
            // The next word is taken as the value even when it looks like an option, so "--png
            // --size" names the picture "--size".
            const std::string h = *++it;
            if (a == "--png") {
                v.png = h;
            } else if (a == "--channel") {
                char* e = nullptr;
                // Base 10, and the whole word must be digits: "3x" or "" is refused, and so is a
                // channel above 1000.
                const long k = std::strtol(h.c_str(), &e, 10);
                if (h.empty() || *e || k < 0 || k > 1000)
                    v.chyba = "--channel needs a channel number";
                else
                    v.kanaly.push_back(int(k));
            } else if (std::sscanf(h.c_str(), "%dx%d", &v.sirka, &v.vyska) != 2 || v.sirka < 16 ||
                       v.vyska < 16 || v.sirka > 10000 || v.vyska > 10000) {
                // "1200x600" gives 1200 and 600. Each side must be from 16 to 10000, so "10x600"
                // is refused.
                v.chyba = "--size needs WIDTHxHEIGHT, for example 1200x600";
            }
        } else if (a.starts_with("-platform") || (a.starts_with("--") && a.size() > 2)) {
            // These go back to main, which prints help or version, or reports the word as unknown.
            zbytek.push_back(a);
        } else {
            v.soubory.push_back(a);
        }
    }
    // An error found earlier keeps its own message.
    if (v.soubory.empty() && v.chyba.empty()) v.chyba = "--view needs an archive file";
    args = zbytek;
    return v;
}

// A missing translation is told on stderr; the window then shows what it has.
void NactiPrekladyNeboRekni(QApplication& app, Jazyk jazyk) {
    QString chyba;
    // chyba is read only when loading fails. It is converted to the local 8-bit encoding for the
    // terminal.
    if (!NactiPreklady(app, jazyk, &chyba))
        std::fprintf(stderr, "qx-datalogger: %s\n", chyba.toLocal8Bit().constData());
}

} // namespace

// Each option is taken out of args before the next check, so what remains is only Qt's -platform
// or an error. Every usage error exits with 1 before any window or folder is made.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool chybiHodnota = false;
    // chybiHodnota is set when --home comes last, with no folder after it.
    const std::optional<std::string> home = VyjmiHome(args, &chybiHodnota);
    if (chybiHodnota) {
        std::fputs("qx-datalogger: --home needs a folder\n", stderr);
        return 1;
    }
    const std::optional<std::string> lang = VyjmiVolbu(args, "--lang", &chybiHodnota);
    std::optional<Jazyk> volbaJazyka;
    if (lang) volbaJazyka = JazykZeJmena(*lang);
    // Covers both a missing value and a name JazykZeJmena does not accept.
    if (chybiHodnota || (lang && !volbaJazyka)) {
        std::fputs("qx-datalogger: --lang needs cs or en\n", stderr);
        return 1;
    }
    const Jazyk jazyk = JazykProstredi(volbaJazyka);
    bool spustit = false, cesty = false;
    // The && sets spustit only for a matching word, and the lambda returns true so that word is
    // erased. Every copy of --start goes, so VyjmiProhlizec never takes it for an archive file.
    std::erase_if(args, [&](const std::string& a) { return a == "--start" && (spustit = true); });
    std::erase_if(args, [&](const std::string& a) { return a == "--paths" && (cesty = true); });
    const VolbyProhlizece prohlizec = VyjmiProhlizec(args);
    if (!prohlizec.chyba.empty()) {
        std::fprintf(stderr, "qx-datalogger: %s; see qx-datalogger --help\n",
                     prohlizec.chyba.c_str());
        return 1;
    }
    // Help and version are found anywhere among the remaining words, ahead of any unknown word.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kPouziti, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("qx-datalogger %s\n", Hlavni::Verze);
            return 0;
        }
    }
    // Only the first leftover word is checked; a leading -platform and whatever follows it pass on
    // to Qt.
    if (!args.empty() && !args.front().starts_with("-platform")) {
        std::fprintf(stderr, "qx-datalogger: unknown argument \"%s\"; see qx-datalogger --help\n",
                     args.front().c_str());
        return 1;
    }
    const TSlozkaProgramu slozka =
        SlozkaProgramuDesktopu(home, SlozkaSpustitelneho(), QX_SLOZKA_SESTAVENI,
                               std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const std::string napoveda = CestaVeSlozce(slozka.Slozka, JmenoNapovedy(jazyk));
    // Answers before the display check, so it also works without a desktop session.
    if (cesty) {
        // For support: where this start would keep its files; nothing is created.
        std::printf("program folder: %s (%s)\n", slozka.Slozka.c_str(),
                    PopisDruhuSlozky(slozka.Druh));
        std::printf("settings file:  %s\n",
                    CestaVeSlozce(slozka.Slozka, "QX_datalogger.ini").c_str());
        std::printf("help document:  %s\n", napoveda.c_str());
        return 0;
    }
    // Only when no display is set; an existing display is kept for the picture.
    if (prohlizec.zapnuto && !prohlizec.png.empty() && !MaDisplej()) {
        // A picture for a script needs no display.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Checked again after the offscreen fallback, so a --png run passes here.
    if (!MaDisplej()) {
        std::fputs(
            "qx-datalogger: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a desktop session, or under a virtual display: xvfb-run qx-datalogger\n",
            stderr);
        return 1;
    }
    // The viewer neither creates the program folder nor copies the help documents.
    if (prohlizec.zapnuto) {
        const RegionalSettings rs = RegionalSettings::FromEnvironment();
        // Qt gets the untouched argc and argv, so it reads -platform itself.
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("qx-datalogger"));
        NactiPrekladyNeboRekni(app, jazyk);
        QStringList soubory;
        for (const std::string& s : prohlizec.soubory)
            soubory << QString::fromLocal8Bit(s.c_str());
        ProhlizecArchivu okno(rs);
        // data is false when no samples were loaded; a picture is then refused.
        const bool data = okno.Otevri(soubory, prohlizec.kanaly);
        const QString vynechano = okno.TextVynechani();
        if (!vynechano.isEmpty()) std::fprintf(stderr, "%s\n", vynechano.toLocal8Bit().constData());
        // In picture mode no window is shown and the event loop never runs.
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

    // Errors go to ec, so neither call throws. A folder that already exists passes the
    // is_directory test.
    std::error_code ec;
    std::filesystem::create_directories(slozka.Slozka, ec);
    if (!std::filesystem::is_directory(slozka.Slozka, ec)) {
        std::fprintf(stderr, "qx-datalogger: the program folder \"%s\" cannot be created\n",
                     slozka.Slozka.c_str());
        return 1;
    }
    // The help documents as installed, copied for "Nápověda" in the program folder.
    for (const Jazyk j : {Jazyk::Cestina, Jazyk::Anglictina}) {
        // Both languages are copied whatever language is chosen. A failed copy is reported but
        // does not stop the start.
        const std::string jmeno = JmenoNapovedy(j);
        const std::string zdroj = CestaVeSlozce(SlozkaDatProgramu(), jmeno);
        if (!ObnovKopii(zdroj, CestaVeSlozce(slozka.Slozka, jmeno)))
            std::fprintf(stderr,
                         "qx-datalogger: cannot copy the help document \"%s\" into \"%s\"\n",
                         zdroj.c_str(), slozka.Slozka.c_str());
    }

    // The regional settings are read once here and handed down.
    const RegionalSettings rs = RegionalSettings::FromEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qx-datalogger"));
    QApplication::setApplicationVersion(QString::fromLatin1(Hlavni::Verze));
    NactiPrekladyNeboRekni(app, jazyk);
    Hlavni okno(rs, slozka.Slozka);
    okno.Ukaz();
    // With a zero delay the click runs once the event loop starts, after the window is shown. okno
    // lives until app.exec returns.
    if (spustit) QTimer::singleShot(0, &okno, [&okno] { okno.Button2Click(); });
    return app.exec();
}
