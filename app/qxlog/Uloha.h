#pragma once
// What several qxlog commands do alike: load a task file as the desktop
// program would, find the program folder and its devices, and open the
// task's interface with its line settings.

#include <optional>
#include <string>

#include "bus/Rozhrani.h"
#include "task/Dokument.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

struct UlohaQxlog {
    TDokument dokument;
    RegionalSettings rs;
    std::string slozka; // the program folder: --home, else the task's folder
    TZarizeni zarizeni;
};

// Loads TASK into a document, as every command that reads a task does. A
// file that cannot be read, or is no task (neither "Rozhraní" in
// [Připojení] nor "Adresa" in [Ch0]: another kind of file, random bytes), is
// refused: says why naming the file (`predpona` before the line) and gives
// nothing. What the file lacks is in *nacteni, for the command to say what
// it does in its place.
std::optional<TDokument> NactiDokumentQxlog(const std::string& cesta, const RegionalSettings& rs,
                                            TNacteniUlohy& nacteni, const char* predpona = "");

// Loads TASK (NactiDokumentQxlog) with the program folder and its devices. A file without the
// interface or the channels keeps the defaults and says so.
std::optional<UlohaQxlog> NactiUlohuQxlog(const std::string& cesta,
                                          const std::optional<std::string>& home);

// Opens the task's interface and sets its line settings. On failure prints
// the code with its cause ("qxlog: the interface could not be opened: 113 -
// Nelze otevřít port COM5 (/dev/ttyS4: No such file or directory)") and
// returns false with nothing left open. Says on standard error what it opens.
bool OtevriRozhraniQxlog(const UlohaQxlog& u, uint8_t& druh, HNDL& h);
// Its two messages, for a command whose interface another thread opens (qxlog
// scan): what it opens, and the failed open (`detail` as OtevriRozhraniUlohy
// gives it).
void OhlasRozhrani(const UlohaQxlog& u);
void OhlasChybuRozhrani(const TCFG& cfg, const std::string& detail);

// Says on standard error when a poll cycle of cyklus_us (`co`: "a poll
// cycle is expected to take", "a poll cycle took") outlasts the task's
// archive period, so that samples repeat values. True when it said so.
// `predpona` goes before the line (qxlog run's journal priority).
bool VarujPredCyklem(int64_t cyklus_us, const TCFG& cfg, const char* co, bool terminal = false,
                     const char* predpona = "");
