#pragma once
// Emulator of the USB-3870 converter: the converter's side of its messages
// (identification and bus orders, answered with the modules of the module
// simulator behind it) with a fault table, and two ways to reach it: the
// stand-in FTD2XX library feeds it in process, and UsbPtyConverter puts it on
// a pseudo-terminal, the way the kernel's FTDI driver shows a real converter
// as /dev/ttyUSBn.
//
// Besides the module simulator's items, its configuration takes
//
//   usbfault=KIND[,device=I][,on=ident|order|any][,n=N][,count=C][,after=S]
//       A fault of converter I (device index in the stand-in library;
//       default every converter) on the messages it answers (on:
//       identification, bus orders, or both; default both). after: the first
//       S such messages go unharmed; count: then C are faulted (default: no
//       end). Kinds:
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

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/Simulator.h"

namespace qxsim {

enum class UsbFaultKind { Silent, Short, Slow, Number, Header, Payload, Replug, Stale, Tail };
enum class UsbFaultOn { Any, Ident, Order };

struct UsbFault {
    int device = -1; // -1: every converter
    UsbFaultKind kind = UsbFaultKind::Silent;
    UsbFaultOn on = UsbFaultOn::Any;
    uint32_t n = 0;
    int64_t count = -1; // -1: no end
    uint64_t after = 0;
    uint64_t seen = 0;
};

// Parses one "usbfault=..." word; false when it is not a sound one.
bool ParseUsbFault(const std::string& word, UsbFault& fault);

// Splits configuration text into the usbfault= words and the module
// simulator's items, parsing both. Words for which `other` returns true are
// taken by the caller (the stand-in's ftdi= words). False with a message
// naming the bad word; the outputs are then unusable.
bool ParseUsbConfig(std::string_view text, Config& modules, std::vector<UsbFault>& faults,
                    const std::function<bool(const std::string&)>& other = {},
                    std::string* error = nullptr);

// A piece of an answer: bytes that become readable delay_ms after the
// message that caused them was taken.
struct UsbChunk {
    std::vector<uint8_t> bytes;
    uint32_t delay_ms = 0;
};

struct UsbOutcome {
    std::vector<UsbChunk> chunks;
    bool replug = false;   // unplugged and plugged in again: drop everything
    uint64_t messages = 0; // whole messages taken
};

// The converter `device` takes whole messages off the bytes written to it
// (an incomplete message stays in `written`; bytes before a start mark or
// with an unsound header are skipped) and answers each through the module
// simulator and the faults.
UsbOutcome UsbConverse(Simulator& sim, std::vector<UsbFault>& faults, int device,
                       std::vector<uint8_t>& written);

// The converter on a pseudo-terminal: what a program writes to the terminal
// side is taken as the converter's messages, the answers come back on it.
// The terminal side is held open here too, so the pair outlives a program
// closing and reopening it; Unplug closes both ends, as pulling the cable
// does, and Plug makes a new pair (on a new path, as the kernel may give a
// replugged converter a new ttyUSB number).
class UsbPtyConverter {
  public:
    explicit UsbPtyConverter(Simulator& sim, std::vector<UsbFault> faults = {});
    ~UsbPtyConverter();
    UsbPtyConverter(const UsbPtyConverter&) = delete;
    UsbPtyConverter& operator=(const UsbPtyConverter&) = delete;

    void SetFaults(std::vector<UsbFault> faults);
    // Called from the answering thread with the new terminal's path after a
    // replug fault, before anything further is answered.
    void OnReplug(std::function<void(const std::string&)> replugged);

    // Opens a pair and starts answering (Plug after Unplug). False with a
    // message on failure.
    bool Plug(std::string* error = nullptr);
    void Unplug();
    // Path of the terminal side; empty while unplugged.
    std::string Path() const;
    // The terminal side's settings as a program left them.
    bool TerminalSettings(termios& t) const;
    // Messages taken so far.
    uint64_t Messages() const { return m_messages.load(); }

  private:
    bool OpenPair(std::string* error);
    void ClosePair();
    void Run();

    Simulator& m_sim;
    mutable std::mutex m_mutex; // guards m_faults, m_replugged, m_path
    std::vector<UsbFault> m_faults;
    std::function<void(const std::string&)> m_replugged;
    std::string m_path;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<uint64_t> m_messages{0};
    std::thread m_thread;
};

} // namespace qxsim
