#pragma once
// What the polling-loop benchmarks share: the simulator answering the
// dispatcher's one-channel read in process, a front end that runs the
// engine's procedures in place, and a task of 256 channels in all three
// formats on three modules.

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/FrontEnd.h"
#include "engine/Vlakna.h"
#include "tools/sim/Simulator.h"

namespace bench {

inline qxsim::Simulator* g_sim = nullptr;
// Reads the simulator did not answer well; a benchmark whose modules all
// answer fails when this is not zero at its end.
inline std::atomic<uint64_t> g_chybCteni{0};

// The dispatcher's one-channel read with the simulator as the device that
// runs the line: request bytes in, status and data bytes out, no waiting.
inline void CtiZeSimulatoru(uint8_t, HNDL, uint8_t adresa, uint8_t funkce, uint8_t perif,
                            uint8_t& parametr, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                            uint8_t& status, uint8_t* reply, TVysledekCteni& v) {
    const uint8_t request[8] = {adresa, funkce, perif, parametr, d0, d1, d2, d3};
    const qxsim::Delegated o = g_sim->Transact(request, 115200, 100, 0);
    status = uint8_t(o.code);
    v.Kod = o.code;
    if (o.code != 0) g_chybCteni.fetch_add(1);
    if (o.code == 0) {
        parametr = o.status;
        d0 = o.data[0], d1 = o.data[1], d2 = o.data[2], d3 = o.data[3];
        std::copy(o.data.begin(), o.data.begin() + 4, reply);
    } else {
        parametr = d0 = d1 = d2 = d3 = 0;
    }
}

// A front end that runs procedures in place; the refresh either only takes
// the status (qxlog) or also rewrites both value columns of every row, as the
// desktop's grid does (512 cell writes at 256 channels).
class BenchFrontEnd : public FrontEnd {
  public:
    explicit BenchFrontEnd(bool mrizka) : m_mrizka(mrizka), m_bunky(2 * MaxKanalu) {}
    void RunOnFrontEndThread(const std::function<void()>& p) override { p(); }
    void ZobrazMereni(const TPoleKanal& k, int32_t n, const std::string& stav,
                      const std::string&) override {
        m_stav = stav;
        if (!m_mrizka) return;
        for (int32_t i = 0; i < n; ++i) {
            m_bunky[size_t(2 * i)] = k[size_t(i)].HodnotaS;
            m_bunky[size_t(2 * i + 1)] = std::to_string(k[size_t(i)].Status);
        }
    }
    void ZobrazZapis(uint32_t, uint32_t, const std::string&) override {}
    void ZobrazPocetCyklu(uint32_t) override {}
    void ZobrazStav(const std::string&) override {}
    bool Otazka(const std::string&, const std::string&) override { return false; }
    void InitOknoMereni(const TPoleKanal&, int32_t) override {}
    void NastavBeh(bool) override {}
    void ProcessEvents() override {}
    void UkonciBezCekani() override { std::_Exit(130); }

  private:
    bool m_mrizka;
    std::vector<std::string> m_bunky;
    std::string m_stav;
};

inline TPoleKanal Kanaly256() {
    TPoleKanal k = VychoziKanaly();
    const char* formaty[] = {"float32", "uint32", "bool32"};
    for (int i = 0; i < 256; ++i) {
        k[size_t(i)].Adresa = uint8_t(1 + i % 3);
        k[size_t(i)].Format = formaty[i % 3];
        k[size_t(i)].Desetiny = 3;
        k[size_t(i)].KonstK = 1.25;
        k[size_t(i)].KonstQ = -3.5;
    }
    return k;
}

} // namespace bench
