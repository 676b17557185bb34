/*
 * Tests reading, repairing, writing and comparing task files. CtiUlohu and CtiKanaly fill a TCFG
 * record and a TPoleKanal table from a Profil parsed from text, repairing each out-of-range value,
 * and JeSouborUlohy decides whether a Profil is a task at all. ZapisUlohu and ZapisKanaly write
 * both back into a Profil. NactiUlohu, NactiKanaly, UlozUlohu and UlozKanaly do the same on the
 * file named by JmenoUlohy inside a folder, the task before the channels, whose calls also take
 * the TCFG. A save returns an empty string on success and an error text otherwise, and
 * LisiSeOdSouboru says whether a record and table differ from their file.
 */
#include "task/SouborUlohy.h"

#include "TaskPrint.h"
#include "TempDir.h"

#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses text straight into a Profil with LoadBytes, so the reader tests need no file on disk.
Profil FromText(const std::string& text) {
    Profil p;
    p.LoadBytes(text);
    return p;
}

// A record whose values differ from the defaults, so that a key that is
// missing shows whether the current value was kept.
TCFG StartCfg() {
    TCFG c = VychoziCFG();
    c.COMx_Port = 3;
    c.PCI587_Baze = 1234;
    c.QX3870U_IP = "10.0.0.5";
    c.QX3870U_Port = 6000;
    c.QX3870U_Timeout = 500;
    c.PCI3890U_EUART = 2;
    c.RS485_Baud = 19200;
    c.RS485_Timeout = 250;
    c.RS485_Opakovani = 3;
    c.PeriodaMereni = 4;
    c.PocetKanalu = 8;
    c.Volby = 5;
    c.PocetMereni = 77;
    c.TypArchivu = 2;
    c.AdresarArchivu = "/data";
    c.PrefixSouboru = "Pec_";
    c.TypSouboru = 1;
    c.PocetSouboru = 20;
    c.PocetZaznamuS = 300;
    return c;
}

} // namespace

