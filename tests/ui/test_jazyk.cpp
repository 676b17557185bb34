// The interface language: which one a user's settings choose, the English
// translation and Qt's Czech for the stock dialogs, and what --lang and
// --paths do to the desktop program's start.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include "tests/common/Proces.h"
#include "tests/ui/Pomocnici.h"
#include "ui/About.h"
#include "ui/Jazyk.h"
#include "ui/TextyJadra.h"

#include <optional>

TEST(Jazyk, ChosenFromTheLocaleSettings) {
    const auto cs = Jazyk::Cestina, en = Jazyk::Anglictina;
    struct Case {
        std::optional<Jazyk> volba; // --lang
        const char *language, *lcAll, *lcMessages, *lang;
        Jazyk ocekavany;
    };
    const Case cases[] = {
        {{}, nullptr, nullptr, nullptr, nullptr, cs}, // nothing set: C
        {{}, nullptr, nullptr, nullptr, "C", cs},     // C and POSIX are Czech
        {{}, nullptr, nullptr, nullptr, "POSIX", cs},
        {{}, nullptr, nullptr, nullptr, "C.UTF-8", cs},
        {{}, nullptr, nullptr, nullptr, "cs_CZ.UTF-8", cs},
        {{}, nullptr, nullptr, nullptr, "en_US.UTF-8", en},
        {{}, nullptr, nullptr, nullptr, "en_GB", en},
        {{}, nullptr, nullptr, nullptr, "en", en},
        {{}, nullptr, nullptr, nullptr, "de_DE.UTF-8", cs}, // any other language
        {{}, nullptr, nullptr, nullptr, "sk_SK.UTF-8", cs},
        {{}, nullptr, nullptr, nullptr, "english", cs},           // not a locale name
        {{}, nullptr, nullptr, "en_US.UTF-8", "cs_CZ.UTF-8", en}, // LC_MESSAGES over LANG
        {{}, nullptr, nullptr, "cs_CZ.UTF-8", "en_US.UTF-8", cs},
        {{}, nullptr, "en_US.UTF-8", "cs_CZ.UTF-8", "cs_CZ", en}, // LC_ALL over both
        {{}, nullptr, "", "en_US.UTF-8", nullptr, en},            // empty counts as unset
        {{}, "en", nullptr, nullptr, "cs_CZ.UTF-8", en},          // LANGUAGE first
        {{}, "de:en:cs", nullptr, nullptr, "cs_CZ.UTF-8", en},    // first one we have
        {{}, "de:fr", nullptr, nullptr, "en_US.UTF-8", en},       // none we have: the locale
        {{}, "cs:en", nullptr, nullptr, "en_US.UTF-8", cs},
        {{}, "en", nullptr, nullptr, "C", cs}, // LANGUAGE is not read under C
        {{}, "en", "POSIX", nullptr, "en_US.UTF-8", cs},
        {cs, "en", "en_US.UTF-8", nullptr, "en_US.UTF-8", cs}, // --lang over everything
        {en, nullptr, nullptr, nullptr, "C", en},
    };
    for (const Case& c : cases) {
        auto popis = [](const char* s) {
            return s ? std::string("\"") + s + "\"" : std::string("unset");
        };
        EXPECT_EQ(VyberJazyk(c.volba, c.language, c.lcAll, c.lcMessages, c.lang), c.ocekavany)
            << "--lang " << (c.volba ? (*c.volba == cs ? "cs" : "en") : "none") << ", LANGUAGE "
            << popis(c.language) << ", LC_ALL " << popis(c.lcAll) << ", LC_MESSAGES "
            << popis(c.lcMessages) << ", LANG " << popis(c.lang);
    }
    EXPECT_EQ(JazykZeJmena("cs"), cs);
    EXPECT_EQ(JazykZeJmena("en"), en);
    EXPECT_EQ(JazykZeJmena("de"), std::nullopt);
    EXPECT_EQ(JazykZeJmena(""), std::nullopt);
}

