// The D2XX library on the kernel's FTDI driver, against USB-3870 converter
// emulators on pseudo-terminals, found through a sysfs and /dev tree built
// for each test (QX_SYSFS, QX_DEV): first its own functions, then the USB
// converter driver through it, then the order in which the driver loads its
// library.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus/Ftd2xx.h"
#include "bus/Rozhrani.h"
#include "bus/Uusb3870.h"
#include "bus/ftd2xx-kernel/SeznamFtdi.h"
#include "tests/common/Proces.h"
#include "tools/usb/UsbPrevodnik.h"
#include "tools/usb/UsbStrom.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using Bytes = std::vector<uint8_t>;

// A converter with its modules behind it, on a pseudo-terminal.
struct Converter {
    explicit Converter(const std::string& items) {
        std::string error;
        EXPECT_TRUE(qxsim::ParseUsbConfig(items, modules, faults, {}, &error)) << error;
        sim.Configure(modules);
        pty.SetFaults(faults);
        EXPECT_TRUE(pty.Plug(&error)) << error;
    }
    qxsim::Config modules;
    std::vector<qxsim::UsbFault> faults;
    qxsim::Simulator sim;
    qxsim::UsbPtyConverter pty{sim};
};

qxsim::UsbSerialDevice Prevodnik(const std::string& serial) {
    qxsim::UsbSerialDevice d;
    d.serial = serial;
    return d;
}

qxsim::UsbSerialDevice JineFtdi() {
    qxsim::UsbSerialDevice d;
    d.product = "FT232R USB UART";
    d.serial = "A10K1234";
    return d;
}

// The twelve functions, looked up in the library as the driver does.
struct Ft {
    decltype(&FT_CreateDeviceInfoList) CreateDeviceInfoList;
    decltype(&FT_GetDeviceInfoDetail) GetDeviceInfoDetail;
    decltype(&FT_Open) Open;
    decltype(&FT_Close) Close;
    decltype(&FT_Read) Read;
    decltype(&FT_Write) Write;
    decltype(&FT_Purge) Purge;
    decltype(&FT_SetTimeouts) SetTimeouts;
    decltype(&FT_GetQueueStatus) GetQueueStatus;
};