TEST(NactiUlohu, RepairsEveryValueIntoItsRange) {
    // One case gives the lines of [Připojení] and [Konfigurace] and a function that edits the
    // start record into the expected one, so each case states only what changes.
    struct Case {
        const char* pripojeni; // lines after "Rozhraní=COMx" unless they set it
        const char* konfigurace;
        void (*expect)(TCFG&); // turns the start record into the expected one
    };
    // Every case also shows that a missing base address loads 768 whatever
    // the record held, and that missing keys keep the record's values.
    const Case cases[] = {
        {"", "", [](TCFG&) {}},
        {"Rozhraní=USB-1\n", "", [](TCFG& c) { c.Rozhrani = "COMx"; }},
        {"Rozhraní=comx\n", "", [](TCFG& c) { c.Rozhrani = "COMx"; }},
        {"Rozhraní=QX-3870\n", "", [](TCFG& c) { c.Rozhrani = "QX-3870"; }},
        {"Rozhraní=PCI-587\n", "", [](TCFG& c) { c.Rozhrani = "PCI-587"; }},
        {"Rozhraní=PCI-3890U\n", "", [](TCFG& c) { c.Rozhrani = "PCI-3890U"; }},
        {"Číslo portu COMx=0\n", "", [](TCFG& c) { c.COMx_Port = 1; }},
        {"Číslo portu COMx=256\n", "", [](TCFG& c) { c.COMx_Port = 1; }},
        {"Číslo portu COMx=255\n", "", [](TCFG& c) { c.COMx_Port = 255; }},
        {"Číslo portu COMx=abc\n", "", [](TCFG&) {}},
        {"Bázová adresa=2F8h\n", "", [](TCFG& c) { c.PCI587_Baze = 760; }},
        {"Bázová adresa=2f8H\n", "", [](TCFG& c) { c.PCI587_Baze = 760; }},
        {"Bázová adresa=768\n", "", [](TCFG&) {}},
        {"Bázová adresa=1000\n", "", [](TCFG& c) { c.PCI587_Baze = 1000; }},
        {"Bázová adresa=xyz\n", "", [](TCFG&) {}},
        {"Bázová adresa=\n", "", [](TCFG&) {}},
        {"Bázová adresa=h\n", "", [](TCFG&) {}},
        {"IP adresa=\n", "", [](TCFG& c) { c.QX3870U_IP = "192.168.0.99"; }},
        {"IP adresa=192.168.1.7\n", "", [](TCFG& c) { c.QX3870U_IP = "192.168.1.7"; }},
        {"UDP port=0\n", "", [](TCFG& c) { c.QX3870U_Port = 0; }},
        {"UDP port=65535\n", "", [](TCFG& c) { c.QX3870U_Port = 65535; }},
        {"UDP port=65536\n", "", [](TCFG& c) { c.QX3870U_Port = 5000; }},
        {"UDP port=-1\n", "", [](TCFG& c) { c.QX3870U_Port = 5000; }},
        {"LAN timeout=0\n", "", [](TCFG& c) { c.QX3870U_Timeout = 1000; }},
        {"LAN timeout=65536\n", "", [](TCFG& c) { c.QX3870U_Timeout = 1000; }},
        {"Výběr=2\nBUS=256\nSLOT=-1\nEUART=4\n", "",
         [](TCFG& c) {
             // Výběr 2, BUS 256, SLOT -1 and EUART 4 are each out of range, so each of the four
             // falls to 0 on its own.
             c.PCI3890U_Vyber = c.PCI3890U_BUS = c.PCI3890U_SLOT = c.PCI3890U_EUART = 0;
         }},
        {"Výběr=1\nBUS=255\nSLOT=17\nEUART=3\n", "",
         [](TCFG& c) {
             // Výběr 1, BUS 255, SLOT 17 and EUART 3 are all accepted as read.
             c.PCI3890U_Vyber = 1;
             c.PCI3890U_BUS = 255;
             c.PCI3890U_SLOT = 17;
             c.PCI3890U_EUART = 3;
         }},
        {"RS-485 rychlost=9601\n", "", [](TCFG& c) { c.RS485_Baud = 9600; }},
        {"RS-485 rychlost=115200\n", "", [](TCFG& c) { c.RS485_Baud = 115200; }},
        {"rs-485 RYCHLOST=4800\n", "", [](TCFG& c) { c.RS485_Baud = 4800; }},
        {"RS-485 timeout=0\nRS-485 opakování=16\n", "",
         [](TCFG& c) {
             // A zero timeout takes 100, and 16 retries take 1.
             c.RS485_Timeout = 100;
             c.RS485_Opakovani = 1;
         }},
        {"RS-485 timeout=65535\nRS-485 opakování=0\n", "",
         [](TCFG& c) {
             // Unlike the case before, 65535 ms and zero retries are both inside their ranges.
             c.RS485_Timeout = 65535;
             c.RS485_Opakovani = 0;
         }},
        {"", "Perioda měření=13\n", [](TCFG& c) { c.PeriodaMereni = 1; }}, // 1, not the default 0
        {"", "Perioda měření=-1\n", [](TCFG& c) { c.PeriodaMereni = 1; }},
        {"", "Perioda měření=12\n", [](TCFG& c) { c.PeriodaMereni = 12; }},
        {"", "Počet kanálů=0\n", [](TCFG& c) { c.PocetKanalu = 1; }},
        {"", "Počet kanálů=300\n", [](TCFG& c) { c.PocetKanalu = 256; }},
        {"", "Počet kanálů=$10\n", [](TCFG& c) { c.PocetKanalu = 16; }},
        {"", "Počet kanálů=0x20\n", [](TCFG& c) { c.PocetKanalu = 32; }},
        {"", "Jméno souboru=\n", [](TCFG& c) { c.JmenoSouboru = "QX_datalogger.txt"; }},
        {"", "Jméno souboru=pec.dbf\n", [](TCFG& c) { c.JmenoSouboru = "pec.dbf"; }},
        {"", "Volby=-1\n", [](TCFG& c) { c.Volby = 0; }},
        {"", "Volby=1000\n", [](TCFG& c) { c.Volby = 1000; }}, // no upper limit
        {"", "Chybová hodnota=2\n", [](TCFG& c) { c.ChybovaHodnota = 0; }},
        {"", "Chybová hodnota=1\n", [](TCFG& c) { c.ChybovaHodnota = 1; }},
        {"", "Počet měření=1000000001\n", [](TCFG& c) { c.PocetMereni = 0; }},
        {"", "Počet měření=1000000000\n", [](TCFG& c) { c.PocetMereni = 1000000000; }},
        {"", "Typ archivu=5\nTyp souboru=3\n",
         [](TCFG& c) {
             // An out-of-range archive type and file type both fall to 0.
             c.TypArchivu = 0;
             c.TypSouboru = 0;
         }},
        {"", "Počet souborů=-1\nPočet záznamů na soubor=-5\n",
         [](TCFG& c) {
             // Negative counts take 10 and 100.
             c.PocetSouboru = 10;
             c.PocetZaznamuS = 100;
         }},
        {"", "Počet souborů=0\nPočet záznamů na soubor=0\n", // zero passes here
         [](TCFG& c) {
             c.PocetSouboru = 0;
             c.PocetZaznamuS = 0;
         }},
        {"", "Adresář archivu=\nPrefix souboru=\n",
         [](TCFG& c) {
             // An empty archive folder and an empty prefix stay empty, whereas an empty Jméno
             // souboru takes QX_datalogger.txt.
             c.AdresarArchivu.clear();
             c.PrefixSouboru.clear();
         }},
    };
    // Worked cases: an unknown or lower-case interface name becomes COMx, and the COMx port
    // accepts 1 to 255, with 0 or 256 giving 1 and abc keeping 3. A base address ending in h of
    // either case is hex, so 2F8h reads 0x2F8 = 760, while 1000 without h reads as decimal. UDP
    // port 65536 or -1 gives 5000, Perioda měření 13 gives 1 but 12 is kept, and Počet kanálů 0
    // gives 1, 300 is capped at 256, and $10 and 0x20 read as hex.
    for (const Case& c : cases) {
        std::string pripojeni = c.pripojeni;
        // Without Rozhraní the reader refuses the whole record, so COMx is supplied unless the
        // case tests that key.
        if (pripojeni.find("Rozhraní=") == std::string::npos)
            pripojeni = "Rozhraní=COMx\n" + pripojeni;
        const Profil p = FromText("[Připojení]\n" + pripojeni + "[Konfigurace]\n" + c.konfigurace);
        TCFG cfg = StartCfg();
        // The expected record starts from the same values with the base address at 768, and then
        // the case's edits apply.
        TCFG expected = StartCfg();
        expected.PCI587_Baze = 768;
        c.expect(expected);
        // Streaming the case's text names the failing case in the report.
        EXPECT_TRUE(CtiUlohu(p, cfg)) << c.pripojeni << c.konfigurace;
        EXPECT_EQ(cfg, expected) << c.pripojeni << c.konfigurace;
    }
}

