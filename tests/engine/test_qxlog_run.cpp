// qxlog run end to end: modules simulated on a pseudo-terminal, the task and
// settings files in a fresh folder, qxlog started as its own process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "task/SouborUlohy.h"
#include "task/Uloha.h"
#include "tests/common/Proces.h"
#include "tests/common/QxlogNaSimulatoru.h"
#include "tools/sim/Simulator.h"

namespace fs = std::filesystem;

namespace {

// ch0 float32 21.50, ch1 uint32 1234 x 0.5, ch2 bool32 300 masked and shifted,
// ch3 a module that never answers, ch4 a module whose replies fail the CRC.
constexpr const char* kModuly = "module=1,format=float32,value=21.5,decimals=2 "
                                "module=2,format=uint32,value=1234 "
                                "module=3,format=bool32,value=300 "
                                "module=6,format=float32,value=5 "
                                "fault=6,kind=crc";

struct Beh {
    int status = -1; // exit status, -1 when it had to be killed
    std::string err; // standard error
};

using qxtest::Precti;

class QxlogRun : public qxtest::QxlogNaSimulatoru {
  protected:
    QxlogRun() : QxlogNaSimulatoru("qxlog_run_", kModuly) {}

    TCFG Uloha() const { return UlohaNaCom3(5); }

    void Uloz(const TCFG& cfg) {
        TPoleKanal k = VychoziKanaly();
        auto kanal = [&](int i, uint8_t adresa, const char* format, int32_t desetiny) {
            k[size_t(i)].Adresa = adresa;
            k[size_t(i)].Format = format;
            k[size_t(i)].Desetiny = desetiny;
        };
        kanal(0, 1, "float32", 2);
        kanal(1, 2, "uint32", 1);
        k[1].KonstK = 0.5;
        kanal(2, 3, "bool32", 0);
        k[2].Maska = 240;
        k[2].Posun = 4;
        kanal(3, 7, "float32", 1);
        kanal(4, 6, "float32", 1);
        const RegionalSettings rs = RegionalSettings::English();
        // A save keeps the keys it does not write; start from an empty file.
        fs::remove(slozka / "test.qx");
        ASSERT_EQ(UlozUlohu(slozka.string(), cfg, rs), "");
        ASSERT_EQ(UlozKanaly(slozka.string(), cfg, k, rs), "");
    }

    pid_t Spust(const std::vector<std::string>& slova) {
        std::vector<std::string> argv = {QXLOG_PATH, "run", (slozka / "test.qx").string()};
        argv.insert(argv.end(), slova.begin(), slova.end());
        return qxtest::SpustProces(argv, (slozka / "stderr.txt").string());
    }

    Beh Pockej(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
        Beh b;
        b.status = qxtest::PockejNaProces(pid, limit);
        b.err = Precti(slozka / "stderr.txt");
        return b;
    }