class KernelFtdi : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = qxtest::CistaSlozkaTestu("ftdi_kernel_");
        m_tree = std::make_unique<qxsim::UsbTree>(m_root);
        setenv("QX_SYSFS", m_tree->Sysfs().c_str(), 1);
        setenv("QX_DEV", m_tree->Dev().c_str(), 1);
        // Held for the whole test, as the driver loads and releases it.
        m_lib = dlopen(QX_FTD2XX_KERNEL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        auto najdi = [&](const char* jmeno, auto& cil) {
            cil = reinterpret_cast<std::remove_reference_t<decltype(cil)>>(dlsym(m_lib, jmeno));
            ASSERT_NE(cil, nullptr) << jmeno;
        };
        najdi("FT_CreateDeviceInfoList", m_ft.CreateDeviceInfoList);
        najdi("FT_GetDeviceInfoDetail", m_ft.GetDeviceInfoDetail);
        najdi("FT_Open", m_ft.Open);
        najdi("FT_Close", m_ft.Close);
        najdi("FT_Read", m_ft.Read);
        najdi("FT_Write", m_ft.Write);
        najdi("FT_Purge", m_ft.Purge);
        najdi("FT_SetTimeouts", m_ft.SetTimeouts);
        najdi("FT_GetQueueStatus", m_ft.GetQueueStatus);
        m_par.Zarizeni.FTD2XX = QX_FTD2XX_KERNEL;
        m_par.Slot[2] = 1000; // converter answer wait, ms: margin for a busy machine
    }
    void TearDown() override {
        for (HNDL& h : m_handles)
            if (h) OvladacUusb3870.Zavri(&h);
        m_converters.clear();
        if (m_lib) dlclose(m_lib);
        unsetenv("QX_SYSFS");
        unsetenv("QX_DEV");
        if (!HasFailure()) fs::remove_all(m_root);
    }

    // A converter as ttyUSB<n>.
    Converter& Plug(int n, const qxsim::UsbSerialDevice& device, const std::string& items) {
        auto c = std::make_unique<Converter>(items);
        std::string error;
        EXPECT_TRUE(m_tree->Plug(n, device, c->pty.Path(), &error)) << error;
        return *(m_converters[n] = std::move(c));
    }
    // A device that is no converter as ttyUSB<n>: a terminal nobody answers on.
    void PlugSilent(int n, const qxsim::UsbSerialDevice& device) {
        m_silent.push_back(std::make_unique<qxsim::PtyServer>(m_nobody));
        ASSERT_TRUE(m_silent.back()->Start());
        ASSERT_TRUE(m_tree->Plug(n, device, m_silent.back()->Path()));
    }

    struct Detail {
        uint32_t status = 99, flags = 0, type = 0, id = 0, loc = 0;
        std::string serial, description;
        FtHandle handle = nullptr;
    };
    Detail Details(uint32_t index) {
        Detail d;
        char serial[FtSerialBytes] = "x", description[FtDescriptionBytes] = "x";
        d.status = m_ft.GetDeviceInfoDetail(index, &d.flags, &d.type, &d.id, &d.loc, serial,
                                            description, &d.handle);
        d.serial = serial;
        d.description = description;
        return d;
    }
    uint32_t Count() {
        uint32_t n = 99;
        EXPECT_EQ(m_ft.CreateDeviceInfoList(&n), FtOk);
        return n;
    }

    // Opens the driver into a new handle slot; its code.
    uint32_t OpenDriver(HNDL*& h) {
        m_handles.push_back(nullptr);
        h = &m_handles.back();
        return OvladacUusb3870.Otevri(h, m_par, nullptr);
    }

    struct Read {
        uint32_t kod;
        uint8_t status, d[4];
    };
    Read Channel(HNDL h, uint8_t address) {
        Read r{};
        uint8_t parametr = 0;
        TBuffer reply{};
        r.kod = CtiKanalKod(KodUSB3870, h, address, 0, 0, parametr, r.d[0], r.d[1], r.d[2], r.d[3],
                            r.status, reply.data());
        return r;
    }

    fs::path m_root;
    std::unique_ptr<qxsim::UsbTree> m_tree;
    std::map<int, std::unique_ptr<Converter>> m_converters;
    qxsim::Simulator m_nobody;
    std::vector<std::unique_ptr<qxsim::PtyServer>> m_silent;
    void* m_lib = nullptr;
    Ft m_ft{};
    TPar m_par;
    std::deque<HNDL> m_handles; // stable addresses for the driver's handle out-parameter
};

// ---------------------------------------------------------------------------
// The library's own functions

TEST_F(KernelFtdi, ListsFtdiPortsInNameOrderAndPassesOtherUsbSerialOver) {
    Plug(10, Prevodnik("Q10"), "");
    qxsim::UsbSerialDevice pl2303;
    pl2303.product = "USB-Serial Controller";
    pl2303.vid = 0x067b;
    pl2303.pid = 0x2303;
    pl2303.driver = "pl2303";
    ASSERT_TRUE(m_tree->Plug(1, pl2303, "/nonexistent"));
    PlugSilent(2, JineFtdi());
    qxsim::UsbSerialDevice fast = Prevodnik("Q0");
    fast.high_speed = true;
    Plug(0, fast, "");

    ASSERT_EQ(Count(), 3u);
    struct Expect {
        const char* description;
        const char* serial;
        uint32_t flags;
    };
    const Expect expect[] = {{"USB-3870", "Q0", FtFlagHighSpeed},
                             {"FT232R USB UART", "A10K1234", 0},
                             {"USB-3870", "Q10", 0}}; // ttyUSB2 before ttyUSB10
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Detail d = Details(i);
        EXPECT_EQ(d.status, FtOk);
        EXPECT_EQ(d.description, expect[i].description);
        EXPECT_EQ(d.serial, expect[i].serial);
        EXPECT_EQ(d.flags & ~FtFlagHoldUnknown, expect[i].flags);
        EXPECT_EQ(d.id, 0x04036001u);
        EXPECT_EQ(d.handle, nullptr);
    }
    EXPECT_EQ(Details(3).status, FtDeviceNotFound);
}

