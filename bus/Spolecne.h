#pragma once
// What every bus driver shares: the request/reply buffers, the codes and their
// texts, the clock helpers, CRC-16, the module frame lengths and the reply
// hunter, the common head of a driver's state with its diagnostic block and
// the transaction journal. Standard C++ only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "task/Regional.h"
#include "task/Zarizeni.h"

// ---------------------------------------------------------------------------
// Buffers and the open parameter block

// Request and reply buffers: bytes 0..7 of a request are address, function,
// peripheral, parameter byte and data bytes 0..3; long frames use more.
constexpr std::size_t VelikostBufferu = 1101;
using TBuffer = std::array<uint8_t, VelikostBufferu>;

// 16 bytes: identification texts (blank-padded, one 8-bit character a byte)
// and the journal's request/reply snapshots.
using TPole16 = std::array<uint8_t, 16>;
// A TPole16 filled with blanks (0x20), the "empty" identification text.
TPole16 PrazdnyText16();
// The first 16 bytes of text, blank-padded (for identification fields).
TPole16 Text16(std::string_view text);
// An identification field as text, without its trailing blanks.
std::string TextPole16(const TPole16& p);
// "05 00 02 00": bytes as upper-case hex pairs, a blank between them.
std::string HexBajty(const uint8_t* b, std::size_t n);

class TIoctlPortu;

// Open parameter block: 16 slots whose meaning depends on the interface kind.
//   kind 0 serial port:   slot 0 port number 1..255, slot 1 parity mode, slot 2 least gap ms
//   kind 1 USB converter: slot 0 detection mode, slot 1 serial number, slot 2 reply wait ms
//   kind 2 LAN converter: slot 0 refers to Adresa, slot 1 UDP port, slot 2 reply wait ms
//   kind 3 PCI single:    slot 0 detection mode, slot 1 PCI bus, slot 2 PCI slot
//   kind 4 PCI four-port: slot 0 detection mode, 1 PCI bus, 2 PCI slot, 3 port 0..3
struct TPar {
    std::array<uint32_t, 16> Slot{};
    // The LAN converter's address text, which slot 0 refers to.
    std::string Adresa;
    // COM device paths and library files of this computer.
    TZarizeni Zarizeni;
    // How the journal writes its date and time texts.
    RegionalSettings Regional;
    // The kernel calls of a serial port's RS-485 mode and latency; nullptr:
    // the kernel's own (tests hand in a recorder).
    const TIoctlPortu* IoctlPortu = nullptr;
};

// ---------------------------------------------------------------------------
// Codes

// Codes 0..13, shared by every interface kind. A driver's own range starts at
// its base: base + 0..12 mean the same as 0..12, base + 13 on are its own.
inline constexpr uint32_t KodOK = 0;
inline constexpr uint32_t KodChybaBaud = 1;             // "Baudrate error"
inline constexpr uint32_t KodChybaTimeout = 2;          // "Timeout error" (a set-up value out of range)
inline constexpr uint32_t KodChybaTX = 3;               // frame not sent whole
inline constexpr uint32_t KodBezOdpovedi = 4;           // no complete reply within the timeout
inline constexpr uint32_t KodNespravnaOdpoved = 5;      // a reply that does not belong to the request
inline constexpr uint32_t KodPrerusenaOdpoved = 6;      // reply broke off
inline constexpr uint32_t KodChybaParity = 7;
inline constexpr uint32_t KodChybaHlavicky = 8;
inline constexpr uint32_t KodChybaCRC = 9;
inline constexpr uint32_t KodChybaPameti = 10;          // also: unknown interface kind at the dispatcher
inline constexpr uint32_t KodChybaParametru = 11;
inline constexpr uint32_t KodChybaHandle = 12;
inline constexpr uint32_t KodChybaSouboru = 13;

// Offsets inside a driver's range.
inline constexpr uint32_t PosunPameti = 10;
inline constexpr uint32_t PosunParametru = 11;
inline constexpr uint32_t PosunHandle = 12;
inline constexpr uint32_t PosunVlastni = 13;            // first code of the driver's own table

// Texts of the shared codes 0..13; empty for any other code.
std::string_view TextSpolecnehoKodu(uint32_t kod);

// A driver's range: its base and the texts of base + 13, base + 14, ...
struct TRozsahKodu {
    uint32_t Baze;
    std::span<const std::string_view> Vlastni;
    uint32_t Konec() const { return Baze + PosunVlastni + static_cast<uint32_t>(Vlastni.size()) - 1; }
};

