// Modbus tasks in the task file: the connection keys of the two Modbus
// kinds, the channel keys that only a Modbus task reads and writes, and the
// repairs of both.
#include "task/SouborUlohy.h"

#include <gtest/gtest.h>

namespace {

Profil ZTextu(const std::string& text) {
    Profil p;
    p.LoadBytes(text);
    return p;
}

} // namespace

TEST(ModbusUloha, RepairsConnectionKeys) {
    struct Pripad {
        const char* radky;
        void (*ocekavano)(TCFG&);
    };
    const Pripad pripady[] = {
        {"", [](TCFG&) {}},
        {"Parita=o\n", [](TCFG& c) { c.Parita = "O"; }},
        {"Parita=N\n", [](TCFG& c) { c.Parita = "N"; }},
        {"Parita=X\n", [](TCFG& c) { c.Parita = "E"; }},
        {"Parita=\n", [](TCFG& c) { c.Parita = "E"; }},
        {"Stop bity=2\n", [](TCFG& c) { c.StopBity = 2; }},
        {"Stop bity=3\n", [](TCFG& c) { c.StopBity = 1; }},
        {"TCP port=1502\n", [](TCFG& c) { c.TCP_Port = 1502; }},
        {"TCP port=0\n", [](TCFG& c) { c.TCP_Port = 502; }},
        {"TCP port=70000\n", [](TCFG& c) { c.TCP_Port = 502; }},
    };
    for (const char* rozhrani : {"Modbus RTU", "Modbus TCP"})
        for (const Pripad& p : pripady) {
            TCFG cfg = VychoziCFG();
            TCFG ocekavano = cfg;
            ocekavano.Rozhrani = rozhrani;
            p.ocekavano(ocekavano);
            ASSERT_TRUE(CtiUlohu(
                ZTextu(std::string("[Připojení]\nRozhraní=") + rozhrani + "\n" + p.radky), cfg));
            EXPECT_EQ(cfg, ocekavano) << rozhrani << ": " << p.radky;
        }
}

TEST(ModbusUloha, RepairsChannelKeysOnlyInAModbusTask) {
    struct Pripad {
        const char* radky;
        void (*modbus)(TKanal&); // after "Funkce" defaults to 3
        void (*jine)(TKanal&);   // the same lines in a COMx task
    };
    const Pripad pripady[] = {
        {"", [](TKanal&) {}, [](TKanal&) {}},
        {"Funkce=4\n", [](TKanal& k) { k.Funkce = 4; }, [](TKanal& k) { k.Funkce = 4; }},
        {"Funkce=7\n", [](TKanal&) {}, [](TKanal& k) { k.Funkce = 7; }},
        {"Periferie=40000\n", [](TKanal& k) { k.Perif = 40000; },
         [](TKanal& k) { k.Perif = 40000 & 0xFF; }},
        {"Periferie=70000\n", [](TKanal& k) { k.Perif = 70000 & 0xFFFF; },
         [](TKanal& k) { k.Perif = 70000 & 0xFF; }},
        {"Formát=INT16\n", [](TKanal& k) { k.Format = "int16"; },
         [](TKanal& k) { k.Format = "uint32"; }},
        {"Formát=bool\n", [](TKanal& k) { k.Format = "bool"; },
         [](TKanal& k) { k.Format = "uint32"; }},
        {"Formát=float64\n", [](TKanal& k) { k.Format = "uint16"; },
         [](TKanal& k) { k.Format = "uint32"; }},
        {"Pořadí slov=cdab\n", [](TKanal& k) { k.PoradiSlov = "CDAB"; }, [](TKanal&) {}},
        {"Pořadí slov=BADC\n", [](TKanal&) {}, [](TKanal&) {}},
    };
    const RegionalSettings rs = RegionalSettings::Czech();
    for (const Pripad& p : pripady)
        for (const bool modbus : {true, false}) {
            TPoleKanal tabulka = VychoziKanaly();
            TKanal ocekavano = tabulka[0];
            ocekavano.Adresa = 5;
            if (modbus) {
                ocekavano.Funkce = FunkceRegistry;
                p.modbus(ocekavano);
            } else {
                p.jine(ocekavano);
            }
            const std::string text = std::string("[Připojení]\nRozhraní=") +
                                     (modbus ? "Modbus TCP" : "COMx") + "\n[Ch0]\nAdresa=5\n" +
                                     p.radky;
            ASSERT_TRUE(CtiKanaly(ZTextu(text), tabulka, rs));
            EXPECT_EQ(tabulka[0], ocekavano) << (modbus ? "Modbus: " : "COMx: ") << p.radky;
        }
}

