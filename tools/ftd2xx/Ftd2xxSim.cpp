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
//   usbfault=KIND[,device=I][,on=ident|order|any][,n=N][,count=C][,after=S]
//       A fault of converter I (device index, default every converter) on
//       the messages it answers (on: identification, bus orders, or both;
//       default both). after: the first S such messages go unharmed; count:
//       then C are faulted (default: no end). Kinds:
//         silent    no answer at all
//         short     only the first N bytes of the answer (default 40)
//         slow      the answer held back N ms (default 2000)
//         number    the answer carries another message number
//         header    the header check byte is wrong
//         payload   the payload check byte is wrong
//         replug    the converter is unplugged and plugged in again before
//                   it answers: handles opened before fail from then on
//         stale     N stray bytes (default 5) follow the answer a little
//                   later, left waiting for the next exchange
//         tail      N stray bytes (default 5) arrive right behind the answer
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

#include "tools/sim/Konfigurace.h"
#include "tools/sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Status values of the D2XX library.
enum : uint32_t {
    StatusOk = 0,
    StatusInvalidHandle = 1,
    StatusDeviceNotFound = 2,
    StatusDeviceNotOpened = 3,
    StatusIoError = 4,
    StatusInvalidParameter = 6,
};

enum class UsbFaultKind { Silent, Short, Slow, Number, Header, Payload, Replug, Stale, Tail };
enum class UsbFaultOn { Any, Ident, Order };

struct UsbFault {
    int device = -1;
    UsbFaultKind kind = UsbFaultKind::Silent;
    UsbFaultOn on = UsbFaultOn::Any;
    uint32_t n = 0;
    int64_t count = -1;
    uint64_t after = 0;
    uint64_t seen = 0;
};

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
    std::vector<UsbFault> faults;
};

State& S() {
    static State s;
    return s;
}

// "k=v,k=v,..." with the first pair's value returned as head.
bool Pairs(const std::string& word, std::string& head,
           std::vector<std::pair<std::string, std::string>>& rest) {
    std::istringstream in(word);
    std::string item;
    bool first = true;
    while (std::getline(in, item, ',')) {
        auto eq = item.find('=');
        if (eq == std::string::npos) return false;
        if (first)
            head = item.substr(eq + 1);
        else
            rest.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        first = false;
    }
    return !first;
}

bool Number(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 0);
    return *end == 0;
}

bool ParseDevice(const std::string& word, Device& d) {
    std::string head;
    std::vector<std::pair<std::string, std::string>> rest;
    if (!Pairs(word, head, rest) || head.empty()) return false;
    d.description = head;
    for (auto& [k, v] : rest) {
        uint64_t n = 0;
        if (k == "serial")
            d.serial = v;
        else if (k == "opened" && Number(v, n))
            d.opened_elsewhere = n != 0;
        else
            return false;
    }
    return true;
}

bool ParseFault(const std::string& word, UsbFault& f) {
    std::string head;
    std::vector<std::pair<std::string, std::string>> rest;
    if (!Pairs(word, head, rest)) return false;
    static const std::pair<const char*, UsbFaultKind> kinds[] = {
        {"silent", UsbFaultKind::Silent}, {"short", UsbFaultKind::Short},
        {"slow", UsbFaultKind::Slow},     {"number", UsbFaultKind::Number},
        {"header", UsbFaultKind::Header}, {"payload", UsbFaultKind::Payload},
        {"replug", UsbFaultKind::Replug}, {"stale", UsbFaultKind::Stale},
        {"tail", UsbFaultKind::Tail}};
    bool known = false;
    for (auto& [name, kind] : kinds)
        if (head == name) {
            f.kind = kind;
            known = true;
        }
    if (!known) return false;
    f.n = f.kind == UsbFaultKind::Short ? 40 : f.kind == UsbFaultKind::Slow ? 2000 : 5;
    for (auto& [k, v] : rest) {
        uint64_t n = 0;
        if (k == "on") {
            if (v == "ident")
                f.on = UsbFaultOn::Ident;
            else if (v == "order")
                f.on = UsbFaultOn::Order;
            else if (v == "any")
                f.on = UsbFaultOn::Any;
            else
                return false;
        } else if (!Number(v, n)) {
            return false;
        } else if (k == "device") {
            f.device = static_cast<int>(n);
        } else if (k == "n") {
            f.n = static_cast<uint32_t>(n);
        } else if (k == "count") {
            f.count = static_cast<int64_t>(n);
        } else if (k == "after") {
            f.after = n;
        } else {
            return false;
        }
    }
    return true;
}