TEST_F(KernelFtdi, SysfsLayouts) {
    // A port without a driver link counts by FTDI's vendor id; one bound to
    // another driver does not, whatever its vendor id; a dangling entry is
    // passed over.
    qxsim::UsbSerialDevice bez = Prevodnik("N1");
    bez.driver = "";
    ASSERT_TRUE(m_tree->Plug(0, bez, "/x"));
    qxsim::UsbSerialDevice cizi = Prevodnik("N2");
    cizi.vid = 0x1a86;
    cizi.driver = "";
    ASSERT_TRUE(m_tree->Plug(1, cizi, "/x"));
    qxsim::UsbSerialDevice jiny_ovladac = Prevodnik("N3");
    jiny_ovladac.driver = "cp210x";
    ASSERT_TRUE(m_tree->Plug(2, jiny_ovladac, "/x"));
    ASSERT_TRUE(m_tree->Plug(3, Prevodnik("N4"), "/x"));
    fs::remove_all(fs::path(m_tree->LatencyTimer(3)).parent_path().parent_path().parent_path());

    const std::vector<TFtdiPort> porty = SeznamFtdi(m_tree->Sysfs(), m_tree->Dev());
    ASSERT_EQ(porty.size(), 1u);
    EXPECT_EQ(porty[0].Jmeno, "ttyUSB0");
    EXPECT_EQ(porty[0].Serial, "N1");
    EXPECT_EQ(porty[0].Uzel, m_tree->Dev() + "/ttyUSB0");
    EXPECT_EQ(porty[0].Vyrobce, "FTDI");

    EXPECT_TRUE(SeznamFtdi((m_root / "none").string(), m_tree->Dev()).empty());
}

TEST_F(KernelFtdi, OpenSetsTheLineAndTheLatencyTimer) {
    Converter& c = Plug(0, Prevodnik("Q1"), "");
    ASSERT_EQ(Count(), 1u);
    FtHandle h = nullptr;
    ASSERT_EQ(m_ft.Open(0, &h), FtOk);
    EXPECT_EQ(qxtest::Precti(m_tree->LatencyTimer(0)), "1\n");

    // Raw, 9600 8N1, no flow control: what the chip has after power-on.
    termios t{};
    ASSERT_TRUE(c.pty.TerminalSettings(t));
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    EXPECT_EQ(Details(0).flags & FtFlagOpened, FtFlagOpened);
    EXPECT_EQ(Details(0).handle, h);
    FtHandle again = nullptr;
    EXPECT_EQ(m_ft.Open(0, &again), FtDeviceNotOpened);
    EXPECT_EQ(m_ft.Close(h), FtOk);
    EXPECT_EQ(m_ft.Close(h), FtInvalidHandle);
    EXPECT_EQ(Details(0).flags & FtFlagOpened, 0u);

    // A latency timer that cannot be written does not stop the open.
    fs::remove(m_tree->LatencyTimer(0));
    fs::create_directory(m_tree->LatencyTimer(0));
    ASSERT_EQ(m_ft.Open(0, &h), FtOk);
    EXPECT_EQ(m_ft.Close(h), FtOk);

    EXPECT_EQ(m_ft.Open(1, &h), FtDeviceNotFound);
    EXPECT_EQ(m_ft.Open(-1, &h), FtDeviceNotFound);
}

