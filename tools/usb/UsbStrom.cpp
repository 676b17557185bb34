/*
 * Builds a folder tree under m_root that looks like the kernel's sysfs and /dev for USB serial
 * ports, one port per index n. Plug creates the device folder 1-(n+1) under a fixed controller
 * path, writes its attribute files, adds the relative driver link and the bus entry link, and then
 * points dev/ttyUSBn at the terminal through Relink. Relink can also be called on its own when the
 * terminal changes, and Unplug removes the node, the bus entry and the device folder. Filesystem
 * errors come back through std::error_code and a false result, never as exceptions.
 */
#include "tools/usb/UsbStrom.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace qxsim {

namespace {

// Both the device folders and the bus entry's link target are built from this path, so changing it
// moves both together.
constexpr const char* kController = "devices/pci0000:00/0000:00:14.0/usb1";

std::string Name(int n) {
    return "ttyUSB" + std::to_string(n);
}

std::string Hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

// Writes the value followed by a newline, as sysfs attribute files read back. The result is the
// stream's state after the write, so it is false if the file could not be opened or written.
bool Attribute(const fs::path& folder, const char* name, const std::string& value) {
    std::ofstream f(folder / name, std::ios::binary);
    f << value << '\n';
    return static_cast<bool>(f);
}

} // namespace

UsbTree::UsbTree(fs::path root) : m_root(std::move(root)) {
    std::error_code ec;
    fs::create_directories(m_root / "sys/bus/usb-serial/devices", ec);
    fs::create_directories(m_root / "dev", ec);
}

// Port n lives in folder 1-(n+1); for example, n = 0 gives
// sys/devices/pci0000:00/0000:00:14.0/usb1/1-1.
fs::path UsbTree::DeviceFolder(int n) const {
    return m_root / "sys" / kController / ("1-" + std::to_string(n + 1));
}

bool UsbTree::Plug(int n, const UsbSerialDevice& d, const std::string& terminal,
                   std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // The same name DeviceFolder uses; for n = 0 the port folder is 1-1/1-1:1.0/ttyUSB0.
    const std::string usb = "1-" + std::to_string(n + 1);
    const fs::path device = DeviceFolder(n);
    const fs::path port = device / (usb + ":1.0") / Name(n);
    std::error_code ec;
    fs::create_directories(port, ec);
    if (ec) return fail("cannot create " + port.string() + ": " + ec.message());
    // The && chain stops at the first write that fails. devnum is n + 2, so port 0 gets 2, and
    // speed is written as "480" or "12".
    bool ok =
        Attribute(device, "idVendor", Hex4(d.vid)) && Attribute(device, "idProduct", Hex4(d.pid)) &&
        Attribute(device, "manufacturer", d.manufacturer) &&
        Attribute(device, "product", d.product) && Attribute(device, "serial", d.serial) &&
        Attribute(device, "busnum", "1") && Attribute(device, "devnum", std::to_string(n + 2)) &&
        Attribute(device, "speed", d.high_speed ? "480" : "12") &&
        Attribute(device / (usb + ":1.0"), "bInterfaceNumber", "00") &&
        Attribute(port, "latency_timer", "16");
    if (!ok) return fail("cannot write the attributes of " + device.string());
    // Relative links, as sysfs has them: the tree may be moved as a whole.
    if (!d.driver.empty()) {
        fs::create_directories(m_root / "sys/bus/usb-serial/drivers" / d.driver, ec);
        // Seven ".." steps from the port folder (ttyUSBn, 1-K:1.0, 1-K, usb1, 0000:00:14.0,
        // pci0000:00, devices) reach sys. If a driver link is already there, create_symlink fails,
        // so plugging the same n again needs Unplug(n) first, which removes the whole device
        // folder.
        fs::create_symlink("../../../../../../../bus/usb-serial/drivers/" + d.driver,
                           port / "driver", ec);
        if (ec) return fail("cannot link the driver: " + ec.message());
    }
    const fs::path entry = m_root / "sys/bus/usb-serial/devices" / Name(n);
    // An entry left from an earlier Plug is removed so the link can be made again. A missing entry
    // only sets ec, and the next call overwrites it.
    fs::remove(entry, ec);
    // Three ".." steps from sys/bus/usb-serial/devices reach sys.
    fs::create_symlink(fs::path("../../..") / kController / usb / (usb + ":1.0") / Name(n), entry,
                       ec);
    if (ec) return fail("cannot link " + entry.string() + ": " + ec.message());
    // A false from Relink becomes Plug's failure through fail.
    return Relink(n, terminal) || fail("cannot link the node " + Name(n));
}

void UsbTree::Unplug(int n) {
    std::error_code ec;
    // Every error is ignored, so unplugging a port that was never plugged does nothing.
    fs::remove(m_root / "dev" / Name(n), ec);
    fs::remove(m_root / "sys/bus/usb-serial/devices" / Name(n), ec);
    fs::remove_all(DeviceFolder(n), ec);
}

bool UsbTree::Relink(int n, const std::string& terminal) {
    const fs::path node = m_root / "dev" / Name(n);
    std::error_code ec;
    // create_symlink fails on an existing path, so the old node goes first. The target is not
    // checked, so a terminal path that does not exist still links.
    fs::remove(node, ec);
    fs::create_symlink(terminal, node, ec);
    return !ec;
}

// Composed the same way as the port folder in Plug.
fs::path UsbTree::LatencyTimer(int n) const {
    const std::string usb = "1-" + std::to_string(n + 1);
    return DeviceFolder(n) / (usb + ":1.0") / Name(n) / "latency_timer";
}

} // namespace qxsim
