#pragma once
// The program folder: the folder that holds "QX_datalogger.ini", the task
// files and, when the task names none, the archive files. qxlog uses the
// folder of the task file it is given; the desktop program the folder
// SlozkaProgramuDesktopu chooses; "--home DIR" on either command line sets
// another.

#include "task/Uloha.h"

#include <optional>
#include <string>
#include <vector>

// Folder of the running executable (from /proc/self/exe); the current folder
// when that cannot be read.
std::string SlozkaSpustitelneho();
// The programs' library folder, where the libraries installed with them
// live: the same way from the executable's folder both when installed
// (bin/ to lib/ or lib/<multiarch>/) and in the build tree, which keeps that
// layout.
std::string SlozkaKnihovenProgramu();
// The programs' data folder (the help documents), found the same way:
// share/qx-datalogger beside bin/ when installed, and in the build tree.
std::string SlozkaDatProgramu();
// Brings a copy up to date: copies `zdroj` to `cil` when `cil` is missing,
// differs in size or is older. False when the copy was needed and failed
// (the old copy then stays); true also when there is no `zdroj`.
bool ObnovKopii(const std::string& zdroj, const std::string& cil);
// Folder of a file path, made absolute against the current folder.
std::string SlozkaSouboru(const std::string& cesta);
// The program folder: home (made absolute) when given, else the fallback.
std::string SlozkaProgramu(const std::optional<std::string>& home, const std::string& vychozi);
// Takes "--home DIR" or "--home=DIR" out of the arguments, wherever it is;
// the last one counts. Sets *missingValue when "--home" ends the line.
std::optional<std::string> VyjmiHome(std::vector<std::string>& args, bool* missingValue = nullptr);
// The same for any option with a value ("--lang en", "--lang=en").
std::optional<std::string> VyjmiVolbu(std::vector<std::string>& args, const std::string& volba,
                                      bool* missingValue = nullptr);
// How the desktop program came to its program folder.
enum class DruhSlozky {
    Home,      // --home DIR
    Prenosna,  // a portable copy: QX_datalogger.ini beside the executable
    Sestaveni, // run from the build tree
    Instalace, // installed: the user's data folder
};
struct TSlozkaProgramu {
    std::string Slozka;
    DruhSlozky Druh;
};
// --home wins; a settings file beside the executable keeps the executable's
// folder, and so does an executable inside the build tree `slozkaSestaveni`;
// an installed program keeps its files in $XDG_DATA_HOME/qx-datalogger
// (~/.local/share/qx-datalogger when XDG_DATA_HOME is unset or relative),
// whether or not its bin folder can be written. `xdgDataHome` and `domov`
// are the environment's values, null when unset.
TSlozkaProgramu SlozkaProgramuDesktopu(const std::optional<std::string>& home,
                                       const std::string& slozkaSpustitelneho,
                                       const std::string& slozkaSestaveni, const char* xdgDataHome,
                                       const char* domov);
// English, for the support line of --paths.
const char* PopisDruhuSlozky(DruhSlozky d);

// A name inside the program folder; the name is appended as it stands.
std::string CestaVeSlozce(const std::string& slozka, const std::string& jmeno);
// Folder of the archive files: AdresarArchivu, or the program folder when
// empty. Tasks come from Windows too: a relative folder is taken inside the
// program folder (never the process's working folder) and a backslash is a
// separator. A folder on a drive ("D:\Měření\") or a network share
// ("\\server\share") cannot exist here: nullopt.
std::optional<std::string> SlozkaArchivu(const std::string& slozka, const TCFG& cfg);
