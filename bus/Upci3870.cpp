// Driver of the single-port PCI card PCI-3870 (interface kind 3).
#include "bus/Upci3870.h"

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
constexpr uint32_t kDidKarty = 0x0180;
constexpr const char* kVychoziKnihovna = "libORBEX_OX9162.so";

// Registers of the window.
enum : uint32_t {
    RegDobaLo = 224, // line time of the last command, ms, low byte
    RegDobaHi = 225,
    RegTimeoutLo = 248, // reply timeout, ms, low byte
    RegTimeoutHi = 249,
    RegTimeout2Lo = 250, // the same timeout again
    RegTimeout2Hi = 251,
    RegRychlost = 252,  // baud-rate index
    RegRychlost2 = 253, // the same index again
    RegPrikaz = 254,    // command; the card sets it back to 0 when done
    RegRezim = 255,     // 0 identification, 1 operation; reads back the mode in force
    RegReset = 256,     // 0 then 8 resets the controller
    RegKonec = 257,     // 0 at the end of opening and when closing
};

// Slot 1 (registers 0..31): request out, outcome back.
enum : uint32_t {
    SlotPozadavek = 0,  // 0..7 request bytes
    SlotData = 8,       // 8..23 reply data bytes
    SlotOpakovani = 28, // 0x30 | repeats
    SlotOpakovano = 29, // repeats made, low nibble
    SlotStatus = 30,    // module status byte
    SlotKod = 31,       // the transaction's code
};

constexpr uint8_t PrikazVykonej = 1; // identification in mode 0, transaction in mode 1
constexpr uint32_t LimitIdentifikace_ms = 100;
constexpr uint32_t LimitRezimu_ms = 10;

constexpr std::array<TRychlostPci3870, 9> kRychlosti = {{
    {600, 0, 200},
    {1200, 1, 100},
    {2400, 2, 50},
    {4800, 3, 25},
    {9600, 4, 13},
    {19200, 5, 7},
    {38400, 6, 4},
    {57600, 7, 3},
    {115200, 8, 2},
}};
// A rate the card does not know travels as 9600 Bd.
constexpr TRychlostPci3870 kJinaRychlost = {0, 4, 13};

constexpr std::string_view kVlastniTexty[] = {
    "Orbex_ox9162.dll library not found",             // 513
    "PCI-3870 card not found",                        // 514
    "Interface already opened",                       // 515
    "Orbex_ox9162.dll library error",                 // 516
    "Orbex_ox9162.dll library error (Card_DID)",      // 517
    "Orbex_ox9162.dll library error (Card_BUS)",      // 518
    "Orbex_ox9162.dll library error (Card_SLOT)",     // 519
    "Orbex_ox9162.dll library error (CardsInSystem)", // 520
    "Orbex_ox9162.dll library error (Open)",          // 521
    "Orbex_ox9162.dll library error (Close)",         // 522
    "Orbex_ox9162.dll library error (BAR4_BaseAdr)",  // 523
    "PCI-3870 card error",                            // 524
    "PCI-3870 card error (reset)",                    // 525
    "PCI-3870 card error (mode)",                     // 526
    "PCI-3870 card error (read)",                     // 527
    "PCI-3870 card error (write)",                    // 528
    "PCI-3870 card error (command)",                  // 529
    "File access error",                              // 530
};
constexpr TRozsahKodu kRozsah{KodPci3870Baze, kVlastniTexty};

const TRychlostPci3870& RychlostNeboVychozi(uint32_t baud) {
    const TRychlostPci3870* r = RychlostPci3870(baud);
    return r ? *r : kJinaRychlost;
}

void CekejMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Register access. One byte at a time through a volatile pointer, as an
// atomic byte so that the card's emulation in tests meets it without a data
// race; on the bus it is a plain single-byte load or store. With no window
// mapped every access fails without touching memory.
bool CtiRegistr(const TDataPci3870& d, uint32_t reg, uint8_t& hodnota) {
    if (d.Baze == 0) return false;
    auto* p = reinterpret_cast<volatile uint8_t*>(d.Baze + 4u * reg);
    hodnota = __atomic_load_n(p, __ATOMIC_ACQUIRE);
    return true;
}

bool ZapisRegistr(const TDataPci3870& d, uint32_t reg, uint8_t hodnota) {
    if (d.Baze == 0) return false;
    auto* p = reinterpret_cast<volatile uint8_t*>(d.Baze + 4u * reg);
    __atomic_store_n(p, hodnota, __ATOMIC_RELEASE);
    return true;
}

