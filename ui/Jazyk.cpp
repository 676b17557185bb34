/*
 * Picks the interface language and installs its translator. An explicit choice wins; otherwise the
 * LANGUAGE list and the messages locale are read from the environment, and Czech is the fallback.
 * NactiPreklady records the language in a file-level variable that AktualniJazyk returns, so until
 * it runs AktualniJazyk reports Czech. JmenoNapovedy maps each language to its help file name.
 */
#include "ui/Jazyk.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>

namespace {
// Czech until NactiPreklady runs; it is set there even when loading the translation fails.
Jazyk g_jazyk = Jazyk::Cestina;

// An unset variable (null pointer) and an empty one both count as absent.
bool Prazdne(const char* s) {
    return !s || !*s;
}
} // namespace

std::optional<Jazyk> JazykZeJmena(const std::string& jmeno) {
    // "cs", "cs_CZ", "cs_CZ.UTF-8", "cs@euro": the language is the part before "_", "." or "@".
    const std::string jazyk = jmeno.substr(0, jmeno.find_first_of("_.@"));
    if (jazyk == "cs") return Jazyk::Cestina;
    if (jazyk == "en") return Jazyk::Anglictina;
    return std::nullopt;
}

Jazyk VyberJazyk(const std::optional<Jazyk>& volba, const char* language, const char* lcAll,
                 const char* lcMessages, const char* lang) {
    if (volba) return *volba;
    // LC_ALL overrides LC_MESSAGES, which overrides LANG; an empty one is skipped as if unset.
    const char* zprav = !Prazdne(lcAll) ? lcAll : !Prazdne(lcMessages) ? lcMessages : lang;
    const std::string lokal = Prazdne(zprav) ? "C" : zprav;
    // C, POSIX and "C."-prefixed locales switch LANGUAGE off, so LANGUAGE=en with LANG=C gives
    // Czech: "C" matches no language and the fallback applies.
    const bool cLokal = lokal == "C" || lokal == "POSIX" || lokal.starts_with("C.");
    if (!cLokal && !Prazdne(language)) {
        const std::string seznam = language;
        size_t od = 0;
        // Walks the colon-separated list: "de:en:cs" skips "de" and returns English. The <= bound
        // also visits an empty last item, as after a trailing colon, which matches nothing.
        while (od <= seznam.size()) {
            const size_t do_ = seznam.find(':', od);
            const std::string polozka =
                seznam.substr(od, do_ == std::string::npos ? std::string::npos : do_ - od);
            if (auto j = JazykZeJmena(polozka)) return *j;
            if (do_ == std::string::npos) break;
            od = do_ + 1;
        }
    }
    // No usable LANGUAGE entry, so the locale decides: "en_GB.UTF-8" gives English, and anything
    // unknown gives Czech.
    return JazykZeJmena(lokal).value_or(Jazyk::Cestina);
}

Jazyk JazykProstredi(const std::optional<Jazyk>& volba) {
    return VyberJazyk(volba, std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                      std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

QTranslator* NactiPreklady(QCoreApplication& app, Jazyk jazyk, QString* chyba) {
    g_jazyk = jazyk;
    // Parented to app, so the application deletes it; only a failed load deletes it here.
    auto* t = new QTranslator(&app);
    bool ok;
    if (jazyk == Jazyk::Cestina) {
        // The program speaks Czech already; Qt's own dialogs need Debian's
        // translation of them.
        const QString slozka = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        ok = t->load(QStringLiteral("qtbase_cs"), slozka);
        if (!ok && chyba)
            *chyba = QStringLiteral("Qt's Czech translation (qtbase_cs.qm) is not in %1; install "
                                    "qt6-translations-l10n")
                         .arg(slozka);
    } else {
        ok = t->load(QStringLiteral(":/i18n/qx-datalogger_en.qm"));
        if (!ok && chyba) *chyba = QStringLiteral("the program's English translation is missing");
    }
    if (!ok) {
        delete t;
        return nullptr;
    }
    app.installTranslator(t);
    return t;
}

const char* JmenoNapovedy(Jazyk jazyk) {
    return jazyk == Jazyk::Anglictina ? "QX_datalogger_Help.pdf" : "QX_datalogger_Napoveda.pdf";
}

Jazyk AktualniJazyk() {
    return g_jazyk;
}
