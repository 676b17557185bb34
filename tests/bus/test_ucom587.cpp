// The serial port driver end to end: the module simulator answers on a
// pseudo-terminal, the driver reaches it through the dispatcher by a COM
// number mapped to the terminal's path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bus/Rozhrani.h"
#include "bus/Ucom587.h"
#include "tests/bus/LinkaCom.h"
#include "tools/sim/Simulator.h"

namespace {

using namespace std::chrono;

TEST(Ucom587, OpenRejectsPortNumbersAndMissingDevices) {
    struct Case {
        uint32_t com;
        std::string cesta;
        uint32_t kod;
    };
    const Case cases[] = {
        {0, "/dev/null", 111},
        {256, "/dev/null", 111},
        {7, "/nonexistent/ttyQX", 113},
        {7, "/dev/null", 113}, // not a terminal
    };
    for (const Case& c : cases) {
        int sentinel = 0;
        HNDL h = &sentinel;
        TPar p = ParPortu(c.cesta, c.com);
        EXPECT_EQ(OtevriRozhrani(Com, &h, p), c.kod) << c.com << " " << c.cesta;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(OvladacUcom587.Otevri(nullptr, ParPortu("/dev/null"), nullptr), 112u);
}

TEST(Ucom587, DefaultDevicePathFollowsThePortNumber) {
    // Without a "COM12" key port 12 is /dev/ttyS11.
    TZarizeni z;
    EXPECT_EQ(z.CestaPortu(12), "/dev/ttyS11");
}

TEST(Ucom587, PortIsHeldExclusively) {
    Linka l("module=5");
    ASSERT_EQ(l.Otevri(), 0u);
    HNDL druhy = nullptr;
    EXPECT_EQ(OtevriRozhrani(Com, &druhy, ParPortu(l.server->Path())), 113u);
    EXPECT_EQ(druhy, nullptr);
    // Closed, it can be opened again.
    EXPECT_EQ(ZavriRozhrani(Com, &l.h), 0u);
    EXPECT_EQ(l.h, nullptr);
    EXPECT_EQ(OtevriRozhrani(Com, &druhy, ParPortu(l.server->Path())), 0u);
    EXPECT_EQ(ZavriRozhrani(Com, &druhy), 0u);
}

// Another program holds the port (its lock): our open is refused and must not
// leave the port in exclusive mode, which would lock that program out of its
// own port. Our close gives the exclusive mode back too.
TEST(Ucom587, ExclusiveModeIsTakenOnlyWithTheLockAndGivenBack) {
    Linka l("module=5");
    const int jiny = ::open(l.server->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(jiny, 0);
    // Only the kernel tells the mode: qemu-user (a board's build tested on
    // another machine) does not pass TIOCGEXCL on.
    if (int v = -1; ::ioctl(jiny, TIOCGEXCL, &v) != 0 && errno == ENOSYS) {
        ::close(jiny);
        GTEST_SKIP() << "TIOCGEXCL is not supported here (a user-mode emulator)";
    }
    auto vyhradni = [&] {
        int v = -1;
        EXPECT_EQ(::ioctl(jiny, TIOCGEXCL, &v), 0);
        return v;
    };
    ASSERT_EQ(::flock(jiny, LOCK_EX | LOCK_NB), 0);
    HNDL h = nullptr;
    EXPECT_EQ(OtevriRozhrani(Com, &h, ParPortu(l.server->Path())), 113u);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(vyhradni(), 0);

    ASSERT_EQ(::flock(jiny, LOCK_UN), 0);
    ASSERT_EQ(l.Otevri(), 0u);
    EXPECT_EQ(vyhradni(), 1);
    EXPECT_EQ(ZavriRozhrani(Com, &l.h), 0u);
    EXPECT_EQ(vyhradni(), 0);
    ::close(jiny);
}

TEST(Ucom587, LineFormatForEachParityMode) {
    struct Case {
        uint32_t parita;
        tcflag_t bity;
    };
    const Case cases[] = {
        {0, PARENB}, {1, PARENB}, {2, PARENB | PARODD}, {3, 0}, {7, PARENB},
    };
    for (const Case& c : cases) {
        termios t{};
        t.c_iflag = IXON | IXOFF | ICRNL | INPCK;
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_cflag = CRTSCTS | CS7 | HUPCL;
        ASSERT_TRUE(NastavTermios(t, 19200, c.parita));
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.bity) << c.parita;
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_TRUE(t.c_cflag & CSTOPB);
        EXPECT_TRUE(t.c_cflag & CREAD);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        EXPECT_EQ(t.c_iflag, 0u); // no parity check, no XON/XOFF, no translation
        EXPECT_EQ(t.c_oflag, 0u);
        EXPECT_EQ(t.c_lflag, 0u);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
        EXPECT_EQ(cfgetispeed(&t), speed_t(B19200));
    }
    termios t{};
    EXPECT_FALSE(NastavTermios(t, 14400, 0));
}

// How long bytes still queued after a write take to leave the port: the
// driver sleeps that long before it drains, so a wrong figure either cuts the
// wait short (more rounds) or stretches every transaction.
TEST(Ucom587, LineTimeOfQueuedBytes) {
    struct Case {
        std::size_t bajtu;
        uint32_t baud, bitu;
        uint64_t us;
    };
    const Case cases[] = {
        {10, 115200, 12, 1042}, // a basic request: 1041.7 us, rounded up
        {10, 115200, 11, 955},  // the same without parity
        {10, 9600, 12, 12'500},     {266, 9600, 12, 332'500}, // a 0xCD request
        {522, 600, 12, 10'440'000}, // the longest frame at the slowest rate
        {1, 600, 11, 18'334},       {0, 9600, 12, 0},         {10, 0, 12, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DobaNaLince_us(c.bajtu, c.baud, c.bitu), c.us)
            << c.bajtu << " B at " << c.baud << " Bd";
    // start, 8 data, parity unless mode 3, 2 stop
    for (uint32_t parita : {0u, 1u, 2u, 7u})
        EXPECT_EQ(BituNaZnak(parita), 12u) << parita;
    EXPECT_EQ(BituNaZnak(3), 11u);
}

TEST(Ucom587, SettingsOnThePort) {
    // Even parity, which a pseudo-terminal cannot carry, still opens and sets
    // up again; no parity is carried exactly.
    for (uint32_t parita : {0u, 2u, 3u}) {
        Linka l("module=5");
        ASSERT_EQ(l.Otevri(parita), 0u) << parita;
        ASSERT_EQ(NastavRozhrani(Com, l.h, 19200, 500, 3), 0u) << parita;
        ASSERT_EQ(NastavRozhrani(Com, l.h, 19200, 500, 3), 0u) << parita;
        termios t{};
        ASSERT_EQ(tcgetattr(l.Fd(), &t), 0);
        EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | CRTSCTS), tcflag_t(CS8 | CSTOPB));
        if (parita == 3) {
            EXPECT_FALSE(t.c_cflag & PARENB);
        }
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL), 0u);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
        EXPECT_EQ(l.Prenos(Pozadavek(5)).kod, 0u);
    }
}