// Writes the line settings of the state: baud-rate index twice, the timeout
// (low 16 bits) twice, low byte first. False when a write failed.
bool ZapisNastaveni(const TDataPci3870& d) {
    uint8_t index = RychlostNeboVychozi(d.Baud).Index;
    uint16_t timeout = static_cast<uint16_t>(d.Timeout);
    bool ok = ZapisRegistr(d, RegRychlost, index);
    ok = ZapisRegistr(d, RegRychlost2, index) && ok;
    ok = ZapisRegistr(d, RegTimeoutLo, static_cast<uint8_t>(timeout)) && ok;
    ok = ZapisRegistr(d, RegTimeoutHi, static_cast<uint8_t>(timeout >> 8)) && ok;
    ok = ZapisRegistr(d, RegTimeout2Lo, static_cast<uint8_t>(timeout)) && ok;
    ok = ZapisRegistr(d, RegTimeout2Hi, static_cast<uint8_t>(timeout >> 8)) && ok;
    return ok;
}

// Waits, reading register 254 every 1 ms, until the card reports the
// command done or limit_ms has passed. A failed read counts as "not yet".
// Measured on the monotonic clock, so a change of the wall clock (daylight
// saving, a time sync) cannot end the wait early or stretch it.
bool CekejNaPrikaz(const TDataPci3870& d, uint32_t limit_ms) {
    uint64_t start = MonotonniMs();
    for (;;) {
        uint64_t uplynulo = MonotonniMs() - start;
        uint8_t prikaz = 1;
        if (CtiRegistr(d, RegPrikaz, prikaz) && prikaz == 0) return uplynulo < limit_ms;
        if (uplynulo >= limit_ms) return false;
        CekejMs(1);
    }
}

uint32_t NastavRezim(const TDataPci3870& d, uint8_t rezim) {
    if (!ZapisRegistr(d, RegRezim, rezim)) return KodPci3870Rezim;
    if (!CekejNaPrikaz(d, LimitRezimu_ms)) return KodPci3870Rezim;
    uint8_t v = 0;
    if (!CtiRegistr(d, RegRezim, v) || v != rezim) return KodPci3870Rezim;
    return KodOK;
}

uint32_t SpustPrikaz(const TDataPci3870& d, uint8_t prikaz, uint32_t limit_ms) {
    if (!ZapisRegistr(d, RegPrikaz, prikaz)) return KodPci3870Prikaz;
    return CekejNaPrikaz(d, limit_ms) ? KodOK : KodPci3870Prikaz;
}

// Searches the library's card list for a card with the wanted identifier
// (and, when a card was chosen, at the chosen bus and slot).
uint32_t NajdiKartu(TDataPci3870& d) {
    uint32_t pocet = 0;
    if (d.OX9162_CardsInSystem(&pocet) != 0) return KodPci3870CardsInSystem;
    if (pocet == 0) {
        d.Pricina.Zapamatuj(KodPci3870KartaNenalezena, {}, {}, 0, "knihovna nevidí žádnou kartu");
        return KodPci3870KartaNenalezena;
    }
    for (uint32_t i = 0; i < pocet; ++i) {
        uint32_t did = 0, bus = 0, slot = 0;
        if (d.OX9162_Card_DID(i, &did) != 0) return KodPci3870CardDID;
        if (did != kDidKarty) continue;
        if (d.OX9162_Card_BUS(i, &bus) != 0) return KodPci3870CardBUS;
        if (d.OX9162_Card_SLOT(i, &slot) != 0) return KodPci3870CardSLOT;
        if (d.Par_Detekce != 0) {
            if (bus != d.Par_BUS || slot != d.Par_SLOT) continue;
        } else {
            d.Par_BUS = bus;
            d.Par_SLOT = slot;
        }
        d.Index = i;
        return KodOK;
    }
    d.Pricina.Zapamatuj(KodPci3870KartaNenalezena, {}, {}, 0,
                        d.Par_Detekce != 0
                            ? "žádná karta PCI-3870 na BUS " + std::to_string(d.Par_BUS) +
                                  ", SLOT " + std::to_string(d.Par_SLOT)
                            : "žádná z karet (" + std::to_string(pocet) + ") není PCI-3870");
    return KodPci3870KartaNenalezena;
}

