#pragma once
// The program folder: the folder that holds "QX_datalogger.ini", the task
// files and, when the task names none, the archive files. The desktop program
// uses the folder of its executable, qxlog the folder of the task file it is
// given; "--home DIR" on either command line sets another.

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
// Folder of a file path, made absolute against the current folder.
std::string SlozkaSouboru(const std::string& cesta);
// The program folder: home (made absolute) when given, else the fallback.
std::string SlozkaProgramu(const std::optional<std::string>& home, const std::string& vychozi);
// Takes "--home DIR" or "--home=DIR" out of the arguments, wherever it is;
// the last one counts. Sets *missingValue when "--home" ends the line.
std::optional<std::string> VyjmiHome(std::vector<std::string>& args, bool* missingValue = nullptr);
// A name inside the program folder; the name is appended as it stands.
std::string CestaVeSlozce(const std::string& slozka, const std::string& jmeno);
// Folder of the archive files: AdresarArchivu, or the program folder when empty.
std::string SlozkaArchivu(const std::string& slozka, const TCFG& cfg);
