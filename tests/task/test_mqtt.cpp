// The task's [MQTT] section, the broker address of qxlog's command line and
// the password file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>

#include "task/Mqtt.h"
#include "task/SouborUlohy.h"
#include "tests/task/TempDir.h"

namespace {

Profil ZTextu(const std::string& text) {
    Profil p;
    p.LoadBytes(text);
    return p;
}

TEST(CtiMqtt, RepairsEveryValueIntoItsRange) {
    struct Pripad {
        const char* radky;
        TMqtt ocekavano;
    };
    auto m = [](auto zmena) {
        TMqtt x = VychoziMqtt();
        zmena(x);
        return x;
    };
    const Pripad pripady[] = {
        {"Zapnuto=1\nServer=broker.lan\nPort=1884\nTéma=zavod/linka1\nQoS=0\nUživatel=meric\n"
         "Soubor hesla=/etc/qx/heslo\nTLS=1\nCA soubor=/etc/qx/ca.crt\n",
         m([](TMqtt& x) {
             x.Zapnuto = true;
             x.Server = "broker.lan";
             x.Port = 1884;
             x.Tema = "zavod/linka1";
             x.QoS = 0;
             x.Uzivatel = "meric";
             x.SouborHesla = "/etc/qx/heslo";
             x.TLS = true;
             x.CASoubor = "/etc/qx/ca.crt";
         })},
        // The port follows TLS when it is missing or out of range.
        {"TLS=1\n", m([](TMqtt& x) { x.TLS = true, x.Port = 8883; })},
        {"TLS=1\nPort=70000\n", m([](TMqtt& x) { x.TLS = true, x.Port = 8883; })},
        {"Port=0\n", m([](TMqtt&) {})},
        {"Zapnuto=2\nTLS=7\nQoS=2\n", m([](TMqtt&) {})},
        {"Server=\n", m([](TMqtt&) {})},
        // A topic no broker takes is kept as written: publishing refuses it
        // with its reason rather than sending where nobody subscribed.
        {"Téma=zavod/#\n", m([](TMqtt& x) { x.Tema = "zavod/#"; })},
        {"Téma=a+b\n", m([](TMqtt& x) { x.Tema = "a+b"; })},
        {"Téma=/zavod/linka1/\n", m([](TMqtt& x) { x.Tema = "zavod/linka1"; })},
    };
    for (const Pripad& p : pripady) {
        SCOPED_TRACE(p.radky);
        TMqtt x = VychoziMqtt();
        ASSERT_TRUE(CtiMqtt(ZTextu(std::string("[MQTT]\n") + p.radky), x));
        EXPECT_EQ(x, p.ocekavano);
    }
}

TEST(CtiMqtt, AbsentSectionChangesNothing) {
    TMqtt x = VychoziMqtt();
    x.Server = "jiny";
    EXPECT_FALSE(CtiMqtt(ZTextu("[Připojení]\nRozhraní=COMx\n[MQTT]\n"), x));
    EXPECT_EQ(x.Server, "jiny");
}

TEST(ZapisMqtt, TaskThatNeverPublishedKeepsItsBytes) {
    const std::string puvodni = "[Připojení]\r\nRozhraní=COMx\r\n[Ch0]\r\nAdresa=1\r\n";
    Profil p = ZTextu(puvodni);
    ZapisMqtt(p, VychoziMqtt());
    EXPECT_EQ(p.Bytes(), puvodni);
}

TEST(ZapisMqtt, WritesOnlyItsSectionAndReadsBack) {
    const std::string puvodni =
        "[Připojení]\r\nRozhraní=COMx\r\n; poznámka\r\n[Ch0]\r\nAdresa=1\r\n";
    Profil p = ZTextu(puvodni);
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    m.Server = "broker.lan";
    m.Uzivatel = "meric";
    m.SouborHesla = "heslo.txt";
    ZapisMqtt(p, m);
    const std::string bajty = p.Bytes();
    // Every other line keeps its bytes; the new section follows them.
    ASSERT_TRUE(bajty.starts_with(puvodni)) << bajty;
    EXPECT_TRUE(bajty.substr(puvodni.size()).starts_with("[MQTT]\r\n"));
    TMqtt zpet = VychoziMqtt();
    ASSERT_TRUE(CtiMqtt(ZTextu(bajty), zpet));
    EXPECT_EQ(zpet, m);

    // Turning publishing off again is saved too, although it is the default.
    ZapisMqtt(p, VychoziMqtt());
    ASSERT_TRUE(CtiMqtt(ZTextu(p.Bytes()), zpet));
    EXPECT_EQ(zpet, VychoziMqtt());
}

TEST(UlozMqtt, SavesBesideTheTaskAndTheOtherSectionsStay) {
    TempDir dir;
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Kotelna.qx";
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, RegionalSettings::Czech()), "");
    const std::string pred = dir.read("Kotelna.qx");
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    ASSERT_EQ(UlozMqtt(dir.path(), cfg, m), "");
    EXPECT_TRUE(dir.read("Kotelna.qx").starts_with(pred));
    TMqtt zpet;
    ASSERT_TRUE(NactiMqtt(dir.path(), cfg, zpet));
    EXPECT_EQ(zpet, m);
    // A later save of the task keeps the section.
    cfg.PocetKanalu = 3;
    ASSERT_EQ(UlozUlohu(dir.path(), cfg, RegionalSettings::Czech()), "");
    ASSERT_TRUE(NactiMqtt(dir.path(), cfg, zpet));
    EXPECT_EQ(zpet, m);
}