// After the card was opened: map, reset, identify, operation mode, settings.
uint32_t PripravKartu(TDataPci3870& d) {
    uintptr_t baze = 0;
    uint32_t rozsah = 0;
    if (d.OX9162_BAR4_BaseAdr(d.Index, &baze, &rozsah) != 0 || baze == 0) return KodPci3870BAR4;
    d.Baze = baze;

    // The two reset writes are not verified.
    ZapisRegistr(d, RegReset, 0);
    CekejMs(20);
    ZapisRegistr(d, RegReset, 8);
    CekejMs(20);

    if (uint32_t kod = NastavRezim(d, 0)) return kod;
    if (uint32_t kod = SpustPrikaz(d, PrikazVykonej, LimitIdentifikace_ms)) return kod;
    std::array<uint8_t, 16> id{};
    for (uint32_t i = 0; i < 16; ++i)
        CtiRegistr(d, i, id[i]);
    // Bytes 10 and 11 of the card's identification are shown as "v.".
    id[10] = 'v';
    id[11] = '.';
    std::memcpy(d.TypFW.data(), id.data(), 16);

    if (uint32_t kod = NastavRezim(d, 1)) return kod;
    if (!ZapisNastaveni(d) || !ZapisRegistr(d, RegKonec, 0)) return KodPci3870Zapis;
    return KodOK;
}

uint32_t OtevriKartu(TDataPci3870& d) {
    try {
        if (uint32_t kod = NajdiKartu(d)) return kod;
        if (d.OX9162_Open(d.Index, 0) == 1) return KodPci3870Open;
        if (uint32_t kod = PripravKartu(d)) {
            d.OX9162_Close(d.Index);
            d.Baze = 0;
            d.TypFW = PrazdnyText16();
            return kod;
        }
    } catch (...) {
        // A fault inside the library; leave nothing mapped behind.
        try {
            if (d.Baze != 0) d.OX9162_Close(d.Index);
        } catch (...) {
        }
        d.Baze = 0;
        return KodPci3870Knihovna;
    }
    d.Otevreno = 1;
    d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
    return KodOK;
}

uint32_t ZavriKartu(TDataPci3870& d) {
    if (d.Baze == 0) return KodPci3870Handle;
    uint32_t kod = KodOK;
    if (!ZapisRegistr(d, RegKonec, 0)) kod = KodPci3870Zapis;
    try {
        if (d.OX9162_Close(d.Index) != 0 && kod == KodOK) kod = KodPci3870Close;
    } catch (...) {
        if (kod == KodOK) kod = KodPci3870Knihovna;
    }
    d.Index = 0;
    d.Baze = 0;
    d.TypFW = PrazdnyText16();
    d.Otevreno = 0;
    return kod;
}

uint32_t NactiKnihovnu(TDataPci3870& d) {
    const std::string& soubor =
        d.Par.Zarizeni.OX9162.empty() ? std::string(kVychoziKnihovna) : d.Par.Zarizeni.OX9162;
    return OtevriSVstupy(
        d.OX9162_LibHandle, soubor,
        TKnihovna{KodPci3870KnihovnaNenalezena, KodPci3870Knihovna, "OX9162", &d.Pricina},
        Vstup("OX9162_DriverVersion", d.OX9162_DriverVersion),
        Vstup("OX9162_CardsInSystem", d.OX9162_CardsInSystem),
        Vstup("OX9162_Card_DID", d.OX9162_Card_DID), Vstup("OX9162_Card_BUS", d.OX9162_Card_BUS),
        Vstup("OX9162_Card_SLOT", d.OX9162_Card_SLOT), Vstup("OX9162_Open", d.OX9162_Open),
        Vstup("OX9162_Close", d.OX9162_Close), Vstup("OX9162_IRQ_Wait", d.OX9162_IRQ_Wait),
        Vstup("OX9162_BAR4_BaseAdr", d.OX9162_BAR4_BaseAdr));
}

} // namespace

const TRychlostPci3870* RychlostPci3870(uint32_t baud) {
    for (const auto& r : kRychlosti)
        if (r.Baud == baud) return &r;
    return nullptr;
}

uint32_t LimitPrikazuPci3870(uint32_t baud, uint32_t timeout_ms, uint32_t opakovani) {
    uint64_t t = timeout_ms & 0xFFFFu;
    uint64_t r = opakovani & 0xFFu;
    uint64_t a = RychlostNeboVychozi(baud).Prirazka_ms;
    // x 1.1 in whole numbers, so the whole part is exact.
    return static_cast<uint32_t>((t + a) * (r + 1) * 11 / 10);
}