// Replaces the configuration. Caller holds the mutex.
bool ConfigureLocked(State& s, std::string_view text) {
    std::vector<Device> devices;
    std::vector<UsbFault> faults;
    std::string rest;
    for (const std::string& w : qxsim::ConfigWords(text)) {
        if (w.rfind("ftdi=", 0) == 0) {
            Device d;
            if (!ParseDevice(w, d)) return false;
            devices.push_back(d);
        } else if (w.rfind("usbfault=", 0) == 0) {
            UsbFault f;
            if (!ParseFault(w, f)) return false;
            faults.push_back(f);
        } else {
            rest += w;
            rest += '\n';
        }
    }
    qxsim::Config cfg;
    if (!qxsim::ParseConfig(rest, cfg)) return false;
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
        status = StatusInvalidHandle;
        return nullptr;
    }
    Device& d = s.devices[h->device];
    if (!d.open || d.generation != h->generation) {
        status = StatusIoError; // the device under this handle went away
        return nullptr;
    }
    status = StatusOk;
    return &d;
}

// --- the converter ---

void Nibbles(std::vector<uint8_t>& m, uint8_t b) {
    m.push_back(b & 15);
    m.push_back(b >> 4);
}

std::vector<uint8_t> Message(uint8_t command, uint16_t number,
                             const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> m = {0xFF, 0xFF};
    for (int i = 0; i < 4; ++i)
        m.push_back((number >> (4 * i)) & 15);
    m.push_back(0);
    m.push_back(0);
    Nibbles(m, command);
    Nibbles(m, 0);
    Nibbles(m, static_cast<uint8_t>(payload.size() * 2));
    unsigned sum = 0;
    for (uint8_t b : m)
        sum += b;
    Nibbles(m, static_cast<uint8_t>(-sum));
    if (payload.empty()) return m;
    sum = 0;
    for (uint8_t b : payload) {
        Nibbles(m, b);
        sum += (b & 15) + (b >> 4);
    }
    Nibbles(m, static_cast<uint8_t>(-sum));
    return m;
}

uint32_t BaudOfIndex(uint8_t i) {
    static const uint32_t rates[] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return i < 9 ? rates[i] : 9600;
}

void Replug(Device& d) {
    ++d.generation;
    d.open = false;
    d.tx.clear();
    d.rx.clear();
}

// Answers one whole message taken from the device's written bytes.
void Answer(State& s, size_t index, Device& d, uint8_t command, uint16_t number,
            const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> answer_payload;
    if (command == 0) {
        const char ident[] = "USB-3870    1.20";
        answer_payload.assign(ident, ident + 16);
    } else if (command == 10 && payload.size() == 12) {
        qxsim::Delegated r = s.sim.Transact(payload.data() + 4, BaudOfIndex(payload[0]),
                                            payload[1] + 256u * payload[2], payload[3]);
        answer_payload = {static_cast<uint8_t>(r.code),
                          static_cast<uint8_t>(r.line_ms),
                          static_cast<uint8_t>(r.line_ms >> 8),
                          static_cast<uint8_t>(r.repeats),
                          0,
                          0,
                          0,
                          0,
                          r.status};
        answer_payload.insert(answer_payload.end(), r.data.begin(), r.data.end());
    } else {
        return; // not a message this converter knows
    }

    uint16_t answer_number = number;
    std::vector<uint8_t> stray;
    uint32_t stray_after_ms = 0;
    size_t keep = SIZE_MAX;
    uint32_t delay_ms = 0;
    bool header = false, payload_check = false;
    for (UsbFault& f : s.faults) {
        if (f.device >= 0 && static_cast<size_t>(f.device) != index) continue;
        if (f.on == UsbFaultOn::Ident && command != 0) continue;
        if (f.on == UsbFaultOn::Order && command != 10) continue;
        uint64_t seen = f.seen++;
        if (seen < f.after) continue;
        if (f.count >= 0 && seen - f.after >= static_cast<uint64_t>(f.count)) continue;
        switch (f.kind) {
        case UsbFaultKind::Silent:
            return;
        case UsbFaultKind::Replug:
            Replug(d);
            return;
        case UsbFaultKind::Short:
            keep = f.n;
            break;
        case UsbFaultKind::Slow:
            delay_ms = f.n;
            break;
        case UsbFaultKind::Number:
            answer_number = static_cast<uint16_t>(number + 1);
            break;
        case UsbFaultKind::Header:
            header = true;
            break;
        case UsbFaultKind::Payload:
            payload_check = true;
            break;
        case UsbFaultKind::Stale:
            stray.assign(f.n, 0x5A);
            stray_after_ms = 20;
            break;
        case UsbFaultKind::Tail:
            stray.assign(f.n, 0x5A);
            break;
        }
    }
    std::vector<uint8_t> m = Message(command, answer_number, answer_payload);
    if (header) m[14] ^= 1;
    if (payload_check) m[m.size() - 2] ^= 1;
    if (keep < m.size()) m.resize(keep);
    Clock::time_point ready = Clock::now() + std::chrono::milliseconds(delay_ms);
    d.rx.push_back({m, ready});
    if (!stray.empty()) d.rx.push_back({stray, ready + std::chrono::milliseconds(stray_after_ms)});
}

