#pragma once
// The serial devices present on this computer, for choosing what "COM n"
// means: the stable /dev/serial/by-id names first (a USB adapter keeps its
// name whatever order it was plugged in), each with the USB maker, product
// and serial number from sysfs, then the ttyUSB, ttyACM and ttyS ports that
// exist (ttyS only where a UART is behind it). For each, whether its driver
// takes the kernel's RS-485 mode and how long it holds received bytes.
//
// The roots of sysfs and /dev are given, so that tests build a tree of their
// own; the kernel calls go through TIoctlPortu.

#include <string>
#include <vector>

#include "bus/IoctlPortu.h"

struct TKorenySystemu {
    std::string Sys = "/sys";
    std::string Dev = "/dev";
};

enum class TStavRs485 {
    Nezjisteno,  // the port could not be opened to ask
    Nepodporuje, // its driver refuses the mode
    Vypnuto,     // its driver takes the mode; it is off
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
    int Latence_ms = -1;   // the adapter's latency timer, -1 when it has none
    int NizkaLatence = -1; // the tty's low-latency flag: 1 on, 0 off, -1 unknown
    std::string Poznamka;  // why it could not be asked ("Permission denied")
};

std::vector<TSeriovyPort> SeznamPortu(const TKorenySystemu& koreny = {},
                                      const TIoctlPortu& io = IoctlJadra());

// "FTDI USB-RS485 Cable, s/n A1, 0403:6001": what a person recognises the
// adapter by; empty for a port with nothing of that.
std::string PopisPortu(const TSeriovyPort& p);
