// qxlog run publishing to a Mosquitto broker the test starts on a loopback
// port of its own: modules simulated on a pseudo-terminal, qxlog a child
// process, the broker's messages read by a subscriber and set against the
// CSV archive of the same run.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <regex>
#include <set>

#include "task/Mqtt.h"
#include "tests/bus/QxlogTriKanaly.h"
#include "tests/common/Broker.h"
#include "tests/common/QxlogNaSimulatoru.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qxtest::Precti;

namespace {

// ch0 a float32 sine, ch1 a uint32 counter, ch2 a module whose replies fail
// the CRC: values that change from sample to sample, and one failing channel.
constexpr const char* kModuly =
    "module=1,format=float32,source=sine,value=20,amp=5,period=3,decimals=2 "
    "module=2,format=uint32,source=counter,value=100 "
    "module=7,format=float32,value=1 fault=7,kind=crc";

// One sample message as a subscriber got it.
struct Vzorek {
    uint32_t Index = 0;
    std::string Cas;                  // "hh:mm:ss.zzz" of "time"
    std::vector<std::string> Hodnoty; // JSON texts of "value"
    std::vector<int> Kody;
};

std::vector<Vzorek> Vzorky(const std::vector<qxtest::ZpravaMqtt>& zpravy, const std::string& tema) {
    static const std::regex kIndex(
        R"re("index": (\d+), "time": "\d{4}-\d\d-\d\dT([\d:.]+)[+-]\d\d:\d\d")re");
    static const std::regex kKanal(R"re("value": ([^,]+), "code": (\d+)\})re");
    std::vector<Vzorek> out;
    for (const auto& z : zpravy) {
        std::smatch m;
        if (z.Tema != tema || !std::regex_search(z.Obsah, m, kIndex)) continue;
        Vzorek v;
        v.Index = uint32_t(std::stoul(m[1]));
        v.Cas = m[2];
        for (auto it = std::sregex_iterator(z.Obsah.begin(), z.Obsah.end(), kKanal);
             it != std::sregex_iterator(); ++it) {
            v.Hodnoty.push_back((*it)[1]);
            v.Kody.push_back(std::stoi((*it)[2]));
        }
        out.push_back(std::move(v));
    }
    return out;
}

// Indexes of the samples, each once, in the order they first came.
std::vector<uint32_t> PrvniVyskyty(const std::vector<Vzorek>& v) {
    std::vector<uint32_t> out;
    std::set<uint32_t> videno;
    for (const auto& s : v)
        if (videno.insert(s.Index).second) out.push_back(s.Index);
    return out;
}

class QxlogMqtt : public qxtest::QxlogNaSimulatoru {
  protected:
    QxlogMqtt() : QxlogNaSimulatoru("qxlog_mqtt_", kModuly) {}
    void SetUp() override {
        if (!qxtest::MaBroker()) GTEST_SKIP() << "mosquitto is not installed";
        QxlogNaSimulatoru::SetUp();
    }

    // Every poll cycle a sample, into data.csv with index, date and time.
    void Uloz(const TMqtt* mqtt = nullptr) {
        TCFG cfg = UlohaNaCom3(3);
        cfg.JmenoSouboru = "data.csv";
        qxtest::UlozTriKanaly(slozka, cfg);
        if (mqtt) {
            ASSERT_EQ(UlozMqtt(slozka.string(), cfg, *mqtt), "");
        }
    }

    pid_t Spust(const std::vector<std::string>& slova,
                const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::string& uloha = "test.qx") {
        std::vector<std::string> argv = {QXLOG_PATH, "run", (slozka / uloha).string(), "--yes"};
        argv.insert(argv.end(), slova.begin(), slova.end());
        return qxtest::SpustProces(argv, (slozka / "stderr.txt").string(), {}, env);
    }

    int Pockej(pid_t pid) {
        const int st = qxtest::PockejNaProces(pid, 120s);
        err = Precti(slozka / "stderr.txt");
        return st;
    }

    std::string Adresa(int port) const {
        return "mqtt://127.0.0.1:" + std::to_string(port) + "/zavod/linka1";
    }

    // The archive's lines: index, date, time, error word, three values.
    std::vector<std::vector<std::string>> Archiv() const {
        return qxtest::Radky(Precti(slozka / "data.csv"));
    }

    // The archive is whole: its index runs 1, 2, 3 ... without a gap.
    void ArchivCely(size_t alespon) const {
        const auto radky = Archiv();
        ASSERT_GE(radky.size(), alespon);
        for (size_t i = 0; i < radky.size(); ++i)
            ASSERT_EQ(radky[i].at(0), std::to_string(i + 1));
    }

