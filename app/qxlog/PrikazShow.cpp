// qxlog show TASK: the task as the desktop program loads it at start, printed
// as the text its save would write into a new, empty task file.
#include "app/qxlog/Prikazy.h"

#include "app/qxlog/Uloha.h"
#include "engine/Statistika.h"
#include "task/Profil.h"
#include "task/Regional.h"
#include "task/SouborUlohy.h"
#include "task/Uloha.h"

#include <cstdio>
#include <optional>

int CmdShow(const QxlogArgs& args) {
    if (args.words.size() != 1) {
        std::fputs("Usage: qxlog show TASK\n", stderr);
        return ExitUsage;
    }
    const std::string& cesta = args.words[0];

    // The task file is given as a path, so it is read from there whatever the
    // program folder is; the program folder holds nothing this command needs.
    const RegionalSettings rs = RegionalSettings::FromEnvironment();
    TNacteniUlohy nacteni;
    const std::optional<TDokument> d = NactiDokumentQxlog(cesta, rs, nacteni);
    if (!d) return ExitFailed;
    const TCFG& cfg = d->Uloha;
    const TPoleKanal& kanaly = d->Kanaly;
    if (!nacteni.MaRozhrani)
        std::fprintf(stderr,
                     "qxlog: %s has no \"Rozhraní\" in [Připojení]; the default task is shown\n",
                     cesta.c_str());
    if (!nacteni.MaKanaly)
        std::fprintf(stderr,
                     "qxlog: %s has no \"Adresa\" in [Ch0]; the default channels are shown\n",
                     cesta.c_str());

    // Standard output stays the task file; the warning goes beside it.
    VarujPredCyklem(OdhadCykluUs(cfg, kanaly), cfg, "a poll cycle is expected to take");

    Profil novy;
    ZapisUlohu(novy, cfg);
    ZapisKanaly(novy, cfg, kanaly, rs);
    std::string text = novy.Utf8Text("\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
        std::perror("qxlog: standard output");
        return ExitFailed;
    }
    return ExitOk;
}
