// Stand-in for the four-port card library: any number of cards, each with
// four port blocks and a common block of 16 registers behind the library's
// byte read and write functions. Each block has a 1024-byte buffer with its
// own write and read positions; a port carries out a transaction (command 1)
// or its initialisation (command 254) written to its register 14. Behind
// every port sit the modules of the module simulator.
//
// A started transaction is worked out at once but reported done only after
// a while (half the line time it reports), so the driver's wait sees the
// card busy as a real one would be.
//
// For tests and the simulator only; built as libORBEX_OX952.so (and, with
// OX952_BEZ_BAR05, a variant that lacks OX952_BAR05_BaseAdr).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "bus/Upci3890u.h"
#include "tools/cards/KartySim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kVelikostOkna = 4096;
constexpr uint32_t kVelikostBufferu = 1024;
constexpr uint32_t kBlokSpolecny = 4; // block number of the common block
constexpr uint32_t kOffsetSpolecny = 768;

constexpr uint32_t kRychlosti[] = {600,   1200,   2400,   4800,   9600,   19200,  38400,
                                   57600, 115200, 230400, 460800, 691200, 921600, 1382400};

// Identification fields of the information area, from byte 944 on.
constexpr char kVyrCislo[17] = "SN 000417       ";
constexpr char kTypKarty[17] = "PCI-3890U       ";
constexpr char kTypFPGA[17] = "FPGA 2.04       ";
constexpr char kTypFW[17] = "FW 3.11         ";

struct Block {
    std::array<uint8_t, 16> regs{};
    std::array<uint8_t, kVelikostBufferu> buffer{};
    uint16_t write_pos = 0;
    uint16_t read_pos = 0;
    // Busy until this time; never done when `hung`.
    std::optional<Clock::time_point> busy_until;
    bool hung = false;
};

struct Card {
    cardsim::CardConfig conf;
    bool open = false;
    std::array<Block, 5> blocks{}; // ports 0..3, then the common block
};

struct Library {
    std::mutex mutex;
    bool configured = false;
    cardsim::LibraryConfig conf;
    std::vector<std::unique_ptr<Card>> cards;
    qxsim::Simulator line;
    cardsim::CallLog log;

    std::string Configure(const std::string& text) {
        cardsim::LibraryConfig s;
        std::string modules;
        std::string err = cardsim::ParseLibrary(text, "ox952", 0x0401, s, modules);
        if (!err.empty()) return err;
        if (!line.Configure(modules, &err)) return err.empty() ? "bad module configuration" : err;
        cards.clear();
        log.Take();
        conf = s;
        for (const auto& cs : conf.cards) {
            auto c = std::make_unique<Card>();
            c->conf = cs;
            cards.push_back(std::move(c));
        }
        configured = true;
        return {};
    }

    void EnsureConfigured() {
        if (!configured) Configure(cardsim::ConfigFromEnvironment());
    }

    Card* Find(uint32_t card) {
        EnsureConfigured();
        return card < cards.size() ? cards[card].get() : nullptr;
    }

    // The card whose window base this is; only open cards answer.
    Card* ByBase(uintptr_t base) {
        for (auto& c : cards)
            if (reinterpret_cast<uintptr_t>(c.get()) == base && c->open) return c.get();
        return nullptr;
    }
};

Library& Lib() {
    static Library lib;
    return lib;
}

uint16_t Le16(const Block& b, uint32_t pos) {
    return static_cast<uint16_t>(b.buffer[pos] | (b.buffer[pos + 1] << 8));
}

void FillInformation(Block& common) {
    common.buffer.fill(0);
    std::memcpy(&common.buffer[944], kVyrCislo, 16);
    std::memcpy(&common.buffer[960], kTypKarty, 16);
    std::memcpy(&common.buffer[976], kTypFPGA, 16);
    std::memcpy(&common.buffer[992], kTypFW, 16);
}

