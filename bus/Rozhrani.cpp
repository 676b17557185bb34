/*
 * Routes every interface operation to the driver that a fixed table gives for the interface kind,
 * and builds the texts and detail strings of codes. An unknown kind or a null table entry makes
 * open, set, transfer and close return KodChybaPameti without touching the handle. CtiKanalKod
 * packs the eight head bytes of a request, runs one transfer and unpacks the status, the module
 * status and four data bytes. CtiKanal and CtiKanalDiag wrap it; CtiKanalDiag also fetches the
 * driver's diagnostic state after the read.
 */
#include "bus/Rozhrani.h"

#include <cstring>

#include "task/Uloha.h"

namespace {

// The one table of drivers by interface kind. Adding a driver: its source
// pair, its line here and its files in bus/CMakeLists.txt. A kind without a
// driver is a null entry and is refused like an unknown kind.
const TOvladac* const Ovladace[PocetDruhuRozhrani] = {
    &OvladacUcom587,    // 0 serial port
    &OvladacUusb3870,   // 1 USB converter
    &OvladacUqx3870u,   // 2 LAN converter
    &OvladacUpci3870,   // 3 single-port PCI card
    &OvladacUpci3890u,  // 4 four-port PCI card
    &OvladacUmodbusRtu, // 5 Modbus RTU
    &OvladacUmodbusTcp, // 6 Modbus TCP
};

} // namespace

// The bound check comes first because the table has exactly PocetDruhuRozhrani slots.
const TOvladac* OvladacDruhu(uint8_t kod_rozhrani) {
    if (kod_rozhrani >= PocetDruhuRozhrani) return nullptr;
    return Ovladace[kod_rozhrani];
}

// pricina goes to the driver untouched; the dispatcher writes nothing to it when it refuses the
// kind.
uint32_t OtevriRozhrani(uint8_t kod_rozhrani, HNDL* h, const TPar& par, TPricina* pricina) {
    const TOvladac* o = OvladacDruhu(kod_rozhrani);
    if (!o) return KodChybaPameti;
    return o->Otevri(h, par, pricina);
}

uint32_t NastavRozhrani(uint8_t kod_rozhrani, HNDL h, uint32_t baud, uint32_t timeout_ms,
                        uint32_t opakovani) {
    const TOvladac* o = OvladacDruhu(kod_rozhrani);
    if (!o) return KodChybaPameti;
    return o->Nastav(h, baud, timeout_ms, opakovani);
}

uint32_t PrenosRozhrani(uint8_t kod_rozhrani, HNDL h, const uint8_t* request, uint8_t* reply,
                        uint32_t* status, uint32_t* kod) {
    const TOvladac* o = OvladacDruhu(kod_rozhrani);
    if (!o) return KodChybaPameti;
    return o->Prenos(h, request, reply, status, kod);
}

uint32_t ZavriRozhrani(uint8_t kod_rozhrani, HNDL* h) {
    const TOvladac* o = OvladacDruhu(kod_rozhrani);
    if (!o) return KodChybaPameti;
    return o->Zavri(h);
}

// Codes of 100 and above give the generic text even for a known kind, so a driver's own range is
// never explained here; TextKoduRozhrani is the form that does.
std::string TextChybyRozhrani(uint8_t kod_rozhrani, uint32_t kod) {
    // The drivers' own ranges start at 100; through the dispatcher they read
    // only as their number.
    if (kod >= 100 || kod_rozhrani >= PocetDruhuRozhrani) return std::string(TextNeznamyChybovyKod);
    if (const TOvladac* o = OvladacDruhu(kod_rozhrani)) return o->TextKodu(kod);
    // A known kind whose driver is not built: what every driver's table says.
    if (kod <= KodChybaSouboru) return std::string(TextSpolecnehoKodu(kod));
    return std::string(TextNeznamyKod);
}

std::string TextKoduRozhrani(uint8_t kod_rozhrani, uint32_t kod) {
    if (const TOvladac* o = OvladacDruhu(kod_rozhrani)) return o->TextKodu(kod);
    if (kod_rozhrani < PocetDruhuRozhrani && kod <= KodChybaSouboru)
        return std::string(TextSpolecnehoKodu(kod));
    return std::string(TextNeznamyChybovyKod);
}

