// The publisher against a real Mosquitto broker started by the test: samples
// handed over as the logging thread hands them, what the broker passes on
// read back by a subscriber.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <regex>
#include <set>

#include "archive/Archiv.h"
#include "engine/PublikaceMqtt.h"
#include "tests/common/Broker.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kKanalu = 3;

// The archive's sample number `index`: channel 0 a number, channel 1 a
// failed read, channel 2 a number with the Czech separator.
void Vzorek(TArchivDat& a, uint32_t index) {
    a.PocetKanalu = kKanalu;
    a.Ulozeno = index;
    a.Vzorek.DatumCas = {2026, 12, 15, 9, 7, 49, 500};
    a.Vzorek.Nazev[0] = "Teplota kotle";
    a.Vzorek.Nazev[1] = "Tlak";
    a.Vzorek.Nazev[2] = "Průtok \"A\"";
    a.Vzorek.HodnotaS[0] = std::to_string(index) + ",5";
    a.Vzorek.Status[0] = 0;
    a.Vzorek.HodnotaS[1] = "0";
    a.Vzorek.Status[1] = 4;
    a.Vzorek.HodnotaS[2] = "-0,25";
    a.Vzorek.Status[2] = 0;
}

// "index" of every sample message, in the order they came.
std::vector<uint32_t> Indexy(const std::vector<qxtest::ZpravaMqtt>& zpravy,
                             const std::string& tema) {
    static const std::regex kIndex(R"("index": (\d+))");
    std::vector<uint32_t> out;
    for (const auto& z : zpravy) {
        std::smatch m;
        if (z.Tema == tema && std::regex_search(z.Obsah, m, kIndex))
            out.push_back(uint32_t(std::stoul(m[1])));
    }
    return out;
}

std::vector<uint32_t> Rada(uint32_t od, uint32_t po) {
    std::vector<uint32_t> v;
    for (uint32_t i = od; i <= po; ++i)
        v.push_back(i);
    return v;
}

class PublikaceMqtt : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qxtest::MaBroker()) GTEST_SKIP() << "mosquitto is not installed";
        slozka = qxtest::CistaSlozkaTestu("mqtt_");
        cfg.JmenoUlohy = "Kotelna.qx";
    }
    void TearDown() override {
        if (!HasFailure() && !slozka.empty()) fs::remove_all(slozka);
    }

    TNastaveniPublikace Nastaveni(int port) const {
        TNastaveniPublikace n;
        n.Mqtt.Zapnuto = true;
        n.Mqtt.Server = "127.0.0.1";
        n.Mqtt.Port = port;
        n.Slozka = slozka.string();
        return n;
    }

    // Hands over samples od..po as the logging thread would.
    void Posli(TPublikaceMqtt& p, uint32_t od, uint32_t po) {
        for (uint32_t i = od; i <= po; ++i) {
            Vzorek(archiv, i);
            p.PoVzorku(archiv, "");
        }
    }

    // Waits for the publisher's state to satisfy `podminka`.
    static bool CekejNaStav(const TPublikaceMqtt& p,
                            const std::function<bool(const TStavMqtt&)>& podminka,
                            std::chrono::seconds limit = 60s) {
        const auto konec = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < konec) {
            if (podminka(p.Stav())) return true;
            std::this_thread::sleep_for(10ms);
        }
        return podminka(p.Stav());
    }

    fs::path slozka;
    TCFG cfg = VychoziCFG();
    TArchivDat archiv;
};

