// Driver of the four-port PCI card PCI-3890U (interface kind 4).
#include "bus/Upci3890u.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <new>
#include <string_view>
#include <thread>

#include "bus/Hodiny.h"
#include "bus/Knihovna.h"

namespace {

constexpr uint32_t kVerze = 300;
constexpr uint32_t kDidKarty = 0x0401;
constexpr const char* kVychoziKnihovna = "libORBEX_OX952.so";
constexpr uint32_t kPocetPortu = 4;

// Registers of a block (port or common).
enum : uint32_t {
    RegZapisData = 0, // each write stores a byte at the write position, which moves on
    RegZapisPozLo = 1,
    RegZapisPozHi = 2,
    RegCteniData = 4, // each read returns the byte at the read position, which moves on
    RegCteniPozLo = 5,
    RegCteniPozHi = 6,
    RegPristup = 7,     // 3 before each run of writes or reads through the ports
    Reg8 = 8,           // port: 0 before a start; common: 1 before the information area is read
    Reg9 = 9,           // port: 0 before a start
    RegPrikaz = 14,     // command; the card sets it back to 0 when done
    RegPrikazInit = 15, // 1 before the initialisation command
};

constexpr uint8_t PrikazPrenos = 1;
constexpr uint8_t PrikazInit = 254;
constexpr uint32_t LimitInitu_ms = 100;
// The order's settings sit at buffer position 1014 (0x3F6).
constexpr uint16_t PoziceNastaveni = 1014;
// Below this much time left the wait polls without pausing, so a
// completion close to the limit is still seen.
constexpr uint32_t PosledniMs = 16;

// The information area of the common block and its identification fields.
constexpr uint32_t VelikostInformaci = 1024;
constexpr uint32_t PoziceVyrCislo = 944;
constexpr uint32_t PoziceTypKarty = 960;
constexpr uint32_t PoziceTypFPGA = 976;
constexpr uint32_t PoziceTypFW = 992;

constexpr std::array<TRychlostPci3890u, 14> kRychlosti = {{
    {600, 0, 208},
    {1200, 1, 104},
    {2400, 2, 52},
    {4800, 3, 26},
    {9600, 4, 13},
    {19200, 5, 7},
    {38400, 6, 4},
    {57600, 7, 3},
    {115200, 8, 2},
    {230400, 9, 2},
    {460800, 10, 2},
    {691200, 11, 2},
    {921600, 12, 2},
    {1382400, 13, 2},
}};
constexpr TRychlostPci3890u kJinaRychlost = {0, 4, 13};

constexpr std::string_view kVlastniTexty[] = {
    "Interface access error",            // 613
    "Orbex_ox952.dll library error",     // 614
    "PCI-3890U card not found",          // 615
    "Selected PCI-3890U card not found", // 616
    "Orbex_ox952.dll library not found", // 617
    "File access error",                 // 618
};
constexpr TRozsahKodu kRozsah{KodPci3890uBaze, kVlastniTexty};

const TRychlostPci3890u& RychlostNeboVychozi(uint32_t baud) {
    const TRychlostPci3890u* r = RychlostPci3890u(baud);
    return r ? *r : kJinaRychlost;
}

// Register k of port p's block, through the library.
struct Port {
    const TDataPci3890u& d;
    uintptr_t baze;
    uint32_t blok; // byte offset of the block