    Beh Spust(const TCFG& cfg, const std::vector<std::string>& slova) {
        Uloz(cfg);
        return Pockej(Spust(slova));
    }
};

// Data lines of a text or CSV archive: the fields of every line after the
// header, trimmed.
std::vector<std::vector<std::string>> Radky(const std::string& obsah, bool zahlavi) {
    std::vector<std::vector<std::string>> radky;
    std::istringstream s(obsah);
    std::string radek;
    bool prvni = true;
    while (std::getline(s, radek)) {
        if (!radek.empty() && radek.back() == '\r') radek.pop_back();
        if (radek.empty()) continue;
        if (prvni && zahlavi) {
            prvni = false;
            continue;
        }
        std::vector<std::string> pole;
        std::string p;
        for (char c : radek + "\t") {
            if (c == '\t' || c == ';') {
                const auto a = p.find_first_not_of(' ');
                const auto b = p.find_last_not_of(' ');
                pole.push_back(a == std::string::npos ? "" : p.substr(a, b - a + 1));
                p.clear();
            } else {
                p += c;
            }
        }
        radky.push_back(pole);
    }
    return radky;
}

void ZkontrolujText(const fs::path& p, size_t alespon) {
    SCOPED_TRACE(p.string());
    const auto radky = Radky(Precti(p), true);
    ASSERT_GE(radky.size(), alespon);
    for (size_t i = 0; i < radky.size(); ++i) {
        const auto& r = radky[i];
        // index, date, time, error word, then the channels
        ASSERT_EQ(r.size(), 9u) << i;
        EXPECT_EQ(r[0], std::to_string(i + 1));
        EXPECT_TRUE(std::regex_match(r[2], std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d)"))) << r[2];
        // A read that failed (on a loaded machine a good module can miss its
        // timeout) has its bit in the error word and shows zero.
        const int chyby = std::atoi(r[3].c_str());
        EXPECT_EQ(chyby & 0b11000, 0b11000) << r[3];
        EXPECT_EQ(chyby & ~0b11111, 0) << r[3];
        const std::vector<std::string> dobre = {"21.50", "617.0", "2", "0.0", "0.0"};
        const std::vector<std::string> nuly = {"0.00", "0", "0", "0.0", "0.0"};
        for (size_t j = 0; j < 5; ++j)
            EXPECT_EQ(r[4 + j], (chyby & (1 << j)) ? nuly[j] : dobre[j])
                << "channel " << j << ", line " << i;
    }
}

void ZkontrolujDbf(const fs::path& p, size_t alespon) {
    const auto [status, vystup] = qxtest::VystupProgramu(
        {"/usr/bin/python3", KONTROLA_DBF, p.string(), std::to_string(alespon)}, true);
    EXPECT_EQ(status, 0) << p << "\n" << vystup;
}

void Zkontroluj(const fs::path& p, size_t alespon) {
    if (p.extension() == ".dbf")
        ZkontrolujDbf(p, alespon);
    else
        ZkontrolujText(p, alespon);
}

std::vector<std::string> Archivy(const fs::path& slozka) {
    std::vector<std::string> jmena;
    for (const auto& e : fs::directory_iterator(slozka)) {
        const std::string n = e.path().filename().string();
        if (n != "QX_datalogger.ini" && n != "test.qx" && n != "stderr.txt") jmena.push_back(n);
    }
    std::sort(jmena.begin(), jmena.end());
    return jmena;
}

TEST_F(QxlogRun, EveryArchiveSchemeAndFileType) {
    const char* pripony[] = {".txt", ".csv", ".dbf"};
    for (int typ = 0; typ < 3; ++typ) {
        for (int schema = 0; schema <= 4; ++schema) {
            SCOPED_TRACE(::testing::Message() << "scheme " << schema << " " << pripony[typ]);
            for (const std::string& n : Archivy(slozka))
                fs::remove(slozka / n);
            TCFG cfg = Uloha();
            cfg.TypArchivu = schema;
            cfg.TypSouboru = typ;
            cfg.JmenoSouboru = std::string("data") + pripony[typ];
            cfg.PrefixSouboru = "QX_";
            cfg.PocetSouboru = 3;
            cfg.PocetZaznamuS = 2;
            const Beh b = Spust(cfg, {"--samples", "4"});
            ASSERT_EQ(b.status, 0) << b.err;
            const auto jmena = Archivy(slozka);
            ASSERT_FALSE(jmena.empty()) << b.err;
            if (schema == 0) {
                EXPECT_EQ(jmena, std::vector<std::string>{cfg.JmenoSouboru});
                Zkontroluj(slozka / jmena[0], 4);
            } else if (schema == 1) {
                // two records a file, three files in the cycle: 4 samples fill
                // 000 and 001; the stop may let a fifth and sixth into 002
                ASSERT_GE(jmena.size(), 2u);
                EXPECT_EQ(jmena[0], std::string("QX_000") + pripony[typ]);
                EXPECT_EQ(jmena[1], std::string("QX_001") + pripony[typ]);
                for (const auto& n : jmena) {
                    SCOPED_TRACE(n);
                    EXPECT_TRUE(std::regex_match(
                        n, std::regex(std::string("QX_00[0-2]\\") + pripony[typ])));
                }
                if (typ == 2) {
                    ZkontrolujDbf(slozka / jmena[0], 2);
                } else {
                    const auto radky = Radky(Precti(slozka / jmena[0]), true);
                    EXPECT_EQ(radky.size(), 2u);
                }
            } else {
                // a file named after its first sample; a run across the hour,
                // day or month has two
                ASSERT_LE(jmena.size(), 2u);
                for (const auto& n : jmena)
                    EXPECT_TRUE(std::regex_match(
                        n, std::regex(std::string(R"(QX_\d{6}_\d{6}\)") + pripony[typ])))
                        << n;
                if (jmena.size() == 1) Zkontroluj(slozka / jmena[0], 4);
            }
        }
    }
}

// A hidden file a power cut left between its first sync and its rename: the
// next run of the archive puts it in place when its file is absent and says
// so; when the file is there it names the leftover with its samples and
// leaves it be.
TEST_F(QxlogRun, ALeftoverOfAPowerCutIsTakenOrNamed) {
    for (const char* jmeno : {"data.csv", "data.dbf"}) {
        SCOPED_TRACE(jmeno);
        for (const std::string& n : Archivy(slozka))
            fs::remove(slozka / n);
        TCFG cfg = Uloha();
        cfg.TypArchivu = 0;
        cfg.JmenoSouboru = jmeno;
        // Three samples, left under a name of a process that has ended.
        ASSERT_EQ(Spust(cfg, {"--samples", "3"}).status, 0);
        const pid_t mrtvy = ::fork();
        if (mrtvy == 0) ::_exit(0);
        ::waitpid(mrtvy, nullptr, 0);
        const std::string zbytek =
            std::string(".") + jmeno + ".novy" + std::to_string(mrtvy) + "-1";
        fs::rename(slozka / jmeno, slozka / zbytek);
        const std::string obsah = Precti(slozka / zbytek);

        Beh b = Spust(cfg, {"--samples", "2", "--yes"});
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_NE(b.err.find("qxlog: Soubor \"" + (slozka / jmeno).string() +
                             "\" obnoven z nedokončeného \"" + (slozka / zbytek).string() + "\""),
                  std::string::npos)
            << b.err;
        EXPECT_FALSE(fs::exists(slozka / zbytek));
        // The leftover's samples, then the run's (a DBF header's date and
        // count and its end mark change).
        EXPECT_EQ(Precti(slozka / jmeno).compare(8, obsah.size() - 9, obsah, 8, obsah.size() - 9),
                  0);
        const std::string po = Precti(slozka / jmeno);
        if (fs::path(jmeno).extension() == ".dbf") {
            ASSERT_GT(po.size(), 12u);
            const size_t pocet = static_cast<unsigned char>(po[4]);
            const size_t hlavicka = static_cast<unsigned char>(po[8]) |
                                    (size_t(static_cast<unsigned char>(po[9])) << 8);
            const size_t delka = static_cast<unsigned char>(po[10]) |
                                 (size_t(static_cast<unsigned char>(po[11])) << 8);
            EXPECT_GE(pocet, 5u);
            EXPECT_EQ(po.size(), hlavicka + pocet * delka + 1);
        } else {
            EXPECT_GE(Radky(po, true).size(), 5u);
        }

        // Its file is there (and overwritten, as --yes answers): the
        // leftover is named and kept.
        std::ofstream(slozka / zbytek, std::ios::binary) << obsah;
        b = Spust(cfg, {"--samples", "1", "--yes"});
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_NE(b.err.find("qxlog: Nedokončený soubor \"" + (slozka / zbytek).string() +
                             "\" obsahuje vzorků: 3"),
                  std::string::npos)
            << b.err;
        EXPECT_EQ(Precti(slozka / zbytek), obsah);
    }
}

// A service manager stops it with SIGTERM; a closed terminal or a reload
// hangs it up. Either ends the run through the stop sequence, with status 0.
TEST_F(QxlogRun, SigtermOrSighupMidRunLeavesAWholeDbfTable) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TCFG cfg = Uloha();
        cfg.JmenoSouboru = "data.dbf";
        Uloz(cfg);
        const fs::path dbf = slozka / "data.dbf";
        fs::remove(dbf);
        const pid_t pid = Spust({});
        // Let a good number of records in, then stop it.
        const auto konec = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code ec;
        while ((!fs::exists(dbf, ec) || fs::file_size(dbf, ec) < 2000) &&
               std::chrono::steady_clock::now() < konec)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, signal);
        const Beh b = Pockej(pid);
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_NE(b.err.find("Měření zastaveno"), std::string::npos) << b.err;
        ZkontrolujDbf(dbf, 5);
    }
}

