#include "bus/Porty.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include "bus/Kody.h"

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without its line end; empty when the
// file is missing.
std::string Atribut(const fs::path& p) {
    std::ifstream f(p);
    std::string s;
    if (!f || !std::getline(f, s)) return {};
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// ttyUSB10 after ttyUSB2: by prefix, then by number.
bool PodleCisla(const std::string& a, const std::string& b) {
    auto rozdel = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1])))
            --i;
        const long n = i < s.size() ? std::stol(s.substr(i)) : -1;
        return std::make_pair(s.substr(0, i), n);
    };
    return rozdel(a) < rozdel(b);
}

// What sysfs tells of one tty: its driver and, for a USB adapter, the USB
// device's attributes (found by walking up from the tty's device folder to
// the folder that holds idVendor).
void PopisZeSysfs(const TKorenySystemu& k, TSeriovyPort& p) {
    std::error_code ec;
    const fs::path tty = fs::path(k.Sys) / "class" / "tty" / p.Jmeno;
    const fs::path device = fs::canonical(tty / "device", ec);
    if (ec) return;
    // Newer kernels put the serial core's own "port" and "ctrl" devices
    // between the tty and the UART's device: the driver worth naming is the
    // first one above them.
    fs::path d0 = device;
    for (int i = 0; i < 3 && !d0.empty(); ++i, d0 = d0.parent_path()) {
        const fs::path o = fs::read_symlink(d0 / "driver", ec);
        if (ec) continue;
        const std::string jmeno = o.filename().string();
        if (jmeno == "port" || jmeno == "ctrl") continue;
        p.Ovladac = jmeno;
        break;
    }
    const std::string latence = Atribut(device / "latency_timer");
    if (!latence.empty()) {
        try {
            p.Latence_ms = std::stoi(latence);
        } catch (...) {
        }
    }
    fs::path d = device;
    for (int i = 0; i < 5 && !d.empty() && d != d.root_path(); ++i, d = d.parent_path()) {
        if (!fs::exists(d / "idVendor", ec)) continue;
        p.Usb = true;
        p.Vyrobce = Atribut(d / "manufacturer");
        p.Produkt = Atribut(d / "product");
        p.SerioveCislo = Atribut(d / "serial");
        p.VidPid = Atribut(d / "idVendor") + ":" + Atribut(d / "idProduct");
        break;
    }
}

// A ttyS node exists for every possible legacy port; only one with a UART
// behind it (a type other than 0, "unknown") is a port.
bool UartExistuje(const TKorenySystemu& k, const std::string& jmeno) {
    const std::string typ = Atribut(fs::path(k.Sys) / "class" / "tty" / jmeno / "type");
    return typ.empty() || typ != "0";
}

// Whether this user may open the node at all: asked of the file system,
// which opens nothing.
void Pristup(TSeriovyPort& p) {
    if (::access(p.Zarizeni.c_str(), R_OK | W_OK) != 0) p.Poznamka = TextSystemoveChyby(errno);
}

} // namespace

std::vector<TSeriovyPort> SeznamPortu(const TKorenySystemu& k) {
    std::vector<TSeriovyPort> porty;
    std::set<std::string> uvedene; // canonical device paths already listed
    std::error_code ec;

    const fs::path byId = fs::path(k.Dev) / "serial" / "by-id";
    std::vector<std::string> odkazy;
    for (fs::directory_iterator it(byId, ec), konec; !ec && it != konec; it.increment(ec))
        odkazy.push_back(it->path().filename().string());
    std::sort(odkazy.begin(), odkazy.end());
    for (const std::string& o : odkazy) {
        const fs::path cil = fs::canonical(byId / o, ec);
        if (ec) continue; // a link whose device is gone
        TSeriovyPort p;
        p.Cesta = (byId / o).string();
        p.Zarizeni = cil.string();
        p.Jmeno = cil.filename().string();
        uvedene.insert(p.Zarizeni);
        porty.push_back(std::move(p));
    }

    std::vector<std::string> jmena;
    for (fs::directory_iterator it(k.Dev, ec), konec; !ec && it != konec; it.increment(ec)) {
        const std::string j = it->path().filename().string();
        for (const char* predpona : {"ttyUSB", "ttyACM", "ttyS"}) {
            const std::string_view pr(predpona);
            if (j.size() > pr.size() && j.compare(0, pr.size(), pr) == 0 &&
                std::all_of(j.begin() + long(pr.size()), j.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                jmena.push_back(j);
        }
    }
    // ttyUSB, then ttyACM, then ttyS, each in number order.
    auto poradi = [](const std::string& j) {
        return j.starts_with("ttyUSB") ? 0 : j.starts_with("ttyACM") ? 1 : 2;
    };
    std::sort(jmena.begin(), jmena.end(), [&](const std::string& a, const std::string& b) {
        if (poradi(a) != poradi(b)) return poradi(a) < poradi(b);
        return PodleCisla(a, b);
    });
    for (const std::string& j : jmena) {
        const fs::path cesta = fs::path(k.Dev) / j;
        const fs::path c = fs::canonical(cesta, ec);
        if (!ec && uvedene.count(c.string())) continue;
        if (j.starts_with("ttyS") && !UartExistuje(k, j)) continue;
        TSeriovyPort p;
        p.Cesta = cesta.string();
        p.Zarizeni = ec ? cesta.string() : c.string();
        p.Jmeno = j;
        porty.push_back(std::move(p));
    }

    std::vector<std::string> uzly;
    for (TSeriovyPort& p : porty) {
        PopisZeSysfs(k, p);
        Pristup(p);
        uzly.push_back(p.Zarizeni);
    }
    const std::vector<TDrzitelUzlu> drzitele = DrziteleUzlu(uzly, k.Proc);
    for (size_t i = 0; i < porty.size(); ++i) {
        porty[i].Drzeni = drzitele[i].Stav;
        porty[i].Drzitel = drzitele[i].Kdo;
    }
    return porty;
}

void ZeptejSePortu(TSeriovyPort& p, const TIoctlPortu& io) {
    // Without waiting for carrier, without becoming the controlling
    // terminal, and without taking the port from a program that holds it.
    const int fd = ::open(p.Zarizeni.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        p.Rs485 = TStavRs485::Nezjisteno;
        p.Poznamka = TextSystemoveChyby(errno);
        return;
    }
    serial_rs485 r{};
    if (io.CtiRs485(fd, r) != 0)
        p.Rs485 = TStavRs485::Nepodporuje;
    else
        p.Rs485 = (r.flags & SER_RS485_ENABLED) ? TStavRs485::Zapnuto : TStavRs485::Vypnuto;
    serial_struct s{};
    if (io.CtiSerial(fd, s) == 0) p.NizkaLatence = (s.flags & ASYNC_LOW_LATENCY) ? 1 : 0;
    ::close(fd);
}

std::string PopisPortu(const TSeriovyPort& p) {
    std::string t;
    auto pridej = [&](const std::string& s) {
        if (s.empty()) return;
        if (!t.empty()) t += ", ";
        t += s;
    };
    std::string nazev = p.Vyrobce;
    if (!p.Produkt.empty()) nazev += (nazev.empty() ? "" : " ") + p.Produkt;
    pridej(nazev);
    if (!p.SerioveCislo.empty()) pridej("s/n " + p.SerioveCislo);
    pridej(p.VidPid);
    pridej(p.Ovladac);
    return t;
}
