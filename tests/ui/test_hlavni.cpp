// The main window: moving the task between controls and record, the rule
// table of the read-back, the task buttons, the archive choosers and the
// external viewer.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <functional>

#include "engine/Mereni.h"
#include "engine/Statistika.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/SouborUlohy.h"
#include "tests/ui/Pomocnici.h"
#include "ui/DefiniceKanalu.h"
#include "ui/Diagnostika.h"
#include "ui/Graf.h"
#include "ui/Hlavni.h"
#include "ui/ModelHodnot.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/UmisteniOkna.h"

namespace {

// Czech regional settings, handed both to every window the fixture builds and to the task loads
// that check what reached a file, so that the window and those loads read texts the same way.
const RegionalSettings kCz = RegionalSettings::Czech();

// One recorded call of the run-program hook: the program path and its argument list, kept apart so
// the tests can check that a name with spaces or semicolons arrives as a single argument.
struct Spusteni {
    QString program;
    QStringList argumenty;
};

// A main window on a fresh program folder, with every desktop question
// answered by the test.
class HlavniTest : public ::testing::Test {
  protected:
    // A fresh temporary folder per test is the program folder, so the settings file, task files
    // and archives of one test never reach another.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        slozka = dir.path().toStdString();
        Vytvor();
    }
    // Builds a new window on the same folder and wires every desktop dialog to the fixture's
    // fields. The tests call it again after reset() to see what a later start reads back from the
    // settings file.
    void Vytvor() {
        okno = std::make_unique<Hlavni>(kCz, slozka);
        DotazyOkna& d = okno->Dotazy();
        // Yes/no questions are logged as "title | text" and answered from odpoved. The tests
        // compare the logged string to find out which question was asked.
        d.Potvrd = [this](const QString& a, const QString& b) {
            otazky << a + " | " + b;
            return odpoved;
        };
        PrepisujJakoPotvrd(*okno);
        // Three-way questions, such as the unsaved-changes one, are logged the same way and
        // answered from odpoved3, which the fixture starts at Ne.
        d.Zeptej = [this](const QString& a, const QString& b) {
            otazky << a + " | " + b;
            return odpoved3;
        };
        // The open dialog logs the proposed name and returns vyber. An empty vyber stands for a
        // cancelled dialog.
        d.OtevritUlohu = [this](const QString& navrh) {
            navrhy << navrh;
            return vyber;
        };
        // Save uses the same answer, so one vyber drives both dialogs and both log their proposal
        // into navrhy.
        d.UlozitUlohu = d.OtevritUlohu;
        // The archive-file dialog also reports the chosen filter through the pointer. Filter 1 is
        // txt, 2 is csv and 3 is dbf, as the extension test below shows.
        d.SouborArchivu = [this](const QString& navrh, int* f) {
            navrhy << navrh;
            *f = filtr;
            return vyber;
        };
        // The folder dialog logs its start folder and returns vyber unchanged; the trailing slash
        // is added by the window, as the chooser test shows.
        d.AdresarArchivu = [this](const QString& start) {
            navrhy << start;
            return vyber;
        };
        // Programs are never started: each request is only recorded, so the viewer tests can
        // inspect the path and arguments.
        d.Spust = [this](const QString& p, const QStringList& a) { spusteno.push_back({p, a}); };
        d.OProgramu = [this] { ++oProgramu; };
    }
    QWidget* w() { return okno.get(); }
    // Reads the window into a copy of the task record, so the window's own record is left as it
    // was. The pass/fail result goes into posledniVysledek and the message, if any, into *text.
    TCFG Precti(std::string* text = nullptr) {
        TCFG cf = okno->Uloha();
        std::string t;
        posledniVysledek = okno->PrectiOkno(cf, t);
        if (text) *text = t;
        return cf;
    }

    // Created per fixture and removed with it. SetUp asserts it is valid before anything uses its
    // path.
    QTemporaryDir dir;
    std::string slozka;
    std::unique_ptr<Hlavni> okno;
    // otazky holds every question asked, in order; navrhy holds every name or folder a dialog was
    // opened with.
    QStringList otazky, navrhy;
    bool odpoved = true;
    Upozorneni::Vysledek odpoved3 = Upozorneni::Ne;
    QString vyber;
    // Filter number the archive-file dialog reports back; 1 gives a .txt name.
    int filtr = 1;
    std::vector<Spusteni> spusteno;
    int oProgramu = 0;
    bool posledniVysledek = false;
};

} // namespace

// A window on an empty folder must show the default task: the COM interface, base address 300h,
// one channel, and "Start měření" on the idle run button. Its read-back must pass and equal
// VychoziCFG().
TEST_F(HlavniTest, StartsWithTheDefaultTaskUnderItsName) {
    EXPECT_EQ(okno->windowTitle(), " Vantor datalogger  (v." QX_VERZE ")");
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "NovaUloha.qx");
    EXPECT_EQ(Combo(w(), "ComboBox3")->currentText(), "Standardní COMx");
    EXPECT_EQ(Combo(w(), "ComboBox1")->currentText(), "vše");
    EXPECT_EQ(Edit(w(), "Edit7")->text(), "300h");
    EXPECT_EQ(Najdi<QLabel>(w(), "Label16")->text(), "1");
    EXPECT_EQ(Popis(Tlacitko(w(), "Button2")), "Start měření");
    EXPECT_EQ(Najdi<QLabel>(w(), "Panel6")->text(), "Měření zastaveno");
    EXPECT_EQ(okno->Model().rowCount(), 1);
    EXPECT_EQ(okno->Model().Text(0, 1), "Kanál 0");
    std::string t;
    TCFG cf = Precti(&t);
    EXPECT_TRUE(posledniVysledek) << t;
    EXPECT_EQ(cf, VychoziCFG());
}

// Each case starts from the default task, picks the end-of-logging choice, types into some edits
// and expects exactly this message. An empty message means the read-back returned true.
TEST_F(HlavniTest, ReadBackRules) {
    struct Case {
        const char* nazev;
        std::vector<std::pair<const char*, const char*>> edity; // control, text
        int konecUkladani;                                      // ComboBox5 item
        const char* chyba;                                      // expected TextChyby, "" when valid
    };
    const Case cases[] = {
        {"all valid", {}, 0, ""},
        {"COM port not a number", {{"Edit5", "x"}}, 0, "Číslo portu COMx"},
        {"COM port in hexadecimal", {{"Edit5", "$A"}}, 0, ""},
        {"base address not a number", {{"Edit7", "xyz"}}, 0, "Bázová adresa"},
        {"empty IP even for a serial port", {{"Edit1", ""}}, 0, "IP adresa"},
        {"UDP port not a number keeps 5000", {{"Edit2", "abc"}}, 0, "UDP port"},
        {"UDP port 0", {{"Edit2", "0"}}, 0, "UDP port - rozsah 1 až 65534"},
        {"UDP port 65535", {{"Edit2", "65535"}}, 0, "UDP port - rozsah 1 až 65534"},
        {"LAN timeout 0", {{"Edit6", "0"}}, 0, "LAN timeout - rozsah 1 až 65535"},
        {"LAN timeout text", {{"Edit6", "1s"}}, 0, "LAN timeout"},
        {"BUS 256", {{"Edit14", "256"}}, 0, "BUS - rozsah 0 až 255"},
        {"BUS text", {{"Edit14", "b"}}, 0, "BUS"},
        {"SLOT -1", {{"Edit15", "-1"}}, 0, "SLOT - rozsah 0 až 255"},
        {"SLOT text", {{"Edit15", "s"}}, 0, "SLOT"},
        {"RS-485 timeout 65536", {{"Edit8", "65536"}}, 0, "RS-485 timeout - rozsah 1 až 65535"},
        {"RS-485 timeout text", {{"Edit8", "t"}}, 0, "RS-485 timeout"},
        {"repeats 16", {{"Edit9", "16"}}, 0, "RS-485 opakování - rozsah 0 až 15"},
        {"repeats text", {{"Edit9", "r"}}, 0, "RS-485 opakování"},
        {"record limit ignored without the limit choice", {{"Edit4", "abc"}}, 0, ""},
        {"record limit text", {{"Edit4", "abc"}}, 1, "Počet záznamů"},
        {"record limit too large", {{"Edit4", "1000000001"}}, 1, "Počet záznamů - max. 1000000000"},
        {"record limit at the maximum", {{"Edit4", "1000000000"}}, 1, ""},
        {"empty archive file name", {{"Edit3", ""}}, 0, "Jméno souboru"},
        {"files 0", {{"Edit12", "0"}}, 0, "Počet souborů - rozsah 1 až 1000"},
        {"files text", {{"Edit12", "n"}}, 0, "Počet souborů"},
        {"records per file 100001",
         {{"Edit13", "100001"}},
         0,
         "Počet záznamů na soubor - rozsah 1 až 100000"},
        {"records per file text", {{"Edit13", "z"}}, 0, "Počet záznamů na soubor"},
        {"the last failing rule is reported",
         {{"Edit5", "x"}, {"Edit2", "0"}, {"Edit9", "99"}, {"Edit3", ""}},
         0,
         "Jméno souboru"},
        {"a parse failure after a range failure wins",
         {{"Edit2", "0"}, {"Edit13", "z"}},
         0,
         "Počet záznamů na soubor"},
    };
    // ZapisOkno resets every field before each case, so the edits of one case never leak into the
    // next.
    for (const Case& c : cases) {
        okno->ZapisOkno(VychoziCFG());
        // Item 1 of ComboBox5 turns on the record limit; only then is Edit4 parsed and checked, as
        // the "ignored without the limit choice" case shows.
        Combo(w(), "ComboBox5")->setCurrentIndex(c.konecUkladani);
        for (auto [name, text] : c.edity)
            Edit(w(), name)->setText(QString::fromUtf8(text));
        std::string t;
        Precti(&t);
        // TextChyby is compared in full, so a range failure must carry its range text, for example
        // "UDP port - rozsah 1 až 65534" for 0 or 65535.
        EXPECT_EQ(t, c.chyba) << c.nazev;
        EXPECT_EQ(posledniVysledek, std::string(c.chyba).empty()) << c.nazev;
    }
}

