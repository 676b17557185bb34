#pragma once
// What qxlog run tells about a run beside its status line, in lines fit for
// a journal: one line when a channel starts or stops failing, the
// publisher's changes of state, a summary per failing channel at the end.
// Lines are collected from the worker threads and written by the main
// thread, so that they never cut into the status line.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/qxlog/Systemd.h"
#include "engine/Odber.h"
#include "task/Uloha.h"

// Lines waiting to be written to standard error.
class TDenik {
  public:
    void Pridej(std::string radek, Priorita priorita = Priorita::Info);
    // Writes the waiting lines, each as "qxlog: " + line after its priority's
    // prefix; on a terminal the status line is cleared first. True when
    // anything was written.
    bool Vypis(bool terminal);

  private:
    std::mutex m_m;
    std::vector<std::pair<Priorita, std::string>> m_radky;
};

class TSledovaniBehu : public TOdberMereni {
  public:
    explicit TSledovaniBehu(TDenik& denik) : m_denik(denik) {}

    void ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) override;
    void PoCteni(int32_t kanal, const TKanal& k, const TCteni& c) override;
    void PoCyklu(const TPoleKanal& kanaly, int32_t pocetKanalu, uint32_t pocetCyklu,
                 int64_t doba_us) override;

    // Completed poll cycles; any thread.
    uint32_t Cyklu() const { return m_cyklu.load(std::memory_order_relaxed); }
    // One line per channel that failed in the run; after the run. With
    // `podleKodu`, each line ends with what it gives for the channel (its
    // failures counted by code).
    std::vector<std::string>
    Souhrn(const std::function<std::string(int32_t kanal)>& podleKodu = {}) const;

  private:
    std::string Chyba(uint8_t status) const;

    TDenik& m_denik;
    uint8_t m_kodRozhrani = 0;
    int32_t m_pocetKanalu = 0;
    std::atomic<uint32_t> m_cyklu{0};
    // Written by the polling thread only, read after the run.
    struct TKanalBehu {
        std::string Nazev;
        uint8_t Status = 0;
        uint8_t PosledniChyba = 0;
        uint64_t Cteni = 0;
        uint64_t Chyb = 0;
    };
    std::array<TKanalBehu, MaxKanalu> m_kanaly;
};
