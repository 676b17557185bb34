#pragma once
// The bus's codes and their texts: the one table of the codes 0..13 that every
// interface kind shares, how a driver's own range maps onto it, and the cause
// a driver keeps beside a code. Standard C++ only.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Codes 0..13, shared by every interface kind. A driver's own range starts at
// its base: base + 0..12 mean the same as 0..12, base + 13 on are its own.
inline constexpr uint32_t KodOK = 0;
inline constexpr uint32_t KodChybaBaud = 1;        // "Baudrate error"
inline constexpr uint32_t KodChybaTimeout = 2;     // "Timeout error" (a set-up value out of range)
inline constexpr uint32_t KodChybaTX = 3;          // frame not sent whole
inline constexpr uint32_t KodBezOdpovedi = 4;      // no complete reply within the timeout
inline constexpr uint32_t KodNespravnaOdpoved = 5; // a reply that does not belong to the request
inline constexpr uint32_t KodPrerusenaOdpoved = 6; // reply broke off
inline constexpr uint32_t KodChybaParity = 7;
inline constexpr uint32_t KodChybaHlavicky = 8;
inline constexpr uint32_t KodChybaCRC = 9;
inline constexpr uint32_t KodChybaPameti = 10; // also: unknown interface kind at the dispatcher
inline constexpr uint32_t KodChybaParametru = 11;
inline constexpr uint32_t KodChybaHandle = 12;
inline constexpr uint32_t KodChybaSouboru = 13;

// Offsets inside a driver's range.
inline constexpr uint32_t PosunPameti = 10;
inline constexpr uint32_t PosunParametru = 11;
inline constexpr uint32_t PosunHandle = 12;
inline constexpr uint32_t PosunVlastni = 13; // first code of the driver's own table

// Texts of the shared codes 0..13; empty for any other code.
std::string_view TextSpolecnehoKodu(uint32_t kod);

// A driver's range: its base and the texts of base + 13, base + 14, ...
struct TRozsahKodu {
    uint32_t Baze;
    std::span<const std::string_view> Vlastni;
    uint32_t Konec() const {
        return Baze + PosunVlastni + static_cast<uint32_t>(Vlastni.size()) - 1;
    }
};

// The one mapping from a code to its text that every driver's TextKodu uses:
// 0..13 the shared texts; base..base+12 the shared texts of 0..12; base+13..
// the driver's own table; anything else "Unknown error code".
std::string TextKoduOvladace(const TRozsahKodu& rozsah, uint32_t kod);

// The Modbus drivers' ranges: Modbus RTU 700..725, Modbus TCP 800..825.
// Beyond the shared offsets: base + 13 to base + 23 are the exceptions 1 to
// 11, base + 24 any other exception code, base + 25 a port or connection
// that cannot be opened.
inline constexpr uint32_t RtuBaze = 700;
inline constexpr uint32_t TcpBaze = 800;
inline constexpr uint32_t PosunVyjimky = PosunVlastni - 1; // + exception code 1..11
inline constexpr uint32_t PosunJineVyjimky = PosunVlastni + 11;
inline constexpr uint32_t PosunSpojeni = PosunVlastni + 12;
// The own texts of both Modbus drivers, base + 13 onward.
extern const std::array<std::string_view, 13> TextyModbus;
// The code of exception `vyjimka` in the Modbus range starting at `baze`.
uint32_t KodVyjimky(uint32_t baze, uint32_t vyjimka);

inline constexpr std::string_view TextNeznamyKod = "Unknown error code";
// What the dispatcher shows for codes of 100 and above and for unknown kinds.
inline constexpr std::string_view TextNeznamyChybovyKod = "neznámý chybový kód";

// Why a code came about, beyond its fixed text: what was being done, the
// device, library or address concerned and the system's reason. A driver
// keeps the cause of its last failure beside its state (the way a serial
// library keeps the last OS error beside its code), and a failed open hands
// its cause out, since its state is gone with it.
struct TPricina {
    uint32_t Kod = 0;  // the code it explains; 0: nothing kept
    std::string Co;    // what failed, in words; empty: the driver's text of Kod
    std::string Nazev; // the device, library file or address concerned
    int Errno = 0;     // the system's reason, 0 when none
    std::string Duvod; // a reason given as text (a loader's message) when Errno is 0

    void Zapamatuj(uint32_t kod, std::string co, std::string nazev, int err,
                   std::string duvod = {}) {
        Kod = kod;
        Co = std::move(co);
        Nazev = std::move(nazev);
        Errno = err;
        Duvod = std::move(duvod);
    }
};

// The system's own text of an error number ("No such file or directory"),
// the same whatever language the user interface runs in.
std::string TextSystemoveChyby(int err);

// "Nelze otevřít port COM5 (/dev/ttyS4: No such file or directory)": the
// cause's words (or `text_kodu` when it has none), then in brackets the name
// and the reason, each when there is one. Without the code number.
std::string TextPriciny(const TPricina& p, std::string_view text_kodu);