// Of any two failing rules, the later one in the window's order is reported,
// whether it is a parse failure or a range rule.
TEST_F(HlavniTest, ReadBackReportsTheLaterOfAnyTwoFailingRules) {
    // One failing input per rule, listed in the order the window checks them. The test relies on
    // this order being the order in which reports overwrite each other.
    struct Chyba {
        const char* edit; // nullptr: the channel count
        const char* text;
        const char* hlaseni;
    };
    // A rule appears twice when a field can fail either by not parsing or by leaving its range;
    // both forms must follow the same order.
    const Chyba poradi[] = {
        {"Edit5", "x", "Číslo portu COMx"},
        {"Edit7", "xyz", "Bázová adresa"},
        {"Edit1", "", "IP adresa"},
        {"Edit2", "abc", "UDP port"},
        {"Edit2", "0", "UDP port - rozsah 1 až 65534"},
        {"Edit6", "x", "LAN timeout"},
        {"Edit6", "0", "LAN timeout - rozsah 1 až 65535"},
        {"Edit14", "b", "BUS"},
        {"Edit14", "256", "BUS - rozsah 0 až 255"},
        {"Edit15", "s", "SLOT"},
        {"Edit15", "-1", "SLOT - rozsah 0 až 255"},
        {"Edit8", "t", "RS-485 timeout"},
        {"Edit8", "0", "RS-485 timeout - rozsah 1 až 65535"},
        {"Edit9", "r", "RS-485 opakování"},
        {"Edit9", "16", "RS-485 opakování - rozsah 0 až 15"},
        {nullptr, "", "Počet definovaných kanálů"},
        {"Edit4", "abc", "Počet záznamů"},
        {"Edit4", "1000000001", "Počet záznamů - max. 1000000000"},
        {"Edit3", "", "Jméno souboru"},
        {"Edit12", "n", "Počet souborů"},
        {"Edit12", "0", "Počet souborů - rozsah 1 až 1000"},
        {"Edit13", "z", "Počet záznamů na soubor"},
        {"Edit13", "100001", "Počet záznamů na soubor - rozsah 1 až 100000"},
    };
    // The channel-count rule has no edit, so it fails by setting the record's count to 0 directly.
    auto nastav = [&](const Chyba& c) {
        if (c.edit)
            Edit(w(), c.edit)->setText(QString::fromUtf8(c.text));
        else
            okno->Uloha().PocetKanalu = 0;
    };
    const int n = int(std::size(poradi));
    for (int i = 0; i < n; ++i) {
        // All pairs with i <= j. When i == j a single rule fails alone, and the report must still
        // be that rule's own message.
        for (int j = i; j < n; ++j) {
            // Two inputs for the same edit would overwrite each other, leaving only one failure,
            // so such pairs are skipped.
            if (i != j && poradi[i].edit && poradi[j].edit &&
                QString(poradi[i].edit) == poradi[j].edit)
                continue;
            // The record is reset as well as the window, because the channel-count case changes
            // the record, not a field.
            okno->Uloha() = VychoziCFG();
            okno->ZapisOkno(VychoziCFG());
            // The limit choice with a valid "10" makes the Edit4 rules reachable without failing
            // on their own.
            Combo(w(), "ComboBox5")->setCurrentIndex(1);
            Edit(w(), "Edit4")->setText("10");
            nastav(poradi[i]);
            nastav(poradi[j]);
            std::string t;
            Precti(&t);
            // The later rule, j, must win. For example, Edit2 "0" followed by Edit13 "z" reports
            // "Počet záznamů na soubor".
            EXPECT_EQ(t, poradi[j].hlaseni) << poradi[i].hlaseni << " + " << poradi[j].hlaseni;
            EXPECT_FALSE(posledniVysledek);
        }
    }
}

// Base address texts. A trailing h or H, or a leading $, means hexadecimal: "2F8h" is 2*256 +
// 15*16 + 8 = 760, and "$10" is 16. A plain "300" is decimal 300. An empty field keeps the default
// 768 and still passes, while "xyz" keeps 768 but fails.
TEST_F(HlavniTest, ReadBackValues) {
    struct Case {
        const char* baze;
        int32_t hodnota;
        bool ok;
    };
    // Cases whose value stays at 768 show that a field that does not parse leaves the record's
    // value untouched.
    for (Case c : {Case{"2F8h", 760, true}, Case{"2f8H", 760, true}, Case{"300", 300, true},
                   Case{"", 768, true}, Case{"xyz", 768, false}, Case{"$10", 16, true}}) {
        okno->ZapisOkno(VychoziCFG());
        Edit(w(), "Edit7")->setText(c.baze);
        TCFG cf = Precti();
        EXPECT_EQ(cf.PCI587_Baze, c.hodnota) << c.baze;
        EXPECT_EQ(posledniVysledek, c.ok) << c.baze;
    }
    // A field that does not parse keeps the record's previous value.
    okno->Uloha().QX3870U_Port = 7000;
    okno->ZapisOkno(okno->Uloha());
    Edit(w(), "Edit2")->setText("x");
    EXPECT_EQ(Precti().QX3870U_Port, 7000);
    // Without the limit choice the limit is 0 whatever Edit4 says.
    Edit(w(), "Edit4")->setText("55");
    Combo(w(), "ComboBox5")->setCurrentIndex(0);
    EXPECT_EQ(Precti().PocetMereni, 0);
}

// Five tasks, one per interface, each varying every field the window shows. Writing each to the
// window and reading it back must give the same record.
TEST_F(HlavniTest, WriteAndReadBackRoundTrip) {
    std::vector<TCFG> ulohy;
    for (int r = 0; r < 5; ++r) {
        TCFG c = VychoziCFG();
        // Index r picks the interface, so the loop covers all five ComboBox3 items once.
        c.Rozhrani = std::array{"COMx", "USB-3870", "QX-3870U", "PCI-3870", "PCI-3890U"}[r];
        c.COMx_Port = 3 + r;
        c.PCI587_Baze = 0x2F8;
        c.QX3870U_IP = "10.0.0." + std::to_string(r);
        c.QX3870U_Port = 6000 + r;
        c.QX3870U_Timeout = 500;
        c.PCI3890U_Vyber = r % 2;
        c.PCI3890U_BUS = r;
        c.PCI3890U_SLOT = 10 + r;
        c.PCI3890U_EUART = r % 4;
        // Five of the six baud rates that BaudNaIndex knows, so each written rate must find its
        // list item again.
        c.RS485_Baud = std::array{4800, 19200, 38400, 57600, 115200}[r];
        c.RS485_Timeout = 250;
        c.RS485_Opakovani = r;
        c.PeriodaMereni = 2 * r;
        // r == 3 gives limit 0, the case where the limit choice is off; the other tasks use 0,
        // 1000, 2000 and 4000.
        c.PocetMereni = r == 3 ? 0 : 1000 * r;
        c.ChybovaHodnota = r % 2;
        c.TypArchivu = r;
        // Task 0 has an empty archive folder; the others share a folder ending in a slash.
        c.AdresarArchivu = r ? "/tmp/archiv/" : "";
        c.JmenoSouboru = "data" + std::to_string(r) + ".csv";
        c.PrefixSouboru = r == 4 ? "" : "P_";
        c.TypSouboru = r % 3;
        c.PocetSouboru = 1 + r;
        c.PocetZaznamuS = 100000 - r;
        // Each task sets one of the low four option bits together with bit 16, so every check box
        // is seen both set and clear across the loop.
        c.Volby = (1 << r) | 16;
        ulohy.push_back(c);
    }
    for (const TCFG& c : ulohy) {
        okno->ZapisOkno(c);
        TCFG cf = Precti();
        // The task name and the channel count are not held in fields; they are copied so the
        // comparison covers only what the window holds.
        cf.JmenoUlohy = c.JmenoUlohy;   // not read from the window
        cf.PocetKanalu = c.PocetKanalu; // the channel table's count
        EXPECT_EQ(cf, c) << c.Rozhrani;
        EXPECT_TRUE(posledniVysledek) << c.Rozhrani;
    }
}

// The older name "QX-3870" selects list item 2, the QX-3870U item, and the read-back stores the
// new name.
TEST_F(HlavniTest, OlderLanConverterNameIsShownAndSavedAsTheNewOne) {
    TCFG c = VychoziCFG();
    c.Rozhrani = "QX-3870";
    okno->ZapisOkno(c);
    EXPECT_EQ(Combo(w(), "ComboBox3")->currentIndex(), 2);
    EXPECT_EQ(Precti().Rozhrani, "QX-3870U");
    // An unknown name leaves list and panels as they were.
    c.Rozhrani = "PCI-587";
    okno->ZapisOkno(c);
    EXPECT_EQ(Combo(w(), "ComboBox3")->currentIndex(), 2);
}

// Builds a settings file naming Stara.qx and a task file holding only the interface text, then
// starts a new window on that folder so the start-up path loads them.
TEST_F(HlavniTest, TaskWithAnUnknownInterfaceOpensWithOnePanel) {
    // "PCI-587" is a legal interface text that loading keeps; the list stays
    // at its first item, and so must the panels.
    QFile ini(dir.filePath("QX_datalogger.ini"));
    // Raw escaped bytes are written, not text, so the files hold exactly these UTF-8 bytes.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[M\xc4\x9b\xc5\x99ic\xc3\xad \xc3\xbaloha]\nJm\xc3\xa9no=Stara.qx\n");
    ini.close();
    QFile ulohaSoubor(dir.filePath("Stara.qx"));
    ASSERT_TRUE(ulohaSoubor.open(QIODevice::WriteOnly));
    ulohaSoubor.write("[P\xc5\x99ipojen\xc3\xad]\nRozhran\xc3\xad=PCI-587\n");
    ulohaSoubor.close();
    // The window built in SetUp is dropped first, so the new window is the one that reads the
    // files at start.
    okno.reset();
    Vytvor();
    ASSERT_EQ(okno->Uloha().Rozhrani, "PCI-587");
    // Panel visibility is only meaningful once the window is shown; processEvents lets the show
    // take effect before it is checked.
    okno->show();
    QApplication::processEvents();
    EXPECT_EQ(Combo(w(), "ComboBox3")->currentIndex(), 0);
    // Only the COM panel, Panel2, matches list item 0, so it must be the only one visible.
    for (const char* p : {"Panel1", "Panel2", "Panel3", "Panel9"})
        EXPECT_EQ(Najdi<QWidget>(w(), p)->isVisible(), QString(p) == "Panel2") << p;
}

