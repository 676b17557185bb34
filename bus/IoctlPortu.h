#pragma once
// The kernel calls that set a serial port's RS-485 mode and its low-latency
// flag, behind one small interface: the serial driver and the port list call
// them through it, so tests see the very structures handed to the kernel and
// can play a port driver that refuses them. The real calls are ioctl on the
// open port.

#include <cstdint>

#include <linux/serial.h>

#include "task/Zarizeni.h"

class TIoctlPortu {
  public:
    virtual ~TIoctlPortu() = default;
    // Each returns 0 or the errno value of the refusal.
    virtual int CtiRs485(int fd, serial_rs485& r) const = 0; // TIOCGRS485
    // TIOCSRS485; the kernel writes back the mode it took.
    virtual int NastavRs485(int fd, serial_rs485& r) const = 0;
    virtual int CtiSerial(int fd, serial_struct& s) const = 0;    // TIOCGSERIAL
    virtual int NastavSerial(int fd, serial_struct& s) const = 0; // TIOCSSERIAL
};

// The kernel's own.
const TIoctlPortu& IoctlJadra();

// The RS-485 mode a port's settings ask for: enabled, RTS on while sending
// and off after it (or the other way round with RtsPoOdeslani), the delays
// around a frame; reception during sending is left to the transceiver.
serial_rs485 StrukturaRs485(const TRs485Portu& r);
