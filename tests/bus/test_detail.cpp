// Codes that explain themselves: for each interface kind's failures to open
// (a missing or busy device, a missing library or entry point, an
// unreachable converter) the dispatcher's detail names the device, library
// or address and the system's reason, while TextChybyRozhrani stays as it is.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "bus/Rozhrani.h"
#include "tools/sim/Simulator.h"

namespace {

// A stand-in library held open by the test, so that its configuration
// outlives the driver's own loading.
class Standin {
  public:
    explicit Standin(const char* cesta) : m_lib(dlopen(cesta, RTLD_NOW | RTLD_LOCAL)) {}
    ~Standin() {
        if (m_lib) dlclose(m_lib);
    }
    bool Nastav(const char* konfigurace) {
        if (!m_lib) return false;
        auto f = reinterpret_cast<int (*)(const char*)>(dlsym(m_lib, "qxsim_configure"));
        return f && f(konfigurace) == 0;
    }

  private:
    void* m_lib;
};

// A UDP port on the loopback that nobody listens on: bound, its number
// taken, closed again.
uint16_t VolnyPortUdp() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

struct Pripad {
    const char* nazev;
    uint8_t druh;
    // Prepares the block and returns the detail expected of the open's code
    // (or, for a converter that opens and then does not answer, of a read).
    std::function<std::string(TPar&)> priprav;
    uint32_t kod;
    bool cteni = false; // the code comes from a read on the opened handle
};

TEST(DetailChyby, OpenFailuresOfEveryKindNameTheirCause) {
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1"));
    qxsim::PtyServer pty(sim);
    std::string chyba;
    ASSERT_TRUE(pty.Start(&chyba)) << chyba;
    // The terminal held by a first open, as another program would hold it.
    TPar drzi;
    drzi.Slot[0] = 3;
    drzi.Slot[1] = 3;
    drzi.Zarizeni.ComPorty[3] = pty.Path();
    HNDL drzitel = nullptr;
    ASSERT_EQ(OtevriRozhrani(KodCOM, &drzitel, drzi), 0u);

    Standin ftdi(QX_FTD2XX_STANDIN), karta1(QX_OX9162_STANDIN), karta4(QX_OX952_STANDIN);
    const uint16_t mrtvyPort = VolnyPortUdp();

    const Pripad pripady[] = {
        {"serial port: missing device", KodCOM,
         [](TPar& p) {
             p.Zarizeni.ComPorty[9] = "/nonexistent/ttyQX";
             return std::string(
                 "113 - Nelze otevřít port COM9 (/nonexistent/ttyQX: No such file or directory)");
         },
         113},
        {"serial port: busy device", KodCOM,
         [&](TPar& p) {
             p.Zarizeni.ComPorty[9] = pty.Path();
             return "113 - Nelze otevřít port COM9 (" + pty.Path() + ": Device or resource busy)";
         },
         113},
        {"serial port: not a serial device", KodCOM,
         [](TPar& p) {
             p.Zarizeni.ComPorty[9] = "/dev/null";
             return std::string(
                 "113 - Nelze otevřít port COM9 (/dev/null: Inappropriate ioctl for device)");
         },
         113},
        {"USB converter: missing library", KodUSB3870,
         [](TPar& p) {
             p.Zarizeni.FTD2XX = "/nonexistent/libftd2xx.so";
             return std::string(
                 "329 - Nelze načíst knihovnu FTD2XX (/nonexistent/libftd2xx.so: cannot open "
                 "shared object file: No such file or directory)");
         },
         329},
        {"USB converter: missing entry point", KodUSB3870,
         [](TPar& p) {
             p.Zarizeni.FTD2XX = QX_FTD2XX_NOLIST;
             return std::string("330 - V knihovně FTD2XX chybí funkce FT_ListDevices (") +
                    QX_FTD2XX_NOLIST + ")";
         },
         330},
        {"USB converter: busy converter", KodUSB3870,
         [&](TPar& p) {
             EXPECT_TRUE(ftdi.Nastav("ftdi=USB-3870,serial=1,opened=1"));
             p.Zarizeni.FTD2XX = QX_FTD2XX_STANDIN;
             return std::string(
                 "314 - USB-3870 module not found (převodník USB-3870 používá jiný program)");
         },
         314},
        {"USB converter: no converter among the devices", KodUSB3870,
         [&](TPar& p) {
             EXPECT_TRUE(ftdi.Nastav("ftdi=FT232R ftdi=FT230X"));
             p.Zarizeni.FTD2XX = QX_FTD2XX_STANDIN;
             return std::string("314 - USB-3870 module not found (mezi zařízeními FTDI (2) není "
                                "převodník USB-3870)");
         },
         314},
        {"LAN converter: unreachable converter", KodQX3870U,
         [&](TPar& p) {
             p.Adresa = "127.0.0.1";
             p.Slot[1] = mrtvyPort;
             p.Slot[2] = 300;
             return "413 - QX-3870 access error (127.0.0.1:" + std::to_string(mrtvyPort) +
                    ": Connection refused)";
         },
         413, true},
        {"LAN converter: no address", KodQX3870U,
         [](TPar&) {
             return std::string("411 - Input parameters error (chybí IP adresa převodníku)");
         },
         411},
        {"PCI-3870: missing library", KodPCI3870,
         [](TPar& p) {
             p.Zarizeni.OX9162 = "/nonexistent/libORBEX_OX9162.so";
             return std::string(
                 "513 - Nelze načíst knihovnu OX9162 (/nonexistent/libORBEX_OX9162.so: cannot open "
                 "shared object file: No such file or directory)");
         },
         513},
        {"PCI-3870: missing entry point", KodPCI3870,
         [](TPar& p) {
             p.Zarizeni.OX9162 = QX_OX9162_BEZIRQ;
             return std::string("516 - V knihovně OX9162 chybí funkce OX9162_IRQ_Wait (") +
                    QX_OX9162_BEZIRQ + ")";
         },
         516},
        {"PCI-3870: no card", KodPCI3870,
         [&](TPar& p) {
             EXPECT_TRUE(karta1.Nastav("ox9162=none"));
             p.Zarizeni.OX9162 = QX_OX9162_STANDIN;
             return std::string("514 - PCI-3870 card not found (knihovna nevidí žádnou kartu)");
         },
         514},
        {"PCI-3890U: missing library", KodPCI3890U,
         [](TPar& p) {
             p.Zarizeni.OX952 = "/nonexistent/libORBEX_OX952.so";
             return std::string(
                 "617 - Nelze načíst knihovnu OX952 (/nonexistent/libORBEX_OX952.so: cannot open "
                 "shared object file: No such file or directory)");
         },
         617},
        {"PCI-3890U: missing entry point", KodPCI3890U,
         [](TPar& p) {
             p.Zarizeni.OX952 = QX_OX952_BEZBAR05;
             return std::string("614 - V knihovně OX952 chybí funkce OX952_BAR05_BaseAdr (") +
                    QX_OX952_BEZBAR05 + ")";
         },
         614},
        {"PCI-3890U: chosen card not there", KodPCI3890U,
         [&](TPar& p) {
             EXPECT_TRUE(karta4.Nastav("ox952=card,bus=2,slot=3"));
             p.Zarizeni.OX952 = QX_OX952_STANDIN;
             p.Slot[0] = 1; // the card at bus 0, slot 0
             return std::string("616 - Selected PCI-3890U card not found (žádná karta PCI-3890U na "
                                "BUS 0, SLOT 0)");
         },
         616},
    };
    for (const Pripad& c : pripady) {
        SCOPED_TRACE(c.nazev);
        TPar par;
        par.Slot[0] = 9;
        par.Slot[1] = 3;
        if (c.druh != KodCOM) par.Slot = {};
        const std::string ocekavano = c.priprav(par);
        HNDL h = nullptr;
        TPricina pricina;
        uint32_t kod = OtevriRozhrani(c.druh, &h, par, &pricina);
        std::string detail;
        if (c.cteni) {
            ASSERT_EQ(kod, 0u);
            ASSERT_EQ(NastavRozhrani(c.druh, h, 9600, 100, 0), 0u);
            uint8_t p = 0, d0 = 0, d1 = 0, d2 = 0, d3 = 0, status = 0;
            TBuffer reply{};
            kod = CtiKanalKod(c.druh, h, 1, 0, 0, p, d0, d1, d2, d3, status, reply.data());
            detail = DetailChybyRozhrani(c.druh, h, kod);
        } else {
            detail = DetailChybyRozhrani(c.druh, h, kod, &pricina);
            // The open's own cause is enough after the state is gone.
            EXPECT_EQ(DetailChyby(c.druh, kod, &pricina), ocekavano);
        }
        EXPECT_EQ(kod, c.kod);
        EXPECT_EQ(detail, ocekavano);
        // The fixed texts stay: the drivers' own codes read as their number.
        if (kod >= 100) {
            EXPECT_EQ(TextChybyRozhrani(c.druh, kod), "neznámý chybový kód");
        }
        if (h) ZavriRozhrani(c.druh, &h);
    }
    ZavriRozhrani(KodCOM, &drzitel);
}

TEST(DetailChyby, CodesWithoutACauseGiveTheDriversOwnText) {
    EXPECT_EQ(DetailChyby(KodCOM, 4, nullptr), "4 - Timeout - no reply");
    EXPECT_EQ(DetailChyby(KodUSB3870, 314, nullptr), "314 - USB-3870 module not found");
    EXPECT_EQ(DetailChyby(KodPCI3870, 529, nullptr), "529 - PCI-3870 card error (command)");
    EXPECT_EQ(DetailChyby(7, 4, nullptr), "4 - neznámý chybový kód");
    // A cause kept for another code does not explain this one.
    TPricina p;
    p.Zapamatuj(113, "Nelze otevřít port COM1", "/dev/ttyS0", ENOENT);
    EXPECT_EQ(DetailChyby(KodCOM, 116, &p), "116 - Library error (ReadFile)");
    EXPECT_EQ(DetailChyby(KodCOM, 0, &p), "0 - OK");
    // Only the parts there are: a name without a reason, a reason without a name.
    p.Zapamatuj(116, {}, "/dev/ttyUSB0", 0);
    EXPECT_EQ(DetailChyby(KodCOM, 116, &p), "116 - Library error (ReadFile) (/dev/ttyUSB0)");
    p.Zapamatuj(116, {}, {}, EIO);
    EXPECT_EQ(DetailChyby(KodCOM, 116, &p), "116 - Library error (ReadFile) (Input/output error)");
}

} // namespace