// Interface items in list order and the panel each one shows. USB-3870 and PCI-3870, items 1 and
// 3, show none of the four.
TEST_F(HlavniTest, PanelsFollowInterfaceAndArchiveScheme) {
    okno->show();
    const char* panely[] = {"Panel1", "Panel2", "Panel3", "Panel9"};
    const std::array<const char*, 5> ukazany = {"Panel2", nullptr, "Panel1", nullptr, "Panel9"};
    for (int i = 0; i < 5; ++i) {
        Combo(w(), "ComboBox3")->setCurrentIndex(i);
        // setCurrentIndex is followed by a direct call to the change handler, so the test does not
        // depend on the signal being connected.
        okno->ComboBox3Change();
        for (const char* p : panely)
            EXPECT_EQ(Najdi<QWidget>(w(), p)->isVisible(), ukazany[i] && QString(p) == ukazany[i])
                << i << p;
    }
    // Archive scheme items: item 0 shows and enables Panel7 and hides Panel8; items 1 to 4 show
    // Panel8 instead. Only item 1 shows the file-count and records-per-file fields.
    struct Case {
        int item;
        bool p7;
        bool pocty;
    };
    for (Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false},
                   Case{3, false, false}, Case{4, false, false}}) {
        Combo(w(), "ComboBox6")->setCurrentIndex(c.item);
        okno->ComboBox6Change();
        EXPECT_EQ(Najdi<QWidget>(w(), "Panel7")->isVisible(), c.p7) << c.item;
        EXPECT_EQ(Najdi<QWidget>(w(), "Panel7")->isEnabled(), c.p7) << c.item;
        EXPECT_EQ(Najdi<QWidget>(w(), "Panel8")->isVisible(), !c.p7) << c.item;
        // Under item 0 the count fields sit in the hidden Panel8, so checking them there would say
        // nothing.
        if (c.item > 0) {
            for (const char* n : {"Label26", "Edit12", "Label27", "Edit13"})
                EXPECT_EQ(Najdi<QWidget>(w(), n)->isVisible(), c.pocty) << c.item << n;
        }
    }
    // The record-limit edit appears only with the limit choice, item 1, and disappears again, with
    // Label23, under item 0.
    Combo(w(), "ComboBox5")->setCurrentIndex(1);
    okno->ComboBox5Change();
    EXPECT_TRUE(Edit(w(), "Edit4")->isVisible());
    Combo(w(), "ComboBox5")->setCurrentIndex(0);
    okno->ComboBox5Change();
    EXPECT_FALSE(Edit(w(), "Edit4")->isVisible());
    EXPECT_FALSE(Najdi<QWidget>(w(), "Label23")->isVisible());
}

// All five bits are written first, so the second write has to clear three boxes, not merely leave
// boxes unchecked. The test expects VolbaIndex and VolbaCas to be boxes 2 and 4.
TEST_F(HlavniTest, OptionsFollowTheTaskBitByBit) {
    TCFG c = VychoziCFG();
    c.Volby = 31;
    okno->ZapisOkno(c);
    c.Volby = VolbaIndex | VolbaCas;
    okno->ZapisOkno(c);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Najdi<QCheckBox>(w(), QString("CheckBox%1").arg(i).toLatin1())->isChecked(),
                  i == 2 || i == 4)
            << i;
    // The same two bits, and no others, come back from the read-back.
    EXPECT_EQ(Precti().Volby, VolbaIndex | VolbaCas);
}

// The header option is disabled only for a name ending in ".dbf" in lower case, so "a.DBF" and a
// bare "dbf" keep it enabled. The empty name comes after "x.dbf" and so must stay disabled.
TEST_F(HlavniTest, DbfArchiveDisablesTheHeaderOption) {
    struct Case {
        const char* jmeno;
        bool zahlavi;
    };
    for (Case c : {Case{"a.dbf", false}, Case{"a.txt", true}, Case{"a.DBF", true},
                   Case{"dbf", true}, Case{"x.dbf", false}, Case{"", false}}) {
        Edit(w(), "Edit3")->setText(c.jmeno); // empty text leaves the box as it was
        EXPECT_EQ(Najdi<QCheckBox>(w(), "CheckBox1")->isEnabled(), c.zahlavi) << c.jmeno;
    }
}

// Filter 1 adds .txt, 2 adds .csv and 3 adds .dbf, and an unknown filter such as 7 falls back to
// .txt. A known extension is replaced ("data.txt" with filter 3 gives "data.dbf"), while an
// unknown one is kept and extended ("data.log" gives "data.log.txt"). The match is case-sensitive,
// so "DATA.TXT" gains ".txt", and a dot in a folder name is not taken as an extension.
TEST(PravidlaOkna, ArchiveFileExtensionFromTheFilter) {
    struct Case {
        const char* jmeno;
        int filtr;
        const char* vysledek;
    };
    for (Case c : {Case{"data", 2, "data.csv"}, Case{"data.txt", 3, "data.dbf"},
                   Case{"data.log", 1, "data.log.txt"}, Case{"DATA.TXT", 1, "DATA.TXT.txt"},
                   Case{"data.csv", 2, "data.csv"}, Case{"/a.b/data", 1, "/a.b/data.txt"},
                   Case{"x", 7, "x.txt"}})
        EXPECT_EQ(JmenoSPriponou(c.jmeno, c.filtr), c.vysledek) << c.jmeno << " " << c.filtr;
}

// The six rates map to items 0 to 5. An unknown rate, 1200 or 0, maps to item 1, which is 9600, so
// only the six known rates are checked for the way back.
TEST(PravidlaOkna, BaudRatesAndBaseAddress) {
    for (auto [baud, index] : {std::pair{4800, 0},
                               {9600, 1},
                               {19200, 2},
                               {38400, 3},
                               {57600, 4},
                               {115200, 5},
                               {1200, 1},
                               {0, 1}}) {
        EXPECT_EQ(BaudNaIndex(baud), index) << baud;
        if (baud != 1200 && baud != 0) {
            EXPECT_EQ(IndexNaBaud(index), baud);
        }
    }
    // An item outside 0..5 also gives 9600.
    EXPECT_EQ(IndexNaBaud(-1), 9600);
    EXPECT_EQ(IndexNaBaud(6), 9600);
    // Upper-case hex, padded to at least three digits, with an "h" suffix: 768 is "300h" and 5 is
    // "005h", while 0xABCDE keeps all five digits.
    EXPECT_EQ(TextBaze(768), "300h");
    EXPECT_EQ(TextBaze(0x2F8), "2F8h");
    EXPECT_EQ(TextBaze(5), "005h");
    EXPECT_EQ(TextBaze(0xABCDE), "ABCDEh");
}

// The list is the file name, then "1", then the header flag (0 without VolbaZahlavi, 1 with it),
// then the column, then "1". The second call gives column 1: no index, time or error columns, plus
// (1 - 1).
TEST(PravidlaOkna, ViewerColumnAndArguments) {
    TArchivDat a;
    a.JmenoAktualni = "/data/my archive.txt";
    a.PocetKanalu = 40;
    a.Volby = VolbaIndex | VolbaCas | VolbaChyba;
    // 1 + Index + Čas + two groups of 32 channels + (3 - 1)
    EXPECT_EQ(ArgumentyProhlizece(a, 3), (QStringList{"/data/my archive.txt", "1", "0", "7", "1"}));
    // Unlike the first call, the header flag is now 1, and the column drops to 1 because no
    // optional columns precede the channels.
    a.Volby = VolbaZahlavi;
    EXPECT_EQ(ArgumentyProhlizece(a, 1), (QStringList{"/data/my archive.txt", "1", "1", "1", "1"}));
}

// The working folder is switched to the temporary one so that a file lying there could be picked
// up if the window searched it. The old folder is restored at the end.
TEST_F(HlavniTest, GridClickStartsTheConfiguredViewerWithAnArgumentList) {
    const QString stary = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TArchivDat& a = okno->Archiv();
    a.PocetKanalu = 2;
    a.Volby = 0;
    // A name that a shell would split and run: it must reach the viewer whole.
    a.JmenoAktualni = (dir.path() + "/a; touch pwned.txt").toStdString();
    // With no archive file on disk yet, a click on a value cell neither starts a program nor opens
    // the built-in viewer.
    okno->StringGrid1MouseUp(1, 2);
    EXPECT_TRUE(spusteno.empty()) << "no archive file yet";
    EXPECT_EQ(okno->Prohlizec(), nullptr);
    QFile f(QString::fromStdString(a.JmenoAktualni));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\t2\r\n");
    f.close();
    // A program lying in the working folder is never run.
    QFile v(dir.filePath("prohlizec"));
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.close();
    okno->StringGrid1MouseUp(1, 2);
    EXPECT_TRUE(spusteno.empty());
    ASSERT_NE(okno->Prohlizec(), nullptr) << "the built-in viewer instead";
    // Named in the settings file, it is.
    Profil p;
    p.WriteString("Programy", "Prohlížeč", "prohlizec");
    ASSERT_EQ(p.Save(slozka + "/QX_datalogger.ini"), "");
    // Calls are (row, column) in the grid. Row 0 is the header, row 3 lies past the two archived
    // channels, and column 4 is past the grid's four columns; none of these start anything.
    okno->StringGrid1MouseUp(0, 2); // header row
    okno->StringGrid1MouseUp(3, 2); // beyond the archived channels
    okno->StringGrid1MouseUp(2, 4); // no such column
    EXPECT_TRUE(spusteno.empty());
    // Row 2 is channel 1. With Volby 0 no optional columns precede it, so the column argument is 1
    // + (2 - 1) = 2.
    okno->StringGrid1MouseUp(2, 1);
    ASSERT_EQ(spusteno.size(), 1u);
    EXPECT_EQ(spusteno[0].program, dir.filePath("prohlizec"));
    EXPECT_EQ(spusteno[0].argumenty,
              (QStringList{QString::fromStdString(a.JmenoAktualni), "1", "0", "2", "1"}));
    // Other archives than text go to the built-in viewer.
    a.JmenoAktualni = (dir.path() + "/a.csv").toStdString();
    QFile c(QString::fromStdString(a.JmenoAktualni));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write("1;2\r\n");
    c.close();
    okno->StringGrid1MouseUp(1, 1);
    EXPECT_EQ(spusteno.size(), 1u);
    // Row 1 selects channel 0, and the built-in viewer's chart shows only that channel.
    EXPECT_EQ(okno->Prohlizec()->Grafu().ZobrazeneKanaly(), std::vector<int>{0});
    QDir::setCurrent(stary);
}

