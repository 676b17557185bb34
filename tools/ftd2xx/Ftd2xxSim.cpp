// Stand-in for the FTDI D2XX library, for tests and the simulator only.
//
// It emulates any number of FTDI devices. Those whose description is
// "USB-3870" are converters: they take the converter's messages written to
// them and answer with the modules of the module simulator behind them.
//
// Configuration (the file named by QXSIM_CONFIG, or qxsim_configure(text)):
// the module simulator's items, and
//
//   ftdi=DESCRIPTION[,serial=S][,opened=1]
//       One FTDI device, in device index order. opened=1: already opened by
//       another program (flags bit 0 set, FT_Open refuses it).
//
//   usbfault=...
//       Faults of the converters, as in tools/usb/UsbPrevodnik.h; device=I
//       is the device index.
//
// Built a second time without FT_ListDevices, as a library that lacks one of
// the functions the driver needs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bus/Ftd2xx.h"
#include "tools/sim/Konfigurace.h"
#include "tools/sim/Simulator.h"
#include "tools/usb/UsbPrevodnik.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    std::vector<uint8_t> bytes;
    Clock::time_point ready;
};

struct Device {
    std::string description;
    std::string serial;
    bool opened_elsewhere = false;
    bool open = false;
    uint64_t generation = 0; // grows at every replug; older handles are dead
    std::vector<uint8_t> tx; // written bytes not yet taken as a message
    std::vector<Chunk> rx;   // answers, each readable from its time on
    uint32_t read_timeout_ms = 0;
};

struct Handle {
    size_t device;
    uint64_t generation;
};

struct State {
    std::mutex mutex;
    bool loaded = false;
    qxsim::Simulator sim;
    std::vector<Device> devices;
    std::vector<qxsim::UsbFault> faults;
};

State& S() {
    static State s;
    return s;
}

bool ParseDevice(const std::string& word, Device& d) {
    std::string head;
    std::vector<std::pair<std::string, std::string>> rest;
    if (!qxsim::ItemPairs(word, head, rest) || head.empty()) return false;
    d.description = head;
    for (auto& [k, v] : rest) {
        uint64_t n = 0;
        if (k == "serial")
            d.serial = v;
        else if (k == "opened" && qxsim::ItemNumber(v, n))
            d.opened_elsewhere = n != 0;
        else
            return false;
    }
    return true;
}

// Replaces the configuration. Caller holds the mutex.
bool ConfigureLocked(State& s, std::string_view text) {
    std::vector<Device> devices;
    std::vector<qxsim::UsbFault> faults;
    qxsim::Config cfg;
    bool devices_ok = true;
    auto device_word = [&](const std::string& w) {
        if (w.rfind("ftdi=", 0) != 0) return false;
        Device d;
        devices_ok = devices_ok && ParseDevice(w, d);
        devices.push_back(d);
        return true;
    };
    if (!qxsim::ParseUsbConfig(text, cfg, faults, device_word) || !devices_ok) return false;
    s.sim.Configure(std::move(cfg));
    s.devices = std::move(devices);
    s.faults = std::move(faults);
    s.loaded = true;
    return true;
}

// The configuration file is read at the first call, so a test may set the
// variable before it loads the library or call qxsim_configure instead.
State& Loaded() {
    State& s = S();
    if (!s.loaded) {
        s.loaded = true;
        if (const char* path = std::getenv("QXSIM_CONFIG")) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            ConfigureLocked(s, text.str());
        }
    }
    return s;
}

Device* Resolve(State& s, void* handle, uint32_t& status) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || h->device >= s.devices.size()) {
        status = FtInvalidHandle;
        return nullptr;
    }
    Device& d = s.devices[h->device];
    if (!d.open || d.generation != h->generation) {
        status = FtIoError; // the device under this handle went away
        return nullptr;
    }
    status = FtOk;
    return &d;
}

// --- the converter ---

void Replug(Device& d) {
    ++d.generation;
    d.open = false;
    d.tx.clear();
    d.rx.clear();
}

// Takes whole messages off the written bytes and answers them.
void Converse(State& s, size_t index, Device& d) {
    if (d.description != "USB-3870") {
        d.tx.clear();
        return;
    }
    qxsim::UsbOutcome out = qxsim::UsbConverse(s.sim, s.faults, static_cast<int>(index), d.tx);
    if (out.replug) {
        Replug(d);
        return;
    }
    const Clock::time_point now = Clock::now();
    for (qxsim::UsbChunk& c : out.chunks)
        d.rx.push_back({std::move(c.bytes), now + std::chrono::milliseconds(c.delay_ms)});
}

size_t Ready(const Device& d, Clock::time_point now) {
    size_t n = 0;
    for (const Chunk& c : d.rx) {
        if (c.ready > now) break;
        n += c.bytes.size();
    }
    return n;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int qxsim_configure(const char* text) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return ConfigureLocked(s, text ? text : "") ? 0 : -1;
}

__attribute__((visibility("default"))) uint32_t FT_CreateDeviceInfoList(uint32_t* count) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Loaded();
    if (!count) return FtInvalidParameter;
    *count = static_cast<uint32_t>(s.devices.size());
    return FtOk;
}

