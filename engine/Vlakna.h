#pragma once
// The two worker threads of a measurement run: the polling thread that reads
// every channel in turn over the bus, and the logging thread that takes
// samples at the archive period and has them written to the archive. Both
// are std::thread objects owned by the run control (engine/Mereni.h), ended
// by a terminate request and always joined; nothing frees itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "archive/Archiv.h"
#include "bus/Rozhrani.h"
#include "engine/FrontEnd.h"
#include "engine/StavMereni.h"
#include "task/Regional.h"
#include "task/Uloha.h"

// The run's system timer resolution. Sleeps of 1 ms are already that fine on
// Linux, so these keep the names and do nothing.
inline uint32_t timeBeginPeriod(uint32_t /*perioda_ms*/) {
    return 0;
}
inline uint32_t timeEndPeriod(uint32_t /*perioda_ms*/) {
    return 0;
}

// Status bar texts of the polling thread.
inline constexpr std::string_view TextProbihaMereni = "Probíhá měření ...";
inline constexpr std::string_view PanelProbihaMereni = "Probíhá měření";
inline constexpr std::string_view PanelChyba = "CHYBA";

// Base of the worker threads: the thread object and its terminate request.
class TPracovniVlakno {
  public:
    virtual ~TPracovniVlakno();
    TPracovniVlakno(const TPracovniVlakno&) = delete;
    TPracovniVlakno& operator=(const TPracovniVlakno&) = delete;

    // Starts the body on a new thread; once only.
    void Start();
    // Sets the terminate request; the body notices it at its check points.
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }
    // The body has returned (the thread may still be finishing).
    bool Skoncilo() const { return m_skoncilo.load(); }
    // Waits for the thread; safe to call more than once.
    void Join();

  protected:
    TPracovniVlakno() = default;
    virtual void Execute() = 0;

  private:
    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_skoncilo{false};
};

// The polling thread: reads channels 0..PocetKanalu-1 in turn, over and over,
// decodes and scales each value into the channel's live fields and has the
// front end refresh after every read.
class TKomThread : public TPracovniVlakno {
  public:
    TKomThread(const TCFG& cfg, uint8_t kodRozhrani, HNDL hndl, TPoleKanal& kanaly,
               TStavMereni& stav, FrontEnd& frontEnd, const RegionalSettings& regional,
               FunkceCteni cteni = CtiKanalDiag);
    ~TKomThread() override;

    TCFG CFG;
    uint8_t KodRozhrani;
    HNDL Hndl;

  protected:
    void Execute() override;

  private:
    void ZpracujCteni(TKanal& k, uint8_t status, uint32_t kod, const TDataZaklad* rozhrani,
                      const uint8_t data[4]);
    void ZobrazMereni();
    void PoCyklu(int64_t doba_us);

    TPoleKanal& m_kanaly;
    TStavMereni& m_stav;
    FrontEnd& m_frontEnd;
    RegionalSettings m_regional;
    FunkceCteni m_cteni;
    // Failures are shown by whole cycles: one in the cycle under way or in
    // the last completed one keeps "CHYBA", so the good reads between two
    // failing ones do not flash the running state within a cycle.
    bool m_chybaVCyklu = false;                    // a read of the cycle under way failed
    bool m_chybaCyklu = false;                     // a read of the last completed cycle failed
    std::string m_upresneniChyby;                  // UpresneniChyby
    std::string m_textChyby;                       // "Chyba komunikace (" + the above + ")"
    std::string m_textStavu;                       // what the next refresh puts in the status bar
    std::string m_varovaniCyklu;                   // the last cycle outlasted the archive period
    std::string m_textBezChyby{TextProbihaMereni}; // the status bar while reads succeed
    int32_t m_pocetKanalu = 0;
};

// Local wall-clock time, to the millisecond.
using FunkceHodin = std::function<CivilTime()>;

// Milliseconds from a to b on the calendar (b - a), as a plain count.
int64_t RozdilMs(const CivilTime& a, const CivilTime& b);
// A sample time on the period's grid: milliseconds to .000 or .500 for
// periods above 1 ms, to .000 for periods of a second or more.
CivilTime CasNaMrizce(const CivilTime& n, int32_t perioda_ms);

// The logging thread: takes a sample of all channels whenever a poll cycle
// has completed and the period has passed since the last sample, stamps it
// on the period's grid and has the front end's thread write it to the
// archive.
class TFileThread : public TPracovniVlakno {
  public:
    TFileThread(const TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv, TStavMereni& stav,
                FrontEnd& frontEnd, const RegionalSettings& regional,
                FunkceHodin hodiny = LocalNow);
    ~TFileThread() override;

    TCFG CFG;

  protected:
    void Execute() override;

  private:
    void VezmiVzorek(const CivilTime& t);
    void UlozVzorek();

    TPoleKanal& m_kanaly;
    TArchivDat& m_archiv;
    TStavMereni& m_stav;
    FrontEnd& m_frontEnd;
    RegionalSettings m_regional;
    FunkceHodin m_hodiny;
};
