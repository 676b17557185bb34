// The list of serial devices against a sysfs and /dev tree built by the test,
// laid out as the kernel lays it out, with the kernel calls played by a
// recorder; and the RS-485 structure a port's settings give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "bus/Porty.h"
#include "tests/common/Proces.h"

namespace fs = std::filesystem;

namespace {

// The kernel calls of a port driver, by device file name: which ones it
// takes, and what they hold.
struct TPortJadra {
    bool rs485 = false;   // the driver takes the RS-485 mode
    bool zapnuto = false; // ... and it is on
    bool serial = true;   // TIOCGSERIAL answered
    bool nizka = false;   // ASYNC_LOW_LATENCY set
};

class HraneJadro : public TIoctlPortu {
  public:
    std::map<std::string, TPortJadra> porty; // by the name of the open file
    mutable int zapisuRs485 = 0;

    int CtiRs485(int fd, serial_rs485& r) const override {
        const TPortJadra* p = Port(fd);
        if (!p || !p->rs485) return ENOTTY;
        r = serial_rs485{};
        if (p->zapnuto) r.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        return 0;
    }
    int NastavRs485(int fd, serial_rs485&) const override {
        const TPortJadra* p = Port(fd);
        ++zapisuRs485;
        return p && p->rs485 ? 0 : ENOTTY;
    }
    int CtiSerial(int fd, serial_struct& s) const override {
        const TPortJadra* p = Port(fd);
        if (!p || !p->serial) return ENOTTY;
        s = serial_struct{};
        if (p->nizka) s.flags = ASYNC_LOW_LATENCY;
        return 0;
    }
    int NastavSerial(int, serial_struct&) const override { return ENOTTY; }

  private:
    // The device file behind the descriptor: the test's nodes are plain files.
    const TPortJadra* Port(int fd) const {
        std::error_code ec;
        const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        auto it = porty.find(p.filename().string());
        return it == porty.end() ? nullptr : &it->second;
    }
};

class FalesnySystem {
  public:
    explicit FalesnySystem(const fs::path& koren) : m_koren(koren) {
        fs::create_directories(Sys() / "class" / "tty");
        fs::create_directories(Dev() / "serial" / "by-id");
    }
    fs::path Sys() const { return m_koren / "sys"; }
    fs::path Dev() const { return m_koren / "dev"; }
    TKorenySystemu Koreny() const { return {Sys().string(), Dev().string()}; }

    static void Zapis(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text << "\n";
    }

    // A USB serial adapter: the USB device with its attributes, its interface,
    // the usb-serial port (ttyUSB) or the interface itself (ttyACM) as the
    // tty's device, the driver link and the class link.
    void UsbAdapter(const std::string& jmeno, const std::string& usb, const std::string& ovladac,
                    const std::string& vyrobce, const std::string& produkt,
                    const std::string& serial, int latence = -1) {
        const fs::path zarizeni = Sys() / "devices/pci0000:00/0000:00:14.0/usb1" / usb;
        Zapis(zarizeni / "idVendor", "0403");
        Zapis(zarizeni / "idProduct", "6001");
        Zapis(zarizeni / "manufacturer", vyrobce);
        Zapis(zarizeni / "product", produkt);
        if (!serial.empty()) Zapis(zarizeni / "serial", serial);
        const fs::path rozhrani = zarizeni / (usb + ":1.0");
        const bool acm = jmeno.starts_with("ttyACM");
        const fs::path port = acm ? rozhrani : rozhrani / jmeno;
        fs::create_directories(port);
        if (latence >= 0) Zapis(port / "latency_timer", std::to_string(latence));
        fs::create_directories(Sys() / "bus/usb-serial/drivers" / ovladac);
        fs::create_symlink(fs::relative(Sys() / "bus/usb-serial/drivers" / ovladac, port),
                           port / "driver");
        Tty(jmeno, port);
    }