TEST_F(QxlogRun, SecondsLimitEndsTheRun) {
    TCFG cfg = Uloha();
    cfg.PeriodaMereni = 1; // 0.5 s
    cfg.JmenoSouboru = "data.csv";
    const auto start = std::chrono::steady_clock::now();
    const Beh b = Spust(cfg, {"--seconds", "1.5"});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // Stamps on the half-second grid.
    for (const auto& r : Radky(Precti(slozka / "data.csv"), true)) {
        ASSERT_EQ(r.size(), 9u);
        EXPECT_TRUE(r[2].ends_with(".000") || r[2].ends_with(".500")) << r[2];
    }
}

TEST_F(QxlogRun, TaskRecordLimitAndOverwriteQuestion) {
    TCFG cfg = Uloha();
    cfg.JmenoSouboru = "data.txt";
    cfg.PocetMereni = 3;
    Beh b = Spust(cfg, {});
    ASSERT_EQ(b.status, 0) << b.err;
    ZkontrolujText(slozka / "data.txt", 3);
    const std::string prvni = Precti(slozka / "data.txt");

    // The file exists now: without --yes the run refuses and keeps it, with
    // the status no restart mends.
    b = Pockej(Spust({}));
    EXPECT_EQ(b.status, 78);
    EXPECT_NE(b.err.find("Soubor data.txt již existuje. Opravdu ho chcete přepsat?"),
              std::string::npos)
        << b.err;
    EXPECT_EQ(Precti(slozka / "data.txt"), prvni);

    // With --yes the old file is replaced, not appended to.
    b = Pockej(Spust({"--yes", "--samples", "2"}));
    ASSERT_EQ(b.status, 0) << b.err;
    const auto radky = Radky(Precti(slozka / "data.txt"), true);
    ASSERT_GE(radky.size(), 2u);
    EXPECT_EQ(radky[0][0], "1");
    EXPECT_LT(radky.size(), Radky(prvni, true).size() + 2);
}

