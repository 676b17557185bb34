// qxlog read against the qxsim program: both started as child processes, the
// program settings file mapping COM7 to the simulator's pseudo-terminal. And
// against the qxsim-usb program, through the library on the kernel's FTDI
// driver.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "task/Cp1250.h"
#include "task/SouborUlohy.h"
#include "tests/common/Proces.h"

namespace {

namespace fs = std::filesystem;

// Splits captured output at each '\n' with std::getline. A last line without a newline is still
// kept, and a trailing newline adds no empty element, so empty output gives an empty vector; the
// scan test's "nothing answers" check relies on that.
std::vector<std::string> Radky(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

// Each test gets its own directory under the temp path, named from the process id and the test
// name. That keeps the task files, the settings file and the simulator's terminal mapping of one
// test apart from any other test or test binary.
class QxlogRead : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("qx_read_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first stops a directory left by an aborted run, with the same pid and test
        // name, from carrying stale task or settings files into this test.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // m_sim.pid is positive only after Simulator or the USB test started a process; other
        // tests skip both the kill and the close of its pipe.
        if (m_sim.pid > 0) {
            qxtest::UkonciProces(m_sim.pid);
            close(m_sim.vystup);
        }
        fs::remove_all(m_dir);
    }

    // Starts qxsim and points COM7 of the settings file at its terminal.
    void Simulator(const std::vector<std::string>& items) {
        std::vector<std::string> argv = {QXSIM_PATH};
        argv.insert(argv.end(), items.begin(), items.end());
        m_sim = qxtest::SpustSVystupem(argv);
        ASSERT_GT(m_sim.pid, 0);
        // With true, CtiVystup returns one output line with its newline, as the Ctrl+C scan test
        // shows. Here that line is the simulator's terminal path, and pop_back strips the newline
        // before the path goes into the settings file.
        std::string path = qxtest::CtiVystup(m_sim.vystup, true);
        ASSERT_FALSE(path.empty());
        path.pop_back();
        NastavCom7(path);
    }
    void NastavCom7(const std::string& path) {
        // Opened in binary and truncating, so the file holds exactly the CP1250 section name and
        // CRLF line ends written below. A second call replaces the whole mapping rather than
        // adding to it.
        std::ofstream ini(m_dir / "QX_datalogger.ini", std::ios::binary);
        ini << Utf8ToCp1250("[Sériové porty]") << "\r\nCOM7=" << path << "\r\n";
    }

    // One channel of the task. The k-th entry handed to Uloha becomes channel k, which is why
    // qxlog's output numbers the channels from 0 in list order.
    struct Kanal {
        uint8_t adresa;
        const char* format;
        int desetiny;
    };
    // Builds the task from the defaults: COM7 at 115200 Bd with the given reply timeout and repeat
    // count. It then saves the task and its channel table into m_dir with English regional
    // settings. Both saves return an empty string on success, which the ASSERTs require before any
    // command runs.
    void Uloha(const std::vector<Kanal>& k, int timeout_ms, int opakovani,
               const char* rozhrani = "COMx") {
        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "zkouska.qx";
        cfg.Rozhrani = rozhrani;
        cfg.COMx_Port = 7;
        cfg.RS485_Baud = 115200;
        cfg.RS485_Timeout = timeout_ms;
        cfg.RS485_Opakovani = opakovani;
        // Set to k.size() so the count agrees with the entries the loop below fills; the remaining
        // entries keep their default values.
        cfg.PocetKanalu = static_cast<int32_t>(k.size());
        TPoleKanal kanaly = VychoziKanaly();
        for (std::size_t i = 0; i < k.size(); ++i) {
            kanaly[i].Adresa = k[i].adresa;
            kanaly[i].Format = k[i].format;
            kanaly[i].Desetiny = k[i].desetiny;
        }
        const RegionalSettings rs = RegionalSettings::English();
        ASSERT_EQ(UlozUlohu(m_dir.string(), cfg, rs), "");
        ASSERT_EQ(UlozKanaly(m_dir.string(), cfg, kanaly, rs), "");
    }

    // Runs qxlog read (or another command on the task); its exit status and
    // output lines.
    std::pair<int, std::vector<std::string>> Read(std::vector<std::string> extra = {},
                                                  bool with_stderr = false,
                                                  const char* prikaz = "read") {
        std::vector<std::string> argv = {QXLOG_PATH, prikaz, (m_dir / "zkouska.qx").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const qxtest::ProcesSVystupem p =
            qxtest::SpustSVystupem(argv, with_stderr ? "" : "/dev/null");
        // Reading the pipe to its end before PockejNaProces keeps the child from blocking on a
        // full pipe while the test waits for it to exit.
        const std::string out = qxtest::CtiVystup(p.vystup);
        close(p.vystup);
        return {qxtest::PockejNaProces(p.pid), Radky(out)};
    }

    fs::path m_dir;
    qxtest::ProcesSVystupem m_sim;
};

// Splits one output line at tabs. An empty field between two tabs stays as an empty string, but
// getline drops an empty field after a final tab, which matters for the field counts the tests
// assert.
std::vector<std::string> Pole(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream s(line);
    for (std::string x; std::getline(s, x, '\t');)
        f.push_back(x);
    return f;
}

// Modules 1–3 cover the three formats. Modules 4–6 still read OK despite their faults: the garbage
// and the false start before the reply are recovered, and the error kind only changes the status.
// Silence, truncation and a reply 1200 ms late against the 400 ms timeout all end as code 4, and
// the CRC fault ends as code 9. With zero repeats, each failure is final, and any failed channel
// makes the exit status 3.
TEST_F(QxlogRead, EveryFormatAndEveryFault) {
    Simulator({"module=1,format=float32,value=-123.45,decimals=2",
               "module=2,format=uint32,value=4000000000",
               "module=3,format=bool32,source=bits,value=0xA5", "module=4,format=uint32,value=7",
               "fault=4,kind=garbage", "module=5,format=uint32,value=8", "fault=5,kind=falsestart",
               "module=6,format=uint32,value=9", "fault=6,kind=error,n=0x81", "module=7",
               "fault=7,kind=silence", "module=8", "fault=8,kind=crc", "module=9",
               "fault=9,kind=truncated", "module=10", "fault=10,kind=late,n=1200"});
    Uloha({{1, "float32", 2},
           {2, "uint32", 0},
           {3, "bool32", 0},
           {4, "uint32", 0},
           {5, "uint32", 0},
           {6, "uint32", 0},
           {7, "uint32", 0},
           {8, "uint32", 0},
           {9, "uint32", 0},
           {10, "uint32", 0}},
          400, 0);
    auto [exit_status, lines] = Read();
    EXPECT_EQ(exit_status, 3);
    struct Ocekavano {
        const char* vysledek;
        const char* status;
        const char* data;
        const char* hodnota;
    };
    // One row per channel, in order. The first row's bytes are the ones SimEncoding expects for
    // -123.45 at 2 decimals. 4000000000 is 0xEE6B2800, sent least significant byte first as 00 28
    // 6B EE, and bool32 0xA5 prints as 165.
    const Ocekavano cases[] = {
        {"0 - OK", "status 0x00", "data 39 30 80 02", "value -123.45"},
        {"0 - OK", "status 0x00", "data 00 28 6B EE", "value 4000000000"},
        {"0 - OK", "status 0x00", "data A5 00 00 00", "value 165"},
        {"0 - OK", "status 0x00", "data 07 00 00 00", "value 7"},
        {"0 - OK", "status 0x00", "data 08 00 00 00", "value 8"},
        {"0 - OK", "status 0x81", "data 09 00 00 00", "value 9"},
        {"Chyba komunikace (4 - Timeout - no reply)", "status 0x00", "data 00 00 00 00", "value -"},
        {"Chyba komunikace (9 - Reply CRC error)", "status 0x00", "data 00 00 00 00", "value -"},
        {"Chyba komunikace (4 - Timeout - no reply)", "status 0x00", "data 00 00 00 00", "value -"},
        {"Chyba komunikace (4 - Timeout - no reply)", "status 0x00", "data 00 00 00 00", "value -"},
    };
    // Asserting the count first keeps the loop from indexing cases past its end.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto f = Pole(lines[k]);
        // Seven tab-separated fields: index, channel name, result, status, data bytes, value and
        // elapsed time.
        ASSERT_EQ(f.size(), 7u) << lines[k];
        EXPECT_EQ(f[0], std::to_string(k));
        EXPECT_EQ(f[1], "Kanál " + std::to_string(k));
        EXPECT_EQ(f[2], cases[k].vysledek) << k;
        EXPECT_EQ(f[3], cases[k].status) << k;
        EXPECT_EQ(f[4], cases[k].data) << k;
        EXPECT_EQ(f[5], cases[k].hodnota) << k;
        // The elapsed time differs from run to run, so only its unit is checked.
        EXPECT_TRUE(f[6].ends_with(" ms")) << f[6];
    }
}

// The counter at address 3 starts at 100 and steps by 5. Only channel 1, the second entry, is
// read, three times, so the values are 100, 105 and 110. Channel 0's address 1 has no module, but
// it is never asked, so the exit status is 0.
TEST_F(QxlogRead, OneChannelRepeated) {
    Simulator({"module=3,format=uint32,source=counter,value=100,step=5"});
    Uloha({{1, "uint32", 0}, {3, "uint32", 0}}, 200, 1);
    auto [exit_status, lines] = Read({"--channel", "1", "--repeat", "3"});
    EXPECT_EQ(exit_status, 0);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto f = Pole(lines[static_cast<std::size_t>(i)]);
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[0], "1");
        EXPECT_EQ(f[5], "value " + std::to_string(100 + 5 * i));
    }
}

