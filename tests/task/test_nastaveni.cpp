/*
 * Checks the settings file QX_datalogger.ini in the program folder, and the helpers that choose
 * that folder and paths inside it. Each fixture test gets a fresh TempDir, writes or removes the
 * settings file directly, then calls the Nacti* and Uloz* functions with the folder path and
 * compares what they return or leave on disk. Missing files, sections or keys leave defaults in
 * place. Saving changes only the key it owns and keeps the rest of the file as it was. The
 * ProgramFolder tests cover taking --home out of the command line, joining paths, the desktop's
 * folder choice, refreshing the help copy and mapping the archive folder.
 */
#include "task/Nastaveni.h"

#include "task/Slozka.h"
#include "task/SouborUlohy.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// Fixture whose temporary folder stands as the program folder for every settings call.
class SettingsFile : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(SettingsFile, RemembersTheTaskName) {
    // found is the count NactiNastaveni must return, and name is the task name it must leave in
    // cfg.
    struct Case {
        const char* file; // nullptr: no settings file
        int found;
        const char* name;
    };
    // A value such as j__kkl is rejected and counts as not found. An empty value counts as found
    // and clears the name. Blanks around the key and the value are dropped. The last case is a
    // Windows-1250 file with CRLF line ends, and its value must arrive as UTF-8.
    const Case cases[] = {
        {nullptr, 0, "Puvodni.qx"},
        {"", 0, "Puvodni.qx"},
        {"[Měřicí úloha]\n", 0, "Puvodni.qx"},
        {"[Měřicí úloha]\nJméno=j__kkl\n", 0, "Puvodni.qx"},
        {"[Měřicí úloha]\nJméno=Pec.qx\n", 1, "Pec.qx"},
        {"[měřicí ÚLOHA]\nJméno=Pec.qx\n", 0, "Puvodni.qx"}, // only ASCII letters fold
        {"[Měřicí úloha]\njméno = Pec.qx \n", 1, "Pec.qx"},
        {"[Měřicí úloha]\nJméno=\n", 1, ""},
        {"[M\xEC\xF8ic\xED \xFAloha]\r\nJm\xE9no=\xC8\x65rpadlo.qx\r\n", 1, "Čerpadlo.qx"},
    };
    for (const Case& c : cases) {
        // Removing the file first keeps each case apart from the file the previous case wrote. In
        // the nullptr case it leaves no file at all.
        std::filesystem::remove(CestaNastaveni(dir.path()));
        if (c.file) dir.write("QX_datalogger.ini", c.file);
        TCFG cfg = VychoziCFG();
        // A preset that differs from the default, so a case that leaves cfg untouched can be seen.
        cfg.JmenoUlohy = "Puvodni.qx";
        // The streamed file text names the failing case.
        EXPECT_EQ(NactiNastaveni(dir.path(), cfg), c.found) << (c.file ? c.file : "no file");
        EXPECT_EQ(cfg.JmenoUlohy, c.name) << (c.file ? c.file : "no file");
    }
}

TEST_F(SettingsFile, SaveCreatesAWindows1250FileAndKeepsOtherSettings) {
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Pec.qx";
    // With no file yet, saving creates one that holds only the task section, in Windows-1250 with
    // CRLF. An empty string return means success.
    ASSERT_EQ(UlozNastaveni(dir.path(), cfg), "");
    EXPECT_EQ(dir.read("QX_datalogger.ini"), "[M\xEC\xF8ic\xED \xFAloha]\r\nJm\xE9no=Pec.qx\r\n");

    // An existing UTF-8 file with LF ends and a second section must come back with only the Jméno
    // value changed.
    dir.write("QX_datalogger.ini", "[Sériové porty]\nCOM1=/dev/ttyUSB0\n"
                                   "[Měřicí úloha]\nJméno=Stara.qx\n");
    cfg.JmenoUlohy = "Nova.qx";
    ASSERT_EQ(UlozNastaveni(dir.path(), cfg), "");
    EXPECT_EQ(dir.read("QX_datalogger.ini"), "[Sériové porty]\nCOM1=/dev/ttyUSB0\n"
                                             "[Měřicí úloha]\nJméno=Nova.qx\n");
    // A fresh default config proves that the saved name reads back.
    TCFG back = VychoziCFG();
    EXPECT_EQ(NactiNastaveni(dir.path(), back), 1);
    EXPECT_EQ(back.JmenoUlohy, "Nova.qx");
}