TEST_F(KernelFtdi, AnotherProgramHoldingThePortShowsAsOpened) {
    Plug(0, Prevodnik("Q1"), "");
    ASSERT_EQ(Count(), 1u);
    // Another program that holds the port as this library and the serial
    // driver do: an exclusive open and a lock (the lock keeps out root too).
    // It says it holds the port through one pipe and lets go when the other
    // is closed.
    int drzi[2], pust[2];
    ASSERT_EQ(pipe2(drzi, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(pust, O_CLOEXEC), 0);
    const std::string uzel = m_tree->Dev() + "/ttyUSB0";
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing of this process but the two pipe ends: not the emulators'
        // terminals, nor the pipe's other end.
        for (int i = 3; i < 1024; ++i)
            if (i != drzi[1] && i != pust[0]) close(i);
        const int fd = ::open(uzel.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        const char ok = fd >= 0 && ioctl(fd, TIOCEXCL) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        (void)!write(drzi[1], &ok, 1);
        char c;
        (void)!read(pust[0], &c, 1);
        // The exclusive hold is the terminal's and would outlast the close
        // while the emulator keeps the terminal open.
        ioctl(fd, TIOCNXCL);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    close(drzi[1]);
    close(pust[0]);
    char ok = 0;
    ASSERT_EQ(read(drzi[0], &ok, 1), 1);
    close(drzi[0]);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Details(0).flags & FtFlagOpened, FtFlagOpened);
    FtHandle h = nullptr;
    EXPECT_EQ(m_ft.Open(0, &h), FtDeviceNotOpened);
    // It lets go and ends.
    close(pust[1]);
    ASSERT_EQ(qxtest::PockejNaProces(pid), 0);
    EXPECT_EQ(Details(0).flags & FtFlagOpened, 0u);
    ASSERT_EQ(m_ft.Open(0, &h), FtOk);
    EXPECT_EQ(m_ft.Close(h), FtOk);
}

// Whether a program holds a device is read from /proc, never by opening
// the device: listing and asking for details open no node. A /proc whose
// processes cannot all be read leaves it unknown, which is not "opened".
TEST_F(KernelFtdi, ListingOpensNoDeviceAndUnknownHoldIsSaid) {
    PlugSilent(0, JineFtdi());
    Plug(1, Prevodnik("Q1"), "");
    const int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(in, 0);
    for (const char* j : {"/ttyUSB0", "/ttyUSB1"})
        ASSERT_GE(inotify_add_watch(in, (m_tree->Dev() + j).c_str(), IN_OPEN), 0) << j;
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(Details(0).flags & FtFlagOpened, 0u);
    EXPECT_EQ(Details(1).flags & FtFlagOpened, 0u);
    alignas(inotify_event) char buf[1024];
    EXPECT_LT(read(in, buf, sizeof buf), 0) << "a node was opened";
    close(in);

    const fs::path proc = m_root / "proc";
    fs::create_directories(proc);
    std::ofstream(proc / "42") << ""; // not a folder: its fd cannot be read
    fs::create_directories(proc / "43");
    std::ofstream(proc / "43/fd") << "";
    setenv("QX_PROC", proc.c_str(), 1);
    const uint32_t flags = Details(1).flags;
    unsetenv("QX_PROC");
    EXPECT_EQ(flags & (FtFlagOpened | FtFlagHoldUnknown), FtFlagHoldUnknown);
}

TEST_F(KernelFtdi, ReadWriteTimeoutsQueueAndPurge) {
    Converter& c = Plug(0, Prevodnik("Q1"), "usbfault=tail,n=7");
    ASSERT_EQ(Count(), 1u);
    FtHandle h = nullptr;
    ASSERT_EQ(m_ft.Open(0, &h), FtOk);
    ASSERT_EQ(m_ft.SetTimeouts(h, 150, 1000), FtOk);

    // Nothing comes: the read ends at its timeout with what it has.
    uint8_t buf[128];
    uint32_t n = 99;
    const auto t0 = Clock::now();
    EXPECT_EQ(m_ft.Read(h, buf, 10, &n), FtOk);
    EXPECT_EQ(n, 0u);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(149));

    // The identification request; its 50-byte answer and 7 stray bytes.
    uint8_t ident[16];
    ASSERT_EQ(UsbSestavZpravu(UsbPrikazIdentifikace, 0, nullptr, 0, ident), 16u);
    ASSERT_EQ(m_ft.Write(h, ident, 16, &n), FtOk);
    EXPECT_EQ(n, 16u);
    uint32_t waiting = 0;
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (waiting < 57 && Clock::now() < limit) {
        ASSERT_EQ(m_ft.GetQueueStatus(h, &waiting), FtOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(waiting, 57u);
    ASSERT_EQ(m_ft.Read(h, buf, 50, &n), FtOk);
    ASSERT_EQ(n, 50u);
    uint8_t out[UsbMaxPayload + 1];
    EXPECT_EQ(UsbRozeberOdpoved(buf, 50, 0, out), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), "USB-3870    1.20");
    // The stray bytes are dropped by a purge of the receive side.
    ASSERT_EQ(m_ft.GetQueueStatus(h, &waiting), FtOk);
    EXPECT_EQ(waiting, 7u);
    EXPECT_EQ(m_ft.Purge(h, FtPurgeRx | FtPurgeTx), FtOk);
    ASSERT_EQ(m_ft.GetQueueStatus(h, &waiting), FtOk);
    EXPECT_EQ(waiting, 0u);

    // Unplugged: every call on the handle says so, none hangs.
    c.pty.Unplug();
    EXPECT_EQ(m_ft.GetQueueStatus(h, &waiting), FtIoError);
    EXPECT_EQ(m_ft.Read(h, buf, 10, &n), FtIoError);
    EXPECT_EQ(m_ft.Write(h, ident, 16, &n), FtIoError);
    EXPECT_EQ(m_ft.Purge(h, FtPurgeRx), FtIoError);
    EXPECT_EQ(m_ft.Close(h), FtOk);

    // Handles it never gave out.
    int foreign = 0;
    EXPECT_EQ(m_ft.Read(&foreign, buf, 1, &n), FtInvalidHandle);
    EXPECT_EQ(m_ft.GetQueueStatus(nullptr, &waiting), FtInvalidHandle);
}

// ---------------------------------------------------------------------------
// The USB converter driver through the library

TEST_F(KernelFtdi, DriverTakesFreeConvertersAndPassesTheOtherDeviceOver) {
    PlugSilent(0, JineFtdi());
    Plug(1, Prevodnik("1001"), "module=1,format=uint32,value=1");
    Plug(2, Prevodnik("1002"), "module=1,format=uint32,value=2");

    HNDL* a = nullptr;
    ASSERT_EQ(OpenDriver(a), 0u);
    EXPECT_EQ(Channel(*a, 1).d[0], 1); // the first converter, not the FT232R before it
    ASSERT_EQ(Count(), 3u);
    EXPECT_EQ(Details(0).flags & FtFlagOpened, 0u);
    EXPECT_EQ(Details(1).flags & FtFlagOpened, FtFlagOpened); // reported as opened
    EXPECT_EQ(Details(2).flags & FtFlagOpened, 0u);

    HNDL* b = nullptr;
    ASSERT_EQ(OpenDriver(b), 0u);
    EXPECT_EQ(Channel(*b, 1).d[0], 2); // the opened one is passed over
    HNDL* c = nullptr;
    EXPECT_EQ(OpenDriver(c), 314u); // none free
    EXPECT_EQ(*c, nullptr);

    // By serial number: the second converter once it is free again.
    ASSERT_EQ(OvladacUusb3870.Zavri(b), 0u);
    m_par.Slot[0] = 1;
    m_par.Slot[1] = 1002;
    ASSERT_EQ(OpenDriver(c), 0u);
    EXPECT_EQ(Channel(*c, 1).d[0], 2);
}

TEST_F(KernelFtdi, ChannelReads) {
    Plug(0, Prevodnik("Q1"),
         "module=1,format=uint32,value=1234 module=2,format=float32,value=21.5,decimals=2 "
         "module=3,format=bool32,source=bits,value=0xA5 "
         "module=4,format=uint32,value=7 fault=4,kind=silence");
    HNDL* h = nullptr;
    ASSERT_EQ(OpenDriver(h), 0u);
    ASSERT_EQ(NastavRozhrani(KodUSB3870, *h, 115200, 200, 1), 0u);
    struct Case {
        const char* name;
        uint8_t address;
        uint32_t kod;
        std::array<uint8_t, 4> data;
    };
    const Case cases[] = {
        {"uint32", 1, 0, qxsim::EncodeValue(qxsim::Format::Uint32, 1234, 0)},
        {"float32", 2, 0, qxsim::EncodeValue(qxsim::Format::Float32, 21.5, 2)},
        {"bool32", 3, 0, qxsim::EncodeValue(qxsim::Format::Bool32, 0xA5, 0)},
        // No reply within the timeout, as through the stand-in library.
        {"silent module", 4, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = Channel(*h, c.address);
        EXPECT_EQ(r.kod, c.kod);
        EXPECT_EQ(r.status, static_cast<uint8_t>(c.kod));
        EXPECT_EQ(Bytes(r.d, r.d + 4), Bytes(c.data.begin(), c.data.end()));
    }
}

TEST_F(KernelFtdi, ConverterUnpluggedAndPluggedBack) {
    Converter& c = Plug(0, Prevodnik("Q1"), "module=5,format=uint32,value=42");
    HNDL* h = nullptr;
    ASSERT_EQ(OpenDriver(h), 0u);
    EXPECT_EQ(Channel(*h, 5).kod, 0u);

    // Pulled out: the terminal hangs up, the node and its folders go.
    c.pty.Unplug();
    m_tree->Unplug(0);
    const Read r = Channel(*h, 5);
    EXPECT_EQ(r.kod, 314u);
    EXPECT_EQ(Bytes(r.d, r.d + 4), Bytes(4, 0));

    // Back in, under another name while the old one is still held: taken up
    // by the same handle.
    std::string error;
    ASSERT_TRUE(c.pty.Plug(&error)) << error;
    ASSERT_TRUE(m_tree->Plug(1, Prevodnik("Q1"), c.pty.Path()));
    const Read back = Channel(*h, 5);
    EXPECT_EQ(back.kod, 0u);
    EXPECT_EQ(back.d[0], 42);
}

TEST_F(KernelFtdi, ConverterThatCannotBeOpenedGives320) {
    // A node the library may not open as a port (here: no terminal at all;
    // for a user outside the group dialout, no permission) is not taken for
    // one that another program holds: the open itself fails.
    const fs::path file = m_root / "not-a-terminal";
    std::ofstream(file) << "x";
    ASSERT_TRUE(m_tree->Plug(0, Prevodnik("Q1"), file.string()));
    ASSERT_EQ(Count(), 1u);
    EXPECT_EQ(Details(0).flags & FtFlagOpened, 0u);
    HNDL* h = nullptr;
    EXPECT_EQ(OpenDriver(h), 320u);
    EXPECT_EQ(*h, nullptr);
}

// ---------------------------------------------------------------------------
// Which library the driver loads

TEST_F(KernelFtdi, LoadingOrder) {
    Plug(0, Prevodnik("Q1"), "module=5,format=uint32,value=42");
    struct Case {
        const char* name;
        std::string ftd2xx;
        std::string jadro;
        uint32_t kod;
    };
    const Case cases[] = {
        {"the named file", QX_FTD2XX_KERNEL, "", 0},
        {"no vendor library: the one on the kernel driver", "/nonexistent/libftd2xx.so",
         QX_FTD2XX_KERNEL, 0},
        {"neither", "/nonexistent/libftd2xx.so", "/nonexistent/libqx-ftd2xx-kernel.so", 329},
        {"no second library", "/nonexistent/libftd2xx.so", "", 329},
        {"a vendor library that lacks a function is not passed over", QX_FTD2XX_NOLIST,
         QX_FTD2XX_KERNEL, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_par.Zarizeni.FTD2XX = c.ftd2xx;
        m_par.Zarizeni.FTD2XXJadro = c.jadro;
        HNDL* h = nullptr;
        EXPECT_EQ(OpenDriver(h), c.kod);
        if (c.kod == 0) {
            EXPECT_EQ(Channel(*h, 5).d[0], 42);
            EXPECT_EQ(OvladacUusb3870.Zavri(h), 0u);
        }
        EXPECT_EQ(*h, nullptr);
    }
}

} // namespace