    // Each sample message equals its archive line: time, values, and a code
    // exactly where the archive's error word marks a failed read.
    void ShodneSArchivem(const std::vector<Vzorek>& vzorky) const {
        std::map<uint32_t, std::vector<std::string>> podleIndexu;
        for (const auto& r : Archiv())
            podleIndexu[uint32_t(std::stoul(r.at(0)))] = r;
        for (const Vzorek& v : vzorky) {
            SCOPED_TRACE("sample " + std::to_string(v.Index));
            ASSERT_TRUE(podleIndexu.count(v.Index));
            const auto& r = podleIndexu[v.Index];
            ASSERT_EQ(r.size(), 7u);
            ASSERT_EQ(v.Hodnoty.size(), 3u);
            EXPECT_EQ(v.Cas, r[2]);
            const uint32_t chyby = uint32_t(std::stoul(r[3]));
            for (size_t k = 0; k < 3; ++k) {
                const bool chyba = (chyby >> k) & 1;
                EXPECT_EQ(v.Kody[k] != 0, chyba) << "channel " << k;
                EXPECT_EQ(v.Hodnoty[k], chyba ? "null" : r[4 + k]) << "channel " << k;
            }
        }
    }

    std::string err;
};

// Every sample of the run arrives once and in order, equal to the archive;
// the journal gets whole lines only: the failing channel once, a summary,
// and the publisher's closing line.
TEST_F(QxlogMqtt, EverySampleArrivesOnceWithTheArchivesValues) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    qxtest::Odberatel odb(broker.Port(), "zavod/linka1/#");
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    Uloz();
    ASSERT_EQ(Pockej(Spust({"--samples", "50", "--mqtt", Adresa(broker.Port())})), 0) << err;

    ASSERT_TRUE(odb.Pockej([](const auto& z) {
        return std::any_of(z.begin(), z.end(),
                           [](const auto& m) { return m.Obsah == "stopped" && !m.Retain; });
    })) << err;
    const auto vzorky = Vzorky(odb.Zpravy(), "zavod/linka1/sample");
    const size_t archivovano = Archiv().size();
    ASSERT_GE(archivovano, 50u);
    std::vector<uint32_t> indexy;
    for (const auto& v : vzorky)
        indexy.push_back(v.Index);
    std::vector<uint32_t> ocekavano(archivovano);
    std::iota(ocekavano.begin(), ocekavano.end(), 1u);
    EXPECT_EQ(indexy, ocekavano);
    ShodneSArchivem(vzorky);

    EXPECT_EQ(err.find('\r'), std::string::npos) << "a status line went to a file";
    EXPECT_NE(err.find("qxlog: MQTT: connected to 127.0.0.1:" + std::to_string(broker.Port())),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("published " + std::to_string(archivovano) + ", unsent 0, dropped 0"),
              std::string::npos)
        << err;
    const std::regex selhani("qxlog: channel 2 \\(Kanál 2\\): read failed: ");
    EXPECT_EQ(std::distance(std::sregex_iterator(err.begin(), err.end(), selhani),
                            std::sregex_iterator()),
              1)
        << err;
    EXPECT_TRUE(std::regex_search(
        err, std::regex("qxlog: channel 2 \\(Kanál 2\\): \\d+ of \\d+ reads failed")))
        << err;
    // A good channel is told of only when it missed its timeout (a loaded
    // machine can make it) and when it reads again afterwards.
    std::istringstream radky(err);
    for (std::string r; std::getline(radky, r);)
        if (r.find("channel 0 ") != std::string::npos) {
            EXPECT_TRUE(r.find("4 - Timeout - no reply") != std::string::npos ||
                        r.find("reads again") != std::string::npos)
                << r;
        }
}

// The broker goes away in the middle of a run and comes back: at QoS 1
// every sample arrives, those taken meanwhile after the reconnect, and the
// archive misses nothing.
TEST_F(QxlogMqtt, BrokerStoppedAndRestartedMidRunLosesNothing) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    // A persistent session, so the broker keeps what comes for the test
    // while the test's subscriber itself reconnects.
    qxtest::Odberatel odb(broker.Port(), "zavod/linka1/sample", true);
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    Uloz();
    const pid_t pid = Spust({"--mqtt", Adresa(broker.Port())});

    ASSERT_TRUE(odb.Pockej([](const auto& z) { return z.size() >= 10; }))
        << Precti(slozka / "stderr.txt");
    broker.Zastav(SIGTERM);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    // Samples taken after the reconnect arrive too.
    const size_t archivPred = Archiv().size();
    ASSERT_TRUE(odb.Pockej([&](const auto& z) {
        const auto v = Vzorky(z, "zavod/linka1/sample");
        return std::any_of(v.begin(), v.end(),
                           [&](const Vzorek& s) { return s.Index > archivPred + 10; });
    })) << Precti(slozka / "stderr.txt");
    ::kill(pid, SIGTERM);
    ASSERT_EQ(Pockej(pid), 0) << err;
    EXPECT_NE(err.find("MQTT: the connection to 127.0.0.1:" + std::to_string(broker.Port())),
              std::string::npos)
        << err;

    const size_t archivovano = Archiv().size();
    ArchivCely(archivPred);
    ASSERT_TRUE(odb.Pockej([&](const auto& z) {
        return PrvniVyskyty(Vzorky(z, "zavod/linka1/sample")).size() >= archivovano;
    })) << err;
    const auto vzorky = Vzorky(odb.Zpravy(), "zavod/linka1/sample");
    std::vector<uint32_t> ocekavano(archivovano);
    std::iota(ocekavano.begin(), ocekavano.end(), 1u);
    EXPECT_EQ(PrvniVyskyty(vzorky), ocekavano);
    ShodneSArchivem(vzorky);
}