// Every sample arrives once and in order at either QoS, the channels'
// retained values are the last sample's, and the status ends "stopped".
TEST_F(PublikaceMqtt, EverySampleOnceInOrderAtEitherQos) {
    for (int qos : {0, 1}) {
        SCOPED_TRACE("QoS " + std::to_string(qos));
        const fs::path sl = slozka / ("qos" + std::to_string(qos));
        fs::create_directories(sl);
        qxtest::Broker broker(sl);
        ASSERT_TRUE(broker.Spust()) << broker.Log();
        qxtest::Odberatel odb(broker.Port(), "qx-datalogger/Kotelna/#");
        ASSERT_TRUE(odb.PockejNaPrihlaseni());

        TPublikaceMqtt p(RegionalSettings::Czech());
        TNastaveniPublikace n = Nastaveni(broker.Port());
        n.Mqtt.QoS = qos;
        p.Nastav(n);
        p.ZacatekBehu(cfg, kKanalu);
        Posli(p, 1, 300);
        p.KonecBehu();
        ASSERT_TRUE(p.Dokonci(60s)) << p.Stav().Text;

        // "offline" is the run's last message, after "stopped".
        ASSERT_TRUE(odb.Pockej([](const auto& z) {
            return std::any_of(z.begin(), z.end(), [](const auto& m) {
                return m.Tema == "qx-datalogger/Kotelna/status" && m.Obsah == "offline" &&
                       !m.Retain;
            });
        })) << broker.Log();
        const auto zpravy = odb.Zpravy();
        EXPECT_EQ(Indexy(zpravy, "qx-datalogger/Kotelna/sample"), Rada(1, 300));
        const TStavMqtt s = p.Stav();
        EXPECT_EQ(s.Odeslano, 300u);
        EXPECT_EQ(s.Zahozeno, 0u);
        EXPECT_EQ(s.Fronta, 0u);
        EXPECT_EQ(s.Spojeni, SpojeniMqtt::Ukonceno);

        // The last message of each channel topic is the last sample's.
        std::map<std::string, std::string> posledni;
        for (const auto& z : zpravy)
            posledni[z.Tema] = z.Obsah;
        EXPECT_TRUE(posledni["qx-datalogger/Kotelna/ch/0"].starts_with(
            R"({"time": "2026-12-15T09:07:49.500)"));
        EXPECT_TRUE(
            posledni["qx-datalogger/Kotelna/ch/0"].ends_with(R"(", "value": 300.5, "code": 0})"));
        EXPECT_NE(posledni["qx-datalogger/Kotelna/ch/1"].find(R"("value": null, "code": 4})"),
                  std::string::npos);
        EXPECT_NE(posledni["qx-datalogger/Kotelna/ch/2"].find(R"("value": -0.25, "code": 0})"),
                  std::string::npos);
        // The status keeps the usual pair; the run's end has a topic of its own.
        EXPECT_EQ(posledni["qx-datalogger/Kotelna/status"], "offline");
        EXPECT_EQ(posledni["qx-datalogger/Kotelna/run"], "stopped");
        for (const auto& z : zpravy)
            if (z.Tema == "qx-datalogger/Kotelna/status") {
                EXPECT_TRUE(z.Obsah == "online" || z.Obsah == "offline") << z.Obsah;
            }
        broker.Zastav();
    }
}

// A run of a task with fewer channels than the last one clears the retained
// values of the channels it no longer has; what the broker keeps afterwards
// is this run's: its channels, "offline" and "stopped".
TEST_F(PublikaceMqtt, RetainedTopicsOfChannelsNoLongerThereAreCleared) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    for (int32_t kanalu : {kKanalu, 1}) {
        SCOPED_TRACE(std::to_string(kanalu) + " channels");
        TPublikaceMqtt p(RegionalSettings::Czech());
        p.Nastav(Nastaveni(broker.Port()));
        p.ZacatekBehu(cfg, kanalu);
        for (uint32_t i = 1; i <= 5; ++i) {
            Vzorek(archiv, i);
            archiv.PocetKanalu = kanalu;
            p.PoVzorku(archiv, "");
        }
        p.KonecBehu();
        ASSERT_TRUE(p.Dokonci(60s)) << p.Stav().Text;
    }
    qxtest::Odberatel odb(broker.Port(), "qx-datalogger/Kotelna/#", false, "qxtest-pozdni");
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    ASSERT_TRUE(odb.Pockej([](const auto& z) {
        return std::count_if(z.begin(), z.end(), [](const auto& m) {
                   return m.Retain && (m.Tema.ends_with("/status") || m.Tema.ends_with("/run") ||
                                       m.Tema.ends_with("/ch/0"));
               }) == 3;
    })) << broker.Log();
    std::map<std::string, std::string> drzene;
    for (const auto& z : odb.Zpravy())
        if (z.Retain) drzene[z.Tema] = z.Obsah;
    EXPECT_EQ(drzene.count("qx-datalogger/Kotelna/ch/1"), 0u);
    EXPECT_EQ(drzene.count("qx-datalogger/Kotelna/ch/2"), 0u);
    EXPECT_EQ(drzene["qx-datalogger/Kotelna/status"], "offline");
    EXPECT_EQ(drzene["qx-datalogger/Kotelna/run"], "stopped");
    EXPECT_EQ(drzene.size(), 3u);
    broker.Zastav();
}

