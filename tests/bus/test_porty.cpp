// The list of serial devices against a sysfs and /dev tree built by the test,
// laid out as the kernel lays it out, with the kernel calls played by a
// recorder: what it finds, that it opens nothing, who holds a port; the one
// port asked; and the RS-485 structure a port's settings give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "bus/Porty.h"
#include "tests/common/FalesnySystem.h"
#include "tests/common/Proces.h"

namespace fs = std::filesystem;

namespace {

using qxtest::FalesnySystem;
using qxtest::HraneJadro;

TEST(SeznamPortu, ByIdNamesFirstThenTheNodesThatExist) {
    const qxtest::SlozkaTestu k("qx_porty_");
    FalesnySystem s(k);
    s.UsbAdapter("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "USB-RS485 Cable", "A10K5Z", 16);
    s.UsbAdapter("ttyUSB10", "1-3", "ftdi_sio", "FTDI", "FT232R USB UART", "", 1);
    s.UsbAdapter("ttyUSB2", "1-4", "cp210x", "Silicon Labs", "CP2102", "0001");
    s.UsbAdapter("ttyACM0", "1-2", "cdc_acm", "Arduino", "Nano Every", "");
    s.Uart("ttyS0", 4);
    s.Uart("ttyS1", 0); // a legacy node with no UART behind it
    s.OdkazById("usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0", "ttyUSB0");
    s.OdkazById("usb-gone-if00-port0", "ttyUSB7");  // its device was unplugged
    std::ofstream(s.Dev() / "ttyprintk").put('\0'); // not a serial port
    std::ofstream(s.Dev() / "ttyUSBx").put('\0');

    HraneJadro j;
    j.porty["ttyS0"] = {true, false, true, false};
    j.porty["ttyUSB0"] = {false, false, true, false};
    j.porty["ttyUSB10"] = {false, false, true, true};
    j.porty["ttyUSB2"] = {false, false, true, false};
    j.porty["ttyACM0"] = {false, false, false, false};
    std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny());
    // The list knows nothing only the driver could tell; each port is asked
    // as the user picks it.
    for (TSeriovyPort& x : p) {
        EXPECT_EQ(x.Rs485, TStavRs485::Nezjisteno) << x.Jmeno;
        EXPECT_EQ(x.NizkaLatence, -1) << x.Jmeno;
        ZeptejSePortu(x, j);
    }

    std::vector<std::string> cesty;
    for (const TSeriovyPort& x : p)
        cesty.push_back(fs::path(x.Cesta).lexically_relative(s.Dev()).string());
    EXPECT_EQ(cesty,
              (std::vector<std::string>{"serial/by-id/usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0",
                                        "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0"}));
    ASSERT_EQ(p.size(), 5u);

    const TSeriovyPort& ftdi = p[0];
    EXPECT_EQ(ftdi.Zarizeni, fs::canonical(s.Dev() / "ttyUSB0").string());
    EXPECT_EQ(ftdi.Jmeno, "ttyUSB0");
    EXPECT_TRUE(ftdi.Usb);
    EXPECT_EQ(ftdi.Vyrobce, "FTDI");
    EXPECT_EQ(ftdi.Produkt, "USB-RS485 Cable");
    EXPECT_EQ(ftdi.SerioveCislo, "A10K5Z");
    EXPECT_EQ(ftdi.VidPid, "0403:6001");
    EXPECT_EQ(ftdi.Ovladac, "ftdi_sio");
    EXPECT_EQ(ftdi.Latence_ms, 16);
    EXPECT_EQ(ftdi.Rs485, TStavRs485::Nepodporuje);
    EXPECT_EQ(PopisPortu(ftdi), "FTDI USB-RS485 Cable, s/n A10K5Z, 0403:6001, ftdi_sio");

    EXPECT_EQ(p[1].Ovladac, "cp210x");
    EXPECT_EQ(p[1].Latence_ms, -1);
    EXPECT_EQ(p[1].NizkaLatence, 0);
    EXPECT_EQ(p[2].Latence_ms, 1);
    EXPECT_EQ(p[2].NizkaLatence, 1);
    EXPECT_EQ(p[2].SerioveCislo, "");

    const TSeriovyPort& acm = p[3];
    EXPECT_TRUE(acm.Usb);
    EXPECT_EQ(acm.Ovladac, "cdc_acm");
    EXPECT_EQ(acm.Produkt, "Nano Every");
    EXPECT_EQ(acm.NizkaLatence, -1);

    const TSeriovyPort& uart = p[4];
    EXPECT_FALSE(uart.Usb);
    EXPECT_EQ(uart.Ovladac, "serial8250");
    EXPECT_EQ(uart.Rs485, TStavRs485::Vypnuto);
    EXPECT_EQ(PopisPortu(uart), "serial8250");
}

TEST(ZeptejSePortu, Rs485StateReadNeverWrittenAndPortsThatCannotBeAsked) {
    const qxtest::SlozkaTestu k("qx_porty_");
    FalesnySystem s(k);
    s.Uart("ttyS0", 4);
    s.Uart("ttyS1", 4);
    s.Uart("ttyS2", 4);
    HraneJadro j;
    j.porty["ttyS0"] = {true, true, true, false};
    j.porty["ttyS1"] = {true, false, true, false};
    // ttyS2: a node that cannot be opened (no permission).
    fs::permissions(s.Dev() / "ttyS2", fs::perms::none);
    std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny());
    ASSERT_EQ(p.size(), 3u);
    for (TSeriovyPort& x : p)
        ZeptejSePortu(x, j);
    EXPECT_EQ(p[0].Rs485, TStavRs485::Zapnuto);
    EXPECT_EQ(p[1].Rs485, TStavRs485::Vypnuto);
    // Another program may be using the line: its mode is never written.
    EXPECT_EQ(j.zapisuRs485, 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(p[2].Poznamka, "Permission denied"); // told by the list already
        EXPECT_EQ(p[2].Rs485, TStavRs485::Nezjisteno);
    }
}