TEST_F(QxlogRead, InterfaceThatCannotBeOpened) {
    // The settings map COM7 to a path that does not exist, so opening the interface fails with
    // exit status 2. The message carries code 113, the port name, the path and the system's text
    // for ENOENT.
    NastavCom7((m_dir / "no-such-tty").string());
    Uloha({{1, "uint32", 0}}, 100, 0);
    auto [exit_status, lines] = Read({}, true);
    EXPECT_EQ(exit_status, 2);
    // The code with the device and the system's reason.
    const std::string ocekavano =
        "qxlog: the interface could not be opened: 113 - Nelze otevřít port COM7 (" +
        (m_dir / "no-such-tty").string() + ": No such file or directory)";
    bool found = false;
    // Any captured line may hold the message, since stderr is mixed into the same output.
    for (const std::string& l : lines)
        found = found || l == ocekavano;
    EXPECT_TRUE(found) << ocekavano;
}

// Module 1 answers and module 2 stays silent, with one repeat allowed. The output is two read
// lines, the journal summary, and then one line per transaction. One of two transactions failed,
// which gives 50.00 %.
TEST_F(QxlogRead, JournalAfterTheReads) {
    Simulator({"module=1,format=uint32,value=7", "module=2", "fault=2,kind=silence"});
    Uloha({{1, "uint32", 0}, {2, "uint32", 0}}, 100, 1);
    auto [exit_status, lines] = Read({"--journal"});
    EXPECT_EQ(exit_status, 3);
    ASSERT_EQ(lines.size(), 5u);
    // The open time changes from run to run, so the expected text reuses everything after the last
    // "opened " (7 characters) from the line itself. Only the prefix is really compared.
    EXPECT_EQ(lines[2], "journal: 2 transaction(s), 1 failed (50.00 %); interface \"\", opened " +
                            lines[2].substr(lines[2].rfind("opened ") + 7));
    const auto prvni = Pole(lines[3]), druhy = Pole(lines[4]);
    ASSERT_EQ(prvni.size(), 9u) << lines[3];
    ASSERT_EQ(druhy.size(), 9u) << lines[4];
    EXPECT_EQ(prvni[0], "#0");
    // Address 01, then zeros: the 8-byte request for module 1, function 0 and peripheral 0.
    EXPECT_EQ(prvni[2], "request 01 00 00 00 00 00 00 00");
    // The first 16 bytes of the reply buffer: the data bytes, then what the
    // driver left behind them.
    EXPECT_TRUE(prvni[3].starts_with("reply 07 00 00 00 ")) << prvni[3];
    EXPECT_EQ(prvni[4], "0 - OK");
    // The first transaction needed no repeat; the silent one used its single allowed repeat before
    // failing.
    EXPECT_EQ(prvni[6], "repeats 0");
    EXPECT_EQ(druhy[0], "#1");
    EXPECT_EQ(druhy[4], "4 - Timeout - no reply");
    EXPECT_EQ(druhy[6], "repeats 1");
}