// With the broker away the queue keeps only the newest samples; the rest
// are counted as dropped, and what is kept goes out once the broker is there.
TEST_F(PublikaceMqtt, FullQueueDropsTheOldestAndCountsThem) {
    qxtest::Broker broker(slozka);
    const int port = broker.VyberPort();
    TPublikaceMqtt p(RegionalSettings::Czech());
    TNastaveniPublikace n = Nastaveni(port);
    n.MaxFronta = 5;
    p.Nastav(n);
    p.ZacatekBehu(cfg, kKanalu);
    Posli(p, 1, 20);
    TStavMqtt s = p.Stav();
    EXPECT_EQ(s.Zahozeno, 15u);
    EXPECT_EQ(s.Fronta, 5u);
    EXPECT_TRUE(
        CekejNaStav(p, [](const TStavMqtt& s) { return s.Spojeni == SpojeniMqtt::Odpojeno; }));
    EXPECT_EQ(p.Stav().Chyba, ChybaMqtt::Spojeni);

    ASSERT_TRUE(broker.Spust()) << broker.Log();
    qxtest::Odberatel odb(broker.Port(), "qx-datalogger/Kotelna/sample");
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    ASSERT_TRUE(CekejNaStav(p, [](const TStavMqtt& s) { return s.Odeslano == 5; }))
        << p.Stav().Text;
    // The subscriber may have come after the five went out; one more comes after it.
    Posli(p, 21, 21);
    p.KonecBehu();
    ASSERT_TRUE(p.Dokonci(60s)) << p.Stav().Text;
    s = p.Stav();
    EXPECT_EQ(s.Odeslano, 6u);
    EXPECT_EQ(s.Zahozeno, 15u);
    // The broker passes it on after the publisher's acknowledgement: wait for it there.
    ASSERT_TRUE(odb.Pockej([](const auto& z) {
        const auto i = Indexy(z, "qx-datalogger/Kotelna/sample");
        return !i.empty() && i.back() == 21u;
    })) << broker.Log();
    const auto prislo = Indexy(odb.Zpravy(), "qx-datalogger/Kotelna/sample");
    for (uint32_t i : prislo)
        EXPECT_GE(i, 16u) << "a dropped sample was sent";
}

