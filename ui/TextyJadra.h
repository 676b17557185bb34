#pragma once
// The core's Czech texts as the desktop shows them: the status messages of a
// run, the questions of the start, the run state's panel texts and the list
// items the task model names. The core never depends on the interface
// language (its texts also reach files and qxlog); the desktop translates
// them here, on the way to the screen. Texts the core builds around a name
// ("Nelze vytvořit soubor "…"") are translated by their fixed part.

#include <QString>
#include <string>
#include <vector>

QString PrelozJadro(const std::string& text);

// Every text PrelozJadro knows, whole texts and templates alike, in the
// translation context "Jadro": each needs its English entry.
std::vector<const char*> TextyJadraKPrekladu();
