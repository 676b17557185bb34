// The D2XX functions the USB converter driver loads, served by the kernel's
// own FTDI driver (ftdi_sio): every FTDI device is already a serial port
// /dev/ttyUSBn, so no vendor library and no detaching of the kernel driver is
// needed. The converter runs the RS-485 line itself and speaks its framing
// over the USB serial line, so the library is a byte pipe.
//
// Devices are listed from sysfs (SeznamFtdi.h), the list being the one of
// the last FT_CreateDeviceInfoList. A device counts as opened when this
// library holds it or when a process has its node open by /proc/<pid>/fd
// (DrzitelePortu.h); never by opening the node to see, which would raise
// DTR and RTS on a line another program is using. Where /proc cannot tell
// (another user's processes) the flags say unknown and FT_Open's exclusive
// open decides. The line is raw, at the chip's power-on default
// of 9600 8N1 and no flow control: a converter opened through the vendor's
// library is left that way too. Reads and writes wait with poll against a
// monotonic deadline; a timeout of 0 waits without end, as the D2XX calls do.

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bus/DrzitelePortu.h"
#include "bus/Ftd2xx.h"
#include "bus/ftd2xx-kernel/SeznamFtdi.h"

namespace {

using Clock = std::chrono::steady_clock;

// FT_GetDeviceInfoDetail's device type: the kernel does not tell the chip.
constexpr uint32_t kTypNeznamy = 3;

struct Port {
    int fd = -1;
    std::string uzel;
    uint32_t read_timeout_ms = 0;
    uint32_t write_timeout_ms = 0;
};

struct Knihovna {
    std::mutex mutex;
    bool vypsano = false;
    std::vector<TFtdiPort> seznam;
    std::set<Port*> otevrene;
};

Knihovna& K() {
    static Knihovna k;
    return k;
}

// The handle as one this library gave out and has not closed; nullptr for
// anything else, so a stale or foreign handle is a status, not a crash.
Port* Najdi(FtHandle h) {
    Knihovna& k = K();
    std::lock_guard lock(k.mutex);
    auto it = k.otevrene.find(static_cast<Port*>(h));
    return it == k.otevrene.end() ? nullptr : *it;
}

void VypisLocked(Knihovna& k) {
    k.seznam = SeznamFtdi(KorenSysfs(), KorenDev());
    k.vypsano = true;
}

bool DrzimeLocked(const Knihovna& k, const std::string& uzel) {
    return std::any_of(k.otevrene.begin(), k.otevrene.end(),
                       [&](const Port* p) { return p->uzel == uzel; });
}

// Opens a node as a serial port of its own: non-blocking, no controlling
// terminal, closed on exec, then TIOCEXCL (keeps out further opens, except
// by root) and an flock (which root respects too). -1 with errno set.
int OtevriVyhradne(const std::string& uzel) {
    const int fd = ::open(uzel.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int chyba = errno;
        ::close(fd);
        errno = chyba;
        return -1;
    }
    return fd;
}

// Raw 8N1 at 9600 Bd, receiver on, modem lines ignored, no flow control of
// either kind. The descriptor is non-blocking and the waiting is poll's;
// VMIN 1 makes an empty read fail with EAGAIN (with VMIN 0 it would return
// 0), so that a read of 0 bytes means only a port that hung up.
bool VychoziLinka(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// The chip holds received bytes up to its latency timer (16 ms unless told
// otherwise) before it sends a short packet, which would bound every
// transaction. 1 ms through the port's sysfs attribute, which only root may
// write; else through the port's low-latency flag, which ftdi_sio lets the
// holder of the port set and turns into the same 1 ms. Neither is needed
// for the port to work, so neither failing fails the open.
void KratkaLatence(int fd, const std::string& slozka_portu) {
    const std::string soubor = slozka_portu + "/latency_timer";
    const int f = ::open(soubor.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (f >= 0) {
        const bool zapsano = ::write(f, "1\n", 2) == 2;
        ::close(f);
        if (zapsano) return;
    }
    serial_struct s{};
    if (ioctl(fd, TIOCGSERIAL, &s) != 0) return;
    if (s.flags & ASYNC_LOW_LATENCY) return;
    s.flags |= ASYNC_LOW_LATENCY;
    (void)ioctl(fd, TIOCSSERIAL, &s);
}

// Milliseconds poll may wait for a deadline: rounded up, so that poll never
// wakes before it; -1 (no end) without a deadline.
int ZbyvaMs(bool s_koncem, Clock::time_point konec) {
    if (!s_koncem) return -1;
    const auto zbyva = std::chrono::ceil<std::chrono::milliseconds>(konec - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(zbyva, 0, 1'000'000));
}

// Moves `count` bytes through `krok` (one read or write from the count done
// so far), waiting in poll for the port (`udalost`: POLLIN or POLLOUT) until
// the timeout (0: no end). The count that moved is in `hotovo`; running out
// of time is no failure, a port that hung up is: it reads as end of file and
// refuses writes.
template <class Krok>
FtStatus Prenes(int fd, uint32_t count, uint32_t timeout_ms, short udalost, uint32_t& hotovo,
                Krok krok) {
    hotovo = 0;
    const bool s_koncem = timeout_ms != 0;
    const Clock::time_point konec = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (hotovo < count) {
        const ssize_t n = krok(hotovo);
        if (n > 0) {
            hotovo += static_cast<uint32_t>(n);
            continue;
        }
        if (n == 0) return FtIoError;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return FtIoError;
        const int cekej = ZbyvaMs(s_koncem, konec);
        if (cekej == 0) break;
        pollfd pf{fd, udalost, 0};
        const int r = poll(&pf, 1, cekej);
        if (r < 0 && errno != EINTR) return FtIoError;
        if (r > 0 && !(pf.revents & udalost)) return FtIoError;
    }
    return FtOk;
}

} // namespace

extern "C" {

FtStatus FT_CreateDeviceInfoList(uint32_t* count) {
    if (!count) return FtInvalidParameter;
    Knihovna& k = K();
    std::lock_guard lock(k.mutex);
    try {
        VypisLocked(k);
    } catch (...) {
        return FtInsufficientResources;
    }
    *count = static_cast<uint32_t>(k.seznam.size());
    return FtOk;
}

FtStatus FT_GetDeviceInfoList(void*, uint32_t*) {
    return FtNotSupported; // the driver only looks it up
}

FtStatus FT_GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                uint32_t* loc_id, char* serial, char* description,
                                FtHandle* handle) {
    Knihovna& k = K();
    std::lock_guard lock(k.mutex);
    try {
        if (!k.vypsano) VypisLocked(k);
    } catch (...) {
        return FtInsufficientResources;
    }
    if (index >= k.seznam.size()) return FtDeviceNotFound;
    const TFtdiPort& p = k.seznam[index];
    if (flags) {
        TDrzeni d = TDrzeni::Drzene;
        try {
            if (!DrzimeLocked(k, p.Uzel)) d = DrziteleUzlu({p.Uzel}, KorenProc())[0].Stav;
        } catch (...) {
            return FtInsufficientResources;
        }
        *flags = (d == TDrzeni::Drzene ? FtFlagOpened : 0u) |
                 (d == TDrzeni::Nezjisteno ? FtFlagHoldUnknown : 0u) |
                 (p.HighSpeed ? FtFlagHighSpeed : 0u);
    }
    if (type) *type = kTypNeznamy;
    if (id) *id = static_cast<uint32_t>(p.Vid) << 16 | p.Pid;
    if (loc_id) *loc_id = p.Umisteni;
    if (serial) std::snprintf(serial, FtSerialBytes, "%s", p.Serial.c_str());
    if (description) std::snprintf(description, FtDescriptionBytes, "%s", p.Popis.c_str());
    if (handle) {
        *handle = nullptr;
        for (Port* o : k.otevrene)
            if (o->uzel == p.Uzel) *handle = o;
    }
    return FtOk;
}

FtStatus FT_ListDevices(void*, void*, uint32_t) {
    return FtNotSupported; // the driver only looks it up
}

FtStatus FT_Open(int index, FtHandle* handle) {
    if (!handle) return FtInvalidParameter;
    *handle = nullptr;
    Knihovna& k = K();
    std::lock_guard lock(k.mutex);
    Port* port = nullptr;
    try {
        if (!k.vypsano) VypisLocked(k);
        if (index < 0 || static_cast<size_t>(index) >= k.seznam.size()) return FtDeviceNotFound;
        const TFtdiPort& p = k.seznam[static_cast<size_t>(index)];
        if (DrzimeLocked(k, p.Uzel)) return FtDeviceNotOpened;
        port = new Port;
        port->uzel = p.Uzel;
        port->fd = OtevriVyhradne(p.Uzel);
        if (port->fd < 0) {
            const bool chybi = errno == ENOENT;
            delete port;
            return chybi ? FtDeviceNotFound : FtDeviceNotOpened;
        }
        if (!VychoziLinka(port->fd) || tcflush(port->fd, TCIOFLUSH) != 0) {
            ::close(port->fd);
            delete port;
            return FtIoError;
        }
        KratkaLatence(port->fd, p.SlozkaPortu);
        k.otevrene.insert(port);
    } catch (...) {
        if (port && port->fd >= 0) ::close(port->fd);
        delete port;
        return FtInsufficientResources;
    }
    *handle = port;
    return FtOk;
}

FtStatus FT_Close(FtHandle handle) {
    Knihovna& k = K();
    Port* port = nullptr;
    {
        std::lock_guard lock(k.mutex);
        auto it = k.otevrene.find(static_cast<Port*>(handle));
        if (it == k.otevrene.end()) return FtInvalidHandle;
        port = *it;
        k.otevrene.erase(it);
    }
    // The exclusive hold belongs to the terminal, not to the descriptor: it
    // would outlast the close while anyone else keeps the port open.
    // Closing the descriptor gives up the lock.
    (void)ioctl(port->fd, TIOCNXCL);
    ::close(port->fd);
    delete port;
    return FtOk;
}

FtStatus FT_ResetDevice(FtHandle handle) {
    Port* p = Najdi(handle);
    if (!p) return FtInvalidHandle;
    // Back to the state of a fresh open: both directions empty, the default
    // line.
    if (tcflush(p->fd, TCIOFLUSH) != 0 || !VychoziLinka(p->fd)) return FtIoError;
    return FtOk;
}

FtStatus FT_Purge(FtHandle handle, uint32_t mask) {
    Port* p = Najdi(handle);
    if (!p) return FtInvalidHandle;
    const uint32_t oba = FtPurgeRx | FtPurgeTx;
    if ((mask & oba) == 0) return FtOk;
    const int smer = (mask & oba) == oba ? TCIOFLUSH : (mask & FtPurgeRx) ? TCIFLUSH : TCOFLUSH;
    return tcflush(p->fd, smer) == 0 ? FtOk : FtIoError;
}

FtStatus FT_SetTimeouts(FtHandle handle, uint32_t read_ms, uint32_t write_ms) {
    Port* p = Najdi(handle);
    if (!p) return FtInvalidHandle;
    p->read_timeout_ms = read_ms;
    p->write_timeout_ms = write_ms;
    return FtOk;
}

FtStatus FT_GetQueueStatus(FtHandle handle, uint32_t* count) {
    Port* p = Najdi(handle);
    if (!p) return FtInvalidHandle;
    if (!count) return FtInvalidParameter;
    *count = 0;
    int n = 0;
    // A port that hung up (unplugged) refuses the question with EIO.
    if (ioctl(p->fd, FIONREAD, &n) != 0) return FtIoError;
    *count = static_cast<uint32_t>(std::max(n, 0));
    return FtOk;
}

FtStatus FT_Read(FtHandle handle, void* buffer, uint32_t count, uint32_t* done) {
    Port* p = Najdi(handle);
    if (!p) return FtInvalidHandle;
    if (!done || (!buffer && count > 0)) return FtInvalidParameter;
    auto* out = static_cast<uint8_t*>(buffer);
    return Prenes(p->fd, count, p->read_timeout_ms, POLLIN, *done,
                  [&](uint32_t hotovo) { return ::read(p->fd, out + hotovo, count - hotovo); });
}

FtStatus FT_Write(FtHandle handle, void* buffer, uint32_t count, uint32_t* done) {
    Port* p = Najdi(handle);
    if (!p) return FtInvalidHandle;
    if (!done || (!buffer && count > 0)) return FtInvalidParameter;
    const auto* in = static_cast<const uint8_t*>(buffer);
    return Prenes(p->fd, count, p->write_timeout_ms, POLLOUT, *done,
                  [&](uint32_t hotovo) { return ::write(p->fd, in + hotovo, count - hotovo); });
}

} // extern "C"
