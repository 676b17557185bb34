#pragma once
// Where the drivers find their devices and libraries on this computer: the
// sections "Sériové porty" and "Knihovny" of the program settings file
// "QX_datalogger.ini". Loaded by the task layer, handed to the bus through the
// open parameter block, never looked up by a driver on its own.

#include <map>
#include <string>

// File name of the library on the kernel's own FTDI driver, installed in the
// programs' library folder.
inline constexpr const char* KnihovnaFtdiJadra = "libqx-ftd2xx-kernel.so";

struct TZarizeni {
    // "Sériové porty": COM<n> = device path of serial port n (1..255)
    std::map<int, std::string> ComPorty;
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

    bool operator==(const TZarizeni&) const = default;
};
