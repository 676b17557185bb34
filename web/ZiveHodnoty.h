#pragma once
// The live values for the web page: each channel's last read as the polling
// thread saw it, kept as a listener of the run (engine/Odber.h). The polling
// thread holds the lock for one value text and status; the server copies
// everything under it at most once a frame, whatever the number of pages
// that follow, and builds the message outside it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Odber.h"
#include "engine/ZpravyMqtt.h"

struct TSnimekZivych {
    std::string Uloha;
    std::vector<std::string> Nazvy;
    TVzorekMqtt Vzorek; // Index: the last sample the archive took
    // A failing channel's code with what explains it ("4 - Timeout - no
    // reply"); empty for a good read.
    std::vector<std::string> Detaily;
    uint64_t Verze = 0;
};

class TZiveHodnoty : public TOdberMereni {
  public:
    void ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) override;
    void PoCteni(int32_t kanal, const TKanal& k, const TCteni& c) override;
    void PoVzorku(const TArchivDat& a, const std::string& chyba) override;

    // Changes with every read; cheap, for a reader that polls.
    uint64_t Verze() const { return m_verze.load(std::memory_order_acquire); }
    // A copy of everything; the time is that of the newest read.
    void Snimek(TSnimekZivych& s) const;

  private:
    mutable std::mutex m_zamek;
    std::string m_uloha;
    int32_t m_kanalu = 0;
    std::vector<std::string> m_nazvy, m_hodnoty, m_detaily;
    std::vector<uint8_t> m_status;
    uint32_t m_index = 0;
    int64_t m_cas_ms = 0; // wall clock of the newest read
    std::atomic<uint64_t> m_verze{0};
};