// Port 9 is put both in the record and in the window, so a refused "Nová úloha" can be seen to
// leave the field at 9.
TEST_F(HlavniTest, NewTaskOnlyAfterYes) {
    TCFG c = VychoziCFG();
    c.COMx_Port = 9;
    okno->Uloha() = c;
    okno->ZapisOkno(c);
    odpoved = false;
    okno->Button5Click();
    EXPECT_EQ(otazky.last(), "Bude vytvořena nová měřicí úloha. | Opravdu ji chcete vytvořit?");
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "9");
    odpoved = true;
    // After yes, the window and the record return to the defaults, port 1, but no task file is
    // created.
    okno->Button5Click();
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "1");
    EXPECT_EQ(okno->Uloha(), VychoziCFG());
    EXPECT_FALSE(QFile::exists(dir.filePath("NovaUloha.qx"))) << "nothing is written";
}

// Unsaved window edits, a check box and a channel name all go into the saved file and come back
// when it is opened.
TEST_F(HlavniTest, SaveOpenAndEndRememberTheTask) {
    Edit(w(), "Edit5")->setText("7");
    Najdi<QCheckBox>(w(), "CheckBox3")->setChecked(true);
    okno->Kanaly()[0].Nazev = "Pec";
    // The folder picked in the dialog plays no part: task files live in the program folder.
    vyber = "/somewhere/else/Pec.qx";
    okno->Button7Click();
    // A new task proposes "NovaUloha.qx" in the save dialog.
    EXPECT_EQ(navrhy.last(), "NovaUloha.qx");
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "Pec.qx");
    ASSERT_TRUE(QFile::exists(dir.filePath("Pec.qx")));

    // "Nová úloha" resets the window first, so the values seen after opening can only come from
    // the file.
    okno->Button5Click();
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "1");
    okno->Button6Click();
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "Pec.qx");
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "7");
    EXPECT_TRUE(Najdi<QCheckBox>(w(), "CheckBox3")->isChecked());
    EXPECT_EQ(okno->Model().Text(0, 1), "Pec");

    // Opening a name that is not in the program folder shows the defaults under it.
    vyber = "Chybi.qx";
    okno->Button6Click();
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "Chybi.qx");
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "1");

    vyber = "Pec.qx";
    okno->Button6Click();
    odpoved = true;
    // The end button with a yes answer hides the window and stores the current task's name in the
    // settings file, which the rebuilt window reads at start.
    okno->Button3Click();
    EXPECT_EQ(otazky.last(), "Program bude ukončen. | Opravdu ho chcete ukončit?");
    EXPECT_FALSE(okno->isVisible());
    okno.reset();
    Vytvor();
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "Pec.qx");
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "7");
}

// A file that is not a task (random bytes, some other text, an empty file)
// is refused by name: the window keeps the task it had, and neither "Konec"
// nor a later start puts a task over the file.
TEST_F(HlavniTest, AFileThatIsNoTaskIsRefusedAndNeverWrittenOver) {
    // A fixed seed and a linear step give the same 4096 bytes on every run. The top byte of each
    // step is used.
    std::string nahodne;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        nahodne += char(x >> 24);
    }
    const struct {
        const char* jmeno;
        std::string obsah;
    } cases[] = {
        {"Garbage.qx", nahodne},
        {"Poznamky.qx", "[Poznámky]\r\nRozhraní=COMx\r\nAdresa=1\r\n"},
        {"Prazdny.qx", ""},
    };
    // "Pec.qx" is saved with port 7 first, so each refusal can be checked against a known task
    // that must remain.
    Edit(w(), "Edit5")->setText("7");
    vyber = "Pec.qx";
    okno->Button7Click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jmeno);
        {
            QFile f(dir.filePath(c.jmeno));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.obsah.data(), qint64(c.obsah.size()));
        }
        vyber = c.jmeno;
        okno->Button6Click();
        // Each refusal names the file in the status text, and the label, the record name and the
        // port field all stay as they were for Pec.qx.
        EXPECT_EQ(okno->Stav(), QString("Soubor %1 není měřicí úloha.").arg(c.jmeno));
        EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "Pec.qx");
        EXPECT_EQ(okno->Uloha().JmenoUlohy, "Pec.qx");
        EXPECT_EQ(Edit(w(), "Edit5")->text(), "7");
    }

    // Remembered by an older program, a non-task is not taken at the start:
    // the window starts as with a new task and says why.
    TCFG zapamatovana = VychoziCFG();
    zapamatovana.JmenoUlohy = "Garbage.qx";
    ASSERT_EQ(UlozNastaveni(slozka, zapamatovana), "");
    okno.reset();
    Vytvor();
    EXPECT_EQ(okno->Stav(), "Soubor Garbage.qx není měřicí úloha.");
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "NovaUloha.qx");
    EXPECT_EQ(Edit(w(), "Edit5")->text(), "1");
    odpoved = true;
    // The end button then saves the settings, and the three files are checked byte for byte
    // afterwards to prove that none was overwritten.
    okno->Button3Click();
    for (const auto& c : cases) {
        QFile f(dir.filePath(c.jmeno));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.jmeno;
        EXPECT_EQ(f.readAll().toStdString(), c.obsah) << c.jmeno;
    }
}

// Making a folder under the settings file's name makes the save fail, so ending must keep the
// window visible and show a status. The second click with a no answer also leaves it open.
TEST_F(HlavniTest, EndThatCannotSaveStaysOpenAndSaysSo) {
    okno->show();
    // A folder where the settings file should be: the save must fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("QX_datalogger.ini"));
    okno->Button3Click();
    EXPECT_TRUE(okno->isVisible());
    EXPECT_FALSE(okno->Stav().isEmpty());
    odpoved = false;
    okno->Button3Click();
    EXPECT_TRUE(okno->isVisible());
}

// Each pass runs the channel dialog, adds two channels named "pridany", then closes with Button4
// or Button5. Only Button4 brings the count from 1 to 3; Button5 leaves the default three-channel
// array entry at index 2 named "Kanál 2".
TEST_F(HlavniTest, ChannelListAppliesOnlyOnUse) {
    for (bool pouzit : {false, true}) {
        // The hook runs when the dialog appears, so the channel edits and the closing click happen
        // inside the modal dialog that Button4Click opens.
        KdyzSeUkaze<DefiniceKanalu>([pouzit](DefiniceKanalu* d) {
            d->UpravKanal = [](TKanal& k) {
                k.Nazev = "pridany";
                return true;
            };
            d->Novy();
            d->Novy();
            // Discarding answers its confirmation with yes; without this hook the Button5 pass
            // would ask a question no one answers.
            d->ZahoditZmeny = [](const QString&, const QString&) { return true; };
            Tlacitko(d, pouzit ? "Button4" : "Button5")->click();
        });
        // The window is refreshed after the dialog, and that refresh must not overwrite a field
        // typed before the dialog opened.
        Edit(w(), "Edit5")->setText("12"); // survives the refresh after the dialog
        okno->Button4Click();
        EXPECT_EQ(okno->Uloha().PocetKanalu, pouzit ? 3 : 1);
        EXPECT_EQ(okno->Model().rowCount(), pouzit ? 3 : 1);
        EXPECT_EQ(Najdi<QLabel>(w(), "Label16")->text(), pouzit ? "3" : "1");
        EXPECT_EQ(okno->Kanaly()[2].Nazev, pouzit ? "pridany" : "Kanál 2");
        EXPECT_EQ(Edit(w(), "Edit5")->text(), "12");
    }
}

TEST_F(HlavniTest, ArchiveChoosers) {
    // The file dialog starts in the archive folder: the program folder while it is empty.
    vyber = dir.path() + "/data";
    filtr = 2;
    okno->Button1Click();
    EXPECT_EQ(navrhy.last(), dir.path() + "/QX_datalogger.txt");
    EXPECT_EQ(Edit(w(), "Edit3")->text(), "data.csv");
    EXPECT_EQ(Edit(w(), "Edit10")->text(), "") << "the same folder leaves the field as it was";
    // An empty vyber is a cancelled dialog, and both fields keep their values.
    vyber.clear();
    okno->Button1Click();
    EXPECT_EQ(Edit(w(), "Edit3")->text(), "data.csv") << "cancel keeps the name";
    EXPECT_EQ(Edit(w(), "Edit10")->text(), "");
    // A file in another folder moves the archive there.
    vyber = dir.path() + "/sub.dir/data";
    okno->Button1Click();
    EXPECT_EQ(Edit(w(), "Edit3")->text(), "data.csv");
    EXPECT_EQ(Edit(w(), "Edit10")->text(), dir.path() + "/sub.dir/");
    okno->Button1Click();
    EXPECT_EQ(navrhy.last(), dir.path() + "/sub.dir/data.csv");
    // A relative archive folder lies in the program folder, not in the working folder.
    Edit(w(), "Edit10")->setText("archiv");
    vyber.clear();
    okno->Button1Click();
    EXPECT_EQ(navrhy.last(), dir.path() + "/archiv/data.csv");
    EXPECT_EQ(Edit(w(), "Edit10")->text(), "archiv");
    Edit(w(), "Edit10")->clear();

    // Folder chooser: starts at the program folder when empty; cancel keeps the start.
    okno->Button8Click();
    EXPECT_EQ(navrhy.last(), dir.path() + "/");
    EXPECT_EQ(Edit(w(), "Edit10")->text(), dir.path() + "/");
    // The chosen folder gains a trailing slash in Edit10.
    vyber = "/tmp/archiv";
    okno->Button8Click();
    EXPECT_EQ(Edit(w(), "Edit10")->text(), "/tmp/archiv/");
}

// The start runs the read-back first. A failing field puts its message in brackets into the
// status, and no run begins, so the button keeps its start label.
TEST_F(HlavniTest, StartWithAnInvalidFieldNamesIt) {
    Edit(w(), "Edit2")->setText("0");
    okno->Button2Click();
    EXPECT_EQ(okno->Stav(), "Chyba zadaných parametrů (UDP port - rozsah 1 až 65534)");
    EXPECT_FALSE(okno->Beh().Bezi());
    EXPECT_EQ(Popis(Tlacitko(w(), "Button2")), "Start měření");
}

