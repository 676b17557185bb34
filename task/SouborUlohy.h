#pragma once
// Task files: the task record in sections [Připojení] and [Konfigurace], the
// channels in sections [Ch0] to [Ch255]. Readers repair every value they read
// into its valid range, so a damaged or hand-edited file still gives a usable
// task. The file is the program folder + JmenoUlohy ("NovaUloha.qx" when the
// name is empty).

#include "task/Profil.h"
#include "task/Regional.h"
#include "task/Uloha.h"

#include <string>

inline constexpr const char* VychoziJmenoUlohy = "NovaUloha.qx";

// Path of the task file of cfg in the program folder.
std::string CestaUlohy(const std::string& slozka, const TCFG& cfg);

// Reads [Připojení] and [Konfigurace] over cfg. False, with cfg unchanged,
// when the file or its "Rozhraní" key is missing. An empty JmenoUlohy becomes
// "NovaUloha.qx" in any case.
bool NactiUlohu(const std::string& slozka, TCFG& cfg, const RegionalSettings& rs);
// Reads the channel sections over entries 0..255 of the table. False, with
// the table unchanged, when [Ch0] has no "Adresa". cfg gives only the file name.
bool NactiKanaly(const std::string& slozka, const TCFG& cfg, TPoleKanal& kanaly,
                 const RegionalSettings& rs);

// Write [Připojení] and [Konfigurace], or the channel sections [Ch0] to
// [Ch<PocetKanalu-1>], into the task file; all other lines of an existing file
// stay. The file is replaced atomically. Empty text on success, otherwise a
// message for the user; on failure the file on disk is as it was.
std::string UlozUlohu(const std::string& slozka, const TCFG& cfg, const RegionalSettings& rs);
std::string UlozKanaly(const std::string& slozka, const TCFG& cfg, const TPoleKanal& kanaly,
                       const RegionalSettings& rs);
// Both in one save: a power cut leaves the old file or the new one, never
// the new fields with the old channels. The program saves a task through
// its document (task/Dokument.h), which adds the task's [MQTT].
std::string UlozUlohuAKanaly(const std::string& slozka, const TCFG& cfg, const TPoleKanal& kanaly,
                             const RegionalSettings& rs);

// True when saving the task and its channels would write something else
// than its file holds (compared as the saved form, so live values and
// unknown lines of the file play no part). A missing file holds the defaults.
bool LisiSeOdSouboru(const std::string& slozka, const TCFG& cfg, const TPoleKanal& kanaly,
                     const RegionalSettings& rs);
// The same against the task file at `cesta`.
bool UlohaLisiSeOd(const std::string& cesta, const TCFG& cfg, const TPoleKanal& kanaly,
                   const RegionalSettings& rs);

// A file that holds a task: "Rozhraní" in [Připojení] or "Adresa" in [Ch0],
// the keys whose presence the readers go by. Anything else (another kind of
// file, random bytes, an empty file) is no task: taken for one it would show
// the defaults under its name, and a save would write a task over it.
bool JeSouborUlohy(const Profil& p);

// The same reading and writing on a profile already in memory, for callers
// that load or show a file once (qxlog show).
bool CtiUlohu(const Profil& p, TCFG& cfg);
bool CtiKanaly(const Profil& p, TPoleKanal& kanaly, const RegionalSettings& rs);
void ZapisUlohu(Profil& p, const TCFG& cfg);
void ZapisKanaly(Profil& p, const TCFG& cfg, const TPoleKanal& kanaly, const RegionalSettings& rs);