TEST(NactiUlohu, AbsentWhenRozhraniIsMissingOrTheSentinel) {
    // No Rozhraní, or the value jkl, makes CtiUlohu return false. The record then stays equal to
    // the start record even when the text also holds valid Počet kanálů or RS-485 keys.
    for (const char* text : {"", "[Konfigurace]\nPočet kanálů=5\n",
                             "[Připojení]\nRozhraní=jkl\n[Konfigurace]\nPočet kanálů=5\n",
                             "[Připojení]\nRS-485 rychlost=4800\n"}) {
        TCFG cfg = StartCfg();
        EXPECT_FALSE(CtiUlohu(FromText(text), cfg)) << text;
        EXPECT_EQ(cfg, StartCfg()) << text;
    }
}

// A task file is told by the keys the readers go by, in either encoding a
// task file has; anything else is no task.
TEST(JeSouborUlohy, ByTheKeysTheReadersGoBy) {
    // The bytes are deterministic, (i × 131 + 7) mod 256.
    std::string nahodne;
    for (int i = 0; i < 1000; ++i)
        nahodne += char((i * 131 + 7) & 0xFF);
    const struct {
        const char* popis;
        std::string text;
        bool uloha;
    } cases[] = {
        {"Windows-1250, CR LF", "[P\xF8ipojen\xED]\r\nRozhran\xED=COMx\r\n", true},
        {"UTF-8", "[Připojení]\nRozhraní=COMx\n", true},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Připojení]\nRozhraní=USB-3870\n", true},
        {"channels only", "[Ch0]\nAdresa=3\n", true},
        {"Windows-1250 channels only", "[Ch0]\r\nN\xE1zev=Pec\r\nAdresa=3\r\n", true},
        {"empty", "", false},
        {"random bytes", nahodne, false},
        {"another program's file", "[Okno]\nŠířka=800\n", false},
        {"keys outside their sections", "[Poznámky]\nRozhraní=COMx\nAdresa=1\n", false},
        {"configuration alone", "[Konfigurace]\nPočet kanálů=5\n", false},
        {"the sentinel", "[Připojení]\nRozhraní=jkl\n", false},
    };
    // Windows-1250, UTF-8 with or without a BOM, and channel-only texts count as tasks. A
    // configuration section alone, keys in foreign sections, the sentinel jkl, empty text and
    // noise do not.
    for (const auto& c : cases)
        EXPECT_EQ(JeSouborUlohy(FromText(c.text)), c.uloha) << c.popis;
}

TEST(NactiKanaly, RepairsEveryChannelValue) {
    struct Case {
        const char* lines; // of [Ch0], after "Adresa=5" unless they set it
        void (*expect)(TKanal&);
    };
    // Worked cases: Adresa keeps its low byte, so 300 gives 44 and -1 gives 255, and Desetinná
    // místa is clamped to 0 to 7. Formát is matched regardless of case, with an unknown or empty
    // value giving uint32, and Posun is clamped to 0 to 31. A mask of -1 or 0xFFFFFFFF sets all
    // bits, and $F0 reads as hex.
    const Case cases[] = {
        {"", [](TKanal&) {}},
        {"Adresa=300\n", [](TKanal& k) { k.Adresa = 44; }}, // the low 8 bits, no range check
        {"Adresa=-1\n", [](TKanal& k) { k.Adresa = 255; }},
        {"Adresa=x\n", [](TKanal& k) { k.Adresa = 1; }}, // unreadable keeps the current value
        {"Funkce=3\nPeriferie=256\n", [](TKanal& k) { k.Funkce = 3, k.Perif = 0; }},
        {"Název=Teplota pece\n", [](TKanal& k) { k.Nazev = "Teplota pece"; }},
        {"Desetinná místa=9\n", [](TKanal& k) { k.Desetiny = 7; }},
        {"Desetinná místa=-1\n", [](TKanal& k) { k.Desetiny = 0; }},
        {"Formát=Float32\n", [](TKanal& k) { k.Format = "float32"; }},
        {"Formát=BOOL32\n", [](TKanal& k) { k.Format = "bool32"; }},
        {"Formát=int16\n", [](TKanal& k) { k.Format = "uint32"; }},
        {"Formát=\n", [](TKanal& k) { k.Format = "uint32"; }},
        {"Konstanta K=0.5\n", [](TKanal& k) { k.KonstK = 0.5; }},
        {"Konstanta K=0,5\nKonstanta Q=-1.25\n",
         [](TKanal& k) { k.KonstK = 0.5, k.KonstQ = -1.25; }},
        {"Konstanta K=2,5E20\nKonstanta Q=1E-5\n",
         [](TKanal& k) { k.KonstK = 2.5e20, k.KonstQ = 1e-5; }},
        {"Konstanta K=abc\nKonstanta Q=2.5\n", [](TKanal& k) { k.KonstK = 1.0, k.KonstQ = 0.0; }},
        {"Konstanta K=2\nKonstanta Q=\n", [](TKanal& k) { k.KonstK = 1.0, k.KonstQ = 0.0; }},
        {"Konstanta Q=0,25\n", [](TKanal& k) { k.KonstK = 1.0, k.KonstQ = 0.25; }},
        {"Maska=-1\n", [](TKanal& k) { k.Maska = 0xFFFFFFFFu; }},
        {"Maska=0xFFFFFFFF\n", [](TKanal& k) { k.Maska = 0xFFFFFFFFu; }},
        {"Maska=4294967295\n", [](TKanal&) {}}, // unreadable: keeps the current mask
        {"Maska=$F0\n", [](TKanal& k) { k.Maska = 0xF0; }},
        {"Posun=40\n", [](TKanal& k) { k.Posun = 31; }},
        {"Posun=-3\n", [](TKanal& k) { k.Posun = 0; }},
    };
    // Each case runs under both settings, so a decimal comma or point is read the same whichever
    // separator the settings name.
    const RegionalSettings settings[] = {RegionalSettings::Czech(), RegionalSettings::English()};
    for (const RegionalSettings& rs : settings)
        for (const Case& c : cases) {
            std::string lines = c.lines;
            if (lines.find("Adresa=") == std::string::npos) lines = "Adresa=5\n" + lines;
            // A fresh table per pass, whose first channel starts with a mask, constants and shift
            // that differ from the cases' results, so any value taken from the file shows.
            TPoleKanal table = VychoziKanaly();
            TKanal& start = table[0];
            start.Maska = 0xFF;
            start.KonstK = 3.0; // a missing K or Q reads "1.0" / "0.0", not the current value
            start.KonstQ = 4.0;
            start.Posun = 2;
            TKanal expected = start;
            // Adresa=5 is prepended for every case that sets no address.
            expected.Adresa = 5;
            // K and Q are read as a pair: if either is unreadable or empty, as with K=abc or an
            // empty Q, both fall back to 1.0 and 0.0, including the valid one.
            expected.KonstK = 1.0;
            expected.KonstQ = 0.0;
            c.expect(expected);
            EXPECT_TRUE(CtiKanaly(FromText("[Ch0]\n" + lines), table, rs));
            EXPECT_EQ(table[0], expected) << c.lines;
        }
}

