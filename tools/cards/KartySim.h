#pragma once
// What the two stand-in card libraries share: the list of cards a library
// reports, the faults a card can be told to show, and the RS-485 line behind
// a card port, where the modules of the module simulator answer.
//
// Configuration is text, the same text every simulator front end reads
// (QXSIM_CONFIG or qxsim_configure): words separated by blanks or line ends,
// "#" to the end of the line a comment. Words that begin "ox9162=" or
// "ox952=" describe a card library and its cards (each library takes its
// own and skips the other's); all other words describe modules and their
// faults and go to the module simulator.
//
//   ox9162=card,did=0x0180,bus=2,slot=7,open=2,fault=fallback,linetime=7000
//   ox9162=none                 the library reaches no card
//   ox9162=list,result=5        the card count call fails with 5
//   ox952=card,did=0x0401,bus=1,slot=4,open=0x40000,fault=hang
//
// Card keys: did, bus, slot (what the library reports), didresult,
// busresult, slotresult (results of those calls), open (result of opening),
// bar (result of the window call), close (result of closing), linetime (the
// line time the card reports instead of its own figure: ms on the
// single-port card, tenths of a ms on the four-port card) and fault, given
// once for each of: mode (the single-port card never takes a mode), hang (a
// started transaction never completes), fallback (the single-port card
// drops back to mode 0 after each transaction), init (the four-port port
// initialisation never completes). Cards are listed in the order given.
// Without any card word the library reports one suitable card.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/Simulator.h"

namespace cardsim {

struct CardConfig {
    uint32_t did = 0;
    uint32_t bus = 1;
    uint32_t slot = 5;
    uint32_t did_result = 0;
    uint32_t bus_result = 0;
    uint32_t slot_result = 0;
    uint32_t open_result = 0;
    uint32_t bar_result = 0;
    uint32_t close_result = 0;
    std::optional<uint32_t> line_time;
    bool fault_mode = false;
    bool fault_hang = false;
    bool fault_fallback = false;
    bool fault_init = false;
};

struct LibraryConfig {
    std::vector<CardConfig> cards;
    uint32_t list_result = 0;
};

// Splits `text` into the library's own description (words starting with
// `word` and "=") and the rest, which is returned in `modules` for the
// module simulator. Returns an error text, empty when the text was understood.
std::string ParseLibrary(std::string_view text, std::string_view word, uint32_t default_did,
                         LibraryConfig& conf, std::string& modules);

// What a library was asked, for tests that check the calls a driver makes:
// one line per call ("Close 0", "OpenMulti 1 0") or register access
// ("W 184 1", "R 184"). Kept up to a bound, taken and cleared by
// qxsim_card_log.
class CallLog {
  public:
    void Add(std::string line);
    // The lines so far, then empty.
    std::string Take();

  private:
    static constexpr std::size_t kMaxLines = 50000;
    std::vector<std::string> m_lines;
};

// The identity queries both libraries answer alike. `Lib` has conf,
// EnsureConfigured() and Find(card) (nullptr for a card not listed).
// The number of listed cards, or the result the configuration asks for.
template <class Lib> uint32_t CardsInSystem(Lib& lib, uint32_t* count) {
    lib.EnsureConfigured();
    if (lib.conf.list_result != 0) return lib.conf.list_result;
    if (count) *count = static_cast<uint32_t>(lib.cards.size());
    return 0;
}
// One identity value of a listed card (DID, BUS or SLOT), or the result its
// configuration asks for; 1 for a card not listed.
template <class Lib>
uint32_t CardIdentity(Lib& lib, uint32_t card, uint32_t CardConfig::*value,
                      uint32_t CardConfig::*result, uint32_t* out) {
    auto* c = lib.Find(card);
    if (!c) return 1;
    if (c->conf.*result) return c->conf.*result;
    if (out) *out = c->conf.*value;
    return 0;
}

// Text of the configuration file named by QXSIM_CONFIG, empty when unset or
// unreadable.
std::string ConfigFromEnvironment();

} // namespace cardsim
