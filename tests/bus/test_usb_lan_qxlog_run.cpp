// qxlog run end to end through each converter: qxlog started as its own
// process, reaching the modules through the stand-in FTD2XX library (the
// settings file's "FTD2XX" key of "Knihovny" points at it, QXSIM_CONFIG
// gives it its converter and modules), through the library on the kernel's
// FTDI driver (found beside qxlog, the converter emulator on a
// pseudo-terminal in a sysfs and /dev tree of the test's own), or through
// the qxsim-lan program on 127.0.0.1. The archive must hold what the modules
// sent.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "task/SouborUlohy.h"
#include "task/Uloha.h"
#include "tests/bus/QxlogTriKanaly.h"
#include "tests/common/Proces.h"
#include "tools/usb/UsbPrevodnik.h"
#include "tools/usb/UsbStrom.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModuly = qxtest::kModulyTriKanalu;

using qxtest::Precti;

// qxsim-lan as a child process: started with the modules, its port read from
// its first line, stopped by its own process id.
class LanEmulator {
  public:
    explicit LanEmulator(const std::string& modules) {
        std::vector<std::string> words = {QXSIM_LAN_PATH};
        std::istringstream in(modules);
        for (std::string w; in >> w;)
            words.push_back(w);
        const qxtest::ProcesSVystupem p = qxtest::SpustSVystupem(words);
        m_pid = p.pid;
        if (p.vystup < 0) return;
        unsigned port = 0;
        if (std::sscanf(qxtest::CtiVystup(p.vystup, true).c_str(), "port %u", &port) == 1)
            m_port = static_cast<uint16_t>(port);
        close(p.vystup);
    }
    ~LanEmulator() { qxtest::UkonciProces(m_pid); }
    uint16_t Port() const { return m_port; }

  private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

struct Beh {
    int status = -1; // exit status; -1 when it had to be killed
    std::string err;
};

class KonvertorQxlogRun : public ::testing::Test {
  protected:
    void SetUp() override {
        m_slozka = qxtest::CistaSlozkaTestu("conv_qxlog_");
        std::ofstream ini(m_slozka / "QX_datalogger.ini", std::ios::binary);
        ini << "[Knihovny]\r\nFTD2XX=" << QX_FTD2XX_STANDIN << "\r\n";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_slozka);
    }

    TCFG Uloha(const char* rozhrani) const {
        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "test.qx";
        cfg.Rozhrani = rozhrani;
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

    void Uloz(const TCFG& cfg) { qxtest::UlozTriKanaly(m_slozka, cfg); }

    Beh Spust(const std::string& konfigurace, const std::vector<std::string>& slova,
              std::vector<std::pair<std::string, std::string>> prostredi = {}) {
        const fs::path cfgPath = m_slozka / "qxsim.cfg";
        std::ofstream(cfgPath, std::ios::binary) << konfigurace;
        std::vector<std::string> argv = {QXLOG_PATH, "run", (m_slozka / "test.qx").string()};
        argv.insert(argv.end(), slova.begin(), slova.end());
        const std::string errPath = (m_slozka / "stderr.txt").string();
        prostredi.emplace_back("QXSIM_CONFIG", cfgPath.string());
        const pid_t pid = qxtest::SpustProces(argv, errPath, {}, prostredi);
        Beh b;
        b.status = qxtest::PockejNaProces(pid);
        b.err = Precti(errPath);
        return b;
    }

    void OverArchiv() { qxtest::OverArchivTriKanalu(Precti(m_slozka / "data.csv"), 3); }

    fs::path m_slozka;
};

TEST_F(KonvertorQxlogRun, ThroughTheUsbConverter) {
    Uloz(Uloha("USB-3870"));
    // An FTDI device of another kind and an opened converter come first.
    const Beh b = Spust(std::string("ftdi=FT232R,serial=A1 ftdi=USB-3870,serial=Q1,opened=1 "
                                    "ftdi=USB-3870,serial=Q2\n") +
                            kModuly,
                        {"--samples", "3", "--yes"});
    ASSERT_EQ(b.status, 0) << b.err;
    OverArchiv();
}

TEST_F(KonvertorQxlogRun, UsbConverterMissingStopsTheStart) {
    Uloz(Uloha("USB-3870"));
    const Beh b = Spust(std::string("ftdi=USB-3870,serial=Q1,opened=1\n") + kModuly,
                        {"--samples", "3", "--yes"});
    EXPECT_NE(b.status, 0);
    EXPECT_NE(b.err.find("314"), std::string::npos) << b.err;
    EXPECT_FALSE(fs::exists(m_slozka / "data.csv"));
}

TEST_F(KonvertorQxlogRun, ThroughTheKernelFtdiDriver) {
    // The vendor's library, where installed, would be taken first.
    if (void* vendor = dlopen("libftd2xx.so", RTLD_NOW | RTLD_LOCAL)) {
        dlclose(vendor);
        GTEST_SKIP() << "libftd2xx.so is installed here";
    }
    // No library named: qxlog finds the one on the kernel's FTDI driver in
    // its own library folder.
    std::ofstream(m_slozka / "QX_datalogger.ini", std::ios::binary) << "[Knihovny]\r\n";
    Uloz(Uloha("USB-3870"));

    qxsim::UsbTree tree(m_slozka / "usb");
    qxsim::Simulator nikdo, moduly;
    std::string error;
    ASSERT_TRUE(moduly.Configure(kModuly, &error)) << error;
    // Another FTDI device (nobody answers on it) before the converter.
    qxsim::PtyServer jine(nikdo);
    ASSERT_TRUE(jine.Start(&error)) << error;
    qxsim::UsbSerialDevice ft232r;
    ft232r.product = "FT232R USB UART";
    ASSERT_TRUE(tree.Plug(0, ft232r, jine.Path(), &error)) << error;
    qxsim::UsbPtyConverter prevodnik(moduly);
    ASSERT_TRUE(prevodnik.Plug(&error)) << error;
    qxsim::UsbSerialDevice usb3870;
    usb3870.serial = "Q1";
    ASSERT_TRUE(tree.Plug(1, usb3870, prevodnik.Path(), &error)) << error;

    const Beh b = Spust("", {"--samples", "3", "--yes"},
                        {{"QX_SYSFS", tree.Sysfs()}, {"QX_DEV", tree.Dev()}});
    ASSERT_EQ(b.status, 0) << b.err;
    OverArchiv();
    EXPECT_EQ(Precti(tree.LatencyTimer(1)), "1\n");
    EXPECT_EQ(Precti(tree.LatencyTimer(0)), "16\n"); // the other device untouched
}

TEST_F(KonvertorQxlogRun, ThroughTheLanConverter) {
    LanEmulator lan(kModuly);
    ASSERT_NE(lan.Port(), 0);
    for (const char* jmeno : {"QX-3870U", "QX-3870"}) {
        SCOPED_TRACE(jmeno);
        fs::remove(m_slozka / "data.csv");
        TCFG cfg = Uloha(jmeno);
        cfg.QX3870U_IP = "127.0.0.1";
        cfg.QX3870U_Port = lan.Port();
        cfg.QX3870U_Timeout = 1000;
        Uloz(cfg);
        const Beh b = Spust("", {"--samples", "3", "--yes"});
        ASSERT_EQ(b.status, 0) << b.err;
        OverArchiv();
    }
}

} // namespace