    void Zapis(uint32_t k, uint8_t v) const { d.OX952_MemWrite(baze, blok + 4u * k, v); }
    uint8_t Cti(uint32_t k) const { return d.OX952_MemRead(baze, blok + 4u * k); }
    void PoziceZapisu(uint16_t pozice) const {
        Zapis(RegZapisPozLo, static_cast<uint8_t>(pozice));
        Zapis(RegZapisPozHi, static_cast<uint8_t>(pozice >> 8));
    }
    void PoziceCteni(uint16_t pozice) const {
        Zapis(RegCteniPozLo, static_cast<uint8_t>(pozice));
        Zapis(RegCteniPozHi, static_cast<uint8_t>(pozice >> 8));
    }
};

// Walks the library's card list: opens each card with the identifier, keeps
// the first suitable one (or the chosen one) and closes the others.
uint32_t NajdiAOtevriKartu(TDataPci3890u& d, uintptr_t& baze, uint32_t& rozsah) {
    uint32_t pocet = 0;
    if (d.OX952_CardsInSystem(&pocet) != 0) return KodPci3890uKnihovna;
    if (pocet == 0) {
        d.Pricina.Zapamatuj(KodPci3890uKartaNenalezena, {}, {}, 0, "knihovna nevidí žádnou kartu");
        return KodPci3890uKartaNenalezena;
    }
    for (uint32_t i = 0; i < pocet; ++i) {
        uint32_t did = 0, bus = 0, slot = 0;
        if (d.OX952_Card_DID(i, &did) != 0 || d.OX952_Card_BUS(i, &bus) != 0 ||
            d.OX952_Card_SLOT(i, &slot) != 0)
            return KodPci3890uKnihovna;
        bool vzata = false;
        if (did == kDidKarty) {
            uint32_t r = d.OX952_OpenMulti(i, 0);
            // The library's own answer goes back to the caller unchanged.
            if (r != 0 && r != OX952_UzOtevreno) return r;
            if (d.OX952_BAR11_BaseAdr(i, &baze, &rozsah) != 0) {
                d.OX952_Close(i);
                return KodPci3890uKnihovna;
            }
            if (d.Par_Detekce == 0) {
                d.Par_BUS = bus;
                d.Par_SLOT = slot;
                vzata = true;
            } else {
                vzata = bus == d.Par_BUS && slot == d.Par_SLOT;
            }
        }
        if (vzata) {
            d.Index = i;
            return KodOK;
        }
        if (d.OX952_Close(i) != 0) return KodPci3890uKnihovna;
    }
    d.Pricina.Zapamatuj(KodPci3890uVybranaNenalezena, {}, {}, 0,
                        d.Par_Detekce != 0
                            ? "žádná karta PCI-3890U na BUS " + std::to_string(d.Par_BUS) +
                                  ", SLOT " + std::to_string(d.Par_SLOT)
                            : "žádná z karet (" + std::to_string(pocet) + ") není PCI-3890U");
    return KodPci3890uVybranaNenalezena;
}

uint32_t OtevriKartu(TDataPci3890u& d) {
    d.Otevreno = 0;
    uintptr_t baze = 0;
    uint32_t rozsah = 0;
    try {
        if (uint32_t kod = NajdiAOtevriKartu(d, baze, rozsah)) return kod;

        Port port{d, baze, RegistrPortu(d.Par_UART, 0)};
        port.Zapis(RegPrikazInit, 1);
        port.Zapis(RegPrikaz, PrikazInit);
        uint64_t start = MonotonniMs();
        // The card finishes the initialisation within microseconds; the
        // register is polled without pausing.
        while (port.Cti(RegPrikaz) != 0) {
            if (MonotonniMs() - start > LimitInitu_ms) {
                if (port.Cti(RegPrikaz) != 0) return KodPci3890uPristup;
                break;
            }
            std::this_thread::yield();
        }

        Port spolecny{d, baze, RegistrSpolecny(0)};
        spolecny.Zapis(Reg8, 1);
        spolecny.PoziceCteni(0);
        spolecny.Zapis(RegPristup, 3);
        std::array<uint8_t, VelikostInformaci> info{};
        for (auto& b : info)
            b = spolecny.Cti(RegCteniData);
        auto pole = [&](uint32_t pozice) {
            TPole16 p;
            std::copy_n(info.begin() + pozice, 16, p.begin());
            return p;
        };
        d.TypFW = pole(PoziceTypFW);
        d.TypFPGA = pole(PoziceTypFPGA);
        d.TypKarty = pole(PoziceTypKarty);
        d.VyrCislo = pole(PoziceVyrCislo);
    } catch (...) {
        return KodPci3890uKnihovna;
    }
    d.Baze = baze;
    d.Rozsah = rozsah;
    d.Otevreno = 1;
    d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
    return KodOK;
}

uint32_t NactiKnihovnu(TDataPci3890u& d) {
    const std::string& soubor =
        d.Par.Zarizeni.OX952.empty() ? std::string(kVychoziKnihovna) : d.Par.Zarizeni.OX952;
    return OtevriSVstupy(
        d.OX952_LibHandle, soubor,
        TKnihovna{KodPci3890uKnihovnaNenalezena, KodPci3890uKnihovna, "OX952", &d.Pricina},
        Vstup("OX952_CardsInSystem", d.OX952_CardsInSystem),
        Vstup("OX952_Card_DID", d.OX952_Card_DID), Vstup("OX952_Card_BUS", d.OX952_Card_BUS),
        Vstup("OX952_Card_SLOT", d.OX952_Card_SLOT), Vstup("OX952_OpenMulti", d.OX952_OpenMulti),
        Vstup("OX952_Close", d.OX952_Close), Vstup("OX952_BAR05_BaseAdr", d.OX952_BAR05_BaseAdr),
        Vstup("OX952_BAR11_BaseAdr", d.OX952_BAR11_BaseAdr),
        Vstup("OX952_MemWrite", d.OX952_MemWrite), Vstup("OX952_MemRead", d.OX952_MemRead));
}

struct TVysledekKarty {
    uint32_t Kod = KodPci3890uPristup;
    uint8_t Status = 0;
    uint8_t Opak = 0;
    uint32_t Doba485 = 0; // 0.1 ms, as the card reports it
};

// One transaction on the port: request and settings into the port's buffer,
// start, wait, result block and reply data out. reply gets bytes 0..15.
TVysledekKarty Transakce(const TDataPci3890u& d, const uint8_t* pozadavek, uint8_t* reply) {
    TVysledekKarty v;
    Port port{d, d.Baze, RegistrPortu(d.Par_UART, 0)};

    port.PoziceZapisu(0);
    port.Zapis(RegPristup, 3);
    for (uint32_t i = 0; i < 8; ++i)
        port.Zapis(RegZapisData, pozadavek[i]);

    const uint8_t index = RychlostNeboVychozi(d.Baud).Index;
    const uint8_t nastaveni[8] = {
        0,
        0,
        index,
        0,
        static_cast<uint8_t>(d.Opakovani),
        0,
        static_cast<uint8_t>(d.Timeout),
        static_cast<uint8_t>(d.Timeout >> 8),
    };
    port.PoziceZapisu(PoziceNastaveni);
    for (uint8_t b : nastaveni)
        port.Zapis(RegZapisData, b);

    port.Zapis(Reg8, 0);
    port.Zapis(Reg9, 0);
    port.Zapis(RegPrikaz, PrikazPrenos);

    const uint64_t limit_ms = LimitPrenosuPci3890u(d.Baud, d.Timeout, d.Opakovani);
    const uint64_t start = MonotonniMs();
    uint8_t prikaz = port.Cti(RegPrikaz);
    while (prikaz != 0) {
        uint64_t uplynulo = MonotonniMs() - start;
        if (uplynulo > limit_ms) break;
        if (limit_ms - uplynulo > PosledniMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        prikaz = port.Cti(RegPrikaz);
    }
    if (prikaz != 0) return v;

    port.PoziceCteni(0);
    port.Zapis(RegPristup, 3);
    uint8_t vysledek[16];
    for (auto& b : vysledek)
        b = port.Cti(RegCteniData);
    for (uint32_t i = 0; i < 16; ++i)
        reply[i] = port.Cti(RegCteniData);
    v.Kod = vysledek[0];
    v.Status = vysledek[1];
    v.Opak = vysledek[2];
    v.Doba485 = uint32_t(vysledek[8]) | uint32_t(vysledek[9]) << 8 | uint32_t(vysledek[10]) << 16 |
                uint32_t(vysledek[11]) << 24;
    return v;
}

} // namespace

const TRychlostPci3890u* RychlostPci3890u(uint32_t baud) {
    for (const auto& r : kRychlosti)
        if (r.Baud == baud) return &r;
    return nullptr;
}

uint32_t LimitPrenosuPci3890u(uint32_t baud, uint32_t timeout_ms, uint32_t opakovani) {
    uint64_t t = timeout_ms & 0xFFFFu;
    uint64_t r = opakovani & 0xFFu;
    uint64_t a = RychlostNeboVychozi(baud).Prirazka_ms;
    return static_cast<uint32_t>((a + t) * (r + 1) + 10);
}

namespace {

// One transaction through the port, its journal entry opened.
uint32_t PrenosPortu(TDataPci3890u* d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                     uint32_t* kod) {
    uint8_t pozadavek[8];
    std::memcpy(pozadavek, request, sizeof pozadavek);

    TVysledekKarty v;
    uint32_t doba_roz = 0;
    if (d->Baze != 0) {
        try {
            v = Transakce(*d, pozadavek, reply);
        } catch (...) {
            v = TVysledekKarty{};
        }
        doba_roz = DobaOdZacatku(*d);
    }
    if (d->Baze == 0 || v.Kod == KodPci3890uPristup) {
        // Failed in the driver or on its way to the card: nothing of the
        // reply is valid.
        std::memset(reply, 0, 16);
        v = TVysledekKarty{};
    }
    // The card reports the line time in tenths of a ms already.
    doba_roz = std::max(doba_roz, v.Doba485);
    *kod = ZurnalUkonci(*d, v.Kod, v.Status, v.Opak, v.Doba485, doba_roz, reply);
    *status = v.Status;
    return KodOK;
}

// The four-port card's driver as the skeleton takes it. A failed open keeps
// its state too, for its code and its cause (a copy for a caller that asks
// before it closes); Zavri releases it.
struct TPci3890u {
    using TData = TDataPci3890u;
    static constexpr uint32_t Verze = kVerze;
    static constexpr TRozsahKodu Rozsah = kRozsah;
    static constexpr bool StavPoChybe = true;

