/*
 * Turns request buffers into line frames and picks a reply out of the byte stream. SestavPozadavek
 * sizes a request by its function code and appends the CRC-16. TLovecOdpovedi is started with
 * Zacni for one request, then fed each received byte through Vloz until it reports a complete
 * frame of DelkaOdpovedi bytes. KontrolaOdpovedi then checks that frame's trailing CRC.
 */
#include "bus/Ramec.h"

#include <cstring>

namespace {

// Entry i is the 16-bit register after eight reflected steps starting from i; constexpr, so the
// table is built at compile time.
struct TabulkaCrc {
    uint16_t t[256];
    constexpr TabulkaCrc() : t{} {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t r = static_cast<uint16_t>(i);
            for (int b = 0; b < 8; ++b)
                r = (r & 1u) ? static_cast<uint16_t>((r >> 1) ^ 0xA001u)
                             : static_cast<uint16_t>(r >> 1);
            t[i] = r;
        }
    }
};
constexpr TabulkaCrc Crc16Tabulka;

} // namespace

uint16_t Crc16(const uint8_t* data, std::size_t n) {
    // Byte-wise table form of the bit loop: XOR into the low byte, eight
    // right shifts with 0xA001 after each shift that drops a 1.
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ Crc16Tabulka.t[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

std::size_t DelkaPozadavku(uint8_t funkce) {
    switch (funkce) {
    case FunkceZapis260:
        return 264;
    case FunkceZapis516:
        return 520;
    default:
        return 8;
    }
}

std::size_t DelkaOdpovedi(uint8_t funkce) {
    switch (funkce) {
    case FunkceCteni16:
        return 22;
    case FunkceCteni260:
        return 266;
    case FunkceCteni516:
        return 522;
    default:
        return 10;
    }
}

// For FunkceZapis516 it copies 520 bytes and puts the CRC at 520 and 521, filling all 522 bytes of
// MaxDelkaRamce.
std::size_t SestavPozadavek(const uint8_t* request, uint8_t* frame) {
    const std::size_t n = DelkaPozadavku(request[1]);
    std::memcpy(frame, request, n);
    const uint16_t crc = Crc16(frame, n);
    frame[n] = static_cast<uint8_t>(crc & 0xFFu);
    frame[n + 1] = static_cast<uint8_t>(crc >> 8);
    return n + 2;
}

void TLovecOdpovedi::Zacni(const uint8_t* request, uint8_t* reply) {
    Hlava[0] = request[0];
    Hlava[1] = request[1];
    Hlava[2] = request[2];
    Delka = DelkaOdpovedi(request[1]);
    Stav = 0;
    Pocet = 0;
    Odpoved = reply;
    std::memset(Odpoved, 0, MaxDelkaRamce);
}

// A mismatch in states 1 or 2 falls through to the address test, so a repeated address is not
// lost: with address 05 and function 03, the bytes 05 05 03 reach state 2, because the second 05
// restarts the head. In state 3 each byte is stored until Pocet reaches Delka.
bool TLovecOdpovedi::Vloz(uint8_t b) {
    switch (Stav) {
    case 1:
        if (b == Hlava[1]) {
            Odpoved[1] = b;
            Stav = 2;
            return false;
        }
        Stav = 0;
        break; // the same byte is tested again as in state 0
    case 2:
        if (b == Hlava[2]) {
            Odpoved[2] = b;
            Pocet = 3;
            Stav = 3;
            return false;
        }
        Stav = 0;
        break;
    case 3:
        Odpoved[Pocet++] = b;
        if (Pocet >= Delka) Stav = 4;
        return Stav == 4;
    case 4:
        return true;
    default:
        break;
    }
    // State 0: hunting for the address.
    if (b == Hlava[0]) {
        Odpoved[0] = b;
        Stav = 1;
    }
    return false;
}

// Fewer than three bytes cannot hold a CRC after any data, so they count as a CRC fault; the CRC
// is read low byte first.
uint32_t KontrolaOdpovedi(const uint8_t* reply, std::size_t delka) {
    if (delka < 3) return KodChybaCRC;
    const uint16_t crc = Crc16(reply, delka - 2);
    if (reply[delka - 2] != static_cast<uint8_t>(crc & 0xFFu) ||
        reply[delka - 1] != static_cast<uint8_t>(crc >> 8))
        return KodChybaCRC;
    return KodOK;
}