std::string ZarizeniRozhrani(uint8_t kod_rozhrani, const TPar& par) {
    // Only the two serial kinds map a port number through Slot[0]; every other kind gives an empty
    // string.
    if (kod_rozhrani != KodCOM && kod_rozhrani != KodModbusRTU) return {};
    return par.Zarizeni.CestaPortu(static_cast<int>(par.Slot[0]));
}

std::string DetailChyby(uint8_t kod_rozhrani, uint32_t kod, const TPricina* pricina) {
    const std::string text = TextKoduRozhrani(kod_rozhrani, kod);
    // A cause is shown only when it was recorded for this same nonzero code, so a stale cause from
    // an earlier failure cannot explain a later one.
    if (pricina == nullptr || pricina->Kod != kod || kod == KodOK)
        return std::to_string(kod) + " - " + text;
    return std::to_string(kod) + " - " + TextPriciny(*pricina, text);
}

std::string DetailChybyRozhrani(uint8_t kod_rozhrani, HNDL h, uint32_t kod,
                                const TPricina* pricina_otevreni) {
    const TPricina* p = pricina_otevreni;
    // A live handle's driver state takes precedence over the cause the open left, since that state
    // holds the latest failure.
    if (h != nullptr)
        if (const TDataZaklad* d = DiagnostikaRozhrani(kod_rozhrani, h)) p = &d->Pricina;
    return DetailChyby(kod_rozhrani, kod, p);
}

uint32_t CtiKanalKod(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce, uint8_t perif,
                     uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                     uint8_t& status, uint8_t* reply) {
    if (h == nullptr) return KodChybaHandle;
    TBuffer request{};
    request[0] = adresa;
    request[1] = funkce;
    request[2] = perif;
    request[3] = parametr;
    request[4] = d0;
    request[5] = d1;
    request[6] = d2;
    request[7] = d3;
    uint32_t status_modulu = 0;
    uint32_t kod = 0;
    uint32_t vysledek =
        PrenosRozhrani(kod_rozhrani, h, request.data(), reply, &status_modulu, &kod);
    // A transfer that succeeded at the interface can still carry the module's own code in kod, so
    // that code becomes the result.
    if (vysledek == 0) vysledek = kod;
    // The channel status is one byte wide: 314 is reported as 58.
    status = static_cast<uint8_t>(vysledek & 0xFFu);
    // With a null reply the data bytes cannot be read, so even a success zeroes the five outputs.
    if (vysledek == 0 && reply) {
        parametr = static_cast<uint8_t>(status_modulu & 0xFFu);
        d0 = reply[0];
        d1 = reply[1];
        d2 = reply[2];
        d3 = reply[3];
    } else {
        parametr = d0 = d1 = d2 = d3 = 0;
    }
    return vysledek;
}

void CtiKanal(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce, uint8_t perif,
              uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
              uint8_t& status, uint8_t* reply) {
    CtiKanalKod(kod_rozhrani, h, adresa, funkce, perif, parametr, d0, d1, d2, d3, status, reply);
}

void CtiKanalDiag(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce, uint8_t perif,
                  uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                  uint8_t& status, uint8_t* reply, TVysledekCteni& vysledek) {
    // Cleared first, so a nil handle leaves Kod 0 and Rozhrani nullptr while the other outputs
    // stay as they were.
    vysledek.Rozhrani = nullptr;
    vysledek.Kod = 0;
    if (h == nullptr) return;
    vysledek.Kod = CtiKanalKod(kod_rozhrani, h, adresa, funkce, perif, parametr, d0, d1, d2, d3,
                               status, reply);
    vysledek.Rozhrani = DiagnostikaRozhrani(kod_rozhrani, h);
}

const TDataZaklad* DiagnostikaRozhrani(uint8_t kod_rozhrani, HNDL h) {
    const TOvladac* o = OvladacDruhu(kod_rozhrani);
    // A driver may leave Diagnostika unset; that reads like an unknown kind.
    if (!o || !o->Diagnostika || !h) return nullptr;
    return o->Diagnostika(h);
}
