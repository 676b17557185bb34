#pragma once
// Line statistics of a measurement run, for the diagnostics window and
// qxlog: per channel the reads, the failures by code, the last failure,
// response times and values; the interface's counters; the last 200
// transactions and the last 200 failed ones; the achieved cycle time. Also the
// cycle time a task can expect before it starts.
//
// TStatistikaLinky follows a run as a listener (engine/Odber.h). The polling
// thread holds its lock for the update of one read; a snapshot holds it for
// one copy of the figures, and everything derived from them (means,
// percentiles, texts) is worked out on the copy, outside the lock.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "bus/Zurnal.h"
#include "engine/Odber.h"
#include "task/Regional.h"
#include "task/Uloha.h"

// ---------------------------------------------------------------------------
// Cycle time

// Microseconds on the line for `znaku` characters of 12 bits (start, 8 data,
// parity, 2 stop) at `baud`.
int64_t DobaLinkyUs(uint32_t baud, std::size_t znaku);

// The cycle time a task can expect before it starts: the 10 ms pause of every
// cycle, then per channel the 1 ms pause before its read and the line time of
// its request and reply frames at the task's baud rate. Microseconds.
int64_t OdhadCykluUs(const TCFG& cfg, const TPoleKanal& kanaly);

// "cyklus 1520 ms je delší než perioda archivace 1000 ms" when a cycle of
// `cyklus_us` outlasts the archive period (samples would repeat values);
// empty otherwise and for the period of every cycle (1 ms).
std::string VarovaniCyklu(int64_t cyklus_us, int32_t perioda_ms);

// ---------------------------------------------------------------------------
// Response times

// A histogram of durations with buckets 1/8 of an octave wide (8 us wide
// below 64 us), so a percentile read from it is within 1/8 of the true one.
struct THistogramDob {
    static constexpr std::size_t PocetPrihradek = 8 + 8 * 34;
    std::array<uint32_t, PocetPrihradek> Pocty{};
    uint64_t Celkem = 0;

    void Pridej(int64_t us);
    // The upper bound of the bucket in which the p-quantile (0 < p <= 1)
    // falls; 0 when empty.
    int64_t Kvantil(double p) const;
};

// The bucket of a duration and the largest duration it holds.
std::size_t PrihradkaDoby(int64_t us);
int64_t HorniMezPrihradky(std::size_t i);

// ---------------------------------------------------------------------------
// Per channel

struct TPocetKodu {
    uint32_t Kod = 0;
    uint64_t Pocet = 0;
};

struct TStatistikaKanalu {
    static constexpr std::size_t KoduNejvyse = 8;

    uint64_t Cteni = 0;
    uint64_t Chyby = 0;
    // Failures by full code, in the order the codes first appeared; codes
    // beyond the first eight are counted together.
    std::array<TPocetKodu, KoduNejvyse> PodleKodu{};
    std::size_t PocetKodu = 0;
    uint64_t JineKody = 0;
    // The last failure: full code (0: none yet), wall-clock time in ms since
    // the epoch, and its code with what explains it.
    uint32_t PosledniKod = 0;
    int64_t PosledniChyba_ms = 0;
    std::string PosledniDetail;
    bool Selhava = false; // the last read failed

    // Response times of the reads that succeeded (repeats included).
    uint64_t Odpovedi = 0;
    int64_t DobaMin_us = 0;
    int64_t DobaMax_us = 0;
    int64_t DobaSoucet_us = 0;
    THistogramDob Doby;

    // Values of the reads that succeeded, as the channel stores them.
    uint64_t Hodnot = 0;
    double HodnotaMin = 0.0;
    double HodnotaMax = 0.0;
    double HodnotaSoucet = 0.0;

    double DobaPrumer_us() const {
        return Odpovedi ? double(DobaSoucet_us) / double(Odpovedi) : 0.0;
    }
    // The 99th percentile of the response time, kept within the observed
    // range.
    int64_t DobaP99_us() const;
    double HodnotaPrumer() const { return Hodnot ? HodnotaSoucet / double(Hodnot) : 0.0; }
    double Chybovost() const { return Cteni ? 100.0 * double(Chyby) / double(Cteni) : 0.0; }
};

// One read into a channel's figures: `kod` 0 for a good read with its
// duration and value; otherwise the failure with its time and detail.
void ZapocitejCteni(TStatistikaKanalu& s, uint32_t kod, int64_t doba_us, double hodnota,
                    int64_t cas_ms, const std::string* detail);

// The value a channel stores for its format ("uint32" the rounded integer,
// "float32" the scaled number, "bool32" the masked bits), as a number.
double HodnotaKanalu(const TKanal& k);

// ---------------------------------------------------------------------------
// Journal

struct TZaznamLinky {
    int32_t Kanal = -1;
    TZprava Zprava;     // the driver's entry of the read
    std::string Detail; // a failure's code with what explains it
};

