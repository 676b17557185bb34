#include "bus/UmodbusRtu.h"

#include <new>

namespace {

constexpr uint32_t kVerze = 100;
constexpr TRozsahKodu kRozsah{RtuBaze, TextyModbus};

TDataModbus* Stav(HNDL h) {
    return static_cast<TDataModbus*>(h);
}

bool PlatnaRychlost(uint32_t baud) {
    for (uint32_t r : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u})
        if (r == baud) return true;
    return false;
}

uint32_t Otevri(HNDL* h, const TPar& par, TPricina* pricina) {
    if (!h) return RtuBaze + PosunHandle;
    *h = nullptr;
    const uint32_t port = par.Slot[0];
    const char parita = char(par.Slot[1]);
    const uint32_t stop = par.Slot[2];
    if (port < 1 || port > 255 || (parita != 'E' && parita != 'N' && parita != 'O') ||
        (stop != 1 && stop != 2)) {
        if (pricina) pricina->Zapamatuj(RtuBaze + PosunParametru, {}, {}, 0, "port, parita nebo stop bity");
        return RtuBaze + PosunParametru;
    }
    TDataModbus* d = new (std::nothrow) TDataModbus;
    if (d == nullptr) return RtuBaze + PosunPameti;
    d->VerzeDLL = kVerze;
    d->Par = par;
    d->Baze = RtuBaze;
    d->Cesta = par.Zarizeni.CestaPortu(int(port));
    d->Popis = "COM" + std::to_string(port);
    d->Parita = parita;
    d->StopBity = int(stop);
    d->TypFW = Text16("Modbus RTU");
    d->Handle = d;
    d->CasSpusteni = CasOtevreni(par.Regional, LocalNow());
    *h = d;
    return KodOK;
}

// The port opens here, with the line's rate; a second call opens it anew.
uint32_t Nastav(HNDL h, uint32_t baud, uint32_t timeout_ms, uint32_t opakovani) {
    if (!h) return RtuBaze + PosunHandle;
    if (!PlatnaRychlost(baud)) return KodChybaBaud;
    TDataModbus& d = *Stav(h);
    const uint32_t kod = NastavLinku(d, baud, timeout_ms, opakovani);
    if (kod != KodOK) return kod;
    UvolniModbus(d);
    d.TimeoutOdpovedi_ms = timeout_ms;
    const uint32_t spojeni = PripojModbus(d);
    d.Otevreno = spojeni == KodOK ? 1 : 0;
    return spojeni;
}

uint32_t Prenos(HNDL h, const uint8_t* request, uint8_t* reply, uint32_t* status, uint32_t* kod) {
    if (!h) return RtuBaze + PosunHandle;
    if (!request || !reply || !status || !kod) return RtuBaze + PosunParametru;
    TDataModbus& d = *Stav(h);
    // Unit 0 is the broadcast, which no device answers.
    if (request[0] < 1 || request[0] > 247) {
        *status = 0;
        *kod = RtuBaze + PosunParametru;
        return *kod;
    }
    return PrenosModbus(d, request, reply, status, kod);
}

uint32_t Zavri(HNDL* h) {
    if (!h || !*h) return RtuBaze + PosunHandle;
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

std::string TextKoduUmodbusRtu(uint32_t kod) {
    return TextKodu(kod);
}

const TOvladac OvladacUmodbusRtu = {Otevri, Nastav, Prenos, Zavri, TextKodu, Diagnostika};