__attribute__((visibility("default"))) uint32_t FT_GetDeviceInfoList(void*, uint32_t*) {
    return FtInvalidParameter; // the driver only looks it up
}

__attribute__((visibility("default"))) uint32_t
FT_GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                       uint32_t* loc_id, char* serial, char* description, void** handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Loaded();
    if (index >= s.devices.size()) return FtDeviceNotFound;
    const Device& d = s.devices[index];
    if (flags) *flags = (d.opened_elsewhere || d.open) ? 1u : 0u;
    if (type) *type = 5;
    if (id) *id = 0x04036001;
    if (loc_id) *loc_id = 0x100 + index;
    if (serial) std::snprintf(serial, 16, "%s", d.serial.c_str());
    if (description) std::snprintf(description, 64, "%s", d.description.c_str());
    if (handle) *handle = nullptr;
    return FtOk;
}

#ifndef QX_FTD2XX_WITHOUT_LISTDEVICES
__attribute__((visibility("default"))) uint32_t FT_ListDevices(void*, void*, uint32_t) {
    return FtInvalidParameter; // the driver only looks it up
}
#endif

__attribute__((visibility("default"))) uint32_t FT_Open(int index, void** handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Loaded();
    if (!handle) return FtInvalidParameter;
    if (index < 0 || static_cast<size_t>(index) >= s.devices.size()) return FtDeviceNotFound;
    Device& d = s.devices[static_cast<size_t>(index)];
    if (d.opened_elsewhere || d.open) return FtDeviceNotOpened;
    d.open = true;
    d.tx.clear();
    d.rx.clear();
    d.read_timeout_ms = 0;
    *handle = new Handle{static_cast<size_t>(index), d.generation};
    return FtOk;
}

__attribute__((visibility("default"))) uint32_t FT_Close(void* handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto* h = static_cast<Handle*>(handle);
    if (!h) return FtInvalidHandle;
    uint32_t status = FtOk;
    if (Device* d = Resolve(s, handle, status)) d->open = false;
    delete h;
    return status == FtInvalidHandle ? status : FtOk;
}

__attribute__((visibility("default"))) uint32_t FT_ResetDevice(void* handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    uint32_t status;
    if (Device* d = Resolve(s, handle, status)) d->tx.clear();
    return status;
}

__attribute__((visibility("default"))) uint32_t FT_Purge(void* handle, uint32_t mask) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    uint32_t status;
    if (Device* d = Resolve(s, handle, status)) {
        if (mask & 1) d->rx.clear();
        if (mask & 2) d->tx.clear();
    }
    return status;
}

__attribute__((visibility("default"))) uint32_t FT_SetTimeouts(void* handle, uint32_t read_ms,
                                                               uint32_t) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    uint32_t status;
    if (Device* d = Resolve(s, handle, status)) d->read_timeout_ms = read_ms;
    return status;
}

__attribute__((visibility("default"))) uint32_t FT_GetQueueStatus(void* handle, uint32_t* count) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    uint32_t status;
    Device* d = Resolve(s, handle, status);
    if (!d) return status;
    if (!count) return FtInvalidParameter;
    *count = static_cast<uint32_t>(Ready(*d, Clock::now()));
    return FtOk;
}

__attribute__((visibility("default"))) uint32_t FT_Write(void* handle, void* buffer, uint32_t count,
                                                         uint32_t* done) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    uint32_t status;
    Device* d = Resolve(s, handle, status);
    if (!d) return status;
    if (!buffer || !done) return FtInvalidParameter;
    auto* p = static_cast<const uint8_t*>(buffer);
    d->tx.insert(d->tx.end(), p, p + count);
    *done = count;
    Converse(s, static_cast<Handle*>(handle)->device, *d);
    return FtOk;
}

// Blocks, as the real library does, until count bytes are there or the read
// timeout has passed (0: no limit), then gives what there is.
__attribute__((visibility("default"))) uint32_t FT_Read(void* handle, void* buffer, uint32_t count,
                                                        uint32_t* done) {
    State& s = S();
    std::unique_lock lock(s.mutex);
    uint32_t status;
    Device* d = Resolve(s, handle, status);
    if (!d) return status;
    if (!buffer || !done) return FtInvalidParameter;
    auto deadline = Clock::now() + std::chrono::milliseconds(d->read_timeout_ms);
    while (Ready(*d, Clock::now()) < count &&
           (d->read_timeout_ms == 0 || Clock::now() < deadline)) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
        d = Resolve(s, handle, status);
        if (!d) return status;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t n = 0;
    Clock::time_point now = Clock::now();
    while (n < count && !d->rx.empty() && d->rx.front().ready <= now) {
        Chunk& c = d->rx.front();
        size_t take = std::min<size_t>(count - n, c.bytes.size());
        std::memcpy(out + n, c.bytes.data(), take);
        n += static_cast<uint32_t>(take);
        c.bytes.erase(c.bytes.begin(), c.bytes.begin() + static_cast<long>(take));
        if (c.bytes.empty()) d->rx.erase(d->rx.begin());
    }
    *done = n;
    return FtOk;
}

} // extern "C"
