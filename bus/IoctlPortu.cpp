#include "bus/IoctlPortu.h"

#include <cerrno>

#include <sys/ioctl.h>

namespace {

template <class T> int Volej(int fd, unsigned long pozadavek, T* arg) {
    int r;
    do {
        r = ::ioctl(fd, pozadavek, arg);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return 0;
    // A user-mode emulator (qemu-user, where a board's build is tested)
    // answers a request it cannot pass on with ENOSYS; a kernel says ENOTTY
    // for one its device does not do. Both mean the port cannot do it.
    return errno == ENOSYS ? ENOTTY : errno;
}

class TIoctlJadra final : public TIoctlPortu {
  public:
    int CtiRs485(int fd, serial_rs485& r) const override { return Volej(fd, TIOCGRS485, &r); }
    int NastavRs485(int fd, serial_rs485& r) const override { return Volej(fd, TIOCSRS485, &r); }
    int CtiSerial(int fd, serial_struct& s) const override { return Volej(fd, TIOCGSERIAL, &s); }
    int NastavSerial(int fd, serial_struct& s) const override { return Volej(fd, TIOCSSERIAL, &s); }
};

} // namespace

const TIoctlPortu& IoctlJadra() {
    static const TIoctlJadra jadro;
    return jadro;
}

serial_rs485 StrukturaRs485(const TRs485Portu& r) {
    serial_rs485 s{};
    s.flags = SER_RS485_ENABLED;
    s.flags |= r.RtsPoOdeslani ? SER_RS485_RTS_AFTER_SEND : SER_RS485_RTS_ON_SEND;
    s.delay_rts_before_send = r.ZpozdeniPred_ms;
    s.delay_rts_after_send = r.ZpozdeniPo_ms;
    return s;
}
