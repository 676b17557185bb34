#pragma once
// The core's Czech texts as the desktop shows them: the status messages of a
// run, the questions of the start, the run state's panel texts and the list
// items the task model names. The core never depends on the interface
// language (its texts also reach files and qxlog); the desktop translates
// them here, on the way to the screen. Texts the core builds around a name
// ("Nelze vytvořit soubor "…"") are translated by their fixed part, and the
// causes the drivers give inside a bus text ("113 - Nelze otevřít port COM5
// (/dev/ttyS4: No such file or directory)") wherever they stand in it; the
// bus text's own English words stay.

#include <QString>
#include <string>
#include <vector>

QString PrelozJadro(const std::string& text);

// Every text PrelozJadro knows, whole texts and templates alike, in the
// translation context "Jadro": each needs its English entry.
std::vector<const char*> TextyJadraKPrekladu();
