#pragma once
// The interface language: Czech (the source texts) or English. Chosen by
// --lang, else by the user's locale settings the way gettext reads them;
// Czech for every other language and for C/POSIX. Files never depend on it:
// archives, task files and the bus error texts are the same in both.

#include <QString>
#include <optional>
#include <string>

class QCoreApplication;
class QTranslator;

enum class Jazyk { Cestina, Anglictina };

// "cs" or "en" (also "cs_CZ", "en_GB.UTF-8"); nothing for anything else.
std::optional<Jazyk> JazykZeJmena(const std::string& jmeno);
// --lang first; then LANGUAGE (a list, the first language we have counts),
// unless the messages locale is C or POSIX; then the messages locale
// (LC_ALL, else LC_MESSAGES, else LANG). Null pointers for unset variables.
Jazyk VyberJazyk(const std::optional<Jazyk>& volba, const char* language, const char* lcAll,
                 const char* lcMessages, const char* lang);
// The same from the process environment.
Jazyk JazykProstredi(const std::optional<Jazyk>& volba);

// Installs the translations of the language: Qt's own Czech texts (stock
// dialogs and prompts) for Czech, the program's English for English. The
// translator installed (owned by `app`), or null with a message when a
// translation cannot be loaded; the interface then shows what it has.
QTranslator* NactiPreklady(QCoreApplication& app, Jazyk jazyk, QString* chyba = nullptr);

// The help document of the language, as installed and in the program folder.
const char* JmenoNapovedy(Jazyk jazyk);
// The language the installed translations speak now.
Jazyk AktualniJazyk();