TEST_F(SettingsFile, WindowPlaceRoundTripsBesideTheOtherSettings) {
    // NactiOkno returns an empty optional both when there is no file and when the file has no
    // window section.
    EXPECT_EQ(NactiOkno(dir.path()), std::nullopt) << "no file: a first start";
    dir.write("QX_datalogger.ini", "[Měřicí úloha]\r\nJméno=Pec.qx\r\n");
    EXPECT_EQ(NactiOkno(dir.path()), std::nullopt);
    // A negative X must survive the round trip unchanged.
    const TOkno o{-20, 35, 1200, 900, false};
    ASSERT_EQ(UlozOkno(dir.path(), o), "");
    EXPECT_EQ(NactiOkno(dir.path()), o);
    // Maximized: the normal place stays for the way back.
    ASSERT_EQ(UlozOkno(dir.path(), TOkno{0, 0, 5000, 5000, true}, true), "");
    EXPECT_EQ(NactiOkno(dir.path()), (TOkno{-20, 35, 1200, 900, true}));
    // Saving the window must leave the task section intact.
    TCFG cfg = VychoziCFG();
    EXPECT_EQ(NactiNastaveni(dir.path(), cfg), 1);
    EXPECT_EQ(cfg.JmenoUlohy, "Pec.qx");

    struct Case {
        const char* okno;
        bool platne;
    };
    // A missing key, a value that is not a number, or a zero or negative width each make NactiOkno
    // return nothing.
    for (Case c :
         {Case{"X=1\nY=2\nŠířka=800\nVýška=600\n", true}, Case{"X=1\nY=2\nŠířka=800\n", false},
          Case{"X=1\nY=2\nŠířka=0\nVýška=600\n", false},
          Case{"X=a\nY=2\nŠířka=800\nVýška=600\n", false},
          Case{"X=1\nY=2\nŠířka=-5\nVýška=600\n", false}}) {
        // Each case overwrites the whole file with a window section alone.
        dir.write("QX_datalogger.ini", std::string("[Okno]\n") + c.okno);
        EXPECT_EQ(NactiOkno(dir.path()).has_value(), c.platne) << c.okno;
    }
}

TEST_F(SettingsFile, SaveIntoAMissingFolderReportsAnError) {
    TCFG cfg = VychoziCFG();
    // A program folder that does not exist must make saving return a non-empty message.
    EXPECT_NE(UlozNastaveni(dir.file("chybi"), cfg), "");
}

TEST_F(SettingsFile, RememberedNameIsAppendedToTheProgramFolderAsItStands) {
    std::filesystem::create_directory(dir.file("ulohy"));
    // A task file whose interface key NactiUlohu reads into cfg.Rozhrani.
    dir.write("ulohy/Pec.qx", "[Připojení]\nRozhraní=USB-3870\n");
    // The same file is named once relative to the program folder and once by its absolute path.
    for (const std::string& name : {std::string("ulohy/Pec.qx"), dir.file("ulohy/Pec.qx")}) {
        dir.write("QX_datalogger.ini", "[Měřicí úloha]\nJméno=" + name + "\n");
        TCFG cfg = VychoziCFG();
        ASSERT_EQ(NactiNastaveni(dir.path(), cfg), 1);
        bool relative = name[0] != '/';
        // A relative subfolder path finds its file; an absolute one finds none.
        EXPECT_EQ(NactiUlohu(dir.path(), cfg, RegionalSettings::Czech()), relative) << name;
        // When loading fails, Rozhrani keeps the value VychoziCFG gave it.
        EXPECT_EQ(cfg.Rozhrani, relative ? "USB-3870" : "COMx") << name;
    }
}