TEST(NactiKanaly, ReadsAll256EntriesWhateverTheChannelCount) {
    TPoleKanal table = VychoziKanaly();
    const Profil p = FromText("[Konfigurace]\nPočet kanálů=1\n"
                              "[Ch0]\nAdresa=1\n"
                              "[Ch7]\nAdresa=9\nNázev=Sedm\n"
                              "[Ch255]\nPosun=4\n"
                              "[Ch256]\nAdresa=99\n");
    // All sections Ch0 to Ch255 are read even though Počet kanálů is 1.
    ASSERT_TRUE(CtiKanaly(p, table, RegionalSettings::Czech()));
    EXPECT_EQ(table[7].Adresa, 9);
    EXPECT_EQ(table[7].Nazev, "Sedm");
    EXPECT_EQ(table[255].Posun, 4);
    // A section holding only Posun keeps the default name for its index.
    EXPECT_EQ(table[255].Nazev, "Kanál 255");
    EXPECT_EQ(table[256], VychoziKanaly()[256]); // the spare is never read
    // A channel with no section keeps its default entry.
    EXPECT_EQ(table[3], VychoziKanaly()[3]);
}

TEST(NactiKanaly, AbsentWithoutAdresaInCh0) {
    for (const char* text : {"", "[Připojení]\nRozhraní=COMx\n[Konfigurace]\nPočet kanálů=2\n",
                             "[Ch0]\nNázev=x\n[Ch1]\nAdresa=3\n", "[Ch0]\nAdresa=jkl\n"}) {
        TPoleKanal table = VychoziKanaly();
        // A marker in Ch1 shows that nothing is written, even for the text whose [Ch1] holds a
        // valid address.
        table[1].Adresa = 77;
        TPoleKanal before = table;
        EXPECT_FALSE(CtiKanaly(FromText(text), table, RegionalSettings::Czech())) << text;
        EXPECT_EQ(table, before) << text;
    }
}

class TaskFile : public ::testing::Test {
  protected:
    TempDir dir;
    const RegionalSettings cz = RegionalSettings::Czech();
    const RegionalSettings en = RegionalSettings::English();
};

// Writing into an empty Profil lays out the connection section, then the configuration section,
// then only PocetKanalu channel sections. Each interface adds just its own connection keys before
// the RS-485 ones.
TEST_F(TaskFile, NewFileHoldsSectionsAndKeysInOrder) {
    struct Case {
        const char* rozhrani;
        const char* connectionKeys;
    };
    const Case cases[] = {
        {"COMx", "Číslo portu COMx=3\n"},
        {"USB-3870", ""},
        {"PCI-3870", ""},
        {"PCI-587", "Bázová adresa=0300h\n"},
        {"QX-3870U", "IP adresa=10.0.0.5\nUDP port=6000\nLAN timeout=500\n"},
        {"QX-3870", "IP adresa=10.0.0.5\nUDP port=6000\nLAN timeout=500\n"},
        {"PCI-3890U", "Výběr=0\nBUS=0\nSLOT=0\nEUART=2\n"},
    };
    for (const Case& c : cases) {
        TCFG cfg = StartCfg();
        cfg.Rozhrani = c.rozhrani;
        // 768 is written as 0300h: four hex digits with a trailing h.
        cfg.PCI587_Baze = 768;
        cfg.PocetKanalu = 2;
        TPoleKanal table = VychoziKanaly();
        // Under Czech settings, K 0.5 is written as 0,5 and Q 0.00005 in exponent form as 5E-5.
        // The mask 0x0F prints as 15, while the default all-ones mask prints as -1.
        table[1].KonstK = 0.5;
        table[1].KonstQ = 0.00005;
        table[1].Maska = 0x0F;
        Profil p;
        ZapisUlohu(p, cfg);
        ZapisKanaly(p, cfg, table, cz);
        EXPECT_EQ(p.Utf8Text(), std::string("[Připojení]\nRozhraní=") + c.rozhrani + "\n" +
                                    c.connectionKeys +
                                    "RS-485 rychlost=19200\n"
                                    "RS-485 timeout=250\n"
                                    "RS-485 opakování=3\n"
                                    "[Konfigurace]\n"
                                    "Perioda měření=4\n"
                                    "Počet kanálů=2\n"
                                    "Jméno souboru=QX_datalogger.txt\n"
                                    "Volby=5\n"
                                    "Chybová hodnota=0\n"
                                    "Počet měření=77\n"
                                    "Typ archivu=2\n"
                                    "Adresář archivu=/data\n"
                                    "Prefix souboru=Pec_\n"
                                    "Typ souboru=1\n"
                                    "Počet souborů=20\n"
                                    "Počet záznamů na soubor=300\n"
                                    "[Ch0]\n"
                                    "Název=Kanál 0\nAdresa=1\nPeriferie=0\nFormát=float32\n"
                                    "Desetinná místa=3\nKonstanta K=1\nKonstanta Q=0\n"
                                    "Maska=-1\nPosun=0\n"
                                    "[Ch1]\n"
                                    "Název=Kanál 1\nAdresa=1\nPeriferie=0\nFormát=float32\n"
                                    "Desetinná místa=3\nKonstanta K=0,5\nKonstanta Q=5E-5\n"
                                    "Maska=15\nPosun=0\n")
            << c.rozhrani;
    }
}

