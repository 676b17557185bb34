#pragma once
// The transaction journal: the 16-byte identification and snapshot fields,
// one entry, the ring of the last 200, and the steps that open and close a
// transaction's entry in a driver's state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

#include "task/Regional.h"

struct TDataZaklad;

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

// The date and long time texts of the second stamped last: the transactions
// of one second format them once. Formatted with the state's regional
// settings, which stay as they were at its open.
struct TTextySekundy {
    CivilTime Sekunda{0, 0, 0}; // millisecond 0; year 0: nothing kept yet
    std::string Datum;
    std::string Cas; // without the milliseconds
    // The local time of the clock's second stamped last (its millisecond
    // aside): within one second of the clock only the milliseconds move, so
    // the time zone's rules are consulted once a second.
    std::time_t SekundaHodin = std::numeric_limits<std::time_t>::min();
    CivilTime MistniCas{0, 0, 0};
};

// One transaction in the journal.
struct TZprava {
    uint32_t Index = 0;   // Diag_CelkemSend before it was counted
    std::string Datum;    // short date of the start
    std::string Cas;      // long time of the start + ".mmm"
    uint32_t StatusP = 0; // the transaction's code
    uint32_t StatusR = 0; // module status byte, 0 on failure
    uint32_t Znacka = 0;  // CasDneMs at the start
    uint32_t Doba485 = 0; // time on the line, 0.1 ms
    uint32_t Opak = 0;    // repeats made
    uint32_t DobaRoz = 0; // whole transaction in the driver, 0.1 ms
    TPole16 Vyslano{};    // request bytes 0..7, rest 0
    TPole16 Prijato{};    // first 16 bytes of the caller's reply buffer

    bool operator==(const TZprava&) const = default;
};

// The last 200 entries, index 0 the newest; entries never written read as
// cleared. A ring, so adding is one copy rather than a shift of 199 entries.
class TZurnal {
  public:
    static constexpr std::size_t Kapacita = 200;
    const TZprava& operator[](std::size_t i) const;
    void Pridej(const TZprava& z);
    std::size_t Pocet() const { return m_pocet; } // entries written, at most 200

  private:
    std::array<TZprava, Kapacita> m_zaznamy{};
    std::size_t m_nejnovejsi = 0; // slot of index 0
    std::size_t m_pocet = 0;
};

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
// The same up to a reading of MonotonniUs already taken.
uint32_t DobaOdZacatku(const TDataZaklad& d, uint64_t ted_us);