TEST(Jazyk, EnglishWindowsAndCzechStockDialogs) {
    {
        Preklad en(Jazyk::Anglictina);
        ASSERT_NE(en.t, nullptr) << "the English translation is built into the program";
        EXPECT_EQ(AktualniJazyk(), Jazyk::Anglictina);
        About d;
        EXPECT_EQ(d.windowTitle(), " About");
        EXPECT_EQ(Tlacitko(&d, "Button2")->text(), "&Help");
        // The version number is not a text to translate.
        EXPECT_EQ(Najdi<QLabel>(&d, "Label2")->text(), "Version  1.10");
    }
    {
        Preklad cs(Jazyk::Cestina);
        ASSERT_NE(cs.t, nullptr) << "Qt's Czech translation (qt6-translations-l10n) is installed";
        QDialogButtonBox b(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        EXPECT_EQ(b.button(QDialogButtonBox::Cancel)->text().remove('&'), "Zrušit");
        EXPECT_EQ(b.button(QDialogButtonBox::Open)->text().remove('&'), "Otevřít");
    }
    EXPECT_EQ(AktualniJazyk(), Jazyk::Cestina);
}

// The core's messages reach an English window through PrelozJadro: each of
// them has its entry in the translation the program carries (an entry equal
// to the Czech, such as "BUS", counts; a missing one gives nothing).
TEST(Jazyk, EveryCoreMessageTheWindowTranslatesHasItsEnglish) {
    Preklad en(Jazyk::Anglictina);
    ASSERT_NE(en.t, nullptr);
    const std::vector<const char*> texty = TextyJadraKPrekladu();
    EXPECT_GT(texty.size(), 50u);
    for (const char* text : texty)
        EXPECT_FALSE(en.t->translate("Jadro", text).isEmpty()) << text;
}

// --- the desktop program's start --------------------------------------------

TEST(DesktopProgram, LangAndPathsTellTheFilesOfTheStart) {
    namespace fs = std::filesystem;
    const qxtest::SlozkaTestu slozka("paths_");
    const std::string program = QX_DATALOGGER;
    const std::string vBuildu = fs::path(program).parent_path().string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> prostredi;
        std::string slozka, napoveda;
    };
    const std::string jinde = (slozka / "jinde").string();
    const Case cases[] = {
        {{"--paths"},
         {{"LC_ALL", ""}, {"LANG", "cs_CZ.UTF-8"}},
         vBuildu + " (build tree)",
         "QX_datalogger_Napoveda.pdf"},
        {{"--paths"},
         {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}},
         vBuildu + " (build tree)",
         "QX_datalogger_Help.pdf"},
        {{"--lang", "cs", "--paths"},
         {{"LC_ALL", "en_US.UTF-8"}},
         vBuildu + " (build tree)",
         "QX_datalogger_Napoveda.pdf"},
        {{"--paths", "--lang=en", "--home", jinde},
         {},
         jinde + " (--home)",
         "QX_datalogger_Help.pdf"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const std::string out = (slozka / "out").string(), err = (slozka / "err").string();
        ASSERT_EQ(qxtest::PockejNaProces(qxtest::SpustProces(argv, err, out, c.prostredi)), 0)
            << qxtest::Precti(err);
        const std::string vystup = qxtest::Precti(out);
        const std::string zaklad = c.slozka.substr(0, c.slozka.find(" ("));
        EXPECT_EQ(vystup, "program folder: " + c.slozka + "\n" + "settings file:  " + zaklad +
                              "/QX_datalogger.ini\n" + "help document:  " + zaklad + "/" +
                              c.napoveda + "\n")
            << c.args.front();
    }
    EXPECT_FALSE(fs::exists(jinde)) << "--paths creates nothing";
    // A language the program does not have is refused, not guessed.
    const std::string err = (slozka / "err").string();
    EXPECT_EQ(
        qxtest::PockejNaProces(qxtest::SpustProces({program, "--lang", "de", "--paths"}, err)), 1);
    EXPECT_NE(qxtest::Precti(err).find("--lang needs cs or en"), std::string::npos);
}