// The one mapping from a code to its text that every driver's TextKodu uses:
// 0..13 the shared texts; base..base+12 the shared texts of 0..12; base+13..
// the driver's own table; anything else "Unknown error code".
std::string TextKoduOvladace(const TRozsahKodu& rozsah, uint32_t kod);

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

// ---------------------------------------------------------------------------
// Clock

constexpr uint32_t MsZaDen = 86'400'000u;

// Milliseconds since local midnight, now.
uint32_t CasDneMs();
// The same for a given local time.
uint32_t CasDneMs(const CivilTime& t);
// Milliseconds from an earlier CasDneMs value to now, across one midnight.
uint32_t UplynuloMs(uint32_t od);
// The same arithmetic with "now" given (unsigned 32-bit, now capped at one day).
uint32_t UplynuloMs(uint32_t od, uint32_t ted);

// Monotonic milliseconds for waits and durations (never jumps with the wall
// clock, so a clock change cannot cut a reply wait short).
uint64_t MonotonniMs();
// Monotonic microseconds, for durations journalled in tenths of a millisecond.
uint64_t MonotonniUs();

// "14:03:07.045": the long time of the regional settings, a point and the
// milliseconds as exactly three digits.
std::string CasSMs(const RegionalSettings& rs, const CivilTime& t);

// ---------------------------------------------------------------------------
// Module frames

// CRC-16/MODBUS (init 0xFFFF, reflected polynomial 0xA001, no final XOR) of
// the first n bytes. On the line the low byte goes first.
uint16_t Crc16(const uint8_t* data, std::size_t n);

// Function codes of the long frames.
enum : uint8_t {
    FunkceCteni16 = 0xCA,     // reply with 16 data bytes
    FunkceCteni260 = 0xCC,    // reply with 260 data bytes
    FunkceZapis260 = 0xCD,    // request with 260 data bytes
    FunkceCteni516 = 0xCE,    // reply with 516 data bytes
    FunkceZapis516 = 0xCF,    // request with 516 data bytes
};

// N: bytes of a request before its CRC (8, 264 or 520), by function code.
std::size_t DelkaPozadavku(uint8_t funkce);
// L: bytes of a reply on the line, CRC included (10, 22, 266 or 522).
std::size_t DelkaOdpovedi(uint8_t funkce);
// Largest frame either way on the line.
constexpr std::size_t MaxDelkaRamce = 522;

// Builds the request frame: the first N bytes of request, then the CRC, low
// byte first. frame must hold MaxDelkaRamce bytes. Returns N + 2.
std::size_t SestavPozadavek(const uint8_t* request, uint8_t* frame);

// The reply hunter: bytes arrive one at a time; it drops what comes before
// the reply's three head bytes (the request's address, function, peripheral),
// restarts on a false start, then collects until the expected length.
struct TLovecOdpovedi {
    uint8_t Hlava[3]{};       // request bytes 0..2
    std::size_t Delka = 10;   // expected length L on the line
    int Stav = 0;             // 0 hunting, 1, 2 head, 3 collecting, 4 complete
    std::size_t Pocet = 0;    // bytes stored
    uint8_t* Odpoved = nullptr;   // at least MaxDelkaRamce bytes

    // Clears reply (MaxDelkaRamce bytes) and starts hunting for request's reply.
    void Zacni(const uint8_t* request, uint8_t* reply);
    // Feeds one byte; true once the frame is complete (further bytes ignored).
    bool Vloz(uint8_t b);
    bool Hotovo() const { return Stav == 4; }
};

// Checks a complete reply of length L: 0, or 9 when its CRC is wrong.
uint32_t KontrolaOdpovedi(const uint8_t* reply, std::size_t delka);

// ---------------------------------------------------------------------------
// Repeats: at most 1 + (Opakovani and 15) attempts; the first success ends.
inline uint32_t LimitOpakovani(uint32_t opakovani) { return opakovani & 15u; }
inline uint32_t PocetPokusu(uint32_t opakovani) { return 1u + LimitOpakovani(opakovani); }
// True when another attempt follows one that ended with kod, made pokusu
// attempts so far.
inline bool DalsiPokus(uint32_t kod, uint32_t pokusu, uint32_t opakovani) {
    return kod != KodOK && pokusu < PocetPokusu(opakovani);
}

// ---------------------------------------------------------------------------
// Journal

