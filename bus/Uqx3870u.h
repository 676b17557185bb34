#pragma once
// Driver of the QX-3870U LAN converter (interface kind 2). The converter runs
// the RS-485 line itself; the computer sends it one ASCII line per datagram
// and reads one line back.
//
// Request line (42 characters):
//   [AIBUS2] | message number, 4 hex bytes LSB first | baud index | timeout,
//   2 hex bytes low first | repeats | request bytes 0..7 | check
// Reply line (68 characters, anything after is ignored):
//   the request's first 16 characters | code | line time ms, low first |
//   repeats made | 4 uninterpreted hex bytes | module status | 16 data bytes |
//   check
// The check is the two's complement of the 8-bit sum of the character codes
// from character 9 up to the check, as an upper-case hex byte.
//
// The socket is connected to the converter's address and port, so the kernel
// hands us only datagrams from the converter: another local sender that
// echoes a valid message number is never taken for the converter.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bus/Rozhrani.h"

extern const TOvladac OvladacUqx3870u;

enum : uint32_t {
    LanChybaPameti = 410,
    LanChybaParametru = 411, // no parameter block, no address, or an empty one
    LanChybaHandle = 412,
    LanChybaPristupu = 413, // no matching reply within Par_Timeout
    LanChybaSite = 414,     // sending the datagram failed
};

// --- datagram texts (pure functions) ---

constexpr size_t LanDelkaRadku = 42;
constexpr size_t LanDelkaOdpovedi = 68;

// 600..460800 to 0..10; any other rate gives 4 (9600).
uint8_t LanIndexRychlosti(uint32_t baud);
bool LanRychlostPlatna(uint32_t baud);

// The two's complement of the 8-bit sum of the characters, as an upper-case
// hex byte.
std::string LanKontrola(std::string_view characters);

// The 42-character bus request line.
std::string LanRadekPozadavku(uint32_t zprava_id, uint32_t baud, uint32_t timeout_ms,
                              uint32_t opakovani, const uint8_t* request);

// A line as it goes on the wire: CR LF, NULs up to a multiple of 4, one more NUL.
std::string LanDatagram(std::string_view line);

// The outcome a converter reports in its reply line.
struct TOdpovedLAN {
    uint32_t Kod = 0;          // converter's code of the transaction
    uint32_t DobaLinky_ms = 0; // line time
    uint32_t Opakovani = 0;    // repeats made
    uint32_t StatusModulu = 0; // module status byte
    std::array<uint8_t, 16> Data{};
};

// Checks a reply against the request line, in the converter's order: echo of
// the first 16 characters (5), upper-case check over characters 9..66 (9,
// also for a reply shorter than 68), hex fields of either case (5). Returns 0
// and fills out, or the failing code.
uint32_t LanRozeberOdpoved(std::string_view reply, std::string_view line, TOdpovedLAN& out);

// The driver's state.
struct TDataLAN : TDataZaklad {
    uint32_t ZpravaID = 0; // message number of the next bus request
    uint32_t DobaUDP = 0;  // last transaction, 0.1 ms
    bool PrijatoLAN = false;
    std::string OdpovedLAN;
    std::string Par_IP;
    uint32_t Par_Port = 0;
    uint32_t Par_Timeout = 0;
    // The UDP client: a socket connected to Par_IP:Par_Port; -1 when the
    // address could not be resolved, and every send then fails (414).
    int Soket = -1;
    // Why there is no socket (the address could not be resolved or reached),
    // and whether the converter's port refused a datagram during the
    // exchange under way: the causes of 414 and 413.
    std::string ChybaSpojeni;
    bool Odmitnuto = false;
    char Prijem[2048]{}; // one received datagram
};