TEST_F(QxlogRun, FailedStartsExplainThemselves) {
    struct Case {
        const char* name;
        std::function<void(TCFG&)> change;
        std::string expected;
        int status; // 2: the interface, which may come back; 78: the task or the disk
    } cases[] = {
        // the task file's reader repairs most fields; the UDP port it keeps
        {"field out of range",
         [](TCFG& c) {
             c.Rozhrani = "QX-3870U";
             c.QX3870U_Port = 0;
         },
         "Chyba zadaných parametrů (UDP port - rozsah 1 až 65534)", 78},
        {"unknown interface", [](TCFG& c) { c.Rozhrani = "PCI-587"; }, "Neznámý typ rozhraní", 78},
        {"port that does not exist", [](TCFG& c) { c.COMx_Port = 200; },
         "113 - Nelze otevřít port COM200 (/dev/ttyS199: No such file or directory)", 2},
        // relative to the program folder (the task's), whatever the current folder
        {"archive folder blocked by a file", [](TCFG& c) { c.AdresarArchivu = "blok/sub"; },
         "Nelze vytvořit adresář archivu \"" + (slozka / "blok/sub/").string() +
             "\" (Not a directory)",
         78},
    };
    std::ofstream(slozka / "blok") << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCFG cfg = Uloha();
        c.change(cfg);
        Uloz(cfg);
        const Beh b = Pockej(Spust({"--yes", "--seconds", "5"}));
        EXPECT_EQ(b.status, c.status);
        EXPECT_NE(b.err.find(c.expected), std::string::npos) << b.err;
    }
}

} // namespace

namespace {

// How often `needle` occurs in `text`.
size_t Vyskytu(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t p = text.find(needle); p != std::string::npos;
         p = text.find(needle, p + needle.size()))
        ++n;
    return n;
}