TEST_F(SettingsFile, EmptyRememberedNameFallsBackToNovaUloha) {
    dir.write("QX_datalogger.ini", "[Měřicí úloha]\nJméno=\n");
    dir.write("NovaUloha.qx", "[Připojení]\nRozhraní=PCI-3870\n");
    TCFG cfg = VychoziCFG();
    // An empty remembered name still counts as found.
    ASSERT_EQ(NactiNastaveni(dir.path(), cfg), 1);
    // NactiUlohu swaps the empty name for NovaUloha.qx and loads that file from the program
    // folder.
    EXPECT_TRUE(NactiUlohu(dir.path(), cfg, RegionalSettings::Czech()));
    EXPECT_EQ(cfg.JmenoUlohy, "NovaUloha.qx");
    EXPECT_EQ(cfg.Rozhrani, "PCI-3870");
}

TEST_F(SettingsFile, DevicesAndLibrariesWithTheirDefaults) {
    // With no settings file, every field takes its default.
    TZarizeni none = NactiZarizeni(dir.path());
    // With no FTD2XX named, the library on the kernel's FTDI driver in the
    // programs' library folder stands behind libftd2xx.so.
    EXPECT_EQ(none.FTD2XXJadro, SlozkaKnihovenProgramu() + "/libqx-ftd2xx-kernel.so");
    // Clearing the one path-dependent field makes the rest comparable with a default TZarizeni.
    none.FTD2XXJadro.clear();
    EXPECT_EQ(none, TZarizeni{});
    // An unlisted port N maps to /dev/ttyS(N-1), so COM1 gives ttyS0 and COM255 gives ttyS254.
    EXPECT_EQ(none.CestaPortu(1), "/dev/ttyS0");
    EXPECT_EQ(none.CestaPortu(255), "/dev/ttyS254");

    // Key names fold ASCII case, and blanks around = are trimmed (com7). The empty COM3 and the
    // out-of-range COM0 and COM256 are dropped, which leaves two ComPorty entries.
    dir.write("QX_datalogger.ini", "[Měřicí úloha]\nJméno=Pec.qx\n"
                                   "[Sériové porty]\n"
                                   "COM1=/dev/ttyUSB0\n"
                                   "com7 = /tmp/pty 7\n"
                                   "COM3=\n"
                                   "COM0=/dev/zero\n"
                                   "COM256=/dev/zero\n"
                                   "[Knihovny]\n"
                                   "FTD2XX=/opt/ftdi/libftd2xx.so.1.4\n"
                                   "OX952=\n");
    TZarizeni z = NactiZarizeni(dir.path());
    EXPECT_EQ(z.CestaPortu(1), "/dev/ttyUSB0");
    EXPECT_EQ(z.CestaPortu(7), "/tmp/pty 7");
    // COM3's empty value falls back to the numbered default.
    EXPECT_EQ(z.CestaPortu(3), "/dev/ttyS2");
    EXPECT_EQ(z.ComPorty.size(), 2u);
    EXPECT_EQ(z.FTD2XX, "/opt/ftdi/libftd2xx.so.1.4");
    EXPECT_EQ(z.FTD2XXJadro, ""); // a named file is the one wanted
    // OX9162 is absent and OX952 is empty, so both take their default library names.
    EXPECT_EQ(z.OX9162, "libORBEX_OX9162.so");
    EXPECT_EQ(z.OX952, "libORBEX_OX952.so");
}