TEST(TemaMqtt, DefaultFollowsTheTaskName) {
    TMqtt m = VychoziMqtt();
    EXPECT_EQ(TemaMqtt(m, "Kotelna.qx"), "qx-datalogger/Kotelna");
    EXPECT_EQ(TemaMqtt(m, "Linka #2+.qx"), "qx-datalogger/Linka _2_");
    EXPECT_EQ(TemaMqtt(m, ""), "qx-datalogger/NovaUloha");
    m.Tema = "zavod/linka1/";
    EXPECT_EQ(TemaMqtt(m, "Kotelna.qx"), "zavod/linka1");
}

// The default prefix is always one a broker takes, whatever bytes the task
// file's name holds: a Windows-1250 name is decoded, a UTF-8 one kept.
TEST(TemaMqtt, DefaultFromAnyFileNameIsValidUtf8) {
    const TMqtt m = VychoziMqtt();
    struct Pripad {
        std::string jmeno, tema;
    };
    const Pripad pripady[] = {
        {"M\xEC\xF8"
         "en\xED.qx",
         "qx-datalogger/Měření"},              // Windows-1250 bytes
        {"Měření.qx", "qx-datalogger/Měření"}, // UTF-8 bytes
        {"/data/ulohy/Kotelna.qx", "qx-datalogger/Kotelna"},
        {"a\x81"
         "b\x98.qx",
         "qx-datalogger/a_b_"}, // bytes Windows-1250 leaves unassigned
        {"tab\tnl\x7F.qx", "qx-datalogger/tab_nl_"},
        {"\xC2\x85x.qx", "qx-datalogger/_x"}, // a C1 control in UTF-8
    };
    for (const Pripad& p : pripady) {
        SCOPED_TRACE(p.jmeno);
        const std::string t = TemaMqtt(m, p.jmeno);
        EXPECT_EQ(t, p.tema);
        EXPECT_EQ(ChybaTematu(t), "");
    }
    // A name longer than a topic may be is cut, never in the middle of a character.
    std::string dlouhe;
    while (dlouhe.size() < 70000)
        dlouhe += "\xE8"; // Windows-1250 "č", two bytes in UTF-8
    const std::string t = TemaMqtt(m, dlouhe + ".qx");
    EXPECT_EQ(ChybaTematu(t), "");
    EXPECT_GE(t.size(), NejdelsiTemaMqtt - 1);
}

