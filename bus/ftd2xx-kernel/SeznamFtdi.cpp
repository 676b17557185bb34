/*
 * Lists the FTDI serial ports by walking sysfs's usb-serial device folder: each entry is resolved
 * to its port folder, the USB device folder above it is found, and its attributes are read. Ports
 * are kept if bound to ftdi_sio, or, when the driver link cannot be read, if their vendor is 0403.
 * The result is then sorted in natural name order. Root folders come from environment variables
 * with standard defaults, and file errors skip or end the walk rather than throw.
 */
#include "bus/ftd2xx-kernel/SeznamFtdi.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kVidFtdi = 0x0403;
constexpr const char* kOvladacFtdi = "ftdi_sio";

std::string Koren(const char* promenna, const char* vychozi) {
    const char* v = std::getenv(promenna);
    // A variable that is set but empty falls back to the default.
    return v && *v ? v : vychozi;
}

// First line of a sysfs attribute, without its line end; empty when missing.
std::string Atribut(const fs::path& slozka, const char* jmeno) {
    // A missing file fails getline and leaves the line empty.
    std::ifstream f(slozka / jmeno);
    std::string radek;
    std::getline(f, radek);
    while (!radek.empty() && (radek.back() == '\n' || radek.back() == '\r' || radek.back() == ' '))
        radek.pop_back();
    return radek;
}

uint32_t Cislo(const std::string& text, int zaklad) {
    if (text.empty()) return 0;
    char* konec = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &konec, zaklad);
    // The whole text must parse, else 0: "0403" in base 16 gives 1027.
    return *konec == 0 ? static_cast<uint32_t>(n) : 0;
}

// ttyUSB2 before ttyUSB10: a trailing number compares as a number.
bool PodleJmena(const TFtdiPort& a, const TFtdiPort& b) {
    auto rozloz = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9')
            --i;
        const std::string cislo = s.substr(i);
        // Compares prefix, then digit count, then digits: ttyUSB2 and ttyUSB10 share a prefix and
        // 1 digit sorts before 2.
        return std::make_tuple(s.substr(0, i), cislo.size(), cislo);
    };
    return rozloz(a.Jmeno) < rozloz(b.Jmeno);
}

} // namespace

std::string KorenSysfs() {
    return Koren("QX_SYSFS", "/sys");
}

std::string KorenDev() {
    return Koren("QX_DEV", "/dev");
}

std::string KorenProc() {
    return Koren("QX_PROC", "/proc");
}

std::vector<TFtdiPort> SeznamFtdi(const std::string& sysfs, const std::string& dev) {
    std::vector<TFtdiPort> porty;
    std::error_code ec;
    fs::directory_iterator it(fs::path(sysfs) / "bus/usb-serial/devices", ec);
    if (ec) return porty;
    // A device unplugged while the folder is read simply drops out.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An iteration error ends the walk, keeping the ports found so far.
        if (ec) break;
        const fs::directory_entry& polozka = *it;
        const fs::path port = fs::canonical(polozka.path(), ec);
        if (ec) continue;
        // The USB device's folder is the first one above the port that
        // describes a device: two levels up (port, interface, device) as
        // the kernel lays it out.
        fs::path zarizeni = port.parent_path();
        // Checks the parent and up to three further ancestors for idVendor.
        for (int i = 0; i < 3 && !fs::exists(zarizeni / "idVendor", ec); ++i)
            zarizeni = zarizeni.parent_path();
        if (!fs::exists(zarizeni / "idVendor", ec)) continue;

        TFtdiPort p;
        p.Jmeno = polozka.path().filename().string();
        p.Vid = static_cast<uint16_t>(Cislo(Atribut(zarizeni, "idVendor"), 16));
        p.Pid = static_cast<uint16_t>(Cislo(Atribut(zarizeni, "idProduct"), 16));
        const fs::path ovladac = fs::read_symlink(port / "driver", ec);
        // An unreadable driver link falls back to the vendor id test; a readable one must name
        // ftdi_sio.
        if (ec ? p.Vid != kVidFtdi : ovladac.filename() != kOvladacFtdi) continue;

        p.Uzel = (fs::path(dev) / p.Jmeno).string();
        p.SlozkaPortu = port.string();
        p.Vyrobce = Atribut(zarizeni, "manufacturer");
        p.Popis = Atribut(zarizeni, "product");
        p.Serial = Atribut(zarizeni, "serial");
        // Bus 1, device 5 gives 261.
        p.Umisteni =
            Cislo(Atribut(zarizeni, "busnum"), 10) * 256u + Cislo(Atribut(zarizeni, "devnum"), 10);
        p.HighSpeed = Atribut(zarizeni, "speed") == "480";
        porty.push_back(std::move(p));
    }
    // Sorted afterwards because directory order is unspecified.
    std::sort(porty.begin(), porty.end(), PodleJmena);
    return porty;
}
