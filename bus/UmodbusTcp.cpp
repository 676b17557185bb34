#include "bus/UmodbusTcp.h"

#include "bus/Hodiny.h"

namespace {

constexpr TRozsahKodu kRozsah{TcpBaze, TextyModbus};

// The Modbus TCP driver as the skeleton takes it. The connection is made by
// the open, so that a device that is not there fails the start of a run as a
// missing converter does.
struct TModbusTcp {
    using TData = TDataModbus;
    static constexpr uint32_t Verze = 100;
    static constexpr TRozsahKodu Rozsah = kRozsah;

    // No line of its own: the rate is not used, the repeats are the task's.
    static bool PlatnaRychlost(uint32_t) { return true; }
    static uint32_t Kontrola(const TPar& par, TPricina* pricina) {
        const uint32_t port = par.Slot[1];
        const uint32_t timeout_ms = par.Slot[2];
        if (!par.Adresa.empty() && port >= 1 && port <= 65535 && timeout_ms >= 1 &&
            timeout_ms <= 65535)
            return KodOK;
        if (pricina)
            pricina->Zapamatuj(TcpBaze + PosunParametru, {}, {}, 0, "adresa, port nebo timeout");
        return TcpBaze + PosunParametru;
    }
    static void Nacti(TDataModbus& d, const TPar& par) {
        d.Baze = TcpBaze;
        d.Tcp = true;
        d.Cesta = par.Adresa;
        d.Port = par.Slot[1];
        d.Popis = par.Adresa + ":" + std::to_string(par.Slot[1]);
        d.TimeoutOdpovedi_ms = par.Slot[2];
        d.TypFW = Text16("Modbus TCP");
    }
    static uint32_t Otevri(TDataModbus& d) {
        const uint32_t kod = PripojModbus(d);
        if (kod != KodOK) return kod;
        d.Otevreno = 1;
        d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
        return KodOK;
    }
    static void Uvolni(TDataModbus& d) { UvolniModbus(d); }
    static uint32_t Prenos(TDataModbus& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                           uint32_t* kod) {
        // libmodbus takes units 0..247 and 255 over TCP.
        if (request[0] > 247 && request[0] != 255) {
            *status = 0;
            *kod = TcpBaze + PosunParametru;
            return *kod;
        }
        return PrenosModbus(d, request, reply, status, kod);
    }
    static void Zavri(TDataModbus& d) { UvolniModbus(d); }
};

} // namespace

const TOvladac OvladacUmodbusTcp = Ovladac<TModbusTcp>();
