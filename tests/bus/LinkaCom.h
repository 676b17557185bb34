#pragma once
// The serial port driver's tests: a module simulator on its own
// pseudo-terminal and a driver handle on it, reached through the dispatcher
// by a COM number mapped to the terminal's path.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "bus/Rozhrani.h"
#include "bus/Ucom587.h"
#include "tools/sim/Simulator.h"

inline constexpr uint8_t Com = KodCOM;

inline TPar ParPortu(const std::string& cesta, uint32_t com = 7, uint32_t parita = 0,
                     uint32_t prodleva = 0) {
    TPar p;
    p.Slot[0] = com;
    p.Slot[1] = parita;
    p.Slot[2] = prodleva;
    p.Zarizeni.ComPorty[static_cast<int>(com)] = cesta;
    p.Regional = RegionalSettings::Czech();
    return p;
}

inline TBuffer Pozadavek(uint8_t adresa, uint8_t funkce = 0, uint8_t perif = 0) {
    TBuffer r{};
    r[0] = adresa;
    r[1] = funkce;
    r[2] = perif;
    return r;
}

struct Vysledek {
    uint32_t vraceno = 0, kod = 0, status = 0;
    TBuffer reply{};
};

// A simulator on its own pseudo-terminal and a driver handle on it.
struct Linka {
    qxsim::Simulator sim;
    std::unique_ptr<qxsim::PtyServer> server;
    HNDL h = nullptr;

    explicit Linka(std::string_view config) {
        std::string chyba;
        EXPECT_TRUE(sim.Configure(config, &chyba)) << chyba;
        server = std::make_unique<qxsim::PtyServer>(sim);
        EXPECT_TRUE(server->Start(&chyba)) << chyba;
    }
    ~Linka() {
        if (h) ZavriRozhrani(Com, &h);
        server.reset();
    }
    uint32_t Otevri(uint32_t parita = 0, uint32_t prodleva = 0) {
        return OtevriRozhrani(Com, &h, ParPortu(server->Path(), 7, parita, prodleva));
    }
    Vysledek Prenos(const TBuffer& req) {
        Vysledek v;
        v.vraceno = PrenosRozhrani(Com, h, req.data(), v.reply.data(), &v.status, &v.kod);
        return v;
    }
    const TDataZaklad& Diag() const { return *DiagnostikaRozhrani(Com, h); }
    int Fd() const { return static_cast<TDataCom*>(h)->Fd; }
};