// Takes whole messages off the written bytes and answers them.
void Converse(State& s, size_t index, Device& d) {
    if (d.description != "USB-3870") {
        d.tx.clear();
        return;
    }
    for (;;) {
        // Resynchronise on the start mark.
        size_t start = 0;
        while (start + 1 < d.tx.size() && !(d.tx[start] == 0xFF && d.tx[start + 1] == 0xFF))
            ++start;
        d.tx.erase(d.tx.begin(), d.tx.begin() + static_cast<long>(start));
        if (d.tx.size() < 16) return;
        unsigned sum = 0;
        for (int i = 0; i < 14; ++i)
            sum += d.tx[i];
        sum += d.tx[14] + 16u * d.tx[15];
        if ((sum & 255) != 0) { // not a header: skip the mark and look again
            d.tx.erase(d.tx.begin(), d.tx.begin() + 2);
            continue;
        }
        size_t p = d.tx[12] + 16u * d.tx[13];
        size_t total = p == 0 ? 16 : 18 + p;
        if (d.tx.size() < total) return;
        uint16_t number =
            static_cast<uint16_t>(d.tx[2] | d.tx[3] << 4 | d.tx[4] << 8 | d.tx[5] << 12);
        uint8_t command = static_cast<uint8_t>(d.tx[8] + 16 * d.tx[9]);
        std::vector<uint8_t> payload;
        bool sound = true;
        if (p > 0) {
            sum = 0;
            for (size_t i = 0; i < p; ++i)
                sum += d.tx[16 + i];
            sum += d.tx[16 + p] + 16u * d.tx[17 + p];
            sound = (sum & 255) == 0;
            for (size_t i = 0; i + 1 < p; i += 2)
                payload.push_back(static_cast<uint8_t>(d.tx[16 + i] + 16 * d.tx[17 + i]));
        }
        d.tx.erase(d.tx.begin(), d.tx.begin() + static_cast<long>(total));
        if (sound) Answer(s, index, d, command, number, payload);
        if (!d.open) return; // unplugged while answering
    }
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
    if (!count) return StatusInvalidParameter;
    *count = static_cast<uint32_t>(s.devices.size());
    return StatusOk;
}

__attribute__((visibility("default"))) uint32_t FT_GetDeviceInfoList(void*, uint32_t*) {
    return StatusInvalidParameter; // the driver only looks it up
}

__attribute__((visibility("default"))) uint32_t
FT_GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                       uint32_t* loc_id, char* serial, char* description, void** handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Loaded();
    if (index >= s.devices.size()) return StatusDeviceNotFound;
    const Device& d = s.devices[index];
    if (flags) *flags = (d.opened_elsewhere || d.open) ? 1u : 0u;
    if (type) *type = 5;
    if (id) *id = 0x04036001;
    if (loc_id) *loc_id = 0x100 + index;
    if (serial) std::snprintf(serial, 16, "%s", d.serial.c_str());
    if (description) std::snprintf(description, 64, "%s", d.description.c_str());
    if (handle) *handle = nullptr;
    return StatusOk;
}

#ifndef QX_FTD2XX_WITHOUT_LISTDEVICES
__attribute__((visibility("default"))) uint32_t FT_ListDevices(void*, void*, uint32_t) {
    return StatusInvalidParameter; // the driver only looks it up
}
#endif

__attribute__((visibility("default"))) uint32_t FT_Open(int index, void** handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Loaded();
    if (!handle) return StatusInvalidParameter;
    if (index < 0 || static_cast<size_t>(index) >= s.devices.size()) return StatusDeviceNotFound;
    Device& d = s.devices[static_cast<size_t>(index)];
    if (d.opened_elsewhere || d.open) return StatusDeviceNotOpened;
    d.open = true;
    d.tx.clear();
    d.rx.clear();
    d.read_timeout_ms = 0;
    *handle = new Handle{static_cast<size_t>(index), d.generation};
    return StatusOk;
}

__attribute__((visibility("default"))) uint32_t FT_Close(void* handle) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto* h = static_cast<Handle*>(handle);
    if (!h) return StatusInvalidHandle;
    uint32_t status = StatusOk;
    if (Device* d = Resolve(s, handle, status)) d->open = false;
    delete h;
    return status == StatusInvalidHandle ? status : StatusOk;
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
    if (!count) return StatusInvalidParameter;
    *count = static_cast<uint32_t>(Ready(*d, Clock::now()));
    return StatusOk;
}

__attribute__((visibility("default"))) uint32_t FT_Write(void* handle, void* buffer, uint32_t count,
                                                         uint32_t* done) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    uint32_t status;
    Device* d = Resolve(s, handle, status);
    if (!d) return status;
    if (!buffer || !done) return StatusInvalidParameter;
    auto* p = static_cast<const uint8_t*>(buffer);
    d->tx.insert(d->tx.end(), p, p + count);
    *done = count;
    Converse(s, static_cast<Handle*>(handle)->device, *d);
    return StatusOk;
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
    if (!buffer || !done) return StatusInvalidParameter;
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
    return StatusOk;
}

} // extern "C"
