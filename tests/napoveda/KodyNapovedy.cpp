// qx_kody_napovedy cs|en: every bus code a user can meet, with its text as
// the desktop program shows it in that language, one "CODE<TAB>TEXT" a line.
// napoveda.sh checks that the troubleshooting chapter of each user guide
// names them all with these texts.
//
// The codes: 1 to 13 (shared by every interface; the transfers report 1 to 9
// as they are), and of each interface's range base + 10 to base + 12 and its
// own codes from base + 13 on. Base + 1 to base + 9 are never reported.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bus/Kody.h"
#include "bus/Rozhrani.h"
#include "ui/Jazyk.h"
#include "ui/TextyJadra.h"

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "cs") && std::strcmp(argv[1], "en"))) {
        std::fputs("usage: qx_kody_napovedy cs|en\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QString chyba;
    if (!NactiPreklady(app, std::strcmp(argv[1], "en") ? Jazyk::Cestina : Jazyk::Anglictina,
                       &chyba) &&
        !std::strcmp(argv[1], "en")) {
        std::fprintf(stderr, "qx_kody_napovedy: %s\n", chyba.toUtf8().constData());
        return 1;
    }
    std::map<uint32_t, std::string> kody;
    for (uint8_t druh = 0; druh < PocetDruhuRozhrani; ++druh) {
        if (!OvladacDruhu(druh)) {
            std::fprintf(stderr, "qx_kody_napovedy: no driver of interface kind %u\n", druh);
            return 1;
        }
        for (uint32_t kod = 1; kod < 1000; ++kod) {
            const bool spolecny = kod <= KodChybaSouboru;
            if (!spolecny && (kod < 100 || kod % 100 < PosunPameti)) continue;
            const std::string text = TextKoduRozhrani(druh, kod);
            if (text == TextNeznamyKod || text == TextNeznamyChybovyKod) continue;
            kody[kod] = PrelozJadro(text).toStdString();
        }
    }
    for (const auto& [kod, text] : kody)
        std::printf("%u\t%s\n", kod, text.c_str());
    return 0;
}