TEST_F(TaskFile, BaseAddressIsWrittenWithFourHexDigitsAndReadBack) {
    // 0 must come back as 0 rather than the 768 that a missing address loads, and 0xABCDE, wider
    // than four hex digits, must still round-trip.
    for (int32_t baze : {768, 0x2F8, 0, 0x1F, 0xABCDE}) {
        TCFG cfg = VychoziCFG();
        cfg.Rozhrani = "PCI-587";
        cfg.PCI587_Baze = baze;
        Profil p;
        ZapisUlohu(p, cfg);
        TCFG back = VychoziCFG();
        ASSERT_TRUE(CtiUlohu(FromText(p.Utf8Text()), back));
        EXPECT_EQ(back.PCI587_Baze, baze) << p.ReadString("Připojení", "Bázová adresa", "");
    }
}

TEST_F(TaskFile, Full256ChannelTaskRoundTripsUnderCzechAndEnglishSettings) {
    TCFG cfg = StartCfg();
    cfg.JmenoUlohy = "Plna.qx";
    cfg.Rozhrani = "QX-3870U";
    cfg.PocetKanalu = 256;
    cfg.JmenoSouboru = "měření pece.csv";
    cfg.AdresarArchivu = "/home/technik/archiv měření";
    TPoleKanal table = VychoziKanaly();
    for (int k = 0; k < MaxKanalu; ++k) {
        TKanal& ch = table[static_cast<size_t>(k)];
        // Every seventh name ends in two spaces, which must survive, and every name carries a
        // Czech letter.
        ch.Nazev = "Čidlo " + std::to_string(k) + (k % 7 == 0 ? "  " : "");
        // k % 255 keeps the address within a byte; channel 255 gets 0.
        ch.Adresa = static_cast<uint8_t>(k % 255);
        ch.Perif = static_cast<uint8_t>(255 - k);
        ch.Format = FormatyDat[static_cast<size_t>(k) % 3];
        ch.Desetiny = k % 8;
        // Values of at most 15 significant digits, in plain and exponent form.
        static constexpr double kExponent[] = {1e-7,          2.5e-5,   -3.75e20,
                                               6.02214076e23, 1.5e-300, 9.99999999999999e-5};
        // Every fifth channel takes an exponent-form constant, and the rest take ±(k + 1)/8, which
        // is exact in binary; for example, k = 3 gives -0.5.
        ch.KonstK = k % 5 == 0 ? kExponent[k % 6] : (k % 2 ? -1.0 : 1.0) * (k + 1) / 8.0;
        // The rest take k × 1000.125; for example, k = 2 gives 2000.25.
        ch.KonstQ = k % 3 == 0 ? kExponent[(k + 1) % 6] : k * 1000.125;
        // Every fourth channel gets all bits and the others a single bit; for example, k = 1 gives
        // 0x40000000.
        ch.Maska = k % 4 == 0 ? 0xFFFFFFFFu : 0x80000000u >> (k % 32);
        ch.Posun = k % 32;
    }
    for (const RegionalSettings& saved : {cz, en})
        for (const RegionalSettings& loaded : {cz, en}) {
            // Each save/load pair starts with no file, so the save writes a new file rather than
            // updating the one from the previous pass.
            std::filesystem::remove(dir.file(cfg.JmenoUlohy));
            ASSERT_EQ(UlozUlohu(dir.path(), cfg, saved), "");
            ASSERT_EQ(UlozKanaly(dir.path(), cfg, table, saved), "");
            TCFG cfgBack = VychoziCFG();
            cfgBack.JmenoUlohy = cfg.JmenoUlohy;
            TPoleKanal tableBack = VychoziKanaly();
            // The task is loaded first, because the channel load takes the loaded record.
            ASSERT_TRUE(NactiUlohu(dir.path(), cfgBack, loaded));
            ASSERT_TRUE(NactiKanaly(dir.path(), cfgBack, tableBack, loaded));
            TCFG expected = cfg;
            // Keys of other interfaces are not written; they load as the defaults.
            expected.PCI587_Baze = 768;
            expected.COMx_Port = 1;
            expected.PCI3890U_EUART = 0;
            EXPECT_EQ(cfgBack, expected);
            for (int k = 0; k < MaxKanalu; ++k)
                ASSERT_EQ(tableBack[static_cast<size_t>(k)], table[static_cast<size_t>(k)]) << k;
        }
}