// 200 channels from the default array fill 200 rows; column 0 holds the channel number and column
// 2 the value, "0" before any read.
TEST_F(HlavniTest, ValueGridRefusesSelectionAndScrollsByWheel) {
    TPoleKanal k = VychoziKanaly();
    okno->InitOknoMereni(k, 200);
    okno->show();
    auto* g = Najdi<QTableView>(w(), "StringGrid1");
    ASSERT_EQ(g->model()->rowCount(), 200);
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), "Kanál");
    EXPECT_EQ(g->model()->headerData(3, Qt::Horizontal).toString(), "Chyba");
    EXPECT_EQ(okno->Model().Text(199, 0), "199");
    EXPECT_EQ(okno->Model().Text(199, 2), "0");
    EXPECT_FALSE(g->model()->flags(g->model()->index(3, 2)) & Qt::ItemIsSelectable);
    // A wheel turn of -240 vertical angle delta is sent to the viewport and must scroll the grid
    // down without making any cell current.
    QWheelEvent e(QPointF(20, 20), g->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                  QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &e);
    EXPECT_GT(g->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(g->currentIndex().isValid());
    // The refresh copies value texts and statuses of every channel.
    k[5].HodnotaS = "21,500";
    k[7].Status = 4;
    okno->ZobrazMereni(k, 200, "Chyba komunikace (4 - Timeout - no reply)", "CHYBA");
    EXPECT_EQ(okno->Model().Text(5, 2), "21,500");
    EXPECT_EQ(okno->Model().Text(7, 3), "4");
    EXPECT_EQ(okno->Stav(), "Chyba komunikace (4 - Timeout - no reply)");
    EXPECT_EQ(Najdi<QLabel>(w(), "Panel6")->text(), "CHYBA");
    // Changing the array after the refresh must not show in the grid, because the model holds its
    // own copy.
    k[5].HodnotaS = "changed after the refresh";
    EXPECT_EQ(okno->Model().Text(5, 2), "21,500") << "the grid keeps its own copy";
}

// "CHYBA" from the reads is shown in the error colour, not on the green
// of a run going well; the next good cycle brings the green back.
TEST_F(HlavniTest, TheReadsErrorStateIsShownInTheErrorColour) {
    TPoleKanal k = VychoziKanaly();
    okno->InitOknoMereni(k, 4);
    auto* panel = Najdi<QLabel>(w(), "Panel6");
    // A good cycle comes first, then a cycle ending in "CHYBA", so the test sees the colour change
    // in both directions.
    okno->ZobrazMereni(k, 4, "Probíhá měření ...", "Probíhá měření");
    okno->ZobrazMereni(k, 4, "Chyba komunikace (4 - Timeout - no reply)", "CHYBA");
    EXPECT_EQ(panel->text(), "CHYBA");
    // The colour is checked by name in the panel's style sheet.
    EXPECT_TRUE(panel->styleSheet().contains("red")) << panel->styleSheet().toStdString();
    EXPECT_FALSE(panel->styleSheet().contains("green"));
    okno->ZobrazMereni(k, 4, "Probíhá měření ...", "Probíhá měření");
    EXPECT_EQ(panel->text(), "Probíhá měření");
    EXPECT_FALSE(panel->styleSheet().contains("red")) << panel->styleSheet().toStdString();
}

// The about hook is counted: once for the logo, once for a click at (1, 1) inside Panel5, and once
// for Enter on Panel5.
TEST_F(HlavniTest, AboutOpensFromTheLogoAndItsPanel) {
    okno->show();
    QTest::mouseClick(Najdi<QWidget>(w(), "Image1"), Qt::LeftButton);
    EXPECT_EQ(oProgramu, 1);
    QTest::mouseClick(Najdi<QWidget>(w(), "Panel5"), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(oProgramu, 2);
    // From the keyboard: Tab to it, then Enter.
    QTest::keyClick(Najdi<QWidget>(w(), "Panel5"), Qt::Key_Return);
    EXPECT_EQ(oProgramu, 3);
}

TEST_F(HlavniTest, TabLeavesTheValueGridAndNoCellIsSelected) {
    // Twenty rows are enough to give the grid content before focus and scrolling are tried on it.
    okno->InitOknoMereni(okno->Kanaly(), 20);
    okno->show();
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    auto* g = Najdi<QTableView>(w(), "StringGrid1");
    // Reached by Tab from the control before it.
    g->previousInFocusChain()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 40 && QApplication::focusWidget() != g; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), g);
    EXPECT_FALSE(g->currentIndex().isValid()) << "the grid shows no selected cell";
    // A further Tab must move focus out of the grid rather than to its next cell, with no cell
    // becoming current.
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), g) << "Tab stays in the grid";
    EXPECT_FALSE(g->currentIndex().isValid());
    // The keyboard still scrolls it.
    g->setFocus(Qt::TabFocusReason);
    // PageDown still scrolls the focused grid and still makes no cell current.
    QTest::keyClick(g, Qt::Key_PageDown);
    EXPECT_GT(g->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(g->currentIndex().isValid());
}

// The QX-3870U interface, a record limit and archive scheme 1 make the LAN fields, Edit4 and the
// count fields visible, so the expected chain includes them.
TEST_F(HlavniTest, TabFollowsTheScreenColumnByColumn) {
    TCFG c = VychoziCFG();
    c.Rozhrani = "QX-3870U";
    c.PocetMereni = 100;
    c.TypArchivu = 1;
    okno->ZapisOkno(c);
    okno->show();
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    const QStringList ocekavano = {// left column: task, connection, channels, logging
                                   "Button5", "Button6", "Button7", "ComboBox3", "Edit1", "Edit2",
                                   "Edit6", "ComboBox2", "Edit8", "Edit9", "Button4",
                                   "ButtonVyhledat", "ComboBox1", "ComboBox4", "ComboBox5", "Edit4",
                                   // right column: archive files, values, the end
                                   "ComboBox6", "Edit10", "Button8", "Edit11", "ComboBox7",
                                   "Edit12", "Edit13", "ComboBoxKodovani", "ButtonMqtt",
                                   "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5",
                                   "StringGrid1", "ButtonTrend", "ButtonProhlizec",
                                   "ButtonDiagnostika", "Button2", "Panel5", "Button3",
                                   // and round again
                                   "Button5"};
    // Focus starts on Button5, and the chain is recorded one Tab at a time, ending back at Button5
    // after "Button3".
    Tlacitko(w(), "Button5")->setFocus(Qt::TabFocusReason);
    QStringList poradi = {QApplication::focusWidget()->objectName()};
    for (int i = 1; i < ocekavano.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        poradi << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(poradi, ocekavano);
}

// A name and a status holding tags must be shown as plain text. Rich-text rendering would drop the
// tags, giving a size hint narrower than the advance of the full text.
TEST_F(HlavniTest, FileNamesAndMessagesAreShownAsTyped) {
    // A name with markup in it is shown letter for letter, not as markup.
    const QString jmeno = "<b>Pec<i><img src=x>.qx";
    vyber = jmeno;
    okno->Button7Click();
    okno->ZobrazStav("<i>Chyba</i> <a href=x>souboru</a>");
    okno->show();
    QApplication::processEvents();
    for (const char* n : {"Label18", "StatusPanel"}) {
        auto* l = Najdi<QLabel>(w(), n);
        const QFontMetrics fm(l->font());
        EXPECT_GE(l->sizeHint().width(), fm.horizontalAdvance(l->text())) << n;
    }
    EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), jmeno);
}