// Command 1: the request at buffer 0..7 and the settings at 1014..1021 go
// on the line; the result block and the reply data replace them.
void StartTransaction(Library& lib, Card& c, Block& b) {
    uint8_t request[8];
    std::memcpy(request, b.buffer.data(), 8);
    uint32_t index = Le16(b, 1016);
    uint32_t repeats = Le16(b, 1018);
    uint32_t timeout_ms = Le16(b, 1020);
    uint32_t baud = index < std::size(kRychlosti) ? kRychlosti[index] : 9600;
    qxsim::Delegated out = lib.line.Transact(request, baud, timeout_ms, repeats);

    uint32_t tenths = out.line_ms * 10;
    if (c.conf.line_time) tenths = *c.conf.line_time;
    std::fill(b.buffer.begin(), b.buffer.begin() + 32, 0);
    b.buffer[0] = static_cast<uint8_t>(out.code);
    b.buffer[1] = out.status;
    b.buffer[2] = static_cast<uint8_t>(out.repeats);
    for (int i = 0; i < 4; ++i)
        b.buffer[8 + i] = static_cast<uint8_t>(tenths >> (8 * i));
    std::copy(out.data.begin(), out.data.end(), b.buffer.begin() + 16);
    b.hung = c.conf.fault_hang;
    // Busy for half the line time it reports, leaving the driver's limit a
    // margin against a loaded test machine.
    b.busy_until = Clock::now() + std::chrono::microseconds(out.line_ms * 500u);
    b.regs[14] = 1;
}

void Write(Library& lib, Card& c, uint32_t offset, uint8_t value) {
    if (offset % 4 != 0) return;
    uint32_t n;
    if (offset < kOffsetSpolecny && offset < 4 * 64)
        n = offset / 64;
    else if (offset >= kOffsetSpolecny && offset < kOffsetSpolecny + 64)
        n = kBlokSpolecny;
    else
        return;
    Block& b = c.blocks[n];
    uint32_t k = (offset % 64) / 4;
    switch (k) {
    case 0:
        if (b.write_pos < kVelikostBufferu) b.buffer[b.write_pos] = value;
        ++b.write_pos;
        return;
    case 1:
        b.write_pos = static_cast<uint16_t>((b.write_pos & 0xFF00) | value);
        return;
    case 2:
        b.write_pos = static_cast<uint16_t>((b.write_pos & 0x00FF) | (value << 8));
        return;
    case 5:
        b.read_pos = static_cast<uint16_t>((b.read_pos & 0xFF00) | value);
        return;
    case 6:
        b.read_pos = static_cast<uint16_t>((b.read_pos & 0x00FF) | (value << 8));
        return;
    default:
        break;
    }
    b.regs[k] = value;
    if (n == kBlokSpolecny && k == 8 && value == 1) FillInformation(b);
    if (n != kBlokSpolecny && k == 14) {
        if (value == 1) {
            StartTransaction(lib, c, b);
        } else if (value == 254) {
            b.hung = c.conf.fault_init;
            b.busy_until = Clock::now();
        }
    }
}

uint8_t Read(Card& c, uint32_t offset) {
    if (offset % 4 != 0) return 0xFF;
    uint32_t n;
    if (offset < 4 * 64)
        n = offset / 64;
    else if (offset >= kOffsetSpolecny && offset < kOffsetSpolecny + 64)
        n = kBlokSpolecny;
    else
        return 0xFF;
    Block& b = c.blocks[n];
    uint32_t k = (offset % 64) / 4;
    switch (k) {
    case 1:
        return static_cast<uint8_t>(b.write_pos);
    case 2:
        return static_cast<uint8_t>(b.write_pos >> 8);
    case 4: {
        uint8_t v = b.read_pos < kVelikostBufferu ? b.buffer[b.read_pos] : 0;
        ++b.read_pos;
        return v;
    }
    case 5:
        return static_cast<uint8_t>(b.read_pos);
    case 6:
        return static_cast<uint8_t>(b.read_pos >> 8);
    case 14:
        if (b.regs[14] != 0 && !b.hung && b.busy_until && Clock::now() >= *b.busy_until) {
            b.regs[14] = 0;
            b.busy_until.reset();
        }
        return b.regs[14];
    default:
        return b.regs[k];
    }
}

