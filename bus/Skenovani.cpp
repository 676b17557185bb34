/*
 * Scans an address range by issuing one read per address, through a Modbus holding-register batch
 * or through a plain channel read with function 0, and collects every address that gave any reply.
 * Each found entry is pushed before the progress callback sees a pointer to it. That pointer is
 * taken from the vector's back, so it stays valid only until the next push.
 */
#include "bus/Skenovani.h"

#include "bus/DavkyModbus.h"

bool OdpovedNeplatna(uint32_t kod) {
    // Spans the codes from KodNespravnaOdpoved to KodChybaCRC inclusive; the bounds' values are
    // not repeated here.
    return kod >= KodNespravnaOdpoved && kod <= KodChybaCRC;
}

std::vector<TOdpovedModulu> VyhledejModuly(uint8_t kod_rozhrani, HNDL h, uint8_t od, uint8_t po,
                                           uint8_t perif, const FunkcePrubehu& prubeh) {
    std::vector<TOdpovedModulu> nalezene;
    if (h == nullptr || od > po) return nalezene;
    const uint32_t celkem = uint32_t(po - od) + 1;
    TBuffer reply{};
    const bool modbus = JeModbus(kod_rozhrani);
    // a is 32 bits wide, so po = 255 still ends the loop instead of wrapping.
    for (uint32_t a = od; a <= po; ++a) {
        uint8_t parametr = 0, d0 = 0, d1 = 0, d2 = 0, d3 = 0, status = 0;
        uint32_t kod = 0;
        bool odpoved = false;
        if (modbus) {
            // A Modbus unit answers holding register `perif`; an exception
            // is an answer too.
            TDavkaModbus davka;
            davka.Jednotka = uint8_t(a);
            davka.Funkce = FunkceRegistry;
            davka.Start = perif;
            davka.Delka = 1;
            TVysledekCteni v;
            kod = CtiDavkuModbus(kod_rozhrani, h, davka, reply.data(), v);
            d0 = reply[0];
            d1 = reply[1];
            odpoved = kod == KodOK || OdpovedNeplatna(kod) || VyjimkaModbus(kod_rozhrani, kod);
        } else {
            kod = CtiKanalKod(kod_rozhrani, h, uint8_t(a), 0, perif, parametr, d0, d1, d2, d3,
                              status, reply.data());
            odpoved = kod == KodOK || OdpovedNeplatna(kod);
        }
        const TOdpovedModulu* novy = nullptr;
        if (odpoved) {
            TOdpovedModulu m;
            m.Adresa = uint8_t(a);
            m.Kod = kod;
            m.StatusModulu = parametr;
            m.Data = {d0, d1, d2, d3};
            nalezene.push_back(m);
            novy = &nalezene.back();
        }
        // hotovo counts from 1: for od = 10 and po = 12, the calls get 1, 2 and 3 of 3. A false
        // return stops after the current address, keeping what was found.
        if (prubeh && !prubeh(a - od + 1, celkem, novy)) break;
    }
    return nalezene;
}