// qxlog scan: modules at scattered addresses, one silent, one answering
// with a bad check, one at another peripheral.
TEST_F(QxlogRead, ScanListsTheAddressesThatAnswered) {
    // Module 3 has status 0x81 and the value 0x44332211, which appears in the output as its
    // little-endian bytes 11 22 33 44. Module 12 is at peripheral 0, module 17 is silent, module
    // 25 is at peripheral 2, and module 29 answers with a bad CRC.
    Simulator({"module=3,format=uint32,value=0x44332211,status=0x81",
               "module=12,perif=0,format=uint32,value=5", "module=17", "fault=17,kind=silence",
               "module=25,perif=2,format=uint32,value=6", "module=29,format=uint32,value=9",
               "fault=29,kind=crc"});
    Uloha({{1, "uint32", 0}}, 80, 0);
    // Each output line holds the address, the status in hex and the four data bytes, plus the
    // error text only when the reply was faulty. Module 29 is still listed and the exit status
    // stays 0. Module 17 is missing because it is silent. Module 25 is missing because it sits at
    // peripheral 2, which the second scan asks for.
    auto [exit_status, lines] = Read({"--from", "0", "--to", "30"}, false, "scan");
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"3\t81\t11 22 33 44", "12\t00\t05 00 00 00",
                                               "29\t00\t00 00 00 00\t9 - Reply CRC error"}));
    std::tie(exit_status, lines) =
        Read({"--from", "20", "--perif", "2", "--to", "26"}, false, "scan");
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"25\t00\t06 00 00 00"}));
    // Nothing answers: exit 3.
    std::tie(exit_status, lines) = Read({"--from", "13", "--to", "16"}, false, "scan");
    EXPECT_EQ(exit_status, 3);
    EXPECT_TRUE(lines.empty());
}

