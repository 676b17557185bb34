#pragma once
// Where the drivers find their devices and libraries on this computer: the
// sections "Sériové porty" and "Knihovny" of the program settings file
// "QX_datalogger.ini". Loaded by the task layer, handed to the bus through the
// open parameter block, never looked up by a driver on its own.

#include <cstdint>
#include <map>
#include <string>

// File name of the library on the kernel's own FTDI driver, installed in the
// programs' library folder.
inline constexpr const char* KnihovnaFtdiJadra = "libqx-ftd2xx-kernel.so";

// The kernel's RS-485 mode of one serial port ("Sériové porty",
// COM<n>.RS485=1, COM<n>.RTSPoSend=, COM<n>.ZpozdeniPred=, COM<n>.ZpozdeniPo=):
// boards whose transceiver direction follows the UART's RTS line need it.
struct TRs485Portu {
    bool Zapnout = false;
    // RTS level once a frame has been sent (RTSPoSend); during sending it is
    // the other level. 0: RTS high while sending, the common wiring.
    bool RtsPoOdeslani = false;
    uint32_t ZpozdeniPred_ms = 0; // RTS set this long before the first bit
    uint32_t ZpozdeniPo_ms = 0;   // and held this long after the last one

    bool operator==(const TRs485Portu&) const = default;
};

struct TZarizeni {
    // "Sériové porty": COM<n> = device path of serial port n (1..255)
    std::map<int, std::string> ComPorty;
    // "Sériové porty": the RS-485 mode of the ports that ask for it
    std::map<int, TRs485Portu> Rs485;
    // "Knihovny": library files; a name without a folder is found the way
    // dlopen finds libraries, one with a folder exactly there.
    std::string FTD2XX = "libftd2xx.so";
    std::string OX9162 = "libORBEX_OX9162.so";
    std::string OX952 = "libORBEX_OX952.so";
    // The library on the kernel's own FTDI driver, loaded when FTD2XX cannot
    // be: set (in the programs' library folder) only when "Knihovny" names
    // no FTD2XX file; empty, no second try.
    std::string FTD2XXJadro;

    // Device path of serial port n: the configured one, else /dev/ttyS<n-1>.
    std::string CestaPortu(int n) const {
        auto it = ComPorty.find(n);
        if (it != ComPorty.end() && !it->second.empty()) return it->second;
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    // RS-485 mode of serial port n: off unless the settings file asks.
    TRs485Portu Rs485Portu(int n) const {
        auto it = Rs485.find(n);
        return it != Rs485.end() ? it->second : TRs485Portu{};
    }

    bool operator==(const TZarizeni&) const = default;
};
