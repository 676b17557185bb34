#pragma once
// The live chart's store: the completed poll cycles of the last minutes in a
// ring, one row of all channels per cycle. The polling thread hands each
// cycle in through the run listener; while the chart is closed its switch is
// off and a cycle costs one atomic load.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/Odber.h"

class TTrend : public TOdberMereni {
  public:
    explicit TTrend(int minut = 10);

    // The chart opened (true) or closed (false). Turning it on again after a
    // pause leaves a gap in every line.
    void Zapni(bool zapnuto);
    bool Zapnuto() const { return m_zapnuto.load(std::memory_order_relaxed); }

    // How many minutes the ring holds (1 to 60); the newest rows are kept.
    void NastavMinuty(int minut);
    int Minuty() const;

    void ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) override;
    void PoCyklu(const TPoleKanal& kanaly, int32_t pocetKanalu, uint32_t pocetCyklu,
                 int64_t doba_us) override;

    // The rows held, oldest first: the time of each (seconds of the wall
    // clock since 1970, as the archive reader's time axis) and the values of
    // the chosen channels, NaN for a failed read. Returns the number of
    // cycles taken in since the run began, so a caller can tell news.
    uint64_t Snimek(const std::vector<int>& kanaly, std::vector<double>& x,
                    std::vector<std::vector<double>>& y) const;
    uint64_t Prijato() const;
    int32_t PocetKanalu() const;

  private:
    void Priprav(size_t radku); // under the lock

    std::atomic<bool> m_zapnuto{false};
    mutable std::mutex m_zamek;
    int m_minut;
    int32_t m_kanalu = 0;
    size_t m_kapacita = 0;         // rows
    std::vector<double> m_cas;     // m_kapacita
    std::vector<double> m_hodnoty; // m_kapacita x m_kanalu, row after row
    uint64_t m_zapsano = 0;        // rows written since the run began
    bool m_mezera = false;         // the next row follows a pause
    double m_x0 = 0;
    std::chrono::steady_clock::time_point m_t0;
};