// Opening a tty raises DTR and RTS: the list must open no device. Every
// node of the tree is watched for opens while the list is made; asking the
// one port picked opens that one alone, which shows the watch sees opens.
TEST(SeznamPortu, OpensNoDevice) {
    const qxtest::SlozkaTestu k("qx_porty_");
    FalesnySystem s(k);
    s.UsbAdapter("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "USB-RS485 Cable", "A10K5Z", 16);
    s.UsbAdapter("ttyACM0", "1-2", "cdc_acm", "Arduino", "Nano Every", "");
    s.Uart("ttyS0", 4);
    s.OdkazById("usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0", "ttyUSB0");
    const int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(in, 0);
    std::map<int, std::string> hlidane;
    for (const char* j : {"ttyUSB0", "ttyACM0", "ttyS0"}) {
        const int w = inotify_add_watch(in, (s.Dev() / j).c_str(), IN_OPEN);
        ASSERT_GE(w, 0) << j;
        hlidane[w] = j;
    }
    // The names of the nodes opened since the last call.
    auto otevrene = [&] {
        std::vector<std::string> out;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->mask & IN_OPEN) out.push_back(hlidane[e->wd]);
                p += sizeof(inotify_event) + e->len;
            }
        return out;
    };

    std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(otevrene(), std::vector<std::string>{});

    HraneJadro j;
    ZeptejSePortu(p[1], j);
    EXPECT_EQ(otevrene(), std::vector<std::string>{p[1].Jmeno});
    close(in);
}

// Who holds a port comes from /proc/<pid>/fd: the test itself holding a
// node, a process of a /proc tree of its own, and a process whose
// descriptors cannot be read, which leaves every port not seen held unknown.
TEST(SeznamPortu, HeldByTheProcessThatHasItOpen) {
    const qxtest::SlozkaTestu koren("qx_porty_");
    FalesnySystem s(koren);
    s.UsbAdapter("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "USB-RS485 Cable", "A10K5Z", 16);
    s.Uart("ttyS0", 4);

    // This very process, through the real /proc.
    const int fd = ::open((s.Dev() / "ttyS0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].Jmeno, "ttyS0");
    EXPECT_EQ(p[1].Drzeni, TDrzeni::Drzene);
    EXPECT_NE(p[1].Drzitel.find("(" + std::to_string(getpid()) + ")"), std::string::npos)
        << p[1].Drzitel;
    EXPECT_NE(p[0].Drzeni, TDrzeni::Drzene);
    if (geteuid() == 0) {
        EXPECT_EQ(p[0].Drzeni, TDrzeni::Volne);
    }
    ::close(fd);

    // A /proc of the test's making: process 100 holds ttyUSB0.
    const fs::path proc = koren / "proc";
    fs::create_directories(proc / "100/fd");
    FalesnySystem::Zapis(proc / "100/comm", "minicom");
    fs::create_symlink(fs::canonical(s.Dev() / "ttyUSB0"), proc / "100/fd/3");
    fs::create_directories(proc / "101/fd"); // holds nothing
    TKorenySystemu k = s.Koreny();
    k.Proc = proc.string();
    p = SeznamPortu(k);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Drzeni, TDrzeni::Drzene);
    EXPECT_EQ(p[0].Drzitel, "minicom (100)");
    EXPECT_EQ(p[1].Drzeni, TDrzeni::Volne);

    // Process 102's descriptors cannot be read: ttyS0 may be held by it.
    FalesnySystem::Zapis(proc / "102/fd", "");
    p = SeznamPortu(k);
    EXPECT_EQ(p[0].Drzeni, TDrzeni::Drzene);
    EXPECT_EQ(p[1].Drzeni, TDrzeni::Nezjisteno);
    EXPECT_EQ(p[1].Drzitel, "");
}

// A pseudo-terminal's far end (the process with its master) holds the
// slave as the device would, not as a program using the port.
TEST(DrziteleUzlu, FarEndOfAPseudoTerminalDoesNotCount) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(s, 0);
    const auto d = DrziteleUzlu({slave});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].Stav, TDrzeni::Drzene) << d[0].Kdo;
    ::close(s);
    ::close(master);
}

TEST(SeznamPortu, NoTreeNoPorts) {
    const qxtest::SlozkaTestu k("qx_porty_");
    EXPECT_TRUE(SeznamPortu({(k / "sys").string(), (k / "dev").string()}).empty());
}

TEST(StrukturaRs485, SettingsBecomeTheKernelsFlagsAndDelays) {
    TRs485Portu r;
    r.Zapnout = true;
    r.ZpozdeniPred_ms = 2;
    r.ZpozdeniPo_ms = 3;
    serial_rs485 s = StrukturaRs485(r);
    EXPECT_EQ(s.flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND));
    EXPECT_EQ(s.delay_rts_before_send, 2u);
    EXPECT_EQ(s.delay_rts_after_send, 3u);
    r.RtsPoOdeslani = true;
    s = StrukturaRs485(r);
    EXPECT_EQ(s.flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_AFTER_SEND));
}

} // namespace