// The first shown size must fit every control, with the scroll area showing no bars. 818 x 583 is
// the minimum size used by the placement test as well.
TEST_F(HlavniTest, TheGridTakesTheRoomOfALargerWindow) {
    okno->show();
    QApplication::processEvents();
    // The first size shows every control without scrolling.
    EXPECT_GE(okno->width(), 818);
    EXPECT_GE(okno->height(), 583);
    auto* posuv = Najdi<QScrollArea>(w(), "PosuvOkna");
    EXPECT_FALSE(posuv->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(posuv->verticalScrollBar()->isVisible());
    auto* g = Najdi<QTableView>(w(), "StringGrid1");
    const QSize grid = g->size();
    const QSize vlevo = Najdi<QWidget>(w(), "GroupBox1")->size();
    // Growing the window by 400 x 300 must give nearly all of it to the grid (at least 380 x 280),
    // while the settings group keeps its size.
    okno->resize(okno->width() + 400, okno->height() + 300);
    QApplication::processEvents();
    EXPECT_GE(g->width(), grid.width() + 380);
    EXPECT_GE(g->height(), grid.height() + 280);
    EXPECT_EQ(Najdi<QWidget>(w(), "GroupBox1")->size(), vlevo) << "the settings keep their size";
    // The names take what the longest needs, the values sit right after
    // them, and the rest of the width stays empty.
    const QString dlouhy = "Teplota spalin za výměníkem";
    // The name column is sized to the longest name plus at most 30 pixels. The value column starts
    // right after column 1, and the four columns together leave more than 300 pixels of the
    // viewport empty.
    okno->Kanaly()[0].Nazev = dlouhy.toStdString();
    okno->InitOknoMereni(okno->Kanaly(), 1);
    QApplication::processEvents();
    EXPECT_GE(g->columnWidth(1), g->fontMetrics().horizontalAdvance(dlouhy));
    EXPECT_LE(g->columnWidth(1), g->fontMetrics().horizontalAdvance(dlouhy) + 30);
    EXPECT_EQ(g->columnViewportPosition(2), g->columnWidth(0) + g->columnWidth(1));
    int sirka = 0;
    for (int c = 0; c < 4; ++c)
        sirka += g->columnWidth(c);
    EXPECT_LT(sirka, g->viewport()->width() - 300);
}

// The window can be made far smaller than its controls need: they scroll,
// and the name column gives up room before the grid scrolls sideways.
TEST_F(HlavniTest, TheWindowCanBeMadeSmallAndItsControlsScroll) {
    // The minimum size is NejmensiOkno and fits within 640 x 480. At that size the scroll area
    // must show both bars.
    okno->show();
    EXPECT_EQ(okno->minimumSize(), Hlavni::NejmensiOkno);
    EXPECT_LE(okno->minimumSize().width(), 640);
    EXPECT_LE(okno->minimumSize().height(), 480);
    okno->resize(okno->minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(okno->size(), okno->minimumSize());
    auto* posuv = Najdi<QScrollArea>(w(), "PosuvOkna");
    EXPECT_TRUE(posuv->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(posuv->verticalScrollBar()->isVisible());
    // "Konec", at the far corner, is reached by scrolling there.
    auto* konec = Tlacitko(w(), "Button3");
    // After scrolling to it, "Konec" must lie wholly within the viewport.
    posuv->ensureWidgetVisible(konec);
    QApplication::processEvents();
    const QRect videt(konec->mapTo(posuv->viewport(), QPoint()), konec->size());
    EXPECT_TRUE(posuv->viewport()->rect().contains(videt));
    // With a long name the grid keeps the design widths and scrolls sideways.
    okno->Kanaly()[0].Nazev = std::string(80, 'W');
    okno->InitOknoMereni(okno->Kanaly(), 1);
    QApplication::processEvents();
    auto* g = Najdi<QTableView>(w(), "StringGrid1");
    EXPECT_GE(g->columnWidth(1), 100);
    // The right edge of the last column, minus the furthest sideways scroll, must fit the viewport
    // width, allowing one pixel.
    EXPECT_LE(g->columnViewportPosition(2) + g->columnWidth(2) + g->columnWidth(3) -
                  g->horizontalScrollBar()->maximum(),
              g->viewport()->width() + 1);
}

TEST_F(HlavniTest, FirstStartIsCentredAndThePlaceIsRemembered) {
    // With nothing remembered, the window opens where UmisteniOkna places it on the primary
    // screen's available area, given the window's minimum and current size.
    const QRect obrazovka = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(okno->geometry().size(), okno->size());
    const QRect prvni = UmisteniOkna(std::nullopt, okno->minimumSize(), okno->size(), {obrazovka});
    EXPECT_EQ(okno->pos(), prvni.topLeft());
    okno->show();
    // The size and position set here are saved when the window closes, and the rebuilt window must
    // take them back.
    okno->resize(1000, 700);
    okno->move(30, 40);
    QApplication::processEvents();
    okno->close();
    okno.reset();
    Vytvor();
    EXPECT_EQ(okno->size(), QSize(1000, 700));
    EXPECT_EQ(okno->pos(), QPoint(30, 40));
}

// Placement on screens given as rectangles, with minimum 818 x 583 and default 900 x 600.
TEST(PravidlaOkna, WhereTheWindowOpens) {
    const QSize min(818, 583), vychozi(900, 600);
    const QList<QRect> jedna = {QRect(0, 0, 1920, 1080)};
    const QList<QRect> dve = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* nazev;
        std::optional<TOkno> ulozene;
        QList<QRect> obrazovky;
        QRect misto;
    };
    // Centring gives ((1920 - 900) / 2, (1080 - 600) / 2) = (510, 240). A remembered place on a
    // screen that is gone, or with its top above every screen, is centred instead at (460, 190)
    // for 1000 x 700. A size below the minimum grows to 818 x 583. A default larger than an 800 x
    // 600 screen keeps its size at (0, 0). A top panel shifts centring to 32 + (1048 - 600) / 2 =
    // 256.
    const Case cases[] = {
        {"first start: centred", std::nullopt, jedna, QRect(510, 240, 900, 600)},
        {"remembered", TOkno{100, 50, 1000, 700, false}, jedna, QRect(100, 50, 1000, 700)},
        {"remembered smaller than the minimum", TOkno{100, 50, 400, 300, false}, jedna,
         QRect(100, 50, 818, 583)},
        {"on the second screen", TOkno{2000, 100, 1000, 700, false}, dve,
         QRect(2000, 100, 1000, 700)},
        {"the second screen is gone", TOkno{2000, 100, 1000, 700, false}, jedna,
         QRect(460, 190, 1000, 700)},
        {"title bar above the screen", TOkno{100, -200, 1000, 700, false}, jedna,
         QRect(460, 190, 1000, 700)},
        {"larger than a small screen",
         std::nullopt,
         {QRect(0, 0, 800, 600)},
         QRect(0, 0, 900, 600)},
        {"screen with a panel on top",
         std::nullopt,
         {QRect(0, 32, 1920, 1048)},
         QRect(510, 256, 900, 600)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UmisteniOkna(c.ulozene, min, vychozi, c.obrazovky), c.misto) << c.nazev;
}

// ---------------------------------------------------------------------------
// Diagnosing the line from the main window

// The scan works on the window's fields as they stand and keeps them; the
// modules kept become channels, and the cycle label's estimate follows the
// channels and the line: past the archive period it says so.
TEST_F(HlavniTest, ScanAddsChannelsAndTheCycleLabelFollows) {
    // Before any scan or run, the label shows an estimate and has no tooltip.
    auto* cyklus = Najdi<QLabel>(w(), "LabelCyklus");
    EXPECT_TRUE(cyklus->text().startsWith("Odhad cyklu: ")) << cyklus->text().toStdString();
    EXPECT_EQ(cyklus->toolTip(), "");

    // An unread edit to the RS-485 timeout must reach the scan's configuration as 250 and stay in
    // the field afterwards.
    Edit(w(), "Edit8")->setText("250");
    TCFG videno;
    // The scan dialog is replaced: it records the configuration it was given and reports twelve
    // modules at addresses 10 to 21.
    okno->DialogVyhledat = [&](const TCFG& cfg, std::vector<TOdpovedModulu>& moduly,
                               uint8_t& perif) {
        videno = cfg;
        for (uint8_t a = 10; a < 22; ++a)
            moduly.push_back({a, 0, 0, {}});
        perif = 2;
        return true;
    };
    Tlacitko(w(), "ButtonVyhledat")->click();
    EXPECT_EQ(videno.RS485_Timeout, 250);
    EXPECT_EQ(Edit(w(), "Edit8")->text(), "250");
    // The default channel plus twelve new ones gives 13 rows, with the modules named "Modul
    // <address>".
    ASSERT_EQ(okno->Model().rowCount(), 13);
    EXPECT_EQ(okno->Model().Text(1, 1), "Modul 10");
    EXPECT_EQ(okno->Model().Text(12, 1), "Modul 21");

    // A dialog cancelled adds nothing.
    okno->DialogVyhledat = [](const TCFG&, std::vector<TOdpovedModulu>&, uint8_t&) {
        return false;
    };
    Tlacitko(w(), "ButtonVyhledat")->click();
    EXPECT_EQ(okno->Model().rowCount(), 13);

    // Thirteen channels at 4800 Bd outlast half a second.
    Combo(w(), "ComboBox2")->setCurrentIndex(0);
    Combo(w(), "ComboBox1")->setCurrentIndex(1);
    // The label is refreshed on the window's timer, so the tick is called directly instead of
    // waiting for it.
    for (int i = 0; i < 5; ++i)
        okno->Timer1Timer();
    EXPECT_TRUE(cyklus->text().startsWith("Odhad cyklu: ")) << cyklus->text().toStdString();
    EXPECT_TRUE(cyklus->toolTip().contains("je delší než perioda archivace 500 ms"))
        << cyklus->toolTip().toStdString();

    // While the statistics follow a run: the last cycle and the mean.
    TStatistikaLinky& s = okno->Statistika();
    TPoleKanal k = VychoziKanaly();
    // Once a run is under way, the label shows the last cycle and the mean. With cycles of 600 000
    // and 400 000, the last is 400 ms and the mean is (600 + 400) / 2 = 500 ms, joined by
    // non-breaking spaces.
    s.ZacatekBehu(Precti(), 13);
    s.PoCyklu(k, 13, 1, 600'000);
    s.PoCyklu(k, 13, 2, 400'000);
    for (int i = 0; i < 5; ++i)
        okno->Timer1Timer();
    EXPECT_EQ(cyklus->text(), "Cyklus: 400\u00a0ms (průměr 500\u00a0ms)");
    // The run is closed so the statistics object is not left mid-run.
    s.KonecBehu();
}

// "Přidat jako kanály" twice, or after channels were defined by hand: a
// module the task already reads (the default channel reads address 1) is not
// appended again; only the new ones are.
TEST_F(HlavniTest, ScanAddsOnlyModulesTheTaskDoesNotHave) {
    // The first scan finds addresses 1 and 5; address 1 is already read by the default channel, so
    // only 5 is added. The second scan finds 5 and 6, and only 6 is new, giving three rows.
    std::vector<uint8_t> nalezene;
    okno->DialogVyhledat = [&](const TCFG&, std::vector<TOdpovedModulu>& moduly, uint8_t&) {
        for (const uint8_t a : nalezene)
            moduly.push_back({a, 0, 0, {}});
        return true;
    };
    nalezene = {1, 5};
    Tlacitko(w(), "ButtonVyhledat")->click();
    nalezene = {5, 6};
    Tlacitko(w(), "ButtonVyhledat")->click();
    ASSERT_EQ(okno->Model().rowCount(), 3);
    EXPECT_EQ(okno->Model().Text(0, 1), "Kanál 0");
    EXPECT_EQ(okno->Model().Text(1, 1), "Modul 5");
    EXPECT_EQ(okno->Model().Text(2, 1), "Modul 6");
    EXPECT_EQ(okno->Uloha().PocetKanalu, 3);
}

// "Diagnostika" and the grid's "Statistika kanálu" open one window; the menu
// shows the channel of the row it was opened on.
TEST_F(HlavniTest, DiagnosticsWindowFromTheButtonAndTheGridsMenu) {
    // Three reads of 1000 each are fed into the statistics so that the diagnostics window has
    // channels to list.
    TPoleKanal k = VychoziKanaly();
    TCFG cfg = Precti();
    cfg.PocetKanalu = 3;
    okno->InitOknoMereni(k, 3);
    TStatistikaLinky& s = okno->Statistika();
    s.ZacatekBehu(cfg, 3);
    for (int32_t i = 0; i < 3; ++i) {
        TCteni c;
        c.Doba_us = 1000;
        s.PoCteni(i, k[size_t(i)], c);
    }
    okno->show();
    Tlacitko(w(), "ButtonDiagnostika")->click();
    Diagnostika* d = okno->DiagnostikaOkno();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    d->hide();

    auto* grid = Najdi<QTableView>(w(), "StringGrid1");
    // The signal is emitted directly at the centre of row 2, column 1, instead of opening the menu
    // by a mouse click.
    emit grid->customContextMenuRequested(grid->visualRect(grid->model()->index(2, 1)).center());
    auto* menu = Najdi<QMenu>(w(), "NabidkaKanalu");
    auto* akce = menu->findChild<QAction*>("AkceStatistikaKanalu");
    ASSERT_NE(akce, nullptr);
    EXPECT_EQ(akce->text(), "Statistika kanálu");
    // The menu is hidden before its action is triggered, so the test does not wait on a popup.
    menu->hide();
    akce->trigger();
    // The action reuses the window the button opened and selects exactly row 2 in its channel
    // table.
    EXPECT_EQ(okno->DiagnostikaOkno(), d);
    EXPECT_TRUE(d->isVisible());
    auto* tabulka = Najdi<QTableView>(d, "TabulkaKanalu");
    ASSERT_EQ(tabulka->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tabulka->selectionModel()->selectedRows().front().row(), 2);
    s.KonecBehu();
}

// The COM panel names the device "COM n" means and lets the user choose
// another; the USB converter's panel lists the converters.
TEST_F(HlavniTest, PortPanelNamesTheDeviceAndOffersTheChoosers) {
    okno->show();
    auto* zarizeni = Najdi<QLabel>(w(), "LabelZarizeniCom");
    // COM 5 is shown as /dev/ttyS4, one below the typed number.
    Edit(w(), "Edit5")->setText("5");
    EXPECT_EQ(zarizeni->toolTip(), "/dev/ttyS4");

    int com = 0;
    QString soucasne;
    const std::string byId = "/dev/serial/by-id/usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0";
    // The port chooser is given the COM number and the current device. It stores a by-id path in
    // the settings and reports success, after which the label's tooltip shows the stored path.
    okno->DialogPort = [&](int n, const QString& s) {
        com = n;
        soucasne = s;
        return UlozCestuPortu(slozka, n, byId).empty();
    };
    Tlacitko(w(), "ButtonPort")->click();
    EXPECT_EQ(com, 5);
    EXPECT_EQ(soucasne, "/dev/ttyS4");
    EXPECT_EQ(zarizeni->toolTip(), QString::fromStdString(byId));

    // No number: the read-back's message, no chooser.
    com = 0;
    // A field that is not a number clears the tooltip, and the button shows the read-back message
    // instead of opening the chooser.
    Edit(w(), "Edit5")->setText("x");
    EXPECT_EQ(zarizeni->toolTip(), "");
    Tlacitko(w(), "ButtonPort")->click();
    EXPECT_EQ(com, 0);
    EXPECT_TRUE(Najdi<QLabel>(w(), "StatusPanel")->text().contains("Číslo portu COMx"));

    int prevodniky = 0;
    okno->DialogPrevodniky = [&] { ++prevodniky; };
    // The converters button is hidden on the COM interface and replaces the port button on
    // USB-3870.
    EXPECT_FALSE(Tlacitko(w(), "ButtonPrevodniky")->isVisible());
    Combo(w(), "ComboBox3")->setCurrentIndex(1); // USB-3870
    okno->ComboBox3Change();
    EXPECT_TRUE(Tlacitko(w(), "ButtonPrevodniky")->isVisible());
    EXPECT_FALSE(Tlacitko(w(), "ButtonPort")->isVisible());
    Tlacitko(w(), "ButtonPrevodniky")->click();
    EXPECT_EQ(prevodniky, 1);
}

// The list has two items, and a task without a code page shows Windows-1250.
TEST_F(HlavniTest, ArchiveCodePageGoesBetweenTheListAndTheTask) {
    auto* kodovani = Combo(w(), "ComboBoxKodovani");
    ASSERT_NE(kodovani, nullptr);
    EXPECT_EQ(kodovani->count(), 2);
    EXPECT_EQ(kodovani->itemText(0), "Windows-1250");
    EXPECT_EQ(kodovani->itemText(1), "UTF-8");
    EXPECT_EQ(kodovani->currentText(), "Windows-1250") << "a task without the key";
    EXPECT_NE(w()->findChild<QWidget*>("GroupBox7")->findChild<QComboBox*>("ComboBoxKodovani"),
              nullptr);

    // Writing a UTF-8 task selects item 1. Choosing item 0 then makes the read-back overwrite a
    // record that held UTF-8 with the Cp1250 value.
    TCFG c = okno->Uloha();
    c.KodovaniArchivu = KodovaniArchivuUtf8;
    okno->ZapisOkno(c);
    EXPECT_EQ(kodovani->currentText(), "UTF-8");
    kodovani->setCurrentIndex(0);
    TCFG t = okno->Uloha();
    t.KodovaniArchivu = KodovaniArchivuUtf8;
    std::string chybne;
    ASSERT_TRUE(okno->PrectiOkno(t, chybne)) << chybne;
    EXPECT_EQ(t.KodovaniArchivu, KodovaniArchivuCp1250);
}

// The grid is told of a read's changes at most once a screen frame, and
// only of the rows on screen; a row out of view shows its latest value when
// it is scrolled in.
TEST_F(HlavniTest, ValueGridRepaintsOnceAFrameAndOnlyRowsInView) {
    // 256 channels are more rows than the viewport shows, so some rows are out of view; the
    // asserts require the last visible row to lie between 1 and 199.
    TPoleKanal k = VychoziKanaly();
    okno->InitOknoMereni(k, 256);
    okno->show();
    QApplication::processEvents();
    auto* g = Najdi<QTableView>(w(), "StringGrid1");
    const int posledniViditelny = g->rowAt(g->viewport()->height() - 1);
    ASSERT_GT(posledniViditelny, 0);
    ASSERT_LT(posledniViditelny, 200);
    QSignalSpy zmeny(g->model(), &QAbstractItemModel::dataChanged);
    QElapsedTimer t;
    t.start();
    // A burst of reads, one channel each, as fast as the window takes them.
    for (int i = 0; i < 2000; ++i) {
        k[size_t(i % 256)].HodnotaS = std::to_string(i);
        okno->ZobrazMereni(k, 256, "Probíhá měření ...", "Probíhá měření");
    }
    // Events are then processed for 300 ms, so any pending repaint has time to arrive.
    const qint64 konec = t.elapsed() + 300;
    while (t.elapsed() < konec)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // However long the burst took, the changes came in far fewer calls than
    // reads, and none of them named a row out of view.
    EXPECT_GE(zmeny.count(), 1);
    // At most one change per 10 ms of elapsed time, plus one, with 100 ms of slack. Every change
    // must end at or before the last visible row.
    EXPECT_LE(zmeny.count(), 1 + int(t.elapsed() + 100) / 10);
    for (const QList<QVariant>& z : zmeny) {
        EXPECT_GE(z[0].toModelIndex().row(), 0);
        EXPECT_LE(z[1].toModelIndex().row(), posledniViditelny);
    }
    // The last i below 2000 with i % 256 == 1 is 7 * 256 + 1 = 1793. For row 255 it is 6 * 256 +
    // 255 = 1791, which must show once scrolled into view.
    EXPECT_EQ(okno->Model().Text(1, 2), "1793") << "the last read of channel 1";
    g->scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(g->model()->data(g->model()->index(255, 2)).toString(), "1791");
}

TEST_F(HlavniTest, ShortcutsAndMnemonicsReachTheButtons) {
    okno->show();
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    // Answering no keeps the task and the window in place while each shortcut is tried in turn.
    odpoved = false;
    struct Case {
        QKeySequence klavesy;
        QString ocekavano; // the question asked or the name proposed
    };
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N),
         "Bude vytvořena nová měřicí úloha. | Opravdu ji chcete vytvořit?"},
        {QKeySequence(Qt::ALT | Qt::Key_N),
         "Bude vytvořena nová měřicí úloha. | Opravdu ji chcete vytvořit?"},
        {QKeySequence(Qt::CTRL | Qt::Key_O), "navrh NovaUloha.qx"},
        {QKeySequence(Qt::ALT | Qt::Key_O), "navrh NovaUloha.qx"},
        // A new task has no file yet: Ctrl+S names it as "Uložit" does.
        {QKeySequence(Qt::CTRL | Qt::Key_S), "navrh NovaUloha.qx"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "navrh NovaUloha.qx"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), "Program bude ukončen. | Opravdu ho chcete ukončit?"},
        {QKeySequence(Qt::ALT | Qt::Key_K), "Program bude ukončen. | Opravdu ho chcete ukončit?"},
    };
    for (const Case& c : cases) {
        otazky.clear();
        navrhy.clear();
        // Only the first key of each sequence is sent, with its modifiers.
        QTest::keyClick(okno.get(), Qt::Key(c.klavesy[0].key()), c.klavesy[0].keyboardModifiers());
        // A mnemonic presses its button visibly: the click comes a moment later.
        CekejNa([&] { return !otazky.isEmpty() || !navrhy.isEmpty(); }, 2000);
        // Records what happened: the last question, or else "navrh" and the last proposed name, or
        // an empty text if nothing came.
        const QString stalo = !otazky.isEmpty()   ? otazky.last()
                              : !navrhy.isEmpty() ? "navrh " + navrhy.last()
                                                  : QString();
        EXPECT_EQ(stalo, c.ocekavano) << c.klavesy.toString().toStdString();
    }
    // F5 is "Start měření": here the start refuses an invalid field.
    Edit(w(), "Edit2")->setText("0");
    QTest::keyClick(okno.get(), Qt::Key_F5);
    EXPECT_EQ(okno->Stav(), "Chyba zadaných parametrů (UDP port - rozsah 1 až 65534)");
    // While a run goes, the groups that are disabled take no shortcut.
    okno->NastavBeh(true);
    otazky.clear();
    QTest::keyClick(okno.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(okno.get(), Qt::Key_N, Qt::AltModifier);
    CekejNa([&] { return !otazky.isEmpty(); }, 300);
    EXPECT_TRUE(otazky.isEmpty());
    okno->NastavBeh(false);
}

// Ctrl+S on a task that has its file (opened, or saved once) writes that
// file with the window's edits and asks nothing; Ctrl+Shift+S still asks
// for a name.
TEST_F(HlavniTest, CtrlSSavesAnOpenedTaskToItsFileWithoutAsking) {
    // Pec.qx is saved with port 7, then reset and opened again, so the task now has its own file.
    Edit(w(), "Edit5")->setText("7");
    vyber = "Pec.qx";
    okno->Button7Click();
    ASSERT_TRUE(QFile::exists(dir.filePath("Pec.qx")));
    okno->Button5Click();
    okno->Button6Click();
    ASSERT_EQ(Edit(w(), "Edit5")->text(), "7");

    okno->show();
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    Edit(w(), "Edit5")->setText("9");
    otazky.clear();
    navrhy.clear();
    // vyber points elsewhere, so Ctrl+S would create Jine.qx if it opened the save dialog. The
    // file must not appear, and Pec.qx must hold port 9 with no difference from the window.
    vyber = "Jine.qx";
    QTest::keyClick(okno.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(otazky.isEmpty()) << otazky.join("; ").toStdString();
    EXPECT_TRUE(navrhy.isEmpty()) << navrhy.join("; ").toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("Jine.qx")));
    EXPECT_EQ(okno->Stav(), "Úloha Pec.qx uložena.");
    TDokument ulozeny;
    ASSERT_EQ(ulozeny.NactiZeSlozky(slozka, "Pec.qx", kCz).Vysledek, TNacteniUlohy::Stav::Nactena);
    EXPECT_EQ(ulozeny.Uloha.COMx_Port, 9);
    EXPECT_FALSE(okno->Dokument().LisiSeOdSouboruVeSlozce(slozka, kCz));

    // Ctrl+Shift+S opens the save dialog proposing the current name, and vyber then creates
    // Jine.qx.
    QTest::keyClick(okno.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(navrhy, QStringList{"Pec.qx"});
    EXPECT_TRUE(QFile::exists(dir.filePath("Jine.qx")));
}

// Every way out ("Konec", Ctrl+Q, the title bar's close) asks the question
// of "Nová úloha" and "Otevřít" when the task differs from its file.
TEST_F(HlavniTest, UnsavedEditsAreOfferedForSavingOnEveryWayOut) {
    const QString otazka = "Úloha obsahuje neuložené změny. | Uložit změny v úloze Pec.qx?";
    struct Case {
        const char* nazev;
        bool konec; // "Konec", else the title bar's close
        bool zmena; // an edit the file does not hold
        Upozorneni::Vysledek odpoved;
        bool ukonceno; // the window closed
        bool ulozena;  // the edit reached the file
    };
    // For "Konec" and for the title bar's close: with no edit no question is asked and the window
    // ends. With an edit, Ano saves then ends, Ne ends without saving, and Zrušit keeps the window
    // and the edit.
    const Case cases[] = {
        {"Konec, no edit: no question", true, false, Upozorneni::Zruseno, true, false},
        {"Konec, edit, Ano saves", true, true, Upozorneni::Ano, true, true},
        {"Konec, edit, Ne ends without it", true, true, Upozorneni::Ne, true, false},
        {"Konec, edit, Zrušit stays", true, true, Upozorneni::Zruseno, false, false},
        {"close, no edit: no question", false, false, Upozorneni::Zruseno, true, false},
        {"close, edit, Ano saves", false, true, Upozorneni::Ano, true, true},
        {"close, edit, Ne ends without it", false, true, Upozorneni::Ne, true, false},
        {"close, edit, Zrušit stays", false, true, Upozorneni::Zruseno, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a rebuilt window and a fresh Pec.qx, saved with the default port
        // 1.
        QFile::remove(dir.filePath("Pec.qx"));
        okno.reset();
        Vytvor();
        okno->show();
        vyber = "Pec.qx";
        okno->Button7Click();
        ASSERT_EQ(okno->Stav(), "") << c.nazev;
        if (c.zmena) Edit(w(), "Edit5")->setText("7");
        otazky.clear();
        odpoved3 = c.odpoved;
        // odpoved answers the end button's own yes/no question, so only odpoved3 decides the
        // outcome.
        odpoved = true;
        if (c.konec)
            okno->Button3Click();
        else
            okno->close();
        EXPECT_EQ(otazky.contains(otazka), c.zmena)
            << c.nazev << ": " << otazky.join(" / ").toStdString();
        EXPECT_EQ(okno->isVisible(), !c.ukonceno) << c.nazev;
        if (!c.ukonceno) {
            EXPECT_EQ(Edit(w(), "Edit5")->text(), "7") << c.nazev << ": the edit stays";
        }
        TCFG ulozena = VychoziCFG();
        ulozena.JmenoUlohy = "Pec.qx";
        // The file is read into a default record named Pec.qx. Port 7 means the edit was saved; 1
        // means it was not.
        NactiUlohu(slozka, ulozena, kCz);
        EXPECT_EQ(ulozena.COMx_Port, c.ulozena ? 7 : 1) << c.nazev;
    }
}

TEST_F(HlavniTest, UnsavedEditsAreOfferedForSavingBeforeTheTaskIsReplaced) {
    const QString otazka = "Úloha obsahuje neuložené změny. | Uložit změny v úloze Pec.qx?";
    struct Case {
        const char* nazev;
        bool nova;  // "Nová úloha", else "Otevřít"
        bool zmena; // an edit the file does not hold
        Upozorneni::Vysledek odpoved;
        bool nahrazena; // the task was replaced
        bool ulozena;   // the edit reached the file
    };
    // The same four outcomes for "Nová úloha" and "Otevřít". Zrušit leaves Pec.qx in place with
    // its edit, while a replacement shows NovaUloha.qx or Jina.qx.
    const Case cases[] = {
        {"new, no edit: no question", true, false, Upozorneni::Zruseno, true, false},
        {"new, edit, Ano saves first", true, true, Upozorneni::Ano, true, true},
        {"new, edit, Ne drops it", true, true, Upozorneni::Ne, true, false},
        {"new, edit, Zrušit goes back", true, true, Upozorneni::Zruseno, false, false},
        {"open, no edit: no question", false, false, Upozorneni::Zruseno, true, false},
        {"open, edit, Ano saves first", false, true, Upozorneni::Ano, true, true},
        {"open, edit, Ne drops it", false, true, Upozorneni::Ne, true, false},
        {"open, edit, Zrušit goes back", false, true, Upozorneni::Zruseno, false, false},
    };
    for (const Case& c : cases) {
        // A saved task "Pec.qx" in the window, then maybe an edit.
        QFile::remove(dir.filePath("Pec.qx"));
        // The record, the channels and the window are reset before saving, so Pec.qx always starts
        // with port 1.
        okno->Uloha() = VychoziCFG();
        okno->Kanaly() = VychoziKanaly();
        okno->ZapisOkno(okno->Uloha());
        vyber = "Pec.qx";
        okno->Button7Click();
        ASSERT_EQ(okno->Stav(), "") << c.nazev;
        if (c.zmena) Edit(w(), "Edit5")->setText("7");
        otazky.clear();
        odpoved3 = c.odpoved;
        odpoved = true;
        vyber = "Jina.qx";
        if (c.nova)
            okno->Button5Click();
        else
            okno->Button6Click();
        EXPECT_EQ(otazky.contains(otazka), c.zmena)
            << c.nazev << ": " << otazky.join(" / ").toStdString();
        EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(),
                  c.nahrazena ? (c.nova ? "NovaUloha.qx" : "Jina.qx") : "Pec.qx")
            << c.nazev;
        if (!c.nahrazena) {
            EXPECT_EQ(Edit(w(), "Edit5")->text(), "7") << c.nazev << ": the edit stays";
        }
        TCFG ulozena = VychoziCFG();
        ulozena.JmenoUlohy = "Pec.qx";
        NactiUlohu(slozka, ulozena, kCz);
        EXPECT_EQ(ulozena.COMx_Port, c.ulozena ? 7 : 1) << c.nazev;
        // The task's own question still comes for a new task.
        if (c.nova && c.nahrazena) {
            EXPECT_TRUE(
                otazky.contains("Bude vytvořena nová měřicí úloha. | Opravdu ji chcete vytvořit?"))
                << c.nazev;
        }
    }
}

// Every part of the task the file keeps counts as an edit: the window's
// fields, the archive code page, the MQTT settings of their own dialog; "Ano"
// saves each of them.
TEST_F(HlavniTest, EveryPartOfTheTaskCountsAsAnUnsavedEdit) {
    const QString otazka = "Úloha obsahuje neuložené změny. | Uložit změny v úloze Pec.qx?";
    struct Case {
        const char* nazev;
        std::function<void()> zmen;
        std::function<bool()> vSouboru; // the saved file holds the edit
    };
    // Loads Pec.qx freshly from the folder, so each check sees what is on disk, not the window's
    // record.
    auto ulozenaUloha = [&] {
        TCFG u = VychoziCFG();
        u.JmenoUlohy = "Pec.qx";
        NactiUlohu(slozka, u, kCz);
        return u;
    };
    // Three kinds of edit: a window field, the code-page list and the MQTT server. Each must
    // trigger the question and, with Ano, be found in the saved file.
    const Case cases[] = {
        {"a window field", [&] { Edit(w(), "Edit5")->setText("7"); },
         [&] { return ulozenaUloha().COMx_Port == 7; }},
        {"the archive code page",
         [&] { Najdi<QComboBox>(w(), "ComboBoxKodovani")->setCurrentIndex(KodovaniArchivuUtf8); },
         [&] { return ulozenaUloha().KodovaniArchivu == KodovaniArchivuUtf8; }},
        {"the MQTT settings", [&] { okno->Mqtt().Server = "broker.example"; },
         [&] {
             // MQTT settings are loaded for the saved task, starting from the defaults, so only a
             // saved server can match.
             TMqtt m = VychoziMqtt();
             NactiMqtt(slozka, ulozenaUloha(), m);
             return m.Server == "broker.example";
         }},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.filePath("Pec.qx"));
        okno->Uloha() = VychoziCFG();
        okno->Kanaly() = VychoziKanaly();
        // MQTT settings are reset too, so a previous case's server cannot be what the check finds.
        okno->Mqtt() = VychoziMqtt();
        okno->ZapisOkno(okno->Uloha());
        vyber = "Pec.qx";
        okno->Button7Click();
        ASSERT_EQ(okno->Stav(), "") << c.nazev;
        c.zmen();
        otazky.clear();
        odpoved3 = Upozorneni::Ano;
        vyber = "Jina.qx";
        okno->Button6Click();
        EXPECT_TRUE(otazky.contains(otazka)) << c.nazev << ": " << otazky.join(" / ").toStdString();
        EXPECT_TRUE(c.vSouboru()) << c.nazev;
        EXPECT_EQ(Najdi<QLabel>(w(), "Label18")->text(), "Jina.qx") << c.nazev;
    }
}