// The last 200 entries, newest first when read out.
class TKruhZaznamu {
  public:
    static constexpr std::size_t Kapacita = 200;
    void Pridej(const TZaznamLinky& z) { Dalsi() = z; }
    // The slot of a new newest entry, to be filled in place (its strings keep
    // their capacity from the round before: no allocation once full).
    TZaznamLinky& Dalsi();
    void Vymaz() { m_pocet = 0; }
    std::vector<TZaznamLinky> Obsah() const;

  private:
    std::array<TZaznamLinky, Kapacita> m_zaznamy{};
    std::size_t m_dalsi = 0;
    std::size_t m_pocet = 0;
};

// ---------------------------------------------------------------------------
// A snapshot

struct TSnimekLinky {
    bool Bezi = false;
    uint8_t KodRozhrani = 0xFF; // 0xFF: no run yet
    std::string Rozhrani;       // the task's interface name
    // A serial kind's port number and the device it means on this computer
    // ("/dev/ttyUSB0"), as the run opened it; 0 and empty for other kinds.
    uint32_t CisloPortu = 0;
    std::string Zarizeni;
    int32_t PeriodaMs = 0;
    int64_t Odhad_us = 0; // the cycle time expected before the start
    // The interface's identification texts (TypFW, TypFPGA, TypKarty,
    // VyrCislo) and the time it was opened.
    std::array<TPole16, 4> Identifikace{};
    std::string CasSpusteni;
    // The driver's counters (the engine's own for reads that went to no driver).
    uint64_t Prenosu = 0;
    uint64_t Chyb = 0;
    double Chybovost = 0.0;
    // Cycles.
    uint32_t Cyklu = 0;
    int64_t CyklusPosledni_us = 0;
    int64_t CyklusSoucet_us = 0;
    int64_t CyklusMax_us = 0;
    int64_t CyklusPrumer_us() const { return Cyklu ? CyklusSoucet_us / Cyklu : 0; }

    std::vector<TStatistikaKanalu> Kanaly;
    std::vector<std::string> NazvyKanalu;
    // The channels' decimals, as the value grid shows their values.
    std::vector<int32_t> DesetinyKanalu;
    std::vector<TZaznamLinky> Posledni; // the last 200 reads, newest first
    std::vector<TZaznamLinky> Chybne;   // the last 200 failed reads, newest first
};

// The snapshot as CSV (";"-separated, a section per table, values with the
// regional decimal separator): the interface, each channel's figures, and
// both journals. `text_kodu` turns a code into its text.
std::string CsvSnimku(const TSnimekLinky& s, const RegionalSettings& rs,
                      std::string (*text_kodu)(uint8_t, uint32_t));

// "4 - Timeout - no reply ×10, 9 - Reply CRC error ×2": a channel's
// failures by code, most frequent first.
std::string SouhrnChyb(const TStatistikaKanalu& s, uint8_t kod_rozhrani,
                       std::string (*text_kodu)(uint8_t, uint32_t));

// ---------------------------------------------------------------------------
// The listener

class TStatistikaLinky : public TOdberMereni {
  public:
    TStatistikaLinky() = default;

    void ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) override;
    void PoCteni(int32_t kanal, const TKanal& k, const TCteni& c) override;
    void PoCyklu(const TPoleKanal& kanaly, int32_t pocetKanalu, uint32_t pocetCyklu,
                 int64_t doba_us) override;
    void KonecBehu() override;

    // The estimate shown before the first cycle; set by whoever starts the
    // run (it needs the channel table).
    void NastavOdhad(int64_t odhad_us) { m_odhad_us.store(odhad_us); }

    // A copy of everything, taken under the lock.
    TSnimekLinky Snimek() const;

    // Cheap reads for a label refreshed often: the last and mean cycle time,
    // us (0 before the first cycle), and the cycles so far.
    int64_t CyklusPosledni_us() const { return m_cyklusPosledni_us.load(); }
    int64_t CyklusPrumer_us() const;
    uint32_t Cyklu() const { return m_cyklu.load(); }
    int64_t Odhad_us() const { return m_odhad_us.load(); }
    bool Bezi() const { return m_bezi.load(); }
    // The last failure of `kanal` with what explains it ("114 - Library
    // error (PurgeComm) (/dev/ttyUSB0: Input/output error)"), when its code
    // is `kod`; empty otherwise.
    std::string DetailChyby(int32_t kanal, uint32_t kod) const;

  private:
    mutable std::mutex m_zamek;
    TSnimekLinky m_data; // Posledni, Chybne and Kanaly are kept below
    std::vector<TStatistikaKanalu> m_kanaly;
    TKruhZaznamu m_posledni;
    TKruhZaznamu m_chybne;
    uint64_t m_vlastniIndex = 0; // numbers reads that went to no driver

    std::atomic<bool> m_bezi{false};
    std::atomic<int64_t> m_cyklusPosledni_us{0};
    std::atomic<int64_t> m_cyklusSoucet_us{0};
    std::atomic<uint32_t> m_cyklu{0};
    std::atomic<int64_t> m_odhad_us{0};
};