TEST_F(TaskFile, Windows1250FileWithCrLfLoadsAndKeepsItsFormOnSave) {
    // As written by the profile service of a Czech Windows system, byte by byte.
    const std::string original = "[P\xF8ipojen\xED]\r\n"
                                 "Rozhran\xED=COMx\r\n"
                                 "\xC8\xEDslo portu COMx=4\r\n"
                                 "RS-485 rychlost=38400\r\n"
                                 "[Konfigurace]\r\n"
                                 "Po\xE8\x65t kan\xE1l\xF9=2\r\n"
                                 "Adres\xE1\xF8 archivu=C:\\M\xEC\xF8\x65n\xED\r\n"
                                 "[Ch0]\r\n"
                                 "N\xE1zev=Teplota \x9A\x61\xB9\x65\r\n" // "šaąe"
                                 "Adresa=12\r\n"
                                 "Funkce=4\r\n"
                                 "Konstanta K=0,5\r\n"
                                 "[Ch1]\r\n"
                                 "N\xE1zev=Tlak\r\n"
                                 "Adresa=13\r\n";
    dir.write("Pec.qx", original);
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Pec.qx";
    TPoleKanal table = VychoziKanaly();
    // The channels are loaded under English settings, yet the file's 0,5 still reads as 0.5.
    ASSERT_TRUE(NactiUlohu(dir.path(), cfg, en));
    ASSERT_TRUE(NactiKanaly(dir.path(), cfg, table, en));
    EXPECT_EQ(cfg.COMx_Port, 4);
    EXPECT_EQ(cfg.RS485_Baud, 38400);
    EXPECT_EQ(cfg.PocetKanalu, 2);
    EXPECT_EQ(cfg.AdresarArchivu, "C:\\Měření");
    EXPECT_EQ(table[0].Nazev, "Teplota šaąe");
    EXPECT_EQ(table[0].Funkce, 4);
    EXPECT_EQ(table[0].KonstK, 0.5);
    EXPECT_EQ(table[1].Nazev, "Tlak");

    // A name with a Czech letter makes the save encode it in the file's code page.
    table[1].Nazev = "Tlak č. 2";
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    ASSERT_EQ(UlozKanaly(dir.path(), cfg, table, cz), "");
    const std::string saved = dir.read("Pec.qx");
    // From its first bytes on, the saved file keeps Windows-1250 and CR LF.
    EXPECT_TRUE(saved.starts_with("[P\xF8ipojen\xED]\r\nRozhran\xED=COMx\r\n")) << saved;
    EXPECT_NE(saved.find("N\xE1zev=Tlak \xE8. 2\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Funkce=4\r\n"), std::string::npos); // never written, kept
    // The save adds no blank lines.
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);
    // Every LF must be preceded by CR. The text starts with a section header, so the first LF is
    // past index 0 and saved[i - 1] exists.
    for (size_t i = saved.find('\n'); i != std::string::npos; i = saved.find('\n', i + 1))
        EXPECT_EQ(saved[i - 1], '\r') << "line end at " << i;
}

TEST_F(TaskFile, ForeignSectionsKeysAndCommentsSurviveASave) {
    const std::string original = "; Úloha pece, upravil technik\n"
                                 "[Připojení]\n"
                                 "Rozhraní = COMx\n"
                                 "Poznámka=ručně přidaný klíč\n"
                                 "\n"
                                 "[Moje sekce]\n"
                                 "cokoli=1\n"
                                 "; konec\n";
    dir.write("Ruc.qx", original);
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Ruc.qx";
    ASSERT_TRUE(NactiUlohu(dir.path(), cfg, cz));
    // Changing the port gives the save a key to add to an existing section.
    cfg.COMx_Port = 2;
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    Profil p;
    ASSERT_EQ(p.Load(dir.file("Ruc.qx")), Profil::LoadResult::Loaded);
    EXPECT_EQ(p.Encoding(), Kodovani::Utf8); // stays as it came
    const std::string text = p.Utf8Text();
    // The leading comment, the spacing around = and the hand-added key stay, and the new port key
    // is appended after the section's last key.
    EXPECT_TRUE(text.starts_with("; Úloha pece, upravil technik\n[Připojení]\nRozhraní = COMx\n"
                                 "Poznámka=ručně přidaný klíč\nČíslo portu COMx=2\n"))
        << text;
    // The blank line and the foreign section stay, and [Konfigurace], absent before, is added
    // after them at the end.
    EXPECT_NE(text.find("\n\n[Moje sekce]\ncokoli=1\n; konec\n[Konfigurace]\n"), std::string::npos)
        << text;
}

