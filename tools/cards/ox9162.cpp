// Stand-in for the single-port card library: any number of cards, each with
// a register window in ordinary memory that an emulation thread serves the
// way the card's controller does. The driver reads and writes the window
// directly; the thread watches the command register (254), carries out the
// command and sets the register back to 0. Behind the card's port sit the
// modules of the module simulator.
//
// For tests and the simulator only; built as libORBEX_OX9162.so (and, with
// OX9162_BEZ_IRQ_WAIT, a variant that lacks OX9162_IRQ_Wait).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bus/Upci3870.h"
#include "tools/cards/KartySim.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kRegistru = 258;
constexpr uint32_t kVelikostOkna = 4096; // what the window call reports

// The card's identification in mode 0. Bytes 10 and 11 carry something else
// on the card; the driver shows "v." there.
constexpr char kIdentifikace[17] = "PCI3870 FW"
                                   "\x01\x02"
                                   "3.15";

// Baud-rate index of registers 252/253 to the rate.
constexpr uint32_t kRychlosti[] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

struct Card {
    cardsim::CardConfig conf;
    bool open = false;
    // The register window: register n is the byte at 4 * n. The driver and
    // the emulation thread meet here, so every access is one atomic byte.
    std::unique_ptr<uint8_t[]> window;
    std::thread thread;
    std::atomic<bool> stop{false};

    uint8_t Get(uint32_t reg) const { return __atomic_load_n(&window[4 * reg], __ATOMIC_ACQUIRE); }
    void Put(uint32_t reg, uint8_t v) { __atomic_store_n(&window[4 * reg], v, __ATOMIC_RELEASE); }
};

struct Library {
    std::mutex mutex;
    bool configured = false;
    cardsim::LibraryConfig conf;
    std::vector<std::unique_ptr<Card>> cards;
    // Cards of an earlier configuration: stopped, but their windows stay
    // mapped, since a driver may still hold one.
    std::vector<std::unique_ptr<Card>> retired;
    qxsim::Simulator line;
    cardsim::CallLog log;

    ~Library() {
        for (auto& c : cards)
            StopCard(*c);
    }

    static void Halt(Card& c) {
        if (c.thread.joinable()) {
            c.stop = true;
            c.thread.join();
        }
    }

    static void StopCard(Card& c) {
        Halt(c);
        c.open = false;
        c.window.reset();
    }

