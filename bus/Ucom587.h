#pragma once
// The serial port driver (interface kind 0): runs the module frame protocol
// itself over a serial port reached through termios.

#include <cstddef>
#include <cstdint>
#include <string>

#include <termios.h>

#include "bus/Rozhrani.h"

extern const TOvladac OvladacUcom587;

// Accepted baud rates.
bool PlatnaRychlostCom(uint32_t baud);

// The line format on a termios record: baud, 8 data bits, 2 stop bits,
// parity even (odd for mode 2, none for mode 3), raw binary, parity not
// checked on reception, no flow control, reads return what is waiting.
// False for a baud rate termios cannot express.
bool NastavTermios(termios& t, uint32_t baud, uint32_t parita);

// Bits one character takes on the line in the driver's format: start, 8
// data, parity unless the mode is 3 (none), 2 stop.
uint32_t BituNaZnak(uint32_t parita);

// The time `znaku` characters of `bitu_na_znak` bits take on the line at
// `baud`, in microseconds rounded up; 0 for a baud rate of 0.
uint64_t DobaNaLince_us(std::size_t znaku, uint32_t baud, uint32_t bitu_na_znak);

// The driver's own codes 113..120.
inline constexpr uint32_t ComBaze = 100;
inline constexpr uint32_t ComChybaPristupu = 113; // port could not be opened
inline constexpr uint32_t ComChybaPurge = 114;
inline constexpr uint32_t ComChybaZapisu = 115;
inline constexpr uint32_t ComChybaCteni = 116;
inline constexpr uint32_t ComChybaGetState = 117;
inline constexpr uint32_t ComChybaSetState = 118;
inline constexpr uint32_t ComChybaSetTimeouts = 119;
inline constexpr uint32_t ComChybaSouboru = 120;

// The longest wait between two tries to open a device that went away: an
// adapter plugged in again is used within this much.
inline constexpr uint32_t kNejdelsiOdkladOtevreni_ms = 4000;

// The serial driver's state: the common head, then its own fields.
struct TDataCom : TDataZaklad {
    uint32_t CasPredchozi = 0; // CasDneMs at the end of the last exchange
    uint32_t Par_COM = 0;
    uint32_t Par_Parita = 0;   // 2 odd, 3 none, anything else even
    uint32_t Par_Prodleva = 0; // least gap between exchanges, ms
    std::string Cesta;         // device path of Par_COM
    int Fd = -1;
    uint64_t KonecVymeny_ms = 0; // monotonic end of the last exchange
    // The device went away under the open port (a USB adapter pulled): the
    // next transaction opens the path again before it sends.
    bool Ztraceno = false;
    // While it stays away: the wait before the next try to open it, from the
    // reply timeout doubling up to kNejdelsiOdkladOtevreni_ms, and when that
    // try is due (monotonic ms).
    uint32_t OdkladOtevreni_ms = 0;
    uint64_t DalsiOtevreni_ms = 0;
    // The port's low-latency flag: asked for at every open of the device;
    // put back as it was when the port closes.
    enum class Latence { Neznama, UzNizka, Zapnuta, Odmitnuta } NizkaLatence = Latence::Neznama;
    int PuvodniPriznaky = 0; // the tty's flags before we asked
};