TEST_F(TaskFile, FewerChannelsLeaveHigherSectionsAndFunkceStaysOnlyInTheSameFile) {
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Pet.qx";
    cfg.PocetKanalu = 5;
    TPoleKanal table = VychoziKanaly();
    for (int k = 0; k < 5; ++k)
        table[static_cast<size_t>(k)].Nazev = "Stary " + std::to_string(k);
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    ASSERT_EQ(UlozKanaly(dir.path(), cfg, table, cz), "");
    {
        // Function bytes are only ever put into a file by hand.
        Profil p;
        // Funkce=7 goes into the saved file by hand, through Profil directly.
        p.Load(dir.file("Pet.qx"));
        p.WriteInteger("Ch0", "Funkce", 7);
        ASSERT_EQ(p.Save(dir.file("Pet.qx")), "");
    }

    // Saving three channels rewrites only Ch0 to Ch2, so Ch3 and Ch4 remain in the file with their
    // old names.
    cfg.PocetKanalu = 3;
    for (int k = 0; k < 3; ++k)
        table[static_cast<size_t>(k)].Nazev = "Novy " + std::to_string(k);
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    ASSERT_EQ(UlozKanaly(dir.path(), cfg, table, cz), "");

    TCFG back = VychoziCFG();
    back.JmenoUlohy = "Pet.qx";
    TPoleKanal tableBack = VychoziKanaly();
    ASSERT_TRUE(NactiUlohu(dir.path(), back, cz));
    ASSERT_TRUE(NactiKanaly(dir.path(), back, tableBack, cz));
    EXPECT_EQ(back.PocetKanalu, 3);
    EXPECT_EQ(tableBack[2].Nazev, "Novy 2");
    EXPECT_EQ(tableBack[3].Nazev, "Stary 3");
    EXPECT_EQ(tableBack[4].Nazev, "Stary 4");
    // The save leaves Funkce in the file, so it is read back from that same file.
    EXPECT_EQ(tableBack[0].Funkce, 7);

    // Saved under a new name, the function byte is gone.
    back.JmenoUlohy = "Nova.qx";
    ASSERT_EQ(UlozUlohu(dir.path(), back, cz), "");
    ASSERT_EQ(UlozKanaly(dir.path(), back, tableBack, cz), "");
    TPoleKanal fresh = VychoziKanaly();
    ASSERT_TRUE(NactiKanaly(dir.path(), back, fresh, cz));
    EXPECT_EQ(fresh[0].Funkce, 0);
    EXPECT_EQ(fresh[3].Nazev, "Kanál 3");
}

TEST_F(TaskFile, EmptyTaskNameUsesNovaUloha) {
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy.clear();
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    // An empty task name saves to NovaUloha.qx, and the load writes that name back into the
    // record.
    EXPECT_TRUE(dir.exists("NovaUloha.qx"));
    TCFG back = VychoziCFG();
    back.JmenoUlohy.clear();
    EXPECT_TRUE(NactiUlohu(dir.path(), back, cz));
    EXPECT_EQ(back.JmenoUlohy, "NovaUloha.qx");
}

TEST_F(TaskFile, MissingFileLeavesTheDefaults) {
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Neni.qx";
    TPoleKanal table = VychoziKanaly();
    // Both loads return false and leave the record and the table as they were.
    EXPECT_FALSE(NactiUlohu(dir.path(), cfg, cz));
    EXPECT_FALSE(NactiKanaly(dir.path(), cfg, table, cz));
    TCFG expected = VychoziCFG();
    expected.JmenoUlohy = "Neni.qx";
    EXPECT_EQ(cfg, expected);
    EXPECT_EQ(table, VychoziKanaly());
}

TEST_F(TaskFile, NameOutsideWindows1250SurvivesASaveAndLoad) {
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Pec.qx";
    cfg.PrefixSouboru = "Ω_";
    TPoleKanal table = VychoziKanaly();
    // Characters with no Windows-1250 byte, in the channel name and in the prefix, come back
    // unchanged.
    table[0].Nazev = "Teplota °C ±0,5 → 温度";
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    ASSERT_EQ(UlozKanaly(dir.path(), cfg, table, cz), "");
    TCFG back = VychoziCFG();
    back.JmenoUlohy = "Pec.qx";
    TPoleKanal tableBack = VychoziKanaly();
    ASSERT_TRUE(NactiUlohu(dir.path(), back, cz));
    ASSERT_TRUE(NactiKanaly(dir.path(), back, tableBack, cz));
    EXPECT_EQ(back.PrefixSouboru, "Ω_");
    EXPECT_EQ(tableBack[0].Nazev, "Teplota °C ±0,5 → 温度");
}

