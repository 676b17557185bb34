#pragma once
// A sysfs and /dev tree built by a test, laid out as the kernel lays it out
// (USB adapters with their attributes, built-in UARTs, by-id links), and the
// kernel calls of the port drivers played by a recorder: for the list of
// serial devices and the port chooser.

#include <linux/serial.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bus/IoctlPortu.h"
#include "bus/Porty.h"

namespace qxtest {

// The kernel calls of a port driver, by device file name: which ones it
// takes, and what they hold.
struct TPortJadra {
    bool rs485 = false;   // the driver takes the RS-485 mode
    bool zapnuto = false; // ... and it is on
    bool serial = true;   // TIOCGSERIAL answered
    bool nizka = false;   // ASYNC_LOW_LATENCY set
};

namespace fs = std::filesystem;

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

} // namespace qxtest
