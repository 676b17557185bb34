#include "bus/UmodbusRtu.h"

#include "bus/Hodiny.h"

namespace {

constexpr TRozsahKodu kRozsah{RtuBaze, TextyModbus};

// The Modbus RTU driver as the skeleton takes it. The open only makes the
// state: the port opens in the set operation, with the line's rate.
struct TModbusRtu {
    using TData = TDataModbus;
    static constexpr uint32_t Verze = 100;
    static constexpr TRozsahKodu Rozsah = kRozsah;

    static bool PlatnaRychlost(uint32_t baud) {
        for (uint32_t r : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u})
            if (r == baud) return true;
        return false;
    }
    static uint32_t Kontrola(const TPar& par, TPricina* pricina) {
        const uint32_t port = par.Slot[0];
        const char parita = char(par.Slot[1]);
        const uint32_t stop = par.Slot[2];
        if (port >= 1 && port <= 255 && (parita == 'E' || parita == 'N' || parita == 'O') &&
            (stop == 1 || stop == 2))
            return KodOK;
        if (pricina)
            pricina->Zapamatuj(RtuBaze + PosunParametru, {}, {}, 0, "port, parita nebo stop bity");
        return RtuBaze + PosunParametru;
    }
    static void Nacti(TDataModbus& d, const TPar& par) {
        d.Baze = RtuBaze;
        d.Cesta = par.Zarizeni.CestaPortu(int(par.Slot[0]));
        d.Popis = "COM" + std::to_string(par.Slot[0]);
        d.Parita = char(par.Slot[1]);
        d.StopBity = int(par.Slot[2]);
        d.TypFW = Text16("Modbus RTU");
    }
    static uint32_t Otevri(TDataModbus& d) {
        d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
        return KodOK;
    }
    static void Uvolni(TDataModbus& d) { UvolniModbus(d); }
    // The port opens here, with the line's rate; a second call opens it anew.
    static uint32_t Nastav(TDataModbus& d) {
        UvolniModbus(d);
        d.TimeoutOdpovedi_ms = d.Timeout;
        const uint32_t spojeni = PripojModbus(d);
        d.Otevreno = spojeni == KodOK ? 1 : 0;
        return spojeni;
    }
    static uint32_t Prenos(TDataModbus& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                           uint32_t* kod) {
        // Unit 0 is the broadcast, which no device answers.
        if (request[0] < 1 || request[0] > 247) {
            *status = 0;
            *kod = RtuBaze + PosunParametru;
            return *kod;
        }
        return PrenosModbus(d, request, reply, status, kod);
    }
    static void Zavri(TDataModbus& d) { UvolniModbus(d); }
};

} // namespace

const TOvladac OvladacUmodbusRtu = Ovladac<TModbusRtu>();