TEST_F(TaskFile, FailedSaveKeepsTheOldFileAndReportsIt) {
    const std::string original = "[Připojení]\r\nRozhraní=COMx\r\n";
    dir.write("Pec.qx", original);
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Pec.qx";
    cfg.Rozhrani = "USB-3870";
    TPoleKanal table = VychoziKanaly();

    // A subfolder that does not exist: nothing can be created there.
    TCFG elsewhere = cfg;
    elsewhere.JmenoUlohy = "chybi/Pec.qx";
    // Nothing can be created in a missing subfolder, so the save reports an error.
    EXPECT_NE(UlozUlohu(dir.path(), elsewhere, cz), "");

    // A task "file" that is a folder is not replaced.
    std::filesystem::create_directory(dir.file("Slozka.qx"));
    elsewhere.JmenoUlohy = "Slozka.qx";
    // A directory in place of the task file makes the channel save fail, and it stays a directory.
    EXPECT_NE(UlozKanaly(dir.path(), elsewhere, table, cz), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Slozka.qx")));

    // A read-only folder: neither save may touch the old file.
    ::chmod(dir.file("Pec.qx").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    const std::string folder = dir.path();
    // The lambda holds when the task save's error names Pec.qx and the channel save fails as well.
    EXPECT_TRUE(RunWithoutRoot([&] {
        std::string error = UlozUlohu(folder, cfg, cz);
        std::string error2 = UlozKanaly(folder, cfg, table, cz);
        return error.find("Pec.qx") != std::string::npos && !error2.empty();
    }));
    ::chmod(dir.path().c_str(), 0755);
    // Neither failed save changed a byte of the old file.
    EXPECT_EQ(dir.read("Pec.qx"), original);
}

TEST(CtiUlohu, ArchiveCodePageByNameAndWindows1250Otherwise) {
    const struct {
        const char* radek; // the key's line, or nothing
        int32_t kodovani;
    } cases[] = {
        {"", KodovaniArchivuCp1250},
        {"Kódování archivu=UTF-8\n", KodovaniArchivuUtf8},
        {"kódování archivu = utf-8\n", KodovaniArchivuUtf8},
        {"Kódování archivu=Windows-1250\n", KodovaniArchivuCp1250},
        {"Kódování archivu=1\n", KodovaniArchivuCp1250},
        {"Kódování archivu=UTF-16\n", KodovaniArchivuCp1250},
        {"Kódování archivu=\n", KodovaniArchivuCp1250},
    };
    // The key's name is matched regardless of case and with spaces around =. Only the value UTF-8
    // selects UTF-8, and a missing, empty, numeric or other value gives Windows-1250, overriding
    // the record's UTF-8.
    for (const auto& c : cases) {
        TCFG cfg = VychoziCFG();
        cfg.KodovaniArchivu = KodovaniArchivuUtf8; // a missing key does not keep it
        ASSERT_TRUE(CtiUlohu(
            FromText(std::string("[Připojení]\nRozhraní=COMx\n[Konfigurace]\n") + c.radek), cfg));
        EXPECT_EQ(cfg.KodovaniArchivu, c.kodovani) << c.radek;
    }
}

TEST_F(TaskFile, ArchiveCodePageKeyIsWrittenOnlyOnceATaskLeavesWindows1250) {
    TCFG cfg = StartCfg();
    cfg.JmenoUlohy = "Pec.qx";
    const TPoleKanal table = VychoziKanaly();
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    ASSERT_EQ(UlozKanaly(dir.path(), cfg, table, cz), "");
    const std::string puvodni = dir.read("Pec.qx");
    // A freshly saved Windows-1250 task holds no code-page key.
    EXPECT_EQ(puvodni.find("archivu=Windows"), std::string::npos);

    // Saved again unchanged: every byte stays.
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    // A second, unchanged save leaves the file identical byte for byte.
    EXPECT_EQ(dir.read("Pec.qx"), puvodni);

    cfg.KodovaniArchivu = KodovaniArchivuUtf8;
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    TCFG nacteno = VychoziCFG();
    nacteno.JmenoUlohy = "Pec.qx";
    ASSERT_TRUE(NactiUlohu(dir.path(), nacteno, cz));
    EXPECT_EQ(nacteno.KodovaniArchivu, KodovaniArchivuUtf8);
    // The file the save created is Windows-1250 with CR LF, so the new key is searched for in
    // those bytes.
    EXPECT_NE(dir.read("Pec.qx").find("\r\nK\xF3\x64ov\xE1n\xED archivu=UTF-8\r\n"),
              std::string::npos)
        << "in the file's own code page";

    // Back to Windows-1250: the key now present says so.
    cfg.KodovaniArchivu = KodovaniArchivuCp1250;
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, cz), "");
    ASSERT_TRUE(NactiUlohu(dir.path(), nacteno, cz));
    EXPECT_EQ(nacteno.KodovaniArchivu, KodovaniArchivuCp1250);
    // Once present, the key is kept and rewritten with Windows-1250 instead of being dropped.
    EXPECT_NE(dir.read("Pec.qx").find("archivu=Windows-1250\r\n"), std::string::npos);
}

TEST_F(TaskFile, WhetherTheTaskDiffersFromItsFile) {
    const RegionalSettings rs = RegionalSettings::Czech();
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Pec.qx";
    TPoleKanal k = VychoziKanaly();
    // With no file, the defaults count as unchanged, and any change, such as the port, counts as a
    // difference.
    EXPECT_FALSE(LisiSeOdSouboru(dir.path(), cfg, k, rs)) << "no file holds the defaults";
    cfg.COMx_Port = 4;
    EXPECT_TRUE(LisiSeOdSouboru(dir.path(), cfg, k, rs));
    k[0].KonstK = 0.1;
    k[0].Nazev = "Teplota pece";
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, rs), "");
    ASSERT_EQ(UlozKanaly(dir.path(), cfg, k, rs), "");
    // Right after saving, the record and the table match the file.
    EXPECT_FALSE(LisiSeOdSouboru(dir.path(), cfg, k, rs));
    // Live values are not part of the task.
    k[0].HodnotaS = "21,5";
    k[0].Status = 4;
    EXPECT_FALSE(LisiSeOdSouboru(dir.path(), cfg, k, rs));
    struct Case {
        const char* nazev;
        std::function<void(TCFG&, TPoleKanal&)> zmena;
    };
    const Case cases[] = {
        {"a channel's name", [](TCFG&, TPoleKanal& k) { k[0].Nazev = "Tlak"; }},
        {"a channel's scaling", [](TCFG&, TPoleKanal& k) { k[0].KonstQ = -1.5; }},
        {"one channel more", [](TCFG& c, TPoleKanal&) { c.PocetKanalu = 2; }},
        {"the archive options", [](TCFG& c, TPoleKanal&) { c.Volby = 31; }},
        {"the record limit", [](TCFG& c, TPoleKanal&) { c.PocetMereni = 10; }},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy of the saved state, so only that case's edit can make the
        // comparison true.
        TCFG cf = cfg;
        TPoleKanal kk = k;
        c.zmena(cf, kk);
        EXPECT_TRUE(LisiSeOdSouboru(dir.path(), cf, kk, rs)) << c.nazev;
    }
}
