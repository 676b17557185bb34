#pragma once
// Module frames: the request and reply buffers, CRC-16, the frame lengths by
// function code, the request as it goes on the line, the reply hunter and the
// repeats of a transaction.

#include <array>
#include <cstddef>
#include <cstdint>

#include "bus/Kody.h"

// Request and reply buffers: bytes 0..7 of a request are address, function,
// peripheral, parameter byte and data bytes 0..3; long frames use more.
constexpr std::size_t VelikostBufferu = 1101;
using TBuffer = std::array<uint8_t, VelikostBufferu>;

// CRC-16/MODBUS (init 0xFFFF, reflected polynomial 0xA001, no final XOR) of
// the first n bytes. On the line the low byte goes first.
uint16_t Crc16(const uint8_t* data, std::size_t n);

// Function codes of the long frames.
enum : uint8_t {
    FunkceCteni16 = 0xCA,  // reply with 16 data bytes
    FunkceCteni260 = 0xCC, // reply with 260 data bytes
    FunkceZapis260 = 0xCD, // request with 260 data bytes
    FunkceCteni516 = 0xCE, // reply with 516 data bytes
    FunkceZapis516 = 0xCF, // request with 516 data bytes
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
    uint8_t Hlava[3]{};         // request bytes 0..2
    std::size_t Delka = 10;     // expected length L on the line
    int Stav = 0;               // 0 hunting, 1, 2 head, 3 collecting, 4 complete
    std::size_t Pocet = 0;      // bytes stored
    uint8_t* Odpoved = nullptr; // at least MaxDelkaRamce bytes

    // Clears reply (MaxDelkaRamce bytes) and starts hunting for request's reply.
    void Zacni(const uint8_t* request, uint8_t* reply);
    // Feeds one byte; true once the frame is complete (further bytes ignored).
    bool Vloz(uint8_t b);
    bool Hotovo() const { return Stav == 4; }
};

// Checks a complete reply of length L: 0, or 9 when its CRC is wrong.
uint32_t KontrolaOdpovedi(const uint8_t* reply, std::size_t delka);

// Repeats: at most 1 + (Opakovani and 15) attempts; the first success ends.
inline uint32_t LimitOpakovani(uint32_t opakovani) {
    return opakovani & 15u;
}
inline uint32_t PocetPokusu(uint32_t opakovani) {
    return 1u + LimitOpakovani(opakovani);
}
// True when another attempt follows one that ended with kod, made pokusu
// attempts so far.
inline bool DalsiPokus(uint32_t kod, uint32_t pokusu, uint32_t opakovani) {
    return kod != KodOK && pokusu < PocetPokusu(opakovani);
}