// With the broker away, a queue of 5 keeps the newest 5: the rest are
// dropped and counted, and the run and the archive go on.
TEST_F(QxlogMqtt, QueueBoundDropsTheOldestWhileTheBrokerIsAway) {
    Uloz();
    ASSERT_EQ(Pockej(Spust(
                  {"--samples", "30", "--mqtt", Adresa(qxtest::VolnyPort()), "--mqtt-queue", "5"})),
              0)
        << err;
    const size_t archivovano = Archiv().size();
    ArchivCely(30);
    EXPECT_NE(err.find("published 0, unsent 5, dropped " + std::to_string(archivovano - 5)),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("MQTT: cannot connect to 127.0.0.1:"), std::string::npos) << err;
}

// A wrong password and an unknown server: one clear line each; the run and
// its archive are whole.
TEST_F(QxlogMqtt, WrongPasswordAndUnknownHostAreToldAndTheArchiveIsWhole) {
    qxtest::Broker broker(slozka, "password_file " + (slozka / "hesla").string() + "\n");
    ASSERT_TRUE(qxtest::SouborHeselBrokeru(slozka / "hesla", "meric", "spravne-heslo"));
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    Uloz();
    struct Pripad {
        std::string adresa, zprava;
    } pripady[] = {
        {"mqtt://meric@127.0.0.1:" + std::to_string(broker.Port()) + "/zavod",
         "refused the user name or password"},
        // A label longer than 63 characters fails in the resolver itself:
        // no query leaves the machine.
        {"mqtt://" + std::string(64, 'q') + ".invalid/zavod", "cannot be resolved"},
    };
    for (const Pripad& p : pripady) {
        SCOPED_TRACE(p.adresa);
        ASSERT_EQ(Pockej(Spust({"--samples", "20", "--mqtt", p.adresa},
                               {{"QX_MQTT_PASSWORD", "spatne-tajne"}})),
                  0)
            << err;
        ArchivCely(20);
        EXPECT_NE(err.find(p.zprava), std::string::npos) << err;
        EXPECT_EQ(err.find("spatne-tajne"), std::string::npos) << err;
    }
}

// A task copied from Windows, its file name in Windows-1250 bytes,
// publishing under the default prefix: a subscriber to the name in UTF-8
// gets every sample, and the closing line counts them as published.
TEST_F(QxlogMqtt, Windows1250TaskNameArrivesUnderItsUtf8Topic) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    qxtest::Odberatel odb(broker.Port(), "qx-datalogger/Měření/sample");
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    m.Server = "127.0.0.1";
    m.Port = broker.Port();
    Uloz(&m);
    const std::string jmeno = "M\xEC\xF8"
                              "en\xED.qx";
    fs::rename(slozka / "test.qx", slozka / jmeno);
    ASSERT_EQ(Pockej(Spust({"--samples", "50"}, {}, jmeno)), 0) << err;

    const size_t archivovano = Archiv().size();
    ASSERT_GE(archivovano, 50u);
    ASSERT_TRUE(odb.Pockej([&](const auto& z) {
        return Vzorky(z, "qx-datalogger/Měření/sample").size() >= archivovano;
    })) << err;
    std::vector<uint32_t> ocekavano(archivovano);
    std::iota(ocekavano.begin(), ocekavano.end(), 1u);
    EXPECT_EQ(PrvniVyskyty(Vzorky(odb.Zpravy(), "qx-datalogger/Měření/sample")), ocekavano);
    EXPECT_NE(err.find("publishing to qx-datalogger/Měření/"), std::string::npos) << err;
    EXPECT_NE(err.find("published " + std::to_string(archivovano) + ", unsent 0, dropped 0\n"),
              std::string::npos)
        << err;
}