// The broker stops and comes back during a run: at QoS 1 every sample
// arrives, the ones queued meanwhile after the reconnect, in order.
TEST_F(PublikaceMqtt, BrokerRestartLosesNothingAtQos1) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    // A persistent session: the broker keeps what comes for the subscriber
    // while the subscriber reconnects, and keeps it across its restart.
    auto odb =
        std::make_unique<qxtest::Odberatel>(broker.Port(), "qx-datalogger/Kotelna/sample", true);
    ASSERT_TRUE(odb->PockejNaPrihlaseni());

    TPublikaceMqtt p(RegionalSettings::Czech());
    p.Nastav(Nastaveni(broker.Port()));
    p.ZacatekBehu(cfg, kKanalu);
    Posli(p, 1, 50);
    ASSERT_TRUE(CekejNaStav(p, [](const TStavMqtt& s) { return s.Odeslano == 50; }))
        << p.Stav().Text;

    broker.Zastav(SIGTERM);
    Posli(p, 51, 100);
    EXPECT_TRUE(
        CekejNaStav(p, [](const TStavMqtt& s) { return s.Spojeni == SpojeniMqtt::Odpojeno; }));
    Posli(p, 101, 120);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    Posli(p, 121, 150);
    // After the run only a connection that is there is waited for.
    ASSERT_TRUE(
        CekejNaStav(p, [](const TStavMqtt& s) { return s.Spojeni == SpojeniMqtt::Pripojeno; }));
    p.KonecBehu();
    ASSERT_TRUE(p.Dokonci(90s)) << p.Stav().Text;
    EXPECT_EQ(p.Stav().Odeslano, 150u);
    EXPECT_EQ(p.Stav().Zahozeno, 0u);

    // A message the broker had not acknowledged before it went can come twice.
    ASSERT_TRUE(odb->Pockej([](const auto& z) {
        std::set<uint32_t> u;
        for (uint32_t i : Indexy(z, "qx-datalogger/Kotelna/sample"))
            u.insert(i);
        return u.size() == 150;
    })) << broker.Log();
    std::vector<uint32_t> prvni;
    for (uint32_t i : Indexy(odb->Zpravy(), "qx-datalogger/Kotelna/sample"))
        if (std::find(prvni.begin(), prvni.end(), i) == prvni.end()) prvni.push_back(i);
    EXPECT_EQ(prvni, Rada(1, 150));
}

struct PripadChyby {
    const char* nazev;
    ChybaMqtt chyba;
    const char* text; // part of the state's text
};

// Connection failures each give their own kind and a line that names the
// cause, never the password; the samples stay queued meanwhile.
TEST_F(PublikaceMqtt, ConnectionFailuresAreToldApart) {
    qxtest::Broker broker(slozka, "password_file " + (slozka / "hesla").string() + "\n");
    ASSERT_TRUE(qxtest::SouborHeselBrokeru(slozka / "hesla", "meric", "spravne-heslo"));
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    std::ofstream(slozka / "spatne.heslo") << "tajne-spatne\n";

    // A label longer than 63 characters fails in the resolver itself, so the
    // test sends no query off the machine.
    const std::string neznamy = std::string(64, 'x') + ".invalid";
    const PripadChyby pripady[] = {
        {"wrong password", ChybaMqtt::Heslo, "refused the user name or password"},
        {"unknown host", ChybaMqtt::NeznamyServer, "cannot be resolved"},
        {"missing password file", ChybaMqtt::SouborHesla, "password file"},
        {"nothing listens", ChybaMqtt::Spojeni, "cannot connect to"},
    };
    for (const PripadChyby& pr : pripady) {
        SCOPED_TRACE(pr.nazev);
        TNastaveniPublikace n = Nastaveni(broker.Port());
        n.Mqtt.Uzivatel = "meric";
        n.Mqtt.SouborHesla = "spatne.heslo";
        if (pr.chyba == ChybaMqtt::NeznamyServer) n.Mqtt.Server = neznamy;
        if (pr.chyba == ChybaMqtt::SouborHesla) n.Mqtt.SouborHesla = "chybi.heslo";
        if (pr.chyba == ChybaMqtt::Spojeni) n.Mqtt.Port = qxtest::VolnyPort();
        std::vector<TStavMqtt> hlaseni;
        std::mutex m;
        TPublikaceMqtt p(RegionalSettings::Czech());
        p.Nastav(n);
        p.NastavHlaseni([&](const TStavMqtt& s) {
            std::lock_guard<std::mutex> l(m);
            hlaseni.push_back(s);
        });
        p.ZacatekBehu(cfg, kKanalu);
        Posli(p, 1, 3);
        ASSERT_TRUE(CekejNaStav(p, [&](const TStavMqtt& s) { return s.Chyba == pr.chyba; }))
            << p.Stav().Text;
        const TStavMqtt s = p.Stav();
        EXPECT_EQ(s.Spojeni, SpojeniMqtt::Odpojeno);
        EXPECT_NE(s.Text.find(pr.text), std::string::npos) << s.Text;
        EXPECT_EQ(s.Text.find("tajne"), std::string::npos) << s.Text;
        EXPECT_EQ(s.Fronta, 3u);
        p.KonecBehu();
        EXPECT_FALSE(p.Dokonci(100ms));
        std::lock_guard<std::mutex> l(m);
        ASSERT_FALSE(hlaseni.empty());
        EXPECT_TRUE(std::any_of(hlaseni.begin(), hlaseni.end(),
                                [&](const TStavMqtt& h) { return h.Chyba == pr.chyba; }));
    }

    // The right password passes.
    std::ofstream(slozka / "dobre.heslo") << "spravne-heslo\r\n";
    TNastaveniPublikace n = Nastaveni(broker.Port());
    n.Mqtt.Uzivatel = "meric";
    n.Mqtt.SouborHesla = (slozka / "dobre.heslo").string();
    TPublikaceMqtt p(RegionalSettings::Czech());
    p.Nastav(n);
    p.ZacatekBehu(cfg, kKanalu);
    Posli(p, 1, 3);
    p.KonecBehu();
    EXPECT_TRUE(p.Dokonci(60s)) << p.Stav().Text;
    EXPECT_EQ(p.Stav().Odeslano, 3u);
}