template <typename F> uint32_t Guarded(F f) {
    std::lock_guard lock(Lib().mutex);
    return f(Lib());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t OX952_CardsInSystem(uint32_t* count) {
    return Guarded([&](Library& lib) { return cardsim::CardsInSystem(lib, count); });
}

__attribute__((visibility("default"))) uint32_t OX952_Card_DID(uint32_t card, uint32_t* did) {
    return Guarded([&](Library& lib) {
        return cardsim::CardIdentity(lib, card, &cardsim::CardConfig::did,
                                     &cardsim::CardConfig::did_result, did);
    });
}

__attribute__((visibility("default"))) uint32_t OX952_Card_BUS(uint32_t card, uint32_t* bus) {
    return Guarded([&](Library& lib) {
        return cardsim::CardIdentity(lib, card, &cardsim::CardConfig::bus,
                                     &cardsim::CardConfig::bus_result, bus);
    });
}

__attribute__((visibility("default"))) uint32_t OX952_Card_SLOT(uint32_t card, uint32_t* slot) {
    return Guarded([&](Library& lib) {
        return cardsim::CardIdentity(lib, card, &cardsim::CardConfig::slot,
                                     &cardsim::CardConfig::slot_result, slot);
    });
}

// 0: opened; 0x40000: already open, usable all the same; anything else: a
// failure, the card stays closed.
__attribute__((visibility("default"))) uint32_t OX952_OpenMulti(uint32_t card,
                                                                uint32_t /*enableIrq*/) {
    return Guarded([&](Library& lib) -> uint32_t {
        lib.log.Add("OpenMulti " + std::to_string(card));
        Card* c = lib.Find(card);
        if (!c) return 1;
        uint32_t r = c->conf.open_result;
        if (r != 0 && r != 0x40000) return r;
        if (c->open) return 0x40000;
        c->open = true;
        c->blocks = {};
        return r;
    });
}

// Also answers 0 for a card that was never opened.
__attribute__((visibility("default"))) uint32_t OX952_Close(uint32_t card) {
    return Guarded([&](Library& lib) -> uint32_t {
        lib.log.Add("Close " + std::to_string(card));
        Card* c = lib.Find(card);
        if (!c) return 1;
        c->open = false;
        return c->conf.close_result;
    });
}

__attribute__((visibility("default"))) uint32_t OX952_BAR11_BaseAdr(uint32_t card, uintptr_t* base,
                                                                    uint32_t* size) {
    return Guarded([&](Library& lib) -> uint32_t {
        Card* c = lib.Find(card);
        if (!c || !c->open) return 2;
        if (c->conf.bar_result) return c->conf.bar_result;
        if (base) *base = reinterpret_cast<uintptr_t>(c);
        if (size) *size = kVelikostOkna;
        return 0;
    });
}

#ifndef OX952_BEZ_BAR05
__attribute__((visibility("default"))) uint32_t OX952_BAR05_BaseAdr(uint32_t card, uintptr_t* base,
                                                                    uint32_t* size) {
    return Guarded([&](Library& lib) -> uint32_t {
        Card* c = lib.Find(card);
        if (!c || !c->open) return 2;
        if (base) *base = 0;
        if (size) *size = 0;
        return 0;
    });
}
#endif

// A base that is not an open card's window is ignored, as a bus would.
__attribute__((visibility("default"))) void OX952_MemWrite(uintptr_t base, uint32_t offset,
                                                           uint8_t value) {
    Guarded([&](Library& lib) -> uint32_t {
        lib.log.Add("W " + std::to_string(offset) + " " + std::to_string(value));
        if (Card* c = lib.ByBase(base)) Write(lib, *c, offset, value);
        return 0;
    });
}

__attribute__((visibility("default"))) uint8_t OX952_MemRead(uintptr_t base, uint32_t offset) {
    uint8_t v = 0xFF;
    Guarded([&](Library& lib) -> uint32_t {
        lib.log.Add("R " + std::to_string(offset));
        if (Card* c = lib.ByBase(base)) v = Read(*c, offset);
        return 0;
    });
    return v;
}

// The calls made since the last look, one a line; valid until the next call.
__attribute__((visibility("default"))) const char* qxsim_card_log(void) {
    static std::string text;
    std::lock_guard lock(Lib().mutex);
    text = Lib().log.Take();
    return text.c_str();
}

// Replaces the cards and modules; 0 when the text was understood.
__attribute__((visibility("default"))) int qxsim_configure(const char* text) {
    std::lock_guard lock(Lib().mutex);
    return Lib().Configure(text ? text : "").empty() ? 0 : 1;
}

} // extern "C"

static_assert(std::is_same_v<decltype(&OX952_CardsInSystem), FnOX952_CardsInSystem>);
static_assert(std::is_same_v<decltype(&OX952_Card_DID), FnOX952_Card_DID>);
static_assert(std::is_same_v<decltype(&OX952_Card_BUS), FnOX952_Card_BUS>);
static_assert(std::is_same_v<decltype(&OX952_Card_SLOT), FnOX952_Card_SLOT>);
static_assert(std::is_same_v<decltype(&OX952_OpenMulti), FnOX952_OpenMulti>);
static_assert(std::is_same_v<decltype(&OX952_Close), FnOX952_Close>);
static_assert(std::is_same_v<decltype(&OX952_BAR11_BaseAdr), FnOX952_BAR11_BaseAdr>);
static_assert(std::is_same_v<decltype(&OX952_MemWrite), FnOX952_MemWrite>);
static_assert(std::is_same_v<decltype(&OX952_MemRead), FnOX952_MemRead>);