TEST(ModbusUloha, WritesOnlyTheKeysThatApply) {
    const RegionalSettings rs = RegionalSettings::Czech();
    TCFG cfg = VychoziCFG();
    cfg.QX3870U_IP = "127.0.0.1";
    cfg.QX3870U_Timeout = 300;
    cfg.TCP_Port = 1502;
    cfg.Parita = "N";
    cfg.StopBity = 2;
    cfg.COMx_Port = 4;
    cfg.PocetKanalu = 3;
    TPoleKanal kanaly = VychoziKanaly();
    kanaly[0].Funkce = FunkceRegistry;
    kanaly[0].Perif = 40000;
    kanaly[0].Format = "float32";
    kanaly[0].PoradiSlov = "CDAB";
    kanaly[1].Funkce = FunkceVstupniRegistry;
    kanaly[1].Format = "int16";
    kanaly[2].Funkce = FunkceCivky;
    kanaly[2].Format = "bool";

    struct Pripad {
        const char* rozhrani;
        const char* pripojeni;
    };
    const Pripad pripady[] = {
        {"Modbus RTU", "Číslo portu COMx=4\nParita=N\nStop bity=2\n"},
        {"Modbus TCP", "IP adresa=127.0.0.1\nTCP port=1502\nLAN timeout=300\n"},
    };
    for (const Pripad& p : pripady) {
        cfg.Rozhrani = p.rozhrani;
        Profil soubor;
        ZapisUlohu(soubor, cfg);
        ZapisKanaly(soubor, cfg, kanaly, rs);
        const std::string text = soubor.Utf8Text();
        EXPECT_NE(text.find(std::string("Rozhraní=") + p.rozhrani + "\n" + p.pripojeni +
                            "RS-485 rychlost=9600\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("[Ch0]\nNázev=Kanál 0\nAdresa=1\nFunkce=3\nPeriferie=40000\n"
                            "Formát=float32\nPořadí slov=CDAB\nDesetinná místa=3\n"),
                  std::string::npos)
            << text;
        // Word order only where two registers make the value.
        EXPECT_NE(text.find("[Ch1]\nNázev=Kanál 1\nAdresa=1\nFunkce=4\nPeriferie=0\nFormát=int16\n"
                            "Desetinná místa=3\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Funkce=1\nPeriferie=0\nFormát=bool\nDesetinná místa"),
                  std::string::npos)
            << text;
        // The file in Windows-1250, read back whole.
        const std::string bajty = soubor.Bytes();
        EXPECT_NE(bajty.find("Po\xF8"
                             "ad\xED slov=CDAB"),
                  std::string::npos);
        TCFG zpet = VychoziCFG();
        TPoleKanal zpetKanaly = VychoziKanaly();
        const Profil znovu = ZTextu(bajty);
        ASSERT_TRUE(CtiUlohu(znovu, zpet));
        ASSERT_TRUE(CtiKanaly(znovu, zpetKanaly, rs));
        EXPECT_EQ(zpet.Rozhrani, cfg.Rozhrani);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(zpetKanaly[size_t(k)].Funkce, kanaly[size_t(k)].Funkce) << k;
            EXPECT_EQ(zpetKanaly[size_t(k)].Perif, kanaly[size_t(k)].Perif) << k;
            EXPECT_EQ(zpetKanaly[size_t(k)].Format, kanaly[size_t(k)].Format) << k;
        }
        EXPECT_EQ(zpetKanaly[0].PoradiSlov, "CDAB");
    }
    // The same channels in a task of an older kind: none of the new keys.
    cfg.Rozhrani = "COMx";
    Profil soubor;
    ZapisUlohu(soubor, cfg);
    ZapisKanaly(soubor, cfg, kanaly, rs);
    const std::string text = soubor.Utf8Text();
    for (const char* klic : {"Funkce=", "Pořadí slov=", "Parita=", "Stop bity=", "TCP port="})
        EXPECT_EQ(text.find(klic), std::string::npos) << klic;
}
