#pragma once
// The program settings file "QX_datalogger.ini" in the program folder: the
// remembered task name (section "Měřicí úloha") and where the drivers find
// their devices and libraries (sections "Sériové porty" and "Knihovny").

#include "task/Profil.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

#include <string>

inline constexpr const char* JmenoNastaveni = "QX_datalogger.ini";

// Path of the settings file in the program folder.
std::string CestaNastaveni(const std::string& slozka);

// 1 when "Jméno" of "Měřicí úloha" was found and taken into JmenoUlohy,
// 0 when it was not (cfg unchanged).
int NactiNastaveni(const std::string& slozka, TCFG& cfg);
// Writes JmenoUlohy as "Jméno"; creates the file when missing, keeps all
// other lines. Empty text on success, otherwise a message for the user.
std::string UlozNastaveni(const std::string& slozka, const TCFG& cfg);

// Device paths of the serial ports and the library files, with the defaults
// of TZarizeni for whatever the file does not say. A missing or unreadable
// file gives the defaults. When "FTD2XX" names no file, FTD2XXJadro is the
// library on the kernel's FTDI driver in slozka_knihoven (none when empty);
// NactiZarizeni takes the programs' library folder for it.
TZarizeni NactiZarizeni(const std::string& slozka);
TZarizeni CtiZarizeni(const Profil& p, const std::string& slozka_knihoven = {});

// Writes "COM<n>" = cesta in "Sériové porty" (the port chosen from the list
// of serial devices); creates the file when missing, keeps all other lines.
// Empty text on success, otherwise a message for the user.
std::string UlozCestuPortu(const std::string& slozka, int n, const std::string& cesta);