// Ctrl+C mid-scan: the addresses not yet asked are unknown, so the exit
// status says interrupted (130) even though a module had answered.
TEST_F(QxlogRead, ScanStoppedByCtrlCEnds130WhateverItFound) {
    // After module 3 answers, addresses 4 to 255 remain: 252 silent addresses at a 200 ms timeout
    // each, about 50 s. The interrupt therefore always arrives while the scan is still running.
    Simulator({"module=3,format=uint32,value=1"});
    Uloha({{1, "uint32", 0}}, 200, 0);
    const qxtest::ProcesSVystupem p = qxtest::SpustSVystupem(
        {QXLOG_PATH, "scan", (m_dir / "zkouska.qx").string(), "--from", "0", "--to", "255"});
    ASSERT_GT(p.pid, 0);
    // Module 3's line: the scan is under way, with 252 silent addresses ahead.
    EXPECT_EQ(qxtest::CtiVystup(p.vystup, true), "3\t00\t01 00 00 00\n");
    kill(p.pid, SIGINT);
    // Draining the pipe to its end returns only once qxlog has exited and closed its side of the
    // pipe.
    qxtest::CtiVystup(p.vystup);
    close(p.vystup);
    EXPECT_EQ(qxtest::PockejNaProces(p.pid), 130);
}

TEST_F(QxlogRead, ScanOfAnInterfaceThatCannotBeOpenedOrBadArguments) {
    NastavCom7((m_dir / "no-such-tty").string());
    Uloha({{1, "uint32", 0}}, 50, 0);
    // The open failure gives 2. Each bad argument below gives 1: a start above 255, a negative
    // end, a start after the end, --perif with no value, and a start that is not a number.
    EXPECT_EQ(Read({"--from", "1", "--to", "2"}, false, "scan").first, 2);
    for (std::vector<std::string> extra :
         std::vector<std::vector<std::string>>{{"--from", "256"},
                                               {"--to", "-1"},
                                               {"--from", "9", "--to", "8"},
                                               {"--perif"},
                                               {"--from", "x"}}) {
        EXPECT_EQ(Read(extra, false, "scan").first, 1) << extra[0];
    }
}

