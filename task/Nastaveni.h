#pragma once
// The program settings file "QX_datalogger.ini" in the program folder: the
// remembered task name (section "Měřicí úloha"), where the drivers find
// their devices and libraries (sections "Sériové porty" and "Knihovny"), and
// where the desktop's main window was (section "Okno").

#include "task/Profil.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

#include <optional>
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

// The external archive viewer that a click in the value grid starts: key
// "Prohlížeč" of section "Programy", a program file. A path that is not
// absolute is taken inside the program folder, never in the working folder
// or along PATH. Empty when the key is missing or empty.
std::string NactiProhlizec(const std::string& slozka);

// How long a written sample may wait to be synced to the disk during a run:
// key "Synchronizace" of section "Archiv", milliseconds; 0 syncs after every
// sample. The default 1000 when the file or the key is missing; a value out
// of 0..3600000 is brought into that range.
inline constexpr int32_t VychoziSynchronizace_ms = 1000;
inline constexpr int32_t MaxSynchronizace_ms = 3600000;
int32_t NactiSynchronizaci(const std::string& slozka);

// The main window's last place: the position of its frame and the size of
// its inside, in the desktop's logical pixels, and whether it was maximized.
struct TOkno {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Sirka = 0;
    int32_t Vyska = 0;
    bool Maximalizovano = false;
    bool operator==(const TOkno&) const = default;
};
// Nothing when the file holds no complete place (a first start); a size
// that is not positive counts as none.
std::optional<TOkno> NactiOkno(const std::string& slozka);
// Writes the place, keeping every other line; with `jenStav` only whether
// the window is maximized (the place it will come back to stays as written).
std::string UlozOkno(const std::string& slozka, const TOkno& okno, bool jenStav = false);