namespace {

// One transaction on the card, its journal entry opened.
uint32_t Transakce(TDataPci3870* d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                   uint32_t* kod) {
    uint8_t pozadavek[8];
    std::memcpy(pozadavek, request, sizeof pozadavek);

    uint32_t limit_ms = LimitPrikazuPci3870(d->Baud, d->Timeout, d->Opakovani);
    if (d->Baze == 0) {
        // No card mapped: counted as a failure, the entry stays open.
        ++d->Diag_CelkemChyb;
        return KodPci3870Karta;
    }

    uint32_t vysledek = KodOK;
    uint8_t status_modulu = 0, opakovano = 0;
    uint32_t doba_ms = 0;
    bool pripraveno = true;

    // The card drops out of operation mode after a reset or a power dip of
    // the bus: bring it back before writing the request.
    uint8_t rezim = 0;
    if (!CtiRegistr(*d, RegRezim, rezim) || rezim != 1) {
        ZavriKartu(*d);
        CekejMs(1);
        vysledek = OtevriKartu(*d);
        pripraveno = vysledek == KodOK;
    }

    if (pripraveno) {
        // Writes of a transaction are not verified; a vanished window ends
        // in the command limit.
        for (uint32_t i = 0; i < 8; ++i)
            ZapisRegistr(*d, SlotPozadavek + i, pozadavek[i]);
        for (uint32_t i = 8; i < 32; ++i)
            if (i != SlotOpakovani) ZapisRegistr(*d, i, 0);
        ZapisRegistr(*d, SlotOpakovani, static_cast<uint8_t>(0x30 | (d->Opakovani & 0x0F)));
        ZapisNastaveni(*d);

        if (SpustPrikaz(*d, PrikazVykonej, limit_ms) != KodOK) {
            vysledek = KodPci3870Prikaz;
        } else {
            uint8_t lo = 0, hi = 0, o = 0, s = 0, k = 0;
            CtiRegistr(*d, RegDobaLo, lo);
            CtiRegistr(*d, RegDobaHi, hi);
            CtiRegistr(*d, SlotOpakovano, o);
            CtiRegistr(*d, SlotStatus, s);
            CtiRegistr(*d, SlotKod, k);
            doba_ms = hi * 256u + lo;
            opakovano = o & 0x0F;
            status_modulu = s;
            vysledek = k;
            for (uint32_t i = 0; i < 16; ++i) {
                uint8_t b = 0;
                CtiRegistr(*d, SlotData + i, b);
                reply[i] = b;
            }
        }
    }
    if (!pripraveno || vysledek == KodPci3870Prikaz) {
        std::memset(reply, 0, 16);
        status_modulu = 0;
        opakovano = 0;
        doba_ms = 0;
    }

    // The card measures the line; the driver takes its figure for both times.
    uint32_t doba = doba_ms * 10u;
    *kod = ZurnalUkonci(*d, vysledek, status_modulu, opakovano, doba, doba, reply);
    *status = status_modulu;
    return KodOK;
}

// The single-port card's driver as the skeleton takes it. A failed open
// keeps its state too, for its code and its cause (a copy for a caller that
// asks before it closes); Zavri releases it.
struct TPci3870 {
    using TData = TDataPci3870;
    static constexpr uint32_t Verze = kVerze;
    static constexpr TRozsahKodu Rozsah = kRozsah;
    static constexpr bool StavPoChybe = true;

    static bool PlatnaRychlost(uint32_t baud) { return RychlostPci3870(baud) != nullptr; }
    static void Nacti(TDataPci3870& d, const TPar& par) {
        d.Par_Detekce = par.Slot[0];
        d.Par_BUS = par.Slot[1];
        d.Par_SLOT = par.Slot[2];
    }
    static uint32_t Otevri(TDataPci3870& d) {
        const uint32_t kod = NactiKnihovnu(d);
        return kod == KodOK ? OtevriKartu(d) : kod;
    }
    // After a fault: nothing mapped left behind, the card's own state as it is.
    static void Uvolni(TDataPci3870& d) {
        if (d.Baze != 0) {
            try {
                d.OX9162_Close(d.Index);
            } catch (...) {
            }
        }
        ZavriKnihovnu(d.OX9162_LibHandle);
    }
    static uint32_t Prenos(TDataPci3870& d, const uint8_t* request, uint8_t* reply,
                           uint32_t* status, uint32_t* kod) {
        return Transakce(&d, request, reply, status, kod);
    }
    static void Zavri(TDataPci3870& d) {
        if (d.Baze != 0) ZavriKartu(d);
        ZavriKnihovnu(d.OX9162_LibHandle);
    }
};

} // namespace

extern const TOvladac OvladacUpci3870 = Ovladac<TPci3870>();