    static bool PlatnaRychlost(uint32_t baud) { return RychlostPci3890u(baud) != nullptr; }
    static void Nacti(TDataPci3890u& d, const TPar& par) {
        d.Par_Detekce = par.Slot[0];
        d.Par_BUS = par.Slot[1];
        d.Par_SLOT = par.Slot[2];
        d.Par_UART = par.Slot[3];
    }
    static uint32_t Otevri(TDataPci3890u& d) {
        if (d.Par_UART >= kPocetPortu) return KodPci3890uParametry;
        const uint32_t kod = NactiKnihovnu(d);
        return kod == KodOK ? OtevriKartu(d) : kod;
    }
    // After a fault: the card given back to the library, the library let go.
    static void Uvolni(TDataPci3890u& d) {
        if (d.Otevreno == 1) {
            try {
                d.OX952_Close(d.Index);
            } catch (...) {
            }
        }
        ZavriKnihovnu(d.OX952_LibHandle);
    }
    static uint32_t Prenos(TDataPci3890u& d, const uint8_t* request, uint8_t* reply,
                           uint32_t* status, uint32_t* kod) {
        return PrenosPortu(&d, request, reply, status, kod);
    }
    static void Zavri(TDataPci3890u& d) {
        if (d.Otevreno == 1) {
            try {
                d.OX952_Close(d.Index);
            } catch (...) {
            }
        }
        d.Index = 0;
        d.TypFW = d.TypFPGA = d.TypKarty = d.VyrCislo = PrazdnyText16();
        d.Otevreno = 0;
        ZavriKnihovnu(d.OX952_LibHandle);
    }
};

} // namespace

extern const TOvladac OvladacUpci3890u = Ovladac<TPci3890u>();