// One transaction in the journal.
struct TZprava {
    uint32_t Index = 0;       // Diag_CelkemSend before it was counted
    std::string Datum;        // short date of the start
    std::string Cas;          // long time of the start + ".mmm"
    uint32_t StatusP = 0;     // the transaction's code
    uint32_t StatusR = 0;     // module status byte, 0 on failure
    uint32_t Znacka = 0;      // CasDneMs at the start
    uint32_t Doba485 = 0;     // time on the line, 0.1 ms
    uint32_t Opak = 0;        // repeats made
    uint32_t DobaRoz = 0;     // whole transaction in the driver, 0.1 ms
    TPole16 Vyslano{};        // request bytes 0..7, rest 0
    TPole16 Prijato{};        // first 16 bytes of the caller's reply buffer

    bool operator==(const TZprava&) const = default;
};

// The last 200 entries, index 0 the newest; entries never written read as
// cleared. A ring, so adding is one copy rather than a shift of 199 entries.
class TZurnal {
public:
    static constexpr std::size_t Kapacita = 200;
    const TZprava& operator[](std::size_t i) const;
    void Pridej(const TZprava& z);
    std::size_t Pocet() const { return m_pocet; }   // entries written, at most 200

private:
    std::array<TZprava, Kapacita> m_zaznamy{};
    std::size_t m_nejnovejsi = 0;    // slot of index 0
    std::size_t m_pocet = 0;
};

// The head every driver's TData begins with, the fields every TData has, and
// the diagnostic block. A driver's TData derives from it and adds its own.
struct TDataZaklad {
    uint32_t VerzeDLL = 0;
    uint32_t Index = 0;
    uint32_t Baud = 9600;
    uint32_t Timeout = 200;
    uint32_t Opakovani = 2;
    TPole16 TypFW = PrazdnyText16();
    TPole16 TypFPGA = PrazdnyText16();
    TPole16 TypKarty = PrazdnyText16();
    TPole16 VyrCislo = PrazdnyText16();
    const void* Handle = nullptr;    // the state itself once open
    uint32_t Otevreno = 0;
    uint32_t Status = 0;
    std::string CasSpusteni;
    TPar Par;

    uint32_t Diag_CelkemSend = 0;
    uint32_t Diag_SendSek = 0;
    uint32_t Diag_SendSek1 = 0;
    uint32_t Diag_CelkemChyb = 0;
    double Diag_Chybovost = 0.0;
    TZprava Diag_AktualniZ;
    TZurnal Diag_PosledniZ;
    TZurnal Diag_ChyboveZ;

    // Monotonic start of the transaction under way, in us (not journalled).
    uint64_t Zacatek_us = 0;
    // The cause of the last failure, when the driver knows more than its
    // code; cleared as each transaction starts.
    TPricina Pricina;
};

// The line settings every driver takes once the rate is known to be good:
// a timeout of 1..10000 ms and at most 15 repeats. Stores all three and
// returns 0, or returns KodChybaTimeout and keeps the state as it was.
inline uint32_t NastavLinku(TDataZaklad& d, uint32_t baud, uint32_t timeout_ms,
                            uint32_t opakovani) {
    if (timeout_ms < 1 || timeout_ms > 10000 || opakovani > 15) return KodChybaTimeout;
    d.Baud = baud;
    d.Timeout = timeout_ms;
    d.Opakovani = opakovani;
    return KodOK;
}

// "Date and time" text of an open (CasSpusteni).
std::string CasOtevreni(const RegionalSettings& rs, const CivilTime& t);

// Journal opening steps: number the transaction, stamp its start, keep the
// request's bytes 0..7. Uses d.Par.Regional for the texts.
void ZurnalZacni(TDataZaklad& d, const uint8_t* request);
void ZurnalZacni(TDataZaklad& d, const uint8_t* request, const CivilTime& ted);

// Journal closing steps: the result, its times (0.1 ms), the first 16 reply
// bytes, the counters and both journals. Returns kod.
uint32_t ZurnalUkonci(TDataZaklad& d, uint32_t kod, uint32_t status_modulu, uint32_t opak,
                      uint32_t doba485, uint32_t doba_roz, const uint8_t* reply);

// Tenths of a millisecond since the transaction's start (monotonic).
uint32_t DobaOdZacatku(const TDataZaklad& d);

// What a device that runs the line itself reports for one delegated
// transaction (converters, cards and their stand-ins).
struct TDelegovanyVysledek {
    uint32_t Kod = 0;             // 0, or the device's code
    uint32_t DobaLinky_ms = 0;    // time on the line
    uint32_t Opak = 0;            // repeats made
    uint8_t StatusModulu = 0;     // reply byte 3
    std::array<uint8_t, 16> Data{};   // reply bytes 4..19 (basic replies fill 4)
};