// The task's own prefix holds a wildcard: said at the start, every sample
// dropped with the reason on the closing line, exit status 4; the archive
// is whole all the same.
TEST_F(QxlogMqtt, PrefixNoBrokerTakesEndsTheRunWith4) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    m.Server = "127.0.0.1";
    m.Port = broker.Port();
    m.Tema = "zavod/#";
    Uloz(&m);
    ASSERT_EQ(Pockej(Spust({"--samples", "20"})), 4) << err;
    const size_t archivovano = Archiv().size();
    ArchivCely(20);
    const std::string duvod =
        "the topic prefix \"zavod/#\" cannot be used: it holds + or #; nothing is published";
    EXPECT_NE(err.find("qxlog: MQTT: " + duvod + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("published 0, unsent 0, dropped " + std::to_string(archivovano) + " (" +
                       std::to_string(archivovano) + " refused: " + duvod + ")\n"),
              std::string::npos)
        << err;
}

// TLS with a CA the test made, the user and the password file named in the
// task's [MQTT] section (relative to the task's folder).
TEST_F(QxlogMqtt, TlsWithTheTasksCaAndPasswordFile) {
    ASSERT_TRUE(qxtest::VytvorCertifikaty(slozka, "DNS:localhost"))
        << Precti(slozka / "openssl.log");
    ASSERT_TRUE(qxtest::SouborHeselBrokeru(slozka / "hesla", "meric", "spravne-heslo"));
    qxtest::Broker broker(slozka, qxtest::NastaveniTls(slozka) + "password_file " +
                                      (slozka / "hesla").string() + "\n");
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    std::ofstream(slozka / "mqtt.heslo") << "spravne-heslo\n";
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    m.Server = "localhost";
    m.Port = broker.Port();
    m.TLS = true;
    m.CASoubor = "ca.crt";
    m.Uzivatel = "meric";
    m.SouborHesla = "mqtt.heslo";
    Uloz(&m);
    ASSERT_EQ(Pockej(Spust({"--samples", "20"})), 0) << err;
    ArchivCely(20);
    EXPECT_NE(err.find("published " + std::to_string(Archiv().size()) + ", unsent 0, dropped 0"),
              std::string::npos)
        << err;
}

} // namespace

namespace {

// Under a unit with LoadCredential=mqtt-heslo:… the password comes from the
// credentials folder systemd gives; the task names no password file.
TEST_F(QxlogMqtt, PasswordFromTheServicesCredential) {
    qxtest::Broker broker(slozka, "password_file " + (slozka / "hesla").string() + "\n");
    ASSERT_TRUE(qxtest::SouborHeselBrokeru(slozka / "hesla", "meric", "spravne-heslo"));
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    fs::create_directories(slozka / "credentials");
    std::ofstream(slozka / "credentials" / "mqtt-heslo") << "spravne-heslo\n";
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    m.Server = "127.0.0.1";
    m.Port = broker.Port();
    m.Uzivatel = "meric";
    Uloz(&m);
    ASSERT_EQ(Pockej(Spust({"--samples", "20"},
                           {{"CREDENTIALS_DIRECTORY", (slozka / "credentials").string()}})),
              0)
        << err;
    ArchivCely(20);
    EXPECT_EQ(err.find("refused"), std::string::npos) << err;
    EXPECT_NE(err.find("published " + std::to_string(Archiv().size()) + ", unsent 0, dropped 0"),
              std::string::npos)
        << err;
}

} // namespace

namespace {

// A hang-up ends the run as SIGTERM does: every sample out, the run's topic
// "stopped" and the status "offline" from qxlog itself, status 0; never the
// last will of a process that died of the signal.
TEST_F(QxlogMqtt, SighupEndsTheRunWithStoppedOnTheBroker) {
    qxtest::Broker broker(slozka);
    ASSERT_TRUE(broker.Spust()) << broker.Log();
    qxtest::Odberatel odb(broker.Port(), "zavod/linka1/#");
    ASSERT_TRUE(odb.PockejNaPrihlaseni());
    Uloz();
    const pid_t pid = Spust({"--mqtt", Adresa(broker.Port())});
    ASSERT_TRUE(odb.Pockej([](const auto& z) {
        return Vzorky(z, "zavod/linka1/sample").size() >= 5;
    })) << Precti(slozka / "stderr.txt");
    ::kill(pid, SIGHUP);
    ASSERT_EQ(Pockej(pid), 0) << err;
    ASSERT_TRUE(odb.Pockej([](const auto& z) {
        return std::any_of(z.begin(), z.end(), [](const auto& m) {
            return m.Tema == "zavod/linka1/status" && m.Obsah == "offline";
        });
    })) << err;
    std::map<std::string, std::string> posledni;
    for (const auto& z : odb.Zpravy())
        posledni[z.Tema] = z.Obsah;
    EXPECT_EQ(posledni["zavod/linka1/run"], "stopped");
    EXPECT_NE(err.find("Měření zastaveno"), std::string::npos) << err;
    EXPECT_NE(err.find("published " + std::to_string(Archiv().size()) + ", unsent 0, dropped 0"),
              std::string::npos)
        << err;
}

} // namespace