// TLS: the broker's certificate is checked against the CA and the name the
// client connected to; without the right CA, or under another name, nothing
// is sent.
TEST_F(PublikaceMqtt, TlsChecksTheCertificateAndTheName) {
    ASSERT_TRUE(qxtest::VytvorCertifikaty(slozka, "DNS:localhost"))
        << qxtest::Precti(slozka / "openssl.log");
    qxtest::Broker broker(slozka, qxtest::NastaveniTls(slozka));
    ASSERT_TRUE(broker.Spust()) << broker.Log();

    struct Pripad {
        const char* nazev;
        std::string server, ca;
        bool projde;
    } pripady[] = {
        {"own CA, right name", "localhost", (slozka / "ca.crt").string(), true},
        {"own CA, address not in the certificate", "127.0.0.1", (slozka / "ca.crt").string(),
         false},
        {"system store only", "localhost", "", false},
    };
    for (const Pripad& pr : pripady) {
        SCOPED_TRACE(pr.nazev);
        TNastaveniPublikace n = Nastaveni(broker.Port());
        n.Mqtt.Server = pr.server;
        n.Mqtt.TLS = true;
        n.Mqtt.CASoubor = pr.ca;
        TPublikaceMqtt p(RegionalSettings::Czech());
        p.Nastav(n);
        p.ZacatekBehu(cfg, kKanalu);
        Posli(p, 1, 5);
        if (pr.projde) {
            p.KonecBehu();
            EXPECT_TRUE(p.Dokonci(60s)) << p.Stav().Text;
            EXPECT_EQ(p.Stav().Odeslano, 5u);
        } else {
            ASSERT_TRUE(
                CekejNaStav(p, [](const TStavMqtt& s) { return s.Chyba != ChybaMqtt::Zadna; }));
            EXPECT_EQ(p.Stav().Chyba, ChybaMqtt::Tls) << p.Stav().Text;
            EXPECT_EQ(p.Stav().Odeslano, 0u);
            p.KonecBehu();
            EXPECT_FALSE(p.Dokonci(100ms));
        }
    }
}

