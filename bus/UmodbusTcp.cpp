#include "bus/UmodbusTcp.h"

#include <new>

namespace {

constexpr uint32_t kVerze = 100;
constexpr TRozsahKodu kRozsah{TcpBaze, TextyModbus};

TDataModbus* Stav(HNDL h) {
    return static_cast<TDataModbus*>(h);
}

// The connection is made here, so that a device that is not there fails the
// start of a run as a missing converter does.
uint32_t Otevri(HNDL* h, const TPar& par, TPricina* pricina) {
    if (!h) return TcpBaze + PosunHandle;
    *h = nullptr;
    const uint32_t port = par.Slot[1];
    const uint32_t timeout_ms = par.Slot[2];
    if (par.Adresa.empty() || port < 1 || port > 65535 || timeout_ms < 1 || timeout_ms > 65535) {
        if (pricina) pricina->Zapamatuj(TcpBaze + PosunParametru, {}, {}, 0, "adresa, port nebo timeout");
        return TcpBaze + PosunParametru;
    }
    TDataModbus* d = new (std::nothrow) TDataModbus;
    if (d == nullptr) return TcpBaze + PosunPameti;
    d->VerzeDLL = kVerze;
    d->Par = par;
    d->Baze = TcpBaze;
    d->Tcp = true;
    d->Cesta = par.Adresa;
    d->Port = port;
    d->Popis = par.Adresa + ":" + std::to_string(port);
    d->TimeoutOdpovedi_ms = timeout_ms;
    d->TypFW = Text16("Modbus TCP");
    const uint32_t kod = PripojModbus(*d);
    if (kod != KodOK) {
        if (pricina) *pricina = d->Pricina;
        UvolniModbus(*d);
        delete d;
        return kod;
    }
    d->Handle = d;
    d->Otevreno = 1;
    d->CasSpusteni = CasOtevreni(par.Regional, LocalNow());
    *h = d;
    return KodOK;
}

// No line of its own: the rate is not used, the repeats are the task's.
uint32_t Nastav(HNDL h, uint32_t baud, uint32_t timeout_ms, uint32_t opakovani) {
    if (!h) return TcpBaze + PosunHandle;
    return NastavLinku(*Stav(h), baud, timeout_ms, opakovani);
}

uint32_t Prenos(HNDL h, const uint8_t* request, uint8_t* reply, uint32_t* status, uint32_t* kod) {
    if (!h) return TcpBaze + PosunHandle;
    if (!request || !reply || !status || !kod) return TcpBaze + PosunParametru;
    // libmodbus takes units 0..247 and 255 over TCP.
    if (request[0] > 247 && request[0] != 255) {
        *status = 0;
        *kod = TcpBaze + PosunParametru;
        return *kod;
    }
    return PrenosModbus(*Stav(h), request, reply, status, kod);
}

uint32_t Zavri(HNDL* h) {
    if (!h || !*h) return TcpBaze + PosunHandle;
    TDataModbus* d = Stav(*h);
    UvolniModbus(*d);
    delete d;
    *h = nullptr;
    return KodOK;
}

std::string TextKodu(uint32_t kod) {
    return TextKoduOvladace(kRozsah, kod);
}

const TDataZaklad* Diagnostika(HNDL h) {
    return h ? Stav(h) : nullptr;
}

} // namespace

std::string TextKoduUmodbusTcp(uint32_t kod) {
    return TextKodu(kod);
}

const TOvladac OvladacUmodbusTcp = {Otevri, Nastav, Prenos, Zavri, TextKodu, Diagnostika};