TEST_F(SettingsFile, Rs485ModeOfTheSerialPorts) {
    // COM2 has RS485 without a path key. COM3 is switched off, COM4 has a non-numeric value, and
    // COM5 has a negative delay.
    dir.write("QX_datalogger.ini", "[Sériové porty]\n"
                                   "COM1=/dev/ttyS1\n"
                                   "COM1.RS485=1\n"
                                   "COM1.RTSPoSend=1\n"
                                   "COM1.ZpozdeniPred=2\n"
                                   "COM1.ZpozdeniPo=5000\n"
                                   "COM2.RS485=1\n"
                                   "COM3.RS485=0\n"
                                   "COM3.ZpozdeniPred=4\n"
                                   "COM4.RS485=ano\n"
                                   "COM5.RS485=1\n"
                                   "COM5.ZpozdeniPo=-3\n");
    const TZarizeni z = NactiZarizeni(dir.path());
    EXPECT_EQ(z.Rs485Portu(1), (TRs485Portu{true, true, 2, 1000})); // delays kept within 1 s
    // RS485 alone is enough for an entry, and the other options stay false and 0.
    EXPECT_EQ(z.Rs485Portu(2), (TRs485Portu{true, false, 0, 0}));
    EXPECT_EQ(z.Rs485Portu(3), TRs485Portu{}); // only 1 turns it on
    EXPECT_EQ(z.Rs485Portu(4), TRs485Portu{});
    // A negative delay is raised to 0.
    EXPECT_EQ(z.Rs485Portu(5), (TRs485Portu{true, false, 0, 0}));
    EXPECT_EQ(z.Rs485Portu(6), TRs485Portu{});
    // Only ports 1, 2 and 5 get entries, the ones whose RS485 value is 1.
    EXPECT_EQ(z.Rs485.size(), 3u);
    // The path keys are the device paths alone.
    EXPECT_EQ(z.ComPorty.size(), 1u);
}

TEST_F(SettingsFile, ChosenPortIsWrittenBesideEverythingElse) {
    // With no file at all, writing a port creates the settings file, and NactiZarizeni reads the
    // path back.
    ASSERT_EQ(UlozCestuPortu(dir.path(), 3, "/dev/serial/by-id/usb-FTDI_A1-if00-port0"), "");
    EXPECT_EQ(NactiZarizeni(dir.path()).CestaPortu(3), "/dev/serial/by-id/usb-FTDI_A1-if00-port0");
    dir.write("QX_datalogger.ini", "[Měřicí úloha]\nJméno=Pec.qx\n"
                                   "[Sériové porty]\nCOM1=/dev/ttyUSB0\nCOM3=/dev/ttyS2\n"
                                   "COM3.RS485=1\n");
    // Only COM3's value changes. Its RS485 key, COM1, the task section and the LF line ends stay
    // as written.
    ASSERT_EQ(UlozCestuPortu(dir.path(), 3, "/dev/ttyUSB1"), "");
    EXPECT_EQ(dir.read("QX_datalogger.ini"),
              "[Měřicí úloha]\nJméno=Pec.qx\n"
              "[Sériové porty]\nCOM1=/dev/ttyUSB0\nCOM3=/dev/ttyUSB1\n"
              "COM3.RS485=1\n");
    // A missing program folder makes the write return an error message.
    EXPECT_NE(UlozCestuPortu(dir.file("chybi"), 1, "/dev/ttyS0"), "");
}

