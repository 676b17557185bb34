/*
 * Groups a Modbus task's channels into requests, sends one such request through the interface
 * dispatcher and takes each channel's raw bytes back out of the shared reply. DavkyModbus walks
 * the channel table in order and grows the last batch while the next channel reads the same unit
 * with the same function and starts inside or right after it. CtiDavkuModbus turns a batch into
 * the six request bytes, and DataKanaluModbus then reads each of the batch's channels at its
 * offset from the batch start. DelkaKanaluModbus is the length rule both sides share.
 */
#include "bus/DavkyModbus.h"

#include <algorithm>

bool VyjimkaModbus(uint8_t kod_rozhrani, uint32_t kod) {
    if (!JeModbus(kod_rozhrani)) return false;
    const uint32_t baze = kod_rozhrani == KodModbusRTU ? RtuBaze : TcpBaze;
    // The range starts one above baze + PosunVyjimky, where KodVyjimky places exception 1, and
    // ends at the code it gives any other exception.
    return kod >= baze + PosunVyjimky + 1 && kod <= baze + PosunJineVyjimky;
}

uint16_t DelkaKanaluModbus(const TKanal& k) {
    // A register channel reads as many registers as its format takes, so a two-register format
    // reads two, which DataKanaluModbus joins.
    return FunkceBitova(k.Funkce) ? 1 : uint16_t(RegistruFormatu(k.Format));
}

std::vector<TDavkaModbus> DavkyModbus(const TPoleKanal& kanaly, int32_t pocet, int32_t od) {
    std::vector<TDavkaModbus> davky;
    // Clamping keeps every index inside the table; a negative od starts at 0, and od at or past
    // pocet gives no batches.
    pocet = std::clamp(pocet, int32_t(0), int32_t(MaxKanalu));
    for (int32_t i = std::max(od, int32_t(0)); i < pocet; ++i) {
        const TKanal& k = kanaly[size_t(i)];
        const uint32_t start = k.Perif;
        // konec is one past the channel's last register, in 32 bits, so a channel ending at 65535
        // gives 65536 rather than wrapping to 0.
        const uint32_t konec = start + DelkaKanaluModbus(k);
        if (!davky.empty()) {
            TDavkaModbus& b = davky.back();
            const uint32_t nejvic = FunkceBitova(b.Funkce) ? MaxBituModbus : MaxRegistruModbus;
            const uint32_t bKonec = uint32_t(b.Start) + b.Delka;
            // Example: batch Start 10, Delka 2 (10..11); a channel at 12 of length 2 joins it and
            // Delka becomes 14 - 10 = 4, while one at 13 would leave 12 unread and starts a batch
            // of its own, as does any channel below Start.
            if (k.Adresa == b.Jednotka && k.Funkce == b.Funkce && start >= b.Start &&
                start <= bKonec && std::max(konec, bKonec) - b.Start <= nejvic) {
                b.Delka = uint16_t(std::max(konec, bKonec) - b.Start);
                ++b.Pocet;
                continue;
            }
        }
        TDavkaModbus b;
        b.Prvni = i;
        b.Pocet = 1;
        b.Jednotka = k.Adresa;
        b.Funkce = k.Funkce;
        b.Start = k.Perif;
        // A 32-bit channel on the last register reads past 65535: the device
        // answers with its exception.
        b.Delka = uint16_t(konec - start);
        davky.push_back(b);
    }
    return davky;
}

uint32_t CtiDavkuModbus(uint8_t kod_rozhrani, HNDL h, const TDavkaModbus& davka, uint8_t* reply,
                        TVysledekCteni& vysledek) {
    // The result is cleared first, so a missing handle returns with an empty result.
    vysledek = TVysledekCteni{};
    if (h == nullptr) return KodChybaHandle;
    TBuffer request{};
    request[0] = davka.Jednotka;
    request[1] = davka.Funkce;
    request[2] = uint8_t(davka.Start >> 8);
    request[3] = uint8_t(davka.Start & 0xFF);
    request[4] = uint8_t(davka.Delka >> 8);
    request[5] = uint8_t(davka.Delka & 0xFF);
    uint32_t status = 0, kod = 0;
    uint32_t v = PrenosRozhrani(kod_rozhrani, h, request.data(), reply, &status, &kod);
    // When the transfer returns 0, kod carries the code to report.
    if (v == 0) v = kod;
    vysledek.Kod = v;
    vysledek.Rozhrani = DiagnostikaRozhrani(kod_rozhrani, h);
    return v;
}

void DataKanaluModbus(const TKanal& k, const TDavkaModbus& davka, const uint8_t* reply,
                      uint8_t data[4]) {
    // The merge rule keeps each channel at or after its batch's Start, so the offset is never
    // negative.
    const std::size_t posun = std::size_t(k.Perif - davka.Start);
    uint32_t r = 0;
    if (FunkceBitova(davka.Funkce)) {
        r = reply[posun] ? 1u : 0u;
    } else {
        auto registr = [&](std::size_t i) {
            return uint32_t(reply[2 * i] << 8) | reply[2 * i + 1];
        };
        if (RegistruFormatu(k.Format) == 2) {
            const uint32_t prvni = registr(posun), druhy = registr(posun + 1);
            // Registers 0x1234 then 0x5678 give 0x12345678, or 0x56781234 when the channel's word
            // order is "CDAB".
            r = k.PoradiSlov == "CDAB" ? (druhy << 16) | prvni : (prvni << 16) | druhy;
        } else {
            r = registr(posun);
        }
    }
    // 0x12345678 lands as data = 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        data[i] = uint8_t(r >> (8 * i));
}

std::string MistoModbus(uint8_t jednotka, uint8_t funkce, uint16_t start, uint16_t delka) {
    std::string t = "jednotka " + std::to_string(jednotka) + ", ";
    const char* jedno = funkce == FunkceCivky    ? "cívka "
                        : funkce == FunkceVstupy ? "vstup "
                                                 : "registr ";
    const char* vice = funkce == FunkceCivky    ? "cívky "
                       : funkce == FunkceVstupy ? "vstupy "
                                                : "registry ";
    if (delka <= 1) return t + jedno + std::to_string(start);
    // The end is summed in 32 bits: start 65535 with delka 2 names 65535–65536. A delka of 0 is
    // named like a single one.
    return t + vice + std::to_string(start) + "–" + std::to_string(uint32_t(start) + delka - 1);
}
