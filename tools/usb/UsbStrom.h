#pragma once
// A sysfs and /dev tree under a folder of its own, laid out as the kernel
// lays out USB serial ports, so that the library on the kernel's FTDI driver
// finds emulated converters (QX_SYSFS=<root>/sys, QX_DEV=<root>/dev):
//
//   sys/bus/usb-serial/devices/ttyUSBn
//       -> ../../../devices/pci0000:00/0000:00:14.0/usb1/1-K/1-K:1.0/ttyUSBn
//   sys/devices/.../1-K/           idVendor idProduct manufacturer product
//                                  serial busnum devnum speed
//   sys/devices/.../1-K/1-K:1.0/   bInterfaceNumber
//   .../1-K:1.0/ttyUSBn/           latency_timer, driver -> the usb-serial
//                                  driver's folder
//   dev/ttyUSBn                    -> the terminal that plays the device
//
// K is n + 1: every port its own USB device.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qxsim {

struct UsbSerialDevice {
    std::string product = "USB-3870";
    std::string serial;
    std::string manufacturer = "FTDI";
    uint16_t vid = 0x0403;
    uint16_t pid = 0x6001;
    std::string driver = "ftdi_sio"; // the usb-serial driver bound to the port; "" none
    bool high_speed = false;
};

class UsbTree {
  public:
    // Creates root/sys and root/dev (root itself is the caller's).
    explicit UsbTree(std::filesystem::path root);

    std::string Sysfs() const { return (m_root / "sys").string(); }
    std::string Dev() const { return (m_root / "dev").string(); }

    // Plugs the device in as ttyUSB<n>, its node a link to `terminal`. False
    // with a message when the tree cannot be written.
    bool Plug(int n, const UsbSerialDevice& device, const std::string& terminal,
              std::string* error = nullptr);
    // Pulls it out: its node and its folders are gone.
    void Unplug(int n);
    // Points the node at another terminal.
    bool Relink(int n, const std::string& terminal);
    // The port's latency timer attribute.
    std::filesystem::path LatencyTimer(int n) const;

  private:
    std::filesystem::path DeviceFolder(int n) const;
    std::filesystem::path m_root;
};

} // namespace qxsim
