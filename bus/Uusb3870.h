#pragma once
// Driver of the USB-3870 converter (interface kind 1): an FTDI USB chip in
// front of a converter that runs the RS-485 line itself. The driver reaches it
// through the FTDI D2XX library, loaded at open time.
//
// Converter messages: every value after the two-byte start mark is one byte
// holding 0..15, so a data byte travels as two values, low nibble first.
//
//   0,1    start mark FF FF
//   2..5   message number, four nibbles, lowest first
//   6,7    0, 0
//   8,9    command (0 identification, 10 bus order)
//   10,11  second command byte, 0 in everything the computer sends
//   12,13  payload length P in nibbles (twice the byte count)
//   14,15  header check: 256 - sum(bytes 0..13) mod 256, as two nibbles
//   16..   payload, each byte as two nibbles
//   +2     payload check: 256 - sum(P payload nibbles) mod 256, as two nibbles

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bus/Ftd2xx.h"
#include "bus/Porty.h"
#include "bus/Rozhrani.h"

extern const TOvladac OvladacUusb3870;

// Codes of this driver (300..331; base + 0..12 mirror the shared codes).
enum : uint32_t {
    UsbChybaPameti = 310,
    UsbChybaParametru = 311,
    UsbChybaHandle = 312,
    UsbChybaPristupu = 313, // a fault while searching the devices
    UsbNenalezen = 314,     // no converter, none free, or it does not identify itself
    UsbChybaCreateList = 318,
    UsbChybaDetail = 319,
    UsbChybaOpen = 320,
    UsbChybaReset = 321,
    UsbChybaPurge = 322,
    UsbChybaTimeouts = 323,
    UsbChybaWrite = 325,
    UsbChybaQueue = 326,
    UsbChybaRead = 327,   // read failed, answer short, unsound or foreign
    UsbChybaOdezvy = 328, // the answer did not arrive in time
    UsbKnihovnaNenalezena = 329,
    UsbChybaKnihovny = 330, // a library function is missing
};

// The device list (TZarizeniFTDI, UsbSeznamZarizeni) is in bus/Porty.h:
// the rest of the program lists converters without this header.

// --- converter message framing (pure functions) ---

constexpr uint8_t UsbPrikazIdentifikace = 0;
constexpr uint8_t UsbPrikazObjednavka = 10;
constexpr size_t UsbDelkaHlavicky = 16;
constexpr size_t UsbDelkaIdentifikace = 50; // answer to the identification: 16 payload bytes
constexpr size_t UsbDelkaOdpovedi = 68;     // answer to a bus order: 25 payload bytes
constexpr size_t UsbDelkaObjednavky = 12;   // bus order payload bytes
constexpr size_t UsbMaxPayload = 127;       // the length field holds at most 255 nibbles

// Length on the wire of a message with payload_bytes bytes of payload.
constexpr size_t UsbDelkaZpravy(size_t payload_bytes) {
    return payload_bytes == 0 ? UsbDelkaHlavicky : UsbDelkaHlavicky + 2 * payload_bytes + 2;
}

// Writes the message into out (at least UsbDelkaZpravy(payload_bytes) bytes)
// and returns its length; payload_bytes above UsbMaxPayload gives 0.
size_t UsbSestavZpravu(uint8_t command, uint16_t number, const uint8_t* payload,
                       size_t payload_bytes, uint8_t* out);

// The 12-byte payload of a bus order: baud index, timeout low/high, repeats
// and request bytes 0..7.
void UsbObjednavka(uint32_t baud, uint32_t timeout_ms, uint32_t opakovani, const uint8_t* request,
                   uint8_t payload[UsbDelkaObjednavky]);

// 600..115200 to 0..8; any other rate gives 4 (9600).
uint8_t UsbIndexRychlosti(uint32_t baud);
bool UsbRychlostPlatna(uint32_t baud);

// Checks an answer of `length` bytes read from the converter against the
// message number of the request, and rebuilds it into out: bytes 0..15 the raw
// header, then, when it has a payload, bytes 0..P/2-1 the payload bytes
// (overwriting the header copy). out must hold UsbMaxPayload + 1 bytes.
// Returns 0 or 327. Never reads past `length`.
uint32_t UsbRozeberOdpoved(const uint8_t* answer, size_t length, uint16_t number, uint8_t* out);

// The 16-character identification text from the 16 payload bytes of the
// identification answer: the model name's first 9 characters, " v.", the
// 4 version characters.
void UsbTextIdentifikace(const uint8_t* payload, uint8_t text[16]);

// --- the D2XX library as the driver sees it (types from bus/Ftd2xx.h) ---
struct TFunkceFT {
    decltype(&FT_CreateDeviceInfoList) CreateDeviceInfoList = nullptr;
    void* GetDeviceInfoList = nullptr; // looked up only
    decltype(&FT_GetDeviceInfoDetail) GetDeviceInfoDetail = nullptr;
    void* ListDevices = nullptr; // looked up only
    decltype(&FT_Open) Open = nullptr;
    decltype(&FT_Close) Close = nullptr;
    decltype(&FT_Read) Read = nullptr;
    decltype(&FT_Write) Write = nullptr;
    decltype(&FT_ResetDevice) ResetDevice = nullptr;
    decltype(&FT_Purge) Purge = nullptr;
    decltype(&FT_SetTimeouts) SetTimeouts = nullptr;
    decltype(&FT_GetQueueStatus) GetQueueStatus = nullptr;
};

// The driver's state.
struct TDataUSB : TDataZaklad {
    uint32_t ZpravaID = 0; // next bus order; its low 16 bits are the message number
    uint32_t DobaUSB = 0;  // longest line time so far, 0.1 ms
    uint32_t CasPredchozi = 0;
    uint32_t Par_Detekce = 0; // 0 first free converter, else by serial number
    std::string Par_Serial;
    uint32_t Par_USBTimeout = 1500;
    void* FT_LibHandle = nullptr;
    std::string Knihovna; // the file FT_LibHandle was loaded from
    TFunkceFT FT;
    // The device handle is pointer-wide here; Index keeps its low 32 bits
    // for the diagnostic view.
    FtHandle ZarizeniFT = nullptr;
    uint8_t Prijem[VelikostBufferu]{}; // receive buffer of one answer
};
