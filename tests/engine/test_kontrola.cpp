// The range rules of a task record at the start of a run.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Kontrola.h"

namespace {

// One rule case: a change made to the default record, and the text that KontrolaUlohy must return,
// which is the failing rule's name.
struct Case {
    const char* name;
    std::function<void(TCFG&)> change;
    const char* text; // "" when the record passes
};

// Each case changes one field of a record that passes, so at most one rule fails; the values sit
// at or just past a bound: UDP port 65534 passes and 65535 fails, 256 channels pass while 0 and
// 257 fail.
TEST(KontrolaUlohy, EachRuleAtItsBounds) {
    const Case cases[] = {
        {"defaults", [](TCFG&) {}, ""},
        {"ip empty", [](TCFG& c) { c.QX3870U_IP.clear(); }, "IP adresa"},
        {"udp 0", [](TCFG& c) { c.QX3870U_Port = 0; }, "UDP port - rozsah 1 až 65534"},
        {"udp 65534", [](TCFG& c) { c.QX3870U_Port = 65534; }, ""},
        {"udp 65535", [](TCFG& c) { c.QX3870U_Port = 65535; }, "UDP port - rozsah 1 až 65534"},
        {"lan 0", [](TCFG& c) { c.QX3870U_Timeout = 0; }, "LAN timeout - rozsah 1 až 65535"},
        {"lan 65535", [](TCFG& c) { c.QX3870U_Timeout = 65535; }, ""},
        {"bus 256", [](TCFG& c) { c.PCI3890U_BUS = 256; }, "BUS - rozsah 0 až 255"},
        {"bus -1", [](TCFG& c) { c.PCI3890U_BUS = -1; }, "BUS - rozsah 0 až 255"},
        {"slot 256", [](TCFG& c) { c.PCI3890U_SLOT = 256; }, "SLOT - rozsah 0 až 255"},
        {"rs timeout 0", [](TCFG& c) { c.RS485_Timeout = 0; },
         "RS-485 timeout - rozsah 1 až 65535"},
        {"rs timeout 65536", [](TCFG& c) { c.RS485_Timeout = 65536; },
         "RS-485 timeout - rozsah 1 až 65535"},
        {"repeats 15", [](TCFG& c) { c.RS485_Opakovani = 15; }, ""},
        {"repeats 16", [](TCFG& c) { c.RS485_Opakovani = 16; },
         "RS-485 opakování - rozsah 0 až 15"},
        {"channels 0", [](TCFG& c) { c.PocetKanalu = 0; }, "Počet definovaných kanálů"},
        {"channels 256", [](TCFG& c) { c.PocetKanalu = 256; }, ""},
        {"channels 257", [](TCFG& c) { c.PocetKanalu = 257; }, "Počet definovaných kanálů"},
        {"limit 1e9", [](TCFG& c) { c.PocetMereni = 1000000000; }, ""},
        {"limit 1e9+1", [](TCFG& c) { c.PocetMereni = 1000000001; },
         "Počet záznamů - max. 1000000000"},
        {"limit -1", [](TCFG& c) { c.PocetMereni = -1; }, "Počet záznamů - max. 1000000000"},
        {"file name empty", [](TCFG& c) { c.JmenoSouboru.clear(); }, "Jméno souboru"},
        {"files 1001", [](TCFG& c) { c.PocetSouboru = 1001; }, "Počet souborů - rozsah 1 až 1000"},
        {"records 0", [](TCFG& c) { c.PocetZaznamuS = 0; },
         "Počet záznamů na soubor - rozsah 1 až 100000"},
        {"records 100000", [](TCFG& c) { c.PocetZaznamuS = 100000; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default record for each case, so no change carries into the next case.
        TCFG cfg = VychoziCFG();
        c.change(cfg);
        EXPECT_EQ(KontrolaUlohy(cfg), c.text);
    }
}

// With several rules failing, KontrolaUlohy returns only the one that comes last in the table's
// order, while ChybnaPole lists every failing one in that order; TextChybyParametru wraps a rule's
// text in the message the user sees.
TEST(KontrolaUlohy, LastFailingRuleIsReportedAndAllAreListed) {
    TCFG cfg = VychoziCFG();
    cfg.QX3870U_IP.clear();   // rule 4
    cfg.RS485_Opakovani = 99; // rule 19
    cfg.PocetZaznamuS = 0;    // rule 33
    EXPECT_EQ(KontrolaUlohy(cfg), "Počet záznamů na soubor - rozsah 1 až 100000");
    EXPECT_EQ(ChybnaPole(cfg),
              (std::vector<std::string>{"IP adresa", "RS-485 opakování - rozsah 0 až 15",
                                        "Počet záznamů na soubor - rozsah 1 až 100000"}));
    EXPECT_EQ(TextChybyParametru("IP adresa"), "Chyba zadaných parametrů (IP adresa)");
}

// The window's parse failures and the range rules live in one table, in
// the order in which the last failing one is reported.
TEST(KontrolaUlohy, OneTableHoldsEveryRuleOfTheReadBackInOrder) {
    // The plain names are parse failures of the window's fields and the names with a range are
    // range rules; each parse rule comes just before its range rule, and because the last failing
    // rule is the one reported, reordering the table changes the reported error.
    const std::vector<std::string> poradi = {
        "Číslo portu COMx",
        "Bázová adresa",
        "IP adresa",
        "UDP port",
        "UDP port - rozsah 1 až 65534",
        "LAN timeout",
        "LAN timeout - rozsah 1 až 65535",
        "TCP port",
        "TCP port - rozsah 1 až 65535",
        "BUS",
        "BUS - rozsah 0 až 255",
        "SLOT",
        "SLOT - rozsah 0 až 255",
        "RS-485 timeout",
        "RS-485 timeout - rozsah 1 až 65535",
        "RS-485 opakování",
        "RS-485 opakování - rozsah 0 až 15",
        "Počet definovaných kanálů",
        "Počet záznamů",
        "Počet záznamů - max. 1000000000",
        "Jméno souboru",
        "Počet souborů",
        "Počet souborů - rozsah 1 až 1000",
        "Počet záznamů na soubor",
        "Počet záznamů na soubor - rozsah 1 až 100000",
    };
    std::vector<std::string> tabulka;
    // Only the texts are compared, so this test fixes both the order of the table and its count of
    // rules.
    for (const TPravidloUlohy& p : PravidlaUlohy())
        tabulka.emplace_back(p.Text);
    EXPECT_EQ(tabulka, poradi);
}

} // namespace