TEST_F(QxlogRun, FailedWritesAreCountedReportedOnceAndEndWithStatus4) {
    TCFG cfg = Uloha();
    // Numbered files into a folder that does not exist: every write fails.
    cfg.TypArchivu = 1;
    cfg.TypSouboru = 1;
    cfg.PrefixSouboru = "chybi/QX_";
    cfg.PocetSouboru = 3;
    cfg.PocetZaznamuS = 2;
    const Beh b = Spust(cfg, {"--samples", "4"});
    EXPECT_EQ(b.status, 4) << b.err;
    // The closing line: samples taken, written, failed, and the last error
    // with its cause.
    EXPECT_NE(b.err.find("zapsáno: 0"), std::string::npos) << b.err;
    EXPECT_TRUE(std::regex_search(b.err, std::regex("chyby zápisu: [4-9]"))) << b.err;
    EXPECT_NE(b.err.find("poslední chyba: Chyba zápisu do souboru"), std::string::npos) << b.err;
    // The cause names the file; each distinct error is reported once while
    // the run goes, though every sample failed. Standard error is no
    // terminal: each line carries its priority for the journal, a failure
    // <3>, a channel that starts failing <4>.
    const std::string pricina = (slozka / "chybi/QX_").string();
    EXPECT_NE(b.err.find(pricina), std::string::npos) << b.err;
    EXPECT_EQ(
        Vyskytu("\n" + b.err, "\n<3>qxlog: Chyba zápisu do souboru (" + pricina + "000.csv: "), 1u)
        << b.err;
    EXPECT_EQ(
        Vyskytu("\n" + b.err, "\n<3>qxlog: Chyba zápisu do souboru (" + pricina + "001.csv: "), 1u)
        << b.err;
    EXPECT_EQ(Vyskytu("\n" + b.err, "\n<4>qxlog: channel 3 (Kanál 3): read failed: 4 - "), 1u)
        << b.err;
    EXPECT_EQ(
        Vyskytu("\n" + b.err, "\n<3>qxlog: Měření zastaveno (nezapsáno vzorků: 4); Odměřeno: "), 1u)
        << b.err;
    std::istringstream radky(b.err);
    for (std::string r; std::getline(radky, r);)
        EXPECT_TRUE(std::regex_search(r, std::regex("^<[346]>qxlog: "))) << r;

    // A run whose every write succeeds ends 0 and says so.
    cfg.PrefixSouboru = "QX_";
    const Beh dobre = Spust(cfg, {"--samples", "2"});
    EXPECT_EQ(dobre.status, 0) << dobre.err;
    EXPECT_NE(dobre.err.find("chyby zápisu: 0"), std::string::npos) << dobre.err;
    EXPECT_EQ(Vyskytu("\n" + dobre.err, "\n<6>qxlog: Měření zastaveno; Odměřeno: "), 1u)
        << dobre.err;
    EXPECT_EQ(dobre.err.find("poslední chyba"), std::string::npos) << dobre.err;
}

} // namespace

namespace {

// A module that holds the line for a whole reply timeout per read (up to 17
// minutes in a legal task): the first signal asks for the stop, which waits
// for the transaction; a second one ends qxlog at once, with status 130.
TEST_F(QxlogRun, SecondSignalEndsWithoutWaitingForTheModule) {
    TCFG cfg = Uloha();
    cfg.RS485_Timeout = 10000; // each read of the silent module: 10 s
    cfg.PocetKanalu = 1;
    cfg.JmenoSouboru = "data.csv";
    Uloz(cfg);
    sim.Configure("module=1,format=float32,value=1 fault=1,kind=silence");
    const pid_t pid = Spust({});
    // The run is going once the module has been asked.
    const auto konec = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sim.Requests() == 0 && std::chrono::steady_clock::now() < konec)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(sim.Requests(), 0u);
    const auto signaly = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    const Beh b = Pockej(pid);
    EXPECT_EQ(b.status, 130) << b.err;
    // Well before the 10 s read could have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - signaly, std::chrono::seconds(9)) << b.err;
    EXPECT_NE(b.err.find("without waiting for the module"), std::string::npos) << b.err;
}

// The closing lines name each channel that failed with its counts by code;
// a cycle longer than the archive period is said once on standard error.
TEST_F(QxlogRun, ClosingLinesListFailingChannelsAndLongCyclesAreSaid) {
    TCFG cfg = Uloha();
    cfg.PeriodaMereni = 1;   // 0.5 s
    cfg.RS485_Timeout = 600; // channel 3 never answers: every cycle outlasts the period
    const Beh b = Spust(cfg, {"--samples", "2"});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(std::regex_search(
        b.err, std::regex(R"(qxlog: channel 3 \(Kanál 3\): (\d+) of \1 reads failed, .*; )"
                          R"(by code: 4 - Timeout - no reply ×\1\n)")))
        << b.err;
    EXPECT_TRUE(std::regex_search(
        b.err, std::regex(R"(qxlog: channel 4 \(Kanál 4\): (\d+) of \d+ reads failed, .*; )"
                          R"(by code: 9 - Reply CRC error ×\1)")))
        << b.err;
    EXPECT_EQ(Vyskytu(b.err, "qxlog: warning: a poll cycle took "), 1u) << b.err;
    EXPECT_NE(b.err.find("longer than the archive period of 500 ms; samples will repeat values"),
              std::string::npos)
        << b.err;
    // Five channels at 115200 Bd are expected well within the period.
    EXPECT_EQ(b.err.find("expected to take"), std::string::npos) << b.err;
}

} // namespace
