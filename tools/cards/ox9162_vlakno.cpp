// A stand-in for the single-port card library whose open fails after it has
// started a thread of its own, as a vendor library may (an interrupt or
// watchdog thread that outlives the failed call). One card of the right
// identifier is listed; OX9162_Open starts the thread and answers 1. The
// thread works inside this library for a while: unloading the library under
// it kills the process.
//
// For tests only; built as libORBEX_OX9162_vlakno.so.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

constexpr uint32_t kDid = 0x0180;
// How long the thread keeps running in the library's code, ms.
constexpr int kPraceMs = 500;

std::atomic<int> g_spusteno{0};
std::atomic<int> g_dokonceno{0};

// Busy in this library's code all along, so that its code must stay mapped.
void Prace() {
    const auto konec = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPraceMs);
    volatile uint64_t x = 0;
    while (std::chrono::steady_clock::now() < konec)
        for (int i = 0; i < 1000; ++i)
            x = x + static_cast<uint64_t>(i);
    g_dokonceno.fetch_add(1);
}

} // namespace

#define QX_VEREJNE extern "C" __attribute__((visibility("default")))

QX_VEREJNE uint32_t OX9162_DriverVersion(uint32_t* version) {
    if (version) *version = 0x0101;
    return 0;
}
QX_VEREJNE uint32_t OX9162_CardsInSystem(uint32_t* count) {
    if (count) *count = 1;
    return 0;
}
QX_VEREJNE uint32_t OX9162_Card_DID(uint32_t, uint32_t* did) {
    if (did) *did = kDid;
    return 0;
}
QX_VEREJNE uint32_t OX9162_Card_BUS(uint32_t, uint32_t* bus) {
    if (bus) *bus = 1;
    return 0;
}
QX_VEREJNE uint32_t OX9162_Card_SLOT(uint32_t, uint32_t* slot) {
    if (slot) *slot = 2;
    return 0;
}
QX_VEREJNE uint32_t OX9162_Open(uint32_t, uint32_t) {
    g_spusteno.fetch_add(1);
    std::thread(Prace).detach();
    return 1;
}
QX_VEREJNE uint32_t OX9162_Close(uint32_t) {
    return 0;
}
QX_VEREJNE uint32_t OX9162_IRQ_Wait(uint32_t, uint32_t* count) {
    if (count) *count = 0;
    return 0;
}
QX_VEREJNE uint32_t OX9162_BAR4_BaseAdr(uint32_t, uintptr_t* base, uint32_t* size) {
    if (base) *base = 0;
    if (size) *size = 0;
    return 1;
}

// For the tests: threads started by failed opens, and those that finished
// their work (alive all the way through).
QX_VEREJNE int qxsim_vlakna_spustena() {
    return g_spusteno.load();
}
QX_VEREJNE int qxsim_vlakna_dokoncena() {
    return g_dokonceno.load();
}
