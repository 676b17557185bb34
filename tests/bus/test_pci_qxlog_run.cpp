// qxlog run end to end through each PCI card: qxlog started as its own
// process, the program settings file pointing the card keys of "Knihovny" at
// the stand-in libraries, which read their cards and modules from the file
// named by QXSIM_CONFIG. The archive must hold what the modules sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "task/SouborUlohy.h"
#include "task/Uloha.h"
#include "tests/bus/QxlogTriKanaly.h"
#include "tests/common/Proces.h"

namespace fs = std::filesystem;

namespace {

// Module lines appended after each card's lines in the configuration file.
constexpr const char* kModuly = qxtest::kModulyTriKanalu;

using qxtest::Precti;

struct Beh {
    // The exit status, or -1 when the process had to be killed.
    int status = -1; // exit status; -1 when it had to be killed
    std::string out;
    std::string err;
};

// One card kind as qxlog sees it: rozhrani is the task's interface name and vyber sets the card
// choice in the task.
struct Karta {
    const char* name;
    const char* rozhrani;
    // Cards of the stand-in library, in its order.
    const char* karty;
    std::function<void(TCFG&)> vyber;
};

class PciQxlogRun : public ::testing::Test {
  protected:
    // Each test starts in a fresh folder whose settings file, with CRLF line ends, sends both card
    // keys to the library paths built in.
    void SetUp() override {
        m_slozka = qxtest::CistaSlozkaTestu("pci_qxlog_");
        std::ofstream ini(m_slozka / "QX_datalogger.ini", std::ios::binary);
        ini << "[Knihovny]\r\nOX9162=" << QX_OX9162_STANDIN << "\r\nOX952=" << QX_OX952_STANDIN
            << "\r\n";
    }
    void TearDown() override {
        // A failing test keeps its folder, so its files can be inspected.
        if (!HasFailure()) fs::remove_all(m_slozka);
    }

    void Uloz(const TCFG& cfg) { qxtest::UlozTriKanaly(m_slozka, cfg); }

    // A three-channel task at 115200 Bd, 200 ms timeout, no repeats and no measuring period,
    // archiving to data.csv with header, index, date, time and error columns.
    TCFG Uloha(const Karta& karta) const {
        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "test.qx";
        cfg.Rozhrani = karta.rozhrani;
        karta.vyber(cfg);
        cfg.RS485_Baud = 115200;
        cfg.RS485_Timeout = 200;
        cfg.RS485_Opakovani = 0;
        cfg.PeriodaMereni = 0;
        cfg.PocetKanalu = 3;
        cfg.JmenoSouboru = "data.csv";
        cfg.TypSouboru = 1;
        cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
        return cfg;
    }

    // Writes the card configuration, runs qxlog with the command, the task file and extra words,
    // QXSIM_CONFIG pointing at that configuration, then returns the exit status and both outputs.
    Beh Spust(const std::string& konfigurace, const std::vector<std::string>& slova,
              const char* prikaz = "run") {
        const fs::path cfgPath = m_slozka / "qxsim.cfg";
        std::ofstream(cfgPath, std::ios::binary) << konfigurace;
        std::vector<std::string> argv = {QXLOG_PATH, prikaz, (m_slozka / "test.qx").string()};
        argv.insert(argv.end(), slova.begin(), slova.end());
        const std::string errPath = (m_slozka / "stderr.txt").string();
        const std::string outPath = (m_slozka / "stdout.txt").string();
        const pid_t pid =
            qxtest::SpustProces(argv, errPath, outPath, {{"QXSIM_CONFIG", cfgPath.string()}});
        Beh b;
        b.status = qxtest::PockejNaProces(pid);
        b.err = Precti(errPath);
        b.out = Precti(outPath);
        return b;
    }

    fs::path m_slozka;
};

const Karta kKarty[] = {
    {"PCI-3870", "PCI-3870", "ox9162=card,did=0x0181,bus=1,slot=1 ox9162=card,bus=2,slot=3\n",
     [](TCFG&) {}},
    // The chosen card at bus 4, slot 9, port EUART3, behind a card of
    // another kind and a card at another place.
    {"PCI-3890U", "PCI-3890U",
     "ox952=card,did=0x0400,bus=1,slot=1 ox952=card,bus=2,slot=3 ox952=card,bus=4,slot=9\n",
     [](TCFG& c) {
         // 1 chooses the card by bus and slot; EUART 2 is the third port, counted from 0.
         c.PCI3890U_Vyber = 1;
         c.PCI3890U_BUS = 4;
         c.PCI3890U_SLOT = 9;
         c.PCI3890U_EUART = 2;
     }},
};

TEST_F(PciQxlogRun, ArchiveHoldsTheModulesValues) {
    for (const Karta& karta : kKarty) {
        SCOPED_TRACE(karta.name);
        // Removing the old archive means it can only hold this run's samples.
        fs::remove(m_slozka / "data.csv");
        Uloz(Uloha(karta));
        const Beh b = Spust(std::string(karta.karty) + kModuly, {"--samples", "3", "--yes"});
        ASSERT_EQ(b.status, 0) << b.err;
        qxtest::OverArchivTriKanalu(Precti(m_slozka / "data.csv"), 3);
    }
}

TEST_F(PciQxlogRun, ReadShowsEachChannelsReply) {
    for (const Karta& karta : kKarty) {
        SCOPED_TRACE(karta.name);
        Uloz(Uloha(karta));
        const Beh b = Spust(std::string(karta.karty) + kModuly, {}, "read");
        // channel 2 does not answer
        EXPECT_EQ(b.status, 3) << b.err;
        std::vector<std::string> radky;
        std::istringstream s(b.out);
        for (std::string r; std::getline(s, r);)
            radky.push_back(r);
        ASSERT_EQ(radky.size(), 3u) << b.out << b.err;
        // One line per channel, in channel order.
        EXPECT_NE(radky[0].find("0 - OK\tstatus 0x00\tdata"), std::string::npos) << radky[0];
        EXPECT_NE(radky[0].find("value 21.50"), std::string::npos) << radky[0];
        EXPECT_NE(radky[1].find("data D2 04 00 00\tvalue 617.0"), std::string::npos) << radky[1];
        EXPECT_NE(radky[2].find("Chyba komunikace (4 - Timeout - no reply)"), std::string::npos)
            << radky[2];
    }
}

TEST_F(PciQxlogRun, CardThatCannotBeOpenedStopsTheStart) {
    struct Case {
        const Karta& karta;
        const char* karty;
        const char* hlaseni;
    };
    const Case cases[] = {
        // The code with what the driver knows of its cause.
        {kKarty[0], "ox9162=none\n",
         "qxlog: 514 - PCI-3870 card not found (knihovna nevidí žádnou kartu)\n"},
        {kKarty[1], "ox952=card,bus=2,slot=3\n",
         "qxlog: 616 - Selected PCI-3890U card not found (žádná karta PCI-3890U na BUS 4, SLOT "
         "9)\n"},
        {kKarty[1], "ox952=card,bus=4,slot=9,open=7\n", "7 - Reply parity error"},
    };
    // A card that cannot be opened ends the start with exit status 2, and stderr shows the
    // driver's code and text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.karty);
        fs::remove(m_slozka / "data.csv");
        Uloz(Uloha(c.karta));
        const Beh b = Spust(std::string(c.karty) + kModuly, {"--samples", "3", "--yes"});
        EXPECT_EQ(b.status, 2);
        EXPECT_NE(b.err.find(c.hlaseni), std::string::npos) << b.err;
    }
}

} // namespace
