// The task document: one load, one save and one "differs" over the task
// record, the channels and [MQTT] together.
#include <gtest/gtest.h>

#include "task/Dokument.h"
#include "task/SouborUlohy.h"
#include "tests/task/TempDir.h"

namespace {

class Dokument : public ::testing::Test {
  protected:
    TempDir dir;
    const RegionalSettings rs = RegionalSettings::Czech();

    // A task with something of each part away from its default.
    static TDokument Pec() {
        TDokument d;
        d.Uloha.JmenoUlohy = "Pec.qx";
        d.Uloha.COMx_Port = 4;
        d.Uloha.PocetKanalu = 2;
        d.Uloha.KodovaniArchivu = KodovaniArchivuUtf8;
        d.Kanaly[1].Nazev = "Teplota pece";
        d.Kanaly[1].KonstK = 0.1;
        d.Mqtt.Zapnuto = true;
        d.Mqtt.Server = "127.0.0.1";
        return d;
    }
};

TEST_F(Dokument, SaveAndLoadCarryAllThreePartsAndTheFile) {
    TDokument d = Pec();
    EXPECT_EQ(d.Soubor(), "") << "a new task has no file";
    ASSERT_EQ(d.Uloz(dir.file("Pec.qx"), rs), "");
    EXPECT_EQ(d.Soubor(), dir.file("Pec.qx"));
    EXPECT_FALSE(d.LisiSeOdSouboru(dir.file("Pec.qx"), rs));

    TDokument z;
    const TNacteniUlohy n = z.Nacti(dir.file("Pec.qx"), rs);
    EXPECT_EQ(n.Vysledek, TNacteniUlohy::Stav::Nactena);
    EXPECT_TRUE(n.MaRozhrani && n.MaKanaly);
    EXPECT_EQ(z.Uloha, d.Uloha);
    EXPECT_EQ(z.Kanaly[1].Nazev, "Teplota pece");
    EXPECT_EQ(z.Mqtt, d.Mqtt);
    EXPECT_EQ(z.Soubor(), dir.file("Pec.qx"));

    // The folder form reads the same file under the name as given.
    TDokument f;
    EXPECT_TRUE(f.NactiZeSlozky(dir.path(), "Pec.qx", rs).Prevzato());
    EXPECT_EQ(f.Uloha, d.Uloha);
}

// The document's save writes the bytes the file functions write, [MQTT] added.
TEST_F(Dokument, SaveWritesTheBytesOfTheTaskFileFunctions) {
    TDokument d = Pec();
    d.Mqtt = VychoziMqtt();
    ASSERT_EQ(d.UlozDoSlozky(dir.path(), rs), "");
    const std::string dokument = dir.read("Pec.qx");
    std::filesystem::remove(dir.file("Pec.qx"));
    ASSERT_EQ(UlozUlohuAKanaly(dir.path(), d.Uloha, d.Kanaly, rs), "");
    EXPECT_EQ(dir.read("Pec.qx"), dokument);
}

TEST_F(Dokument, DiffersInAnyOfTheThreeParts) {
    TDokument d = Pec();
    ASSERT_EQ(d.UlozDoSlozky(dir.path(), rs), "");
    struct Pripad {
        const char* nazev;
        void (*zmena)(TDokument&);
    };
    const Pripad pripady[] = {
        {"the record", [](TDokument& d) { d.Uloha.RS485_Timeout = 250; }},
        {"the archive code page", [](TDokument& d) { d.Uloha.KodovaniArchivu = 0; }},
        {"a channel", [](TDokument& d) { d.Kanaly[1].KonstQ = -1.5; }},
        {"the MQTT section", [](TDokument& d) { d.Mqtt.Tema = "pec"; }},
    };
    for (const Pripad& p : pripady) {
        TDokument z = d;
        p.zmena(z);
        EXPECT_TRUE(z.LisiSeOdSouboruVeSlozce(dir.path(), rs)) << p.nazev;
    }
    TDokument ziva = d;
    ziva.Kanaly[1].HodnotaS = "21,5";
    EXPECT_FALSE(ziva.LisiSeOdSouboruVeSlozce(dir.path(), rs)) << "live values are no part of it";
    TDokument novy;
    novy.Uloha.JmenoUlohy = "Chybi.qx";
    EXPECT_FALSE(novy.LisiSeOdSouboruVeSlozce(dir.path(), rs)) << "no file holds the defaults";
}

// A file that cannot be taken leaves the document as it was; a missing one
// gives a new task under its name.
TEST_F(Dokument, RefusedLoadsKeepTheDocument) {
    dir.write("obrazek.qx", "\x89PNG\r\n\x1a\n");
    std::filesystem::create_directory(dir.file("slozka.qx"));
    struct Pripad {
        const char* jmeno;
        TNacteniUlohy::Stav stav;
    };
    const Pripad pripady[] = {
        {"obrazek.qx", TNacteniUlohy::Stav::NeniUloha},
        {"slozka.qx", TNacteniUlohy::Stav::Necitelna},
    };
    for (const Pripad& p : pripady) {
        TDokument d = Pec();
        const TNacteniUlohy n = d.Nacti(dir.file(p.jmeno), rs);
        EXPECT_EQ(n.Vysledek, p.stav) << p.jmeno;
        EXPECT_FALSE(n.Prevzato()) << p.jmeno;
        EXPECT_EQ(d.Uloha, Pec().Uloha) << p.jmeno;
        EXPECT_EQ(d.Mqtt, Pec().Mqtt) << p.jmeno;
        EXPECT_EQ(TDokument::Zkus(dir.path(), p.jmeno).Vysledek, p.stav) << p.jmeno;
    }
    TDokument d = Pec();
    const TNacteniUlohy n = d.NactiZeSlozky(dir.path(), "Nova.qx", rs);
    EXPECT_EQ(n.Vysledek, TNacteniUlohy::Stav::Chybi);
    EXPECT_TRUE(n.Prevzato());
    EXPECT_EQ(d.Uloha.JmenoUlohy, "Nova.qx");
    d.Uloha.JmenoUlohy = VychoziCFG().JmenoUlohy;
    EXPECT_EQ(d.Uloha, VychoziCFG());
    EXPECT_EQ(d.Mqtt, VychoziMqtt());
    EXPECT_EQ(d.Soubor(), "");
}

// What a file lacks is the default, never what the document held before.
TEST_F(Dokument, ALoadStartsFromTheDefaults) {
    dir.write("Kanaly.qx", "[Ch0]\r\nAdresa=7\r\n");
    TDokument d = Pec();
    const TNacteniUlohy n = d.Nacti(dir.file("Kanaly.qx"), rs);
    EXPECT_EQ(n.Vysledek, TNacteniUlohy::Stav::Nactena);
    EXPECT_FALSE(n.MaRozhrani);
    EXPECT_TRUE(n.MaKanaly);
    EXPECT_EQ(d.Uloha.JmenoUlohy, "Kanaly.qx");
    EXPECT_EQ(d.Uloha.COMx_Port, 1);
    EXPECT_EQ(d.Kanaly[0].Adresa, 7);
    EXPECT_EQ(d.Kanaly[1].Nazev, VychoziKanal(1).Nazev);
    EXPECT_EQ(d.Mqtt, VychoziMqtt());
}

// Something in the file's place that cannot be read is never replaced.
TEST_F(Dokument, AFailedSaveReplacesNothing) {
    TDokument d = Pec();
    std::filesystem::create_directory(dir.file("Pec.qx"));
    dir.write("Pec.qx/uvnitr", "x");
    EXPECT_NE(d.UlozDoSlozky(dir.path(), rs), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Pec.qx")));
    EXPECT_EQ(dir.read("Pec.qx/uvnitr"), "x");
    EXPECT_EQ(d.Soubor(), "") << "a failed save gives the document no file";
}

} // namespace