    // A built-in UART of a given type (0: no UART behind the node).
    void Uart(const std::string& jmeno, int typ) {
        const fs::path port = Sys() / "devices/platform/serial8250";
        fs::create_directories(port);
        if (!fs::exists(port / "driver")) {
            fs::create_directories(Sys() / "bus/platform/drivers/serial8250");
            fs::create_symlink(fs::relative(Sys() / "bus/platform/drivers/serial8250", port),
                               port / "driver");
        }
        Tty(jmeno, port);
        Zapis(port / "tty" / jmeno / "type", std::to_string(typ));
    }

    void OdkazById(const std::string& odkaz, const std::string& jmeno) {
        fs::create_symlink("../../" + jmeno, Dev() / "serial" / "by-id" / odkaz);
    }

  private:
    void Tty(const std::string& jmeno, const fs::path& port) {
        const fs::path tty = port / "tty" / jmeno;
        fs::create_directories(tty);
        fs::create_symlink(fs::relative(port, tty), tty / "device");
        fs::create_symlink(fs::relative(tty, Sys() / "class" / "tty"),
                           Sys() / "class" / "tty" / jmeno);
        std::ofstream(Dev() / jmeno).put('\0');
    }
    fs::path m_koren;
};

TEST(SeznamPortu, ByIdNamesFirstThenTheNodesThatExist) {
    FalesnySystem s(qxtest::CistaSlozkaTestu("qx_porty_"));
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
    const std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny(), j);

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
    EXPECT_EQ(TextLatence(ftdi), "16 ms");
    EXPECT_EQ(PopisPortu(ftdi), "FTDI USB-RS485 Cable, s/n A10K5Z, 0403:6001, ftdi_sio");

    EXPECT_EQ(p[1].Ovladac, "cp210x");
    EXPECT_EQ(p[1].Latence_ms, -1);
    EXPECT_EQ(TextLatence(p[1]), "běžná");
    EXPECT_EQ(TextLatence(p[2]), "1 ms (nízká)");
    EXPECT_EQ(p[2].SerioveCislo, "");

    const TSeriovyPort& acm = p[3];
    EXPECT_TRUE(acm.Usb);
    EXPECT_EQ(acm.Ovladac, "cdc_acm");
    EXPECT_EQ(acm.Produkt, "Nano Every");
    EXPECT_EQ(acm.NizkaLatence, -1);
    EXPECT_EQ(TextLatence(acm), "");

    const TSeriovyPort& uart = p[4];
    EXPECT_FALSE(uart.Usb);
    EXPECT_EQ(uart.Ovladac, "serial8250");
    EXPECT_EQ(uart.Rs485, TStavRs485::Vypnuto);
    EXPECT_EQ(TextRs485(uart.Rs485), std::string("k dispozici"));
    EXPECT_EQ(PopisPortu(uart), "serial8250");
}

TEST(SeznamPortu, Rs485StateAndPortsThatCannotBeAsked) {
    FalesnySystem s(qxtest::CistaSlozkaTestu("qx_porty_"));
    s.Uart("ttyS0", 4);
    s.Uart("ttyS1", 4);
    s.Uart("ttyS2", 4);
    HraneJadro j;
    j.porty["ttyS0"] = {true, true, true, false};
    j.porty["ttyS1"] = {true, false, true, false};
    // ttyS2: a node that cannot be opened (no permission).
    fs::permissions(s.Dev() / "ttyS2", fs::perms::none);
    const std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny(), j);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Rs485, TStavRs485::Zapnuto);
    EXPECT_EQ(p[1].Rs485, TStavRs485::Vypnuto);
    // Only the write tells whether the driver takes the mode; it writes back
    // what it read.
    EXPECT_EQ(j.zapisuRs485, 2);
    if (::geteuid() != 0) {
        EXPECT_EQ(p[2].Rs485, TStavRs485::Nezjisteno);
        EXPECT_EQ(p[2].Poznamka, "Permission denied");
    }
}

TEST(SeznamPortu, NoTreeNoPorts) {
    const fs::path k = qxtest::CistaSlozkaTestu("qx_porty_");
    HraneJadro j;
    EXPECT_TRUE(SeznamPortu({(k / "sys").string(), (k / "dev").string()}, j).empty());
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