TEST(ChybaTematu, EveryReasonABrokerRefusesAPrefixFor) {
    const std::pair<std::string, const char*> pripady[] = {
        {"zavod/linka1", ""},
        {"závod/měření", ""},
        {std::string(NejdelsiTemaMqtt, 'x'), ""},
        {"", "it is empty"},
        {"zavod/#", "it holds + or #"},
        {"zavod/+/a", "it holds + or #"},
        {"M\xEC\xF8"
         "en\xED",
         "it is not valid UTF-8"},
        {std::string("a\0b", 3), "it holds a control character"},
        {"a\tb", "it holds a control character"},
        {"a\xEF\xBF\xBF", "it holds a Unicode non-character"}, // U+FFFF
        {std::string(NejdelsiTemaMqtt + 1, 'x'), "it is longer than 65528 bytes"},
    };
    for (const auto& [tema, chyba] : pripady) {
        SCOPED_TRACE(tema.substr(0, 40));
        EXPECT_EQ(ChybaTematu(tema), chyba);
        std::string proc;
        EXPECT_EQ(PlatneTema(tema, &proc).has_value(), *chyba == '\0');
        EXPECT_EQ(proc, chyba);
    }
}

TEST(AdresaMqtt, ReadsEveryFormAndRefusesThePassword) {
    struct Pripad {
        const char* url;
        bool platna;
        const char* server = "";
        int32_t port = 0;
        const char* uzivatel = "";
        const char* tema = "";
        bool tls = false;
    };
    const Pripad pripady[] = {
        {"mqtt://broker.lan/zavod/linka1", true, "broker.lan", 1883, "", "zavod/linka1"},
        {"mqtts://meric@broker.lan:9883/zavod", true, "broker.lan", 9883, "meric", "zavod", true},
        {"mqtts://broker.lan", true, "broker.lan", 8883, "", "", true},
        {"mqtt://[::1]:1884/a", true, "::1", 1884, "", "a"},
        {"mqtt://[fe80::1]/a", true, "fe80::1", 1883, "", "a"},
        {"mqtt://m%40firma@host/a%2Fb", true, "host", 1883, "m@firma", "a/b"},
        {"mqtt://host:/a", false},
        {"mqtt://host:0/a", false},
        {"mqtt://host:65536/a", false},
        {"mqtt://host:12ab/a", false},
        {"mqtt://meric:tajne@host/a", false},
        {"mqtt://@host/a", false},
        {"mqtt:///a", false},
        {"mqtt://host/a/#", false},
        {"mqtt://host/%zz", false},
        {"mqtt://[::1/a", false},
        {"http://host/a", false},
        {"host/a", false},
    };
    for (const Pripad& p : pripady) {
        SCOPED_TRACE(p.url);
        std::string chyba;
        const auto m = AdresaMqtt(p.url, &chyba);
        ASSERT_EQ(m.has_value(), p.platna) << chyba;
        if (!m) {
            EXPECT_FALSE(chyba.empty());
            EXPECT_EQ(chyba.find("tajne"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(m->Zapnuto);
        EXPECT_EQ(m->Server, p.server);
        EXPECT_EQ(m->Port, p.port);
        EXPECT_EQ(m->Uzivatel, p.uzivatel);
        EXPECT_EQ(m->Tema, p.tema);
        EXPECT_EQ(m->TLS, p.tls);
        EXPECT_EQ(m->QoS, 1);
    }
    std::string chyba;
    AdresaMqtt("mqtt://meric:tajne@host/a", &chyba);
    EXPECT_NE(chyba.find("QX_MQTT_PASSWORD"), std::string::npos) << chyba;
}

TEST(CtiHeslo, FirstLineOfARegularFileOnly) {
    TempDir dir;
    dir.write("a", "tajne heslo\r\ndruhy radek\n");
    dir.write("b", "bez konce radku");
    dir.write("c", "");
    dir.write("dlouhe", std::string(5000, 'x'));
    EXPECT_EQ(CtiHeslo(dir.file("a")), "tajne heslo");
    EXPECT_EQ(CtiHeslo(dir.file("b")), "bez konce radku");
    EXPECT_EQ(CtiHeslo(dir.file("c")), "");
    std::string chyba;
    EXPECT_FALSE(CtiHeslo(dir.file("dlouhe"), &chyba));
    EXPECT_FALSE(CtiHeslo(dir.file("chybi"), &chyba));
    EXPECT_NE(chyba.find("chybi"), std::string::npos);
    EXPECT_FALSE(CtiHeslo(dir.path(), &chyba));

    // A named pipe with no writer would block a plain open for ever.
    ASSERT_EQ(::mkfifo(dir.file("roura").c_str(), 0600), 0);
    auto f = std::async(std::launch::async, [&] { return CtiHeslo(dir.file("roura")); });
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(f.get());
}

} // namespace
