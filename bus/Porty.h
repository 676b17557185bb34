#pragma once
// The serial devices present on this computer, for choosing what "COM n"
// means: the stable /dev/serial/by-id names first (a USB adapter keeps its
// name whatever order it was plugged in), each with the USB maker, product
// and serial number from sysfs, then the ttyUSB, ttyACM and ttyS ports that
// exist (ttyS only where a UART is behind it). For each, how long it holds
// received bytes and whether another program holds it.
//
// The list never opens a device: opening a tty raises DTR and RTS, which
// resets boards of the Arduino kind and keys an RS-485 transceiver on a line
// another program is using. It reads sysfs, /dev and /proc only. What only
// the port's driver can tell (its RS-485 mode, its low-latency flag) is
// asked of the one port the user picks, read-only (ZeptejSePortu).
//
// The roots of sysfs, /dev and /proc are given, so that tests build a tree
// of their own; the kernel calls go through TIoctlPortu.

#include <cstdint>
#include <string>
#include <vector>

#include "bus/DrzitelePortu.h"
#include "bus/IoctlPortu.h"
#include "bus/Rozhrani.h"
#include "task/Zarizeni.h"

struct TKorenySystemu {
    std::string Sys = "/sys";
    std::string Dev = "/dev";
    std::string Proc = "/proc";
};

enum class TStavRs485 {
    Nezjisteno,  // not asked, or the port could not be opened to ask
    Nepodporuje, // its driver does not answer for the mode
    Vypnuto,     // its driver answers for the mode; it is off
    Zapnuto,     // the mode is on
};

struct TSeriovyPort {
    std::string Cesta;    // the name to use: a by-id link, or /dev/ttyUSB0
    std::string Zarizeni; // the device it leads to, /dev/ttyUSB0
    std::string Jmeno;    // the kernel's name, ttyUSB0
    std::string Ovladac;  // the kernel driver, ftdi_sio
    bool Usb = false;
    std::string Vyrobce; // USB maker, product and serial number
    std::string Produkt;
    std::string SerioveCislo;
    std::string VidPid; // "0403:6001"
    TStavRs485 Rs485 = TStavRs485::Nezjisteno;
    int Latence_ms = -1;                  // the adapter's latency timer, -1 when it has none
    int NizkaLatence = -1;                // the tty's low-latency flag: 1 on, 0 off, -1 unknown
    std::string Poznamka;                 // why this user cannot use it ("Permission denied")
    TDrzeni Drzeni = TDrzeni::Nezjisteno; // whether a program holds it open
    std::string Drzitel;                  // which one: "minicom (1234)"
};

std::vector<TSeriovyPort> SeznamPortu(const TKorenySystemu& koreny = {});

// The RS-485 mode and the low-latency flag of the one port the user picked,
// as its driver tells them (TIOCGRS485, TIOCGSERIAL). Reads only, never
// sets: another program may be using the line. A port that cannot be opened
// stays Nezjisteno with the reason in Poznamka.
void ZeptejSePortu(TSeriovyPort& p, const TIoctlPortu& io = IoctlJadra());

// "FTDI USB-RS485 Cable, s/n A1, 0403:6001": what a person recognises the
// adapter by; empty for a port with nothing of that.
std::string PopisPortu(const TSeriovyPort& p);

// --- USB-3870 converters ---------------------------------------------------
// The FTDI devices behind the USB converter's driver, listed for the person
// choosing a converter; the list is the driver's (bus/Uusb3870.cpp), since
// only it knows which library it would load.

// One FTDI device as the D2XX library describes it.
struct TZarizeniFTDI {
    uint32_t Index = 0;
    uint32_t Priznaky = 0; // bit 0: opened by someone; 0x100: whether it is, unknown
    uint32_t Typ = 0;
    uint32_t Id = 0; // USB vendor and product
    uint32_t LocId = 0;
    std::string SerioveCislo;
    std::string Popis; // "USB-3870" for a converter
    bool Obsazeno() const { return (Priznaky & 1u) != 0; }
    bool ObsazeniNezjisteno() const { return !Obsazeno() && (Priznaky & 0x100u) != 0; }
    bool JePrevodnik() const { return Popis == "USB-3870"; }
};

// The FTDI devices the D2XX library sees, through the very library the
// driver would load for these devices (its file in *knihovna). 0, or the
// code of the loading (329, 330) or of the listing (318, 319) with what the
// driver knows of its cause.
uint32_t UsbSeznamZarizeni(const TZarizeni& zarizeni, std::vector<TZarizeniFTDI>& out,
                           TPricina* pricina = nullptr, std::string* knihovna = nullptr);