    std::string Configure(const std::string& text) {
        cardsim::LibraryConfig s;
        std::string modules;
        std::string err = cardsim::ParseLibrary(text, "ox9162", 0x0180, s, modules);
        if (!err.empty()) return err;
        if (!line.Configure(modules, &err)) return err.empty() ? "bad module configuration" : err;
        for (auto& c : cards) {
            Halt(*c);
            if (c->window) retired.push_back(std::move(c));
        }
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

    // Lazily from QXSIM_CONFIG, unless a test configured the library first.
    void EnsureConfigured() {
        if (!configured) Configure(cardsim::ConfigFromEnvironment());
    }

    Card* Find(uint32_t card) {
        EnsureConfigured();
        return card < cards.size() ? cards[card].get() : nullptr;
    }
};

Library& Lib() {
    static Library lib;
    return lib;
}

// One command in mode 1: the request of slot 1 goes on the line, the
// outcome comes back into the slot and registers 224/225.
void RunTransaction(Card& c) {
    uint8_t request[8];
    for (uint32_t i = 0; i < 8; ++i)
        request[i] = c.Get(i);
    uint32_t repeats = c.Get(28) & 0x0F;
    uint32_t index = c.Get(252);
    uint32_t baud = index < std::size(kRychlosti) ? kRychlosti[index] : 9600;
    uint32_t timeout_ms = c.Get(248) | (uint32_t(c.Get(249)) << 8);
    qxsim::Delegated out = Lib().line.Transact(request, baud, timeout_ms, repeats);

    uint32_t line_ms = out.line_ms;
    // The card is busy while the transaction keeps the line, but only half
    // the time it reports: the driver's command limit allows 10 % over the
    // line time, too little against a loaded test machine's scheduling.
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(out.line_ms * 500u);
    while (!c.stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(200us);
    if (c.conf.line_time) line_ms = *c.conf.line_time;
    line_ms = std::min<uint32_t>(line_ms, 0xFFFF);

    for (uint32_t i = 0; i < 16; ++i)
        c.Put(8 + i, out.data[i]);
    c.Put(29, static_cast<uint8_t>(out.repeats & 0x0F));
    c.Put(30, out.status);
    c.Put(31, static_cast<uint8_t>(out.code));
    c.Put(224, line_ms & 0xFF);
    c.Put(225, (line_ms >> 8) & 0xFF);
    if (c.conf.fault_fallback) c.Put(255, 0);
}

void Emulate(Card* c) {
    while (!c->stop) {
        uint8_t command = c->Get(254);
        uint8_t mode = c->Get(255);
        // A hung card takes requests but never finishes one; a card stuck
        // busy finishes nothing.
        bool hung = c->conf.fault_mode || (c->conf.fault_hang && command == 1 && mode == 1);
        if (command != 0 && !hung) {
            if (command == 1 && mode == 0) {
                for (uint32_t i = 0; i < 16; ++i)
                    c->Put(i, static_cast<uint8_t>(kIdentifikace[i]));
            } else if (command == 1 && mode == 1) {
                RunTransaction(*c);
            }
            // Unknown commands are simply acknowledged.
            c->Put(254, 0);
        }
        std::this_thread::sleep_for(100us);
    }
}

template <typename F> uint32_t Guarded(F f) {
    std::lock_guard lock(Lib().mutex);
    return f(Lib());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t OX9162_DriverVersion(uint32_t* version) {
    if (version) *version = 0x0102;
    return 0;
}

__attribute__((visibility("default"))) uint32_t OX9162_CardsInSystem(uint32_t* count) {
    return Guarded([&](Library& lib) { return cardsim::CardsInSystem(lib, count); });
}

__attribute__((visibility("default"))) uint32_t OX9162_Card_DID(uint32_t card, uint32_t* did) {
    return Guarded([&](Library& lib) {
        return cardsim::CardIdentity(lib, card, &cardsim::CardConfig::did,
                                     &cardsim::CardConfig::did_result, did);
    });
}

__attribute__((visibility("default"))) uint32_t OX9162_Card_BUS(uint32_t card, uint32_t* bus) {
    return Guarded([&](Library& lib) {
        return cardsim::CardIdentity(lib, card, &cardsim::CardConfig::bus,
                                     &cardsim::CardConfig::bus_result, bus);
    });
}

__attribute__((visibility("default"))) uint32_t OX9162_Card_SLOT(uint32_t card, uint32_t* slot) {
    return Guarded([&](Library& lib) {
        return cardsim::CardIdentity(lib, card, &cardsim::CardConfig::slot,
                                     &cardsim::CardConfig::slot_result, slot);
    });
}

// 1 is failure; any other result the card is open.
__attribute__((visibility("default"))) uint32_t OX9162_Open(uint32_t card,
                                                            uint32_t /*useInterrupts*/) {
    return Guarded([&](Library& lib) -> uint32_t {
        lib.log.Add("Open " + std::to_string(card));
        Card* c = lib.Find(card);
        if (!c) return 1;
        if (c->conf.open_result == 1) return 1;
        if (!c->open) {
            c->window = std::make_unique<uint8_t[]>(4 * kRegistru);
            std::memset(c->window.get(), 0, 4 * kRegistru);
            // A card that never takes a mode is stuck busy from the start.
            if (c->conf.fault_mode) c->window[4 * 254] = 0xEE;
            c->stop = false;
            c->open = true;
            c->thread = std::thread(Emulate, c);
        }
        return c->conf.open_result;
    });
}

__attribute__((visibility("default"))) uint32_t OX9162_Close(uint32_t card) {
    return Guarded([&](Library& lib) -> uint32_t {
        lib.log.Add("Close " + std::to_string(card));
        Card* c = lib.Find(card);
        if (!c) return 1;
        Library::StopCard(*c);
        return c->conf.close_result;
    });
}

#ifndef OX9162_BEZ_IRQ_WAIT
__attribute__((visibility("default"))) uint32_t OX9162_IRQ_Wait(uint32_t /*card*/,
                                                                uint32_t* interruptCount) {
    if (interruptCount) *interruptCount = 0;
    return 0;
}
#endif

__attribute__((visibility("default"))) uint32_t OX9162_BAR4_BaseAdr(uint32_t card, uintptr_t* base,
                                                                    uint32_t* size) {
    return Guarded([&](Library& lib) -> uint32_t {
        Card* c = lib.Find(card);
        if (!c || !c->open) return 2;
        if (c->conf.bar_result) return c->conf.bar_result;
        if (base) *base = reinterpret_cast<uintptr_t>(c->window.get());
        if (size) *size = kVelikostOkna;
        return 0;
    });
}

// The calls made since the last look, one a line; valid until the next call.
__attribute__((visibility("default"))) const char* qxsim_card_log(void) {
    static std::string text;
    std::lock_guard lock(Lib().mutex);
    text = Lib().log.Take();
    return text.c_str();
}

// Replaces the cards and modules; 0 when the text was understood. Cards
// open at the time stop answering.
__attribute__((visibility("default"))) int qxsim_configure(const char* text) {
    std::lock_guard lock(Lib().mutex);
    return Lib().Configure(text ? text : "").empty() ? 0 : 1;
}

} // extern "C"

// The stand-in exports exactly what the driver loads.
static_assert(std::is_same_v<decltype(&OX9162_DriverVersion), FnOX9162_DriverVersion>);
static_assert(std::is_same_v<decltype(&OX9162_CardsInSystem), FnOX9162_CardsInSystem>);
static_assert(std::is_same_v<decltype(&OX9162_Card_DID), FnOX9162_Card_DID>);
static_assert(std::is_same_v<decltype(&OX9162_Card_BUS), FnOX9162_Card_BUS>);
static_assert(std::is_same_v<decltype(&OX9162_Card_SLOT), FnOX9162_Card_SLOT>);
static_assert(std::is_same_v<decltype(&OX9162_Open), FnOX9162_Open>);
static_assert(std::is_same_v<decltype(&OX9162_Close), FnOX9162_Close>);
static_assert(std::is_same_v<decltype(&OX9162_BAR4_BaseAdr), FnOX9162_BAR4_BaseAdr>);