// A card library whose refused open leaves a thread of its own running in
// the library's code: qxlog reports the refusal and ends normally.
TEST_F(QxlogRead, CardLibraryWithAThreadOfItsOwn) {
    {
        std::ofstream ini(m_dir / "QX_datalogger.ini", std::ios::binary);
        // Only a [Knihovny] section is written, mapping OX9162 to the library path given by
        // QX_OX9162_VLAKNO. The task's PCI-3870 interface opens through that library and is
        // refused with code 5.
        ini << "[Knihovny]\r\nOX9162=" << QX_OX9162_VLAKNO << "\r\n";
    }
    Uloha({{1, "uint32", 0}}, 100, 0, "PCI-3870");
    auto [exit_status, lines] = Read({}, true);
    // A status of -1 would mean a signal ended qxlog instead of a normal exit.
    EXPECT_EQ(exit_status, 2) << "-1: ended by a signal";
    bool found = false;
    for (const std::string& l : lines)
        found = found || l.find("could not be opened: 5") != std::string::npos;
    EXPECT_TRUE(found) << (lines.empty() ? "" : lines.back());
}

TEST_F(QxlogRead, ThroughQxsimUsbOnTheKernelFtdiDriver) {
    if (void* vendor = dlopen("libftd2xx.so", RTLD_NOW | RTLD_LOCAL)) {
        dlclose(vendor);
        GTEST_SKIP() << "libftd2xx.so is installed here and would be taken first";
    }
    // The converter is unplugged and plugged in again while it takes the
    // second bus order: that read fails, the third finds it again on its new
    // terminal, which qxsim-usb links into its tree.
    const fs::path tree = m_dir / "usb";
    m_sim = qxtest::SpustSVystupem({QXSIM_USB_PATH, "--tree", tree.string(),
                                    "module=3,format=uint32,source=counter,value=100,step=5",
                                    "usbfault=replug,on=order,after=1,count=1"});
    ASSERT_GT(m_sim.pid, 0);
    // The test needs the simulator's first output line before going on; the line must be non-empty
    // but is not otherwise used.
    ASSERT_FALSE(qxtest::CtiVystup(m_sim.vystup, true).empty());
    // Set before Read so the child qxlog inherits the simulator's sys and dev tree. They are unset
    // afterwards so that later tests in this process do not see them.
    setenv("QX_SYSFS", (tree / "sys").c_str(), 1);
    setenv("QX_DEV", (tree / "dev").c_str(), 1);
    Uloha({{3, "uint32", 0}}, 200, 0, "USB-3870");
    auto [exit_status, lines] = Read({"--channel", "0", "--repeat", "3"});
    unsetenv("QX_SYSFS");
    unsetenv("QX_DEV");
    // One of the three reads fails, which gives exit status 3.
    EXPECT_EQ(exit_status, 3);
    ASSERT_EQ(lines.size(), 3u);
    // The lost read is checked only by its prefix, since its error code is not fixed here. The
    // counter still stepped for it, so the third read gives 110, not 105.
    const char* vysledky[] = {"0 - OK", "Chyba komunikace (", "0 - OK"};
    // The module counted the lost read too: its answer went down with the
    // converter.
    const char* hodnoty[] = {"value 100", "value -", "value 110"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto f = Pole(lines[i]);
        ASSERT_EQ(f.size(), 7u) << lines[i];
        EXPECT_TRUE(f[2].starts_with(vysledky[i])) << f[2];
        EXPECT_EQ(f[5], hodnoty[i]);
    }
}

TEST_F(QxlogRead, BadArguments) {
    // The task has channels 0 and 1. Each argument list is rejected with status 1: channel 2 is
    // out of range, the channel is negative or missing, the repeat count is zero, or the repeat
    // count is not a number.
    Uloha({{1, "uint32", 0}, {2, "uint32", 0}}, 100, 0);
    for (std::vector<std::string> extra :
         std::vector<std::vector<std::string>>{{"--channel", "2"},
                                               {"--channel", "-1"},
                                               {"--channel"},
                                               {"--repeat", "0"},
                                               {"--repeat", "x"}}) {
        EXPECT_EQ(Read(extra).first, 1) << extra[0];
    }
}

} // namespace
