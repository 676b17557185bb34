#pragma once
// FTDI devices as the kernel's ftdi_sio driver shows them: one entry of
// <sysfs>/bus/usb-serial/devices (ttyUSB0, ...) per serial port, a link to
// the port's folder, which sits in the USB interface's folder, which sits in
// the USB device's folder holding idVendor, idProduct, manufacturer, product
// and serial. The port's node is <dev>/<entry name>.
//
// Plain reading of files, no opening of any device.

#include <cstdint>
#include <string>
#include <vector>

struct TFtdiPort {
    std::string Jmeno;       // ttyUSB0
    std::string Uzel;        // <dev>/ttyUSB0
    std::string SlozkaPortu; // the port's sysfs folder (latency_timer lives there)
    uint16_t Vid = 0;
    uint16_t Pid = 0;
    std::string Vyrobce; // manufacturer
    std::string Popis;   // product: the description a program matches
    std::string Serial;
    uint32_t Umisteni = 0;  // bus number * 256 + device number: tells devices apart
    bool HighSpeed = false; // a USB 2.0 high-speed link (480 Mbit/s)
};

// Root folders: QX_SYSFS, QX_DEV and QX_PROC when set and not empty, else
// /sys, /dev and /proc.
std::string KorenSysfs();
std::string KorenDev();
std::string KorenProc();

// The ports of the usb-serial bus bound to the ftdi_sio driver (a port with
// no driver link counts when its device has FTDI's vendor id 0403), ordered
// by name with numbers compared as numbers (ttyUSB2 before ttyUSB10).
// Entries whose folders cannot be followed are passed over; no bus folder
// gives an empty list.
std::vector<TFtdiPort> SeznamFtdi(const std::string& sysfs, const std::string& dev);