TEST(Ucom587, TransactionsAgainstInjectedFaults) {
    struct Case {
        const char* name;
        const char* config;
        uint32_t timeout, opak;
        uint32_t kod, opak_made, status;
        std::array<uint8_t, 4> data;
    };
    const Case cases[] = {
        {"plain reply",
         "module=5,format=uint32,value=0x40302010",
         200,
         2,
         0,
         0,
         0,
         {0x10, 0x20, 0x30, 0x40}},
        {"float32 value",
         "module=5,format=float32,value=-123.45,decimals=2",
         200,
         2,
         0,
         0,
         0,
         {0x39, 0x30, 0x80, 0x02}},
        {"bool32 pattern",
         "module=5,format=bool32,source=bits,value=0xA5A5",
         200,
         2,
         0,
         0,
         0,
         {0xA5, 0xA5, 0, 0}},
        {"stray bytes first",
         "module=5,format=uint32,value=7 fault=5,kind=garbage,n=5",
         200,
         0,
         0,
         0,
         0,
         {7, 0, 0, 0}},
        {"false start",
         "module=5,format=uint32,value=7 fault=5,kind=falsestart",
         200,
         0,
         0,
         0,
         0,
         {7, 0, 0, 0}},
        {"module error status",
         "module=5,format=uint32,value=7 fault=5,kind=error,n=0x81",
         200,
         0,
         0,
         0,
         0x81,
         {7, 0, 0, 0}},
        {"late within the timeout",
         "module=5,format=uint32,value=7 fault=5,kind=late,n=30",
         400,
         0,
         0,
         0,
         0,
         {7, 0, 0, 0}},
        {"wrong CRC every time", "module=5 fault=5,kind=crc", 200, 2, 9, 2, 0, {}},
        {"silent module", "module=5 fault=5,kind=silence", 100, 2, 4, 2, 0, {}},
        {"no such module", "module=6", 100, 1, 4, 1, 0, {}},
        {"truncated reply", "module=5 fault=5,kind=truncated,n=9", 100, 0, 4, 0, 0, {}},
        {"late beyond the timeout", "module=5 fault=5,kind=late,n=400", 100, 0, 4, 0, 0, {}},
        {"answers the second attempt",
         "module=5,format=uint32,value=9 fault=5,kind=silence,count=1",
         100,
         2,
         0,
         1,
         0,
         {9, 0, 0, 0}},
        {"CRC right on the third",
         "module=5,format=uint32,value=9 fault=5,kind=crc,count=2",
         100,
         2,
         0,
         2,
         0,
         {9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Linka l(c.config);
        ASSERT_EQ(l.Otevri(3), 0u) << c.name;
        ASSERT_EQ(NastavRozhrani(Com, l.h, 115200, c.timeout, c.opak), 0u) << c.name;
        const auto t0 = steady_clock::now();
        Vysledek v = l.Prenos(Pozadavek(5));
        const auto ms = duration_cast<milliseconds>(steady_clock::now() - t0).count();
        EXPECT_EQ(v.vraceno, c.kod) << c.name;
        EXPECT_EQ(v.kod, c.kod) << c.name;
        EXPECT_EQ(v.status, c.status) << c.name;
        EXPECT_EQ((std::array<uint8_t, 4>{v.reply[0], v.reply[1], v.reply[2], v.reply[3]}), c.data)
            << c.name;
        const TZprava& z = l.Diag().Diag_PosledniZ[0];
        EXPECT_EQ(z.StatusP, c.kod) << c.name;
        EXPECT_EQ(z.Opak, c.opak_made) << c.name;
        EXPECT_EQ(z.StatusR, c.status) << c.name;
        if (c.kod == 4) { // every attempt waited out its timeout
            EXPECT_GE(ms, static_cast<long>((c.opak_made + 1) * c.timeout)) << c.name;
        }
        if (c.kod != 0) {
            // A failed transaction clears the whole reply buffer.
            EXPECT_EQ(v.reply, TBuffer{}) << c.name;
        }
    }
}

TEST(Ucom587, LongFrames) {
    Linka l("module=5,format=uint32,value=0x04030201");
    ASSERT_EQ(l.Otevri(3), 0u);
    ASSERT_EQ(NastavRozhrani(Com, l.h, 115200, 500, 0), 0u);
    struct Case {
        uint8_t funkce;
        std::size_t data_bytes; // of the reply
    };
    const Case cases[] = {{0xCA, 16}, {0xCC, 260}, {0xCD, 4}, {0xCE, 516}, {0xCF, 4}};
    for (const Case& c : cases) {
        TBuffer req = Pozadavek(5, c.funkce, 1);
        // A long write carries its data; the module only answers when the CRC
        // over all of it is right.
        for (std::size_t i = 8; i < 520; ++i)
            req[i] = static_cast<uint8_t>(i * 3);
        Vysledek v;
        v.reply.fill(0xEE);
        v.vraceno = PrenosRozhrani(Com, l.h, req.data(), v.reply.data(), &v.status, &v.kod);
        ASSERT_EQ(v.kod, 0u) << int(c.funkce);
        EXPECT_EQ(v.reply[0], 1);
        EXPECT_EQ(v.reply[3], 4);
        // The simulator counts the long data up from byte 4 of the data.
        const std::size_t kopie = std::min<std::size_t>(c.data_bytes, 260);
        for (std::size_t i = 4; i < kopie; ++i)
            ASSERT_EQ(v.reply[i], static_cast<uint8_t>(i)) << int(c.funkce) << " " << i;
        // 260 bytes reach the caller, whatever their source; the rest stays.
        EXPECT_EQ(v.reply[259], c.data_bytes > 259 ? 259 % 256 : 0) << int(c.funkce);
        EXPECT_EQ(v.reply[260], 0xEE) << int(c.funkce);
    }
}

TEST(Ucom587, OneChannelReadThroughTheDispatcher) {
    Linka l("module=5,perif=2,format=uint32,value=0x40302010,status=0x81");
    ASSERT_EQ(l.Otevri(3), 0u);
    uint8_t parametr = 0, d0 = 1, d1 = 2, d2 = 3, d3 = 4, status = 99;
    TBuffer reply{};
    CtiKanal(Com, l.h, 5, 0, 2, parametr, d0, d1, d2, d3, status, reply.data());
    EXPECT_EQ(l.Diag().Diag_AktualniZ.Vyslano, (TPole16{5, 0, 2, 0, 1, 2, 3, 4}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parametr, 0x81);
    EXPECT_EQ((std::array<uint8_t, 4>{d0, d1, d2, d3}),
              (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0x40}));

    // A failed read zeroes the parameter and data bytes.
    ASSERT_EQ(NastavRozhrani(Com, l.h, 9600, 50, 0), 0u);
    CtiKanal(Com, l.h, 6, 0, 2, parametr, d0, d1, d2, d3, status, reply.data());
    EXPECT_EQ(status, 4);
    EXPECT_EQ((std::array<uint8_t, 5>{parametr, d0, d1, d2, d3}), (std::array<uint8_t, 5>{}));
}

TEST(Ucom587, JournalAfterMixedTransactions) {
    // At 9600 Bd a basic exchange takes 20 characters of 12 bits: 25 ms.
    Linka l("module=5,format=uint32,source=counter,value=100 fault=5,kind=crc,after=2,count=1 "
            "line=9600");
    ASSERT_EQ(l.Otevri(3), 0u);
    ASSERT_EQ(NastavRozhrani(Com, l.h, 9600, 100, 0), 0u);
    const uint32_t ocekavane[] = {0, 0, 9, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(l.Prenos(Pozadavek(5)).kod, ocekavane[i]) << i;
    const TDataZaklad& d = l.Diag();
    EXPECT_EQ(d.Diag_CelkemSend, 4u);
    EXPECT_EQ(d.Diag_CelkemChyb, 1u);
    EXPECT_DOUBLE_EQ(d.Diag_Chybovost, 25.0);
    EXPECT_EQ(d.Diag_PosledniZ[0].Index, 3u);
    EXPECT_EQ(d.Diag_PosledniZ[0].Prijato[0], 103); // the counter's fourth value
    EXPECT_EQ(d.Diag_PosledniZ[1].StatusP, 9u);
    EXPECT_EQ(d.Diag_ChyboveZ[0].Index, 2u);
    EXPECT_EQ(d.Diag_ChyboveZ[0].Prijato, TPole16{});
    EXPECT_EQ(d.Diag_ChyboveZ[1], TZprava{});
    for (int i = 0; i < 4; ++i) {
        const TZprava& z = d.Diag_PosledniZ[i];
        EXPECT_EQ(z.Doba485, z.DobaRoz);
        EXPECT_GE(z.DobaRoz, 240u); // tenths of a millisecond
        ASSERT_GE(z.Cas.size(), 4u);
        EXPECT_EQ(z.Cas[z.Cas.size() - 4], '.');
        EXPECT_FALSE(z.Datum.empty());
    }
    EXPECT_EQ(d.VerzeDLL, 300u);
    EXPECT_EQ(d.Otevreno, 1u);
    EXPECT_EQ(d.Handle, static_cast<const void*>(l.h));
    EXPECT_FALSE(d.CasSpusteni.empty());
}

TEST(Ucom587, GapBetweenExchanges) {
    Linka l("module=5");
    ASSERT_EQ(l.Otevri(3, 60), 0u);
    ASSERT_EQ(l.Prenos(Pozadavek(5)).kod, 0u);
    const auto t0 = steady_clock::now();
    ASSERT_EQ(l.Prenos(Pozadavek(5)).kod, 0u);
    ASSERT_EQ(l.Prenos(Pozadavek(5)).kod, 0u);
    // Two more requests, each held back until 60 ms after the exchange before.
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 2 * 60 - 2);
}

long CpuMsOfThisThread() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

// Whether the thread sleeps in the kernel. Once the request has reached the
// simulator, the driver sleeps only in the reply's poll: on a
// pseudo-terminal the output queue is empty at once and the drain does not
// wait. (The state, not the system call's number: under qemu-user the
// number is the host's.)
bool Spi(pid_t vlakno) {
    const std::string cesta = "/proc/self/task/" + std::to_string(vlakno) + "/stat";
    FILE* f = std::fopen(cesta.c_str(), "r");
    if (!f) return false;
    char radek[512] = {};
    const bool precteno = std::fgets(radek, sizeof radek, f) != nullptr;
    std::fclose(f);
    // "tid (name) S ...": the state follows the name's closing parenthesis.
    const char* konec = precteno ? std::strrchr(radek, ')') : nullptr;
    return konec && konec[1] == ' ' && konec[2] == 'S';
}

TEST(Ucom587, DeviceVanishingWhileAReplyIsAwaited) {
    Linka l("module=5 fault=5,kind=late,n=5000");
    ASSERT_EQ(l.Otevri(3), 0u);
    ASSERT_EQ(NastavRozhrani(Com, l.h, 9600, 600, 0), 0u);
    // Pulled once the request is on the line and its reply is awaited (the
    // request reaches the simulator while the driver may still be draining:
    // pulled then, the write's end fails, which is another case).
    const pid_t tento = gettid();
    std::thread pull([&] {
        const auto konec = steady_clock::now() + seconds(60);
        while ((l.sim.Requests() < 1 || !Spi(tento)) && steady_clock::now() < konec)
            std::this_thread::sleep_for(milliseconds(1));
        l.server->Stop();
    });
    const long cpu0 = CpuMsOfThisThread();
    const auto t0 = steady_clock::now();
    Vysledek v = l.Prenos(Pozadavek(5));
    const long wall = duration_cast<milliseconds>(steady_clock::now() - t0).count();
    const long cpu = CpuMsOfThisThread() - cpu0;
    pull.join();
    EXPECT_EQ(v.kod, 116u);
    EXPECT_GE(wall, 600);
    // Waiting on a dead device does not spin.
    EXPECT_LT(cpu, wall / 2);
    // Every later transaction reports the loss without a crash.
    for (int i = 0; i < 3; ++i) {
        const uint32_t kod = l.Prenos(Pozadavek(5)).kod;
        EXPECT_TRUE(kod == 114u || kod == 115u || kod == 116u) << kod;
    }
}

// A port that stays away costs each transaction its reply timeout, as a
// silent module does, and is tried again after growing waits: the polling
// thread neither spins nor opens the device dozens of times a second.
TEST(Ucom587, VanishedPortIsTriedAgainWithBackOff) {
    Linka l("module=5,format=uint32,value=1");
    ASSERT_EQ(l.Otevri(3), 0u);
    ASSERT_EQ(NastavRozhrani(Com, l.h, 9600, 100, 0), 0u);
    ASSERT_EQ(l.Prenos(Pozadavek(5)).vraceno, 0u);
    l.server->Stop();
    l.Prenos(Pozadavek(5)); // finds the device gone
    const long cpu0 = CpuMsOfThisThread();
    const auto t0 = steady_clock::now();
    int transakci = 0;
    while (steady_clock::now() - t0 < milliseconds(1000)) {
        EXPECT_NE(l.Prenos(Pozadavek(5)).vraceno, 0u);
        ++transakci;
    }
    const long cpu = CpuMsOfThisThread() - cpu0;
    // One transaction per 100 ms timeout at the most (a slow machine makes
    // fewer), where each used to fail at once.
    EXPECT_LE(transakci, 11);
    EXPECT_LT(cpu, 200);
    // The waits between tries grew from the timeout and stop at the limit.
    const auto& d = *static_cast<TDataCom*>(l.h);
    EXPECT_GE(d.OdkladOtevreni_ms, 400u);
    EXPECT_LE(d.OdkladOtevreni_ms, kNejdelsiOdkladOtevreni_ms);
}

TEST(Ucom587, DeviceBackUnderItsNameIsUsedAgain) {
    // An adapter pulled and plugged in again comes back under the same name:
    // here a link that first points at one simulator, then at another.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qx_ucom_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path link = dir / "ttyQX0";
    qxsim::Simulator sim1, sim2;
    ASSERT_TRUE(sim1.Configure("module=5,format=uint32,value=1"));
    ASSERT_TRUE(sim2.Configure("module=5,format=uint32,value=2"));
    auto s1 = std::make_unique<qxsim::PtyServer>(sim1);
    ASSERT_TRUE(s1->Start());
    std::filesystem::create_symlink(s1->Path(), link);

    HNDL h = nullptr;
    ASSERT_EQ(OtevriRozhrani(Com, &h, ParPortu(link.string(), 7, 3)), 0u);
    // A reply wait with room for a loaded machine: nothing here waits it out.
    ASSERT_EQ(NastavRozhrani(Com, h, 9600, 2000, 0), 0u);
    TBuffer req = Pozadavek(5), reply{};
    uint32_t status = 0, kod = 0;
    EXPECT_EQ(PrenosRozhrani(Com, h, req.data(), reply.data(), &status, &kod), 0u);
    EXPECT_EQ(reply[0], 1);

    s1->Stop();
    const uint32_t ztraceno = PrenosRozhrani(Com, h, req.data(), reply.data(), &status, &kod);
    EXPECT_TRUE(ztraceno == 114u || ztraceno == 115u || ztraceno == 116u) << ztraceno;
    EXPECT_NE(PrenosRozhrani(Com, h, req.data(), reply.data(), &status, &kod), 0u); // still gone

    auto s2 = std::make_unique<qxsim::PtyServer>(sim2);
    ASSERT_TRUE(s2->Start());
    std::filesystem::remove(link);
    std::filesystem::create_symlink(s2->Path(), link);
    // Found again at the next try to open it, within the back-off.
    uint32_t zpet = 1;
    const auto konec = steady_clock::now() + seconds(30);
    while (zpet != 0 && steady_clock::now() < konec)
        zpet = PrenosRozhrani(Com, h, req.data(), reply.data(), &status, &kod);
    EXPECT_EQ(zpet, 0u);
    EXPECT_EQ(reply[0], 2);
    EXPECT_EQ(ZavriRozhrani(Com, &h), 0u);
    std::filesystem::remove_all(dir);
}

} // namespace