TEST_F(SettingsFile, TheExternalViewerIsFoundOnlyWhereTheSettingsSay) {
    struct Case {
        const char* file; // nullptr: no settings file
        std::string viewer;
    };
    // An absolute path is used as written, while a bare name or subpath is joined to the program
    // folder. The last case reads the same way from a Windows-1250 file with CRLF line ends.
    const Case cases[] = {
        {nullptr, ""},
        {"[Programy]\n", ""},
        {"[Programy]\nProhlížeč=\n", ""},
        {"[Programy]\nProhlížeč=/opt/graf/prohlizec\n", "/opt/graf/prohlizec"},
        // A bare name is the program folder's file, not one of the working
        // folder or of PATH.
        {"[Programy]\nProhlížeč=prohlizec.sh\n", dir.path() + "/prohlizec.sh"},
        {"[Programy]\r\nProhl\xED\x9E\x65\xE8=nastroje/graf\r\n", dir.path() + "/nastroje/graf"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(CestaNastaveni(dir.path()));
        if (c.file) dir.write("QX_datalogger.ini", c.file);
        EXPECT_EQ(NactiProhlizec(dir.path()), c.viewer) << (c.file ? c.file : "no file");
    }
}

TEST(ProgramFolder, HomeIsTakenOutAnywhereOnTheLine) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> home;
        std::vector<std::string> rest;
        bool missing;
    };
    // Both the "--home value" and "--home=value" forms are removed wherever they stand, and the
    // last one wins. A trailing --home with no value sets missing and yields no folder.
    const Case cases[] = {
        {{"show", "a.qx"}, std::nullopt, {"show", "a.qx"}, false},
        {{"--home", "/x", "show", "a.qx"}, "/x", {"show", "a.qx"}, false},
        {{"show", "--home", "/x", "a.qx"}, "/x", {"show", "a.qx"}, false},
        {{"show", "a.qx", "--home=/y"}, "/y", {"show", "a.qx"}, false},
        {{"--home", "/x", "--home", "/z"}, "/z", {}, false},
        {{"show", "--home"}, std::nullopt, {"show"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        bool missing = false;
        // VyjmiHome returns the folder and strips the option words from args in place.
        EXPECT_EQ(VyjmiHome(args, &missing), c.home);
        EXPECT_EQ(args, c.rest);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(ProgramFolder, FolderOfAFileAndNamesInsideIt) {
    EXPECT_EQ(SlozkaSouboru("/data/ulohy/Pec.qx"), "/data/ulohy");
    // The folder of a bare file name is the current working folder.
    EXPECT_EQ(SlozkaSouboru("Pec.qx"), std::filesystem::current_path().string());
    EXPECT_EQ(SlozkaProgramu(std::nullopt, "/opt/qx"), "/opt/qx");
    // A trailing slash is dropped.
    EXPECT_EQ(SlozkaProgramu("/srv/qx/", "/opt/qx"), "/srv/qx");
    // A relative folder is made absolute against the working folder.
    EXPECT_EQ(SlozkaProgramu("rel", "/opt/qx"), (std::filesystem::current_path() / "rel").string());
    EXPECT_EQ(CestaVeSlozce("/opt/qx", "QX_datalogger.ini"), "/opt/qx/QX_datalogger.ini");
    // Joining onto the root must not double the slash.
    EXPECT_EQ(CestaVeSlozce("/", "a.qx"), "/a.qx");
    EXPECT_EQ(CestaNastaveni("/opt/qx"), "/opt/qx/QX_datalogger.ini");
    EXPECT_FALSE(SlozkaSpustitelneho().empty());
}

TEST(ProgramFolder, TheDesktopsChoice) {
    TempDir dir;
    namespace fs = std::filesystem;
    // build stands for the build tree root and build/app for an executable's folder inside it.
    // portable already holds a settings file, and prefix/bin is an installed location.
    const std::string sestaveni = dir.file("build");
    const std::string vSestaveni = sestaveni + "/app";
    const std::string prenosna = dir.file("portable");
    const std::string bin = dir.file("prefix/bin");
    for (const std::string& s : {vSestaveni, prenosna, bin})
        fs::create_directories(s);
    // This settings file is what sets portable apart from the installed bin folder.
    dir.write("portable/QX_datalogger.ini", "[Měřicí úloha]\nJméno=Pec.qx\n");
    struct Case {
        const char* nazev;
        std::optional<std::string> home;
        std::string spustitelny;
        const char* xdg;
        std::string slozka;
        DruhSlozky druh;
    };
    // The order is --home, then the portable copy, then the build tree, then installation.
    // XDG_DATA_HOME counts only when absolute, with its trailing slash dropped; otherwise the
    // folder is the home's .local/share.
    const Case cases[] = {
        {"--home wins over all", dir.file("jinde"), prenosna, nullptr, dir.file("jinde"),
         DruhSlozky::Home},
        {"portable copy", std::nullopt, prenosna, nullptr, prenosna, DruhSlozky::Prenosna},
        {"build tree", std::nullopt, vSestaveni, nullptr, vSestaveni, DruhSlozky::Sestaveni},
        {"installed, XDG_DATA_HOME unset", std::nullopt, bin, nullptr,
         "/home/u/.local/share/qx-datalogger", DruhSlozky::Instalace},
        {"installed, XDG_DATA_HOME set", std::nullopt, bin, "/data/x/", "/data/x/qx-datalogger",
         DruhSlozky::Instalace},
        {"installed, relative XDG_DATA_HOME ignored", std::nullopt, bin, "rel",
         "/home/u/.local/share/qx-datalogger", DruhSlozky::Instalace},
    };
    for (const Case& c : cases) {
        const TSlozkaProgramu s =
            SlozkaProgramuDesktopu(c.home, c.spustitelny, sestaveni, c.xdg, "/home/u");
        EXPECT_EQ(s.Slozka, c.slozka) << c.nazev;
        EXPECT_EQ(s.Druh, c.druh) << c.nazev;
    }
    // A folder whose name only begins like the build tree's is not inside it.
    fs::create_directories(dir.file("build2/app"));
    // build2/app begins with the text of the build path, so the containment test must compare
    // whole path parts.
    EXPECT_EQ(
        SlozkaProgramuDesktopu(std::nullopt, dir.file("build2/app"), sestaveni, nullptr, "/h").Druh,
        DruhSlozky::Instalace);
}

TEST(ProgramFolder, TheHelpDocumentsCopyIsKeptUpToDate) {
    TempDir dir;
    const std::string zdroj = dir.file("share.pdf"), cil = dir.file("home.pdf");
    // With no installed source, ObnovKopii reports success and creates nothing.
    EXPECT_TRUE(ObnovKopii(zdroj, cil)) << "nothing installed: nothing to do";
    EXPECT_FALSE(std::filesystem::exists(cil));
    dir.write("share.pdf", "%PDF-1 first");
    EXPECT_TRUE(ObnovKopii(zdroj, cil));
    EXPECT_EQ(dir.read("home.pdf"), "%PDF-1 first");
    dir.write("share.pdf", "%PDF-1 second, longer");
    // Longer content must replace the copy completely.
    EXPECT_TRUE(ObnovKopii(zdroj, cil));
    EXPECT_EQ(dir.read("home.pdf"), "%PDF-1 second, longer");
    // The temporary .novy file must not be left behind after the copy.
    EXPECT_FALSE(std::filesystem::exists(cil + ".novy"));
    // A folder in the copy's place cannot be replaced: reported, nothing lost.
    std::filesystem::remove(cil);
    std::filesystem::create_directory(cil);
    // A folder in the copy's place makes ObnovKopii fail and stay untouched.
    EXPECT_FALSE(ObnovKopii(zdroj, cil));
    EXPECT_TRUE(std::filesystem::is_directory(cil));
}

// Archive folders as tasks written on Windows hold them: relative to the
// program folder (never to the process's working folder), backslashes as
// separators, and no drive letters or network shares, which cannot exist here.
TEST(ProgramFolder, ArchiveFolderOfTheTask) {
    // An empty setting gives the program folder, and an absolute folder is kept with its trailing
    // slash. Backslashes become slashes, .. is left unresolved, and a leading backslash means the
    // root. Any drive letter, even a bare C: or one with a forward slash, and any network share
    // give no folder.
    const struct {
        const char* adresar;
        std::optional<std::string> expected;
    } cases[] = {
        {"", "/opt/qx"},
        {"/var/archiv", "/var/archiv"},
        {"/var/archiv/", "/var/archiv/"},
        {"archiv", "/opt/qx/archiv"},
        {"archiv\\den\\", "/opt/qx/archiv/den/"},
        {"..\\data", "/opt/qx/../data"},
        {"\\data\\qx", "/data/qx"},
        {"D:\\Měření\\", std::nullopt},
        {"d:/mereni", std::nullopt},
        {"C:", std::nullopt},
        {"\\\\server\\share\\", std::nullopt},
    };
    for (const auto& c : cases) {
        TCFG cfg = VychoziCFG();
        cfg.AdresarArchivu = c.adresar;
        EXPECT_EQ(SlozkaArchivu("/opt/qx", cfg), c.expected) << c.adresar;
    }
}