// A task copied from Windows keeps its name in Windows-1250 bytes, which no
// broker takes in a topic: the default prefix is its name in UTF-8, and a
// subscriber to that gets every sample, named after the task in UTF-8 too.
TEST_F(PublikaceMqtt, Windows1250TaskNamePublishesUnderItsUtf8Name) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    qxtest::Odberatel odb(broker.Port(), "qx-datalogger/Měření/#");
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    cfg.JmenoUlohy = "M\xEC\xF8"
                     "en\xED.qx";
    TPublikaceMqtt p(RegionalSettings::Czech());
    p.Nastav(Nastaveni(broker.Port()));
    p.ZacatekBehu(cfg, kKanalu);
    Posli(p, 1, 50);
    p.KonecBehu();
    ASSERT_TRUE(p.Dokonci(60s)) << p.Stav().Text;
    const TStavMqtt s = p.Stav();
    EXPECT_EQ(s.Odeslano, 50u);
    EXPECT_EQ(s.Zahozeno, 0u);
    EXPECT_EQ(s.Odmitnuto, 0u);

    ASSERT_TRUE(odb.Pockej([](const auto& z) {
        return std::any_of(z.begin(), z.end(),
                           [](const auto& m) { return m.Obsah == "stopped" && !m.Retain; });
    })) << broker.Log();
    const auto zpravy = odb.Zpravy();
    EXPECT_EQ(Indexy(zpravy, "qx-datalogger/Měření/sample"), Rada(1, 50));
    for (const auto& z : zpravy)
        if (z.Tema.ends_with("/sample")) {
            EXPECT_TRUE(z.Obsah.starts_with(R"({"task": "Měření", "index": )")) << z.Obsah;
        }
}

// A prefix set by the user that no broker takes is told at the start, with
// its reason, and nothing is sent: every sample counts as dropped, refused,
// never as published.
TEST_F(PublikaceMqtt, PrefixNoBrokerTakesDropsEverySampleWithItsReason) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    const std::pair<std::string, const char*> pripady[] = {
        {"zavod/#", "it holds + or #"},
        {"zavod/+/linka", "it holds + or #"},
        {"zavod/M\xEC\xF8"
         "en\xED",
         "it is not valid UTF-8"},
        {"zavod\tlinka", "it holds a control character"},
        {std::string(70000, 'x'), "it is longer than 65528 bytes"},
    };
    for (const auto& [tema, proc] : pripady) {
        SCOPED_TRACE(proc);
        TNastaveniPublikace n = Nastaveni(broker.Port());
        n.Mqtt.Tema = tema;
        std::vector<TStavMqtt> hlaseni;
        std::mutex m;
        TPublikaceMqtt p(RegionalSettings::Czech());
        p.Nastav(n);
        p.NastavHlaseni([&](const TStavMqtt& s) {
            std::lock_guard<std::mutex> l(m);
            hlaseni.push_back(s);
        });
        p.ZacatekBehu(cfg, kKanalu);
        Posli(p, 1, 5);
        p.KonecBehu();
        ASSERT_TRUE(p.PockejNaKonec(60s));
        const TStavMqtt s = p.Stav();
        EXPECT_EQ(s.Spojeni, SpojeniMqtt::Ukonceno);
        EXPECT_EQ(s.Chyba, ChybaMqtt::Tema);
        EXPECT_EQ(s.Odeslano, 0u);
        EXPECT_EQ(s.Zahozeno, 5u);
        EXPECT_EQ(s.Odmitnuto, 5u);
        EXPECT_EQ(s.Fronta, 0u);
        EXPECT_NE(s.Text.find(proc), std::string::npos) << s.Text.substr(0, 200);
        EXPECT_TRUE(s.Text.starts_with("the topic prefix \"")) << s.Text.substr(0, 200);
        EXPECT_EQ(s.Odmitnuti, s.Text);
        std::lock_guard<std::mutex> l(m);
        ASSERT_EQ(hlaseni.size(), 1u);
        EXPECT_EQ(hlaseni[0].Chyba, ChybaMqtt::Tema);
    }
}

// A run without publishing costs nothing and says so.
TEST_F(PublikaceMqtt, OffPublishesNothing) {
    TPublikaceMqtt p(RegionalSettings::Czech());
    p.ZacatekBehu(cfg, kKanalu);
    Posli(p, 1, 3);
    p.KonecBehu();
    EXPECT_TRUE(p.Dokonci(0ms));
    EXPECT_EQ(p.Stav().Spojeni, SpojeniMqtt::Vypnuto);
}

} // namespace
