// qxlog read against the qxsim program: both started as child processes, the
// program settings file mapping COM7 to the simulator's pseudo-terminal. And
// against the qxsim-usb program, through the library on the kernel's FTDI
// driver.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "task/SouborUlohy.h"
#include "task/Cp1250.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Proces {
    pid_t pid = -1;
    int out = -1;
};

// Starts a program with its standard output on a pipe (and standard input
// from /dev/null).
Proces Spust(const std::vector<std::string>& argv, bool stderr_to_out = false) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    if (stderr_to_out) posix_spawn_file_actions_adddup2(&fa, p[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Proces pr;
    if (posix_spawn(&pr.pid, args[0], &fa, nullptr, args.data(), environ) != 0) pr.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(p[1]);
    pr.out = p[0];
    return pr;
}

// Reads until end of file or until a line end when one_line is set; gives up
// after the wait (generous: this is not a timing test).
std::string Cti(int fd, bool one_line, int wait_ms = 30000) {
    std::string text;
    char c[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) break;
        const ssize_t n = read(fd, c, one_line ? 1 : sizeof c);
        if (n <= 0) break;
        text.append(c, static_cast<std::size_t>(n));
        if (one_line && c[0] == '\n') break;
    }
    return text;
}

int Cekej(pid_t pid) {
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<std::string> Radky(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

class QxlogRead : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("qx_read_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (m_sim.pid > 0) {
            kill(m_sim.pid, SIGTERM);
            Cekej(m_sim.pid);
            close(m_sim.out);
        }
        fs::remove_all(m_dir);
    }

    // Starts qxsim and points COM7 of the settings file at its terminal.
    void Simulator(const std::vector<std::string>& items) {
        std::vector<std::string> argv = {QXSIM_PATH};
        argv.insert(argv.end(), items.begin(), items.end());
        m_sim = Spust(argv);
        ASSERT_GT(m_sim.pid, 0);
        std::string path = Cti(m_sim.out, true);
        ASSERT_FALSE(path.empty());
        path.pop_back();
        NastavCom7(path);
    }
    void NastavCom7(const std::string& path) {
        std::ofstream ini(m_dir / "QX_datalogger.ini", std::ios::binary);
        ini << Utf8ToCp1250("[Sériové porty]") << "\r\nCOM7=" << path << "\r\n";
    }

    struct Kanal {
        uint8_t adresa;
        const char* format;
        int desetiny;
    };
    void Uloha(const std::vector<Kanal>& k, int timeout_ms, int opakovani,
               const char* rozhrani = "COMx") {
        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "zkouska.qx";
        cfg.Rozhrani = rozhrani;
        cfg.COMx_Port = 7;
        cfg.RS485_Baud = 115200;
        cfg.RS485_Timeout = timeout_ms;
        cfg.RS485_Opakovani = opakovani;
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

    // Runs qxlog read; its exit status and output lines.
    std::pair<int, std::vector<std::string>> Read(std::vector<std::string> extra = {}, bool with_stderr = false) {
        std::vector<std::string> argv = {QXLOG_PATH, "read", (m_dir / "zkouska.qx").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        Proces p = Spust(argv, with_stderr);
        const std::string out = Cti(p.out, false);
        close(p.out);
        return {Cekej(p.pid), Radky(out)};
    }

    fs::path m_dir;
    Proces m_sim;
};

std::vector<std::string> Pole(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream s(line);
    for (std::string x; std::getline(s, x, '\t');) f.push_back(x);
    return f;
}

TEST_F(QxlogRead, EveryFormatAndEveryFault) {
    Simulator({"module=1,format=float32,value=-123.45,decimals=2", "module=2,format=uint32,value=4000000000",
               "module=3,format=bool32,source=bits,value=0xA5", "module=4,format=uint32,value=7",
               "fault=4,kind=garbage", "module=5,format=uint32,value=8", "fault=5,kind=falsestart",
               "module=6,format=uint32,value=9", "fault=6,kind=error,n=0x81", "module=7", "fault=7,kind=silence",
               "module=8", "fault=8,kind=crc", "module=9", "fault=9,kind=truncated", "module=10",
               "fault=10,kind=late,n=1200"});
    Uloha({{1, "float32", 2}, {2, "uint32", 0}, {3, "bool32", 0}, {4, "uint32", 0}, {5, "uint32", 0},
           {6, "uint32", 0}, {7, "uint32", 0}, {8, "uint32", 0}, {9, "uint32", 0}, {10, "uint32", 0}},
          400, 0);
    auto [exit_status, lines] = Read();
    EXPECT_EQ(exit_status, 3);
    struct Ocekavano {
        const char* vysledek;
        const char* status;
        const char* data;
        const char* hodnota;
    };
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
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto f = Pole(lines[k]);
        ASSERT_EQ(f.size(), 7u) << lines[k];
        EXPECT_EQ(f[0], std::to_string(k));
        EXPECT_EQ(f[1], "Kanál " + std::to_string(k));
        EXPECT_EQ(f[2], cases[k].vysledek) << k;
        EXPECT_EQ(f[3], cases[k].status) << k;
        EXPECT_EQ(f[4], cases[k].data) << k;
        EXPECT_EQ(f[5], cases[k].hodnota) << k;
        EXPECT_TRUE(f[6].ends_with(" ms")) << f[6];
    }
}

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
    NastavCom7((m_dir / "no-such-tty").string());
    Uloha({{1, "uint32", 0}}, 100, 0);
    auto [exit_status, lines] = Read({}, true);
    EXPECT_EQ(exit_status, 2);
    bool found = false;
    for (const std::string& l : lines) found = found || l.find("113 - ") != std::string::npos;
    EXPECT_TRUE(found);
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
    m_sim = Spust({QXSIM_USB_PATH, "--tree", tree.string(),
                   "module=3,format=uint32,source=counter,value=100,step=5",
                   "usbfault=replug,on=order,after=1,count=1"});
    ASSERT_GT(m_sim.pid, 0);
    ASSERT_FALSE(Cti(m_sim.out, true).empty());
    setenv("QX_SYSFS", (tree / "sys").c_str(), 1);
    setenv("QX_DEV", (tree / "dev").c_str(), 1);
    Uloha({{3, "uint32", 0}}, 200, 0, "USB-3870");
    auto [exit_status, lines] = Read({"--channel", "0", "--repeat", "3"});
    unsetenv("QX_SYSFS");
    unsetenv("QX_DEV");
    EXPECT_EQ(exit_status, 3);
    ASSERT_EQ(lines.size(), 3u);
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
    Uloha({{1, "uint32", 0}, {2, "uint32", 0}}, 100, 0);
    for (std::vector<std::string> extra : std::vector<std::vector<std::string>>{
             {"--channel", "2"}, {"--channel", "-1"}, {"--channel"}, {"--repeat", "0"}, {"--repeat", "x"}}) {
        EXPECT_EQ(Read(extra).first, 1) << extra[0];
    }
}

} // namespace
