#pragma once
// Run control of a measurement: start, stop, the record-limit check of the
// 100 ms timer and the end of a run when the program closes. Everything here
// is called on the front end's thread (the desktop's user-interface thread,
// qxlog's main thread); the engine's two worker threads are owned here and
// always joined before a run counts as ended.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "engine/FrontEnd.h"
#include "engine/Odber.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

struct TArchivDat;
class TKomThread;
class TFileThread;

// State shared by the run control and the two worker threads of one run.
// Each flag and counter has one writer (see the workers); the others read it
// without a lock, hence the atomics. NovyCyklus is set by the polling thread
// and cleared by the logging thread.
struct TStavMereni {
    std::atomic<bool> MereniBezi{false};
    std::atomic<bool> CyklusDokoncen{false};
    std::atomic<bool> NovyCyklus{false};
    std::atomic<uint32_t> PocetCyklu{0};
    std::atomic<uint32_t> PocetVzorku{0};
    // Logging period in ms (PeriodaMs); set before the threads start.
    std::atomic<int32_t> PeriodaMs{1000};
    // The one lock over the channels' live value texts and statuses: held by
    // the polling thread while it updates one channel, and by the logging
    // thread while it copies them into a sample.
    std::mutex ZamekKanalu;
    // The run's listeners (engine/Odber.h); fixed while the workers run.
    std::vector<TOdberMereni*> Odbery;
};

// The one-channel read the polling thread uses: the dispatcher's CtiKanalDiag
// in every run; tests of the engine's own logic hand in another. A read that
// leaves vysledek.Kod 0 with a nonzero status counts status as its code.
using FunkceCteni = void (*)(uint8_t kod_rozhrani, HNDL h, uint8_t adresa, uint8_t funkce,
                             uint8_t perif, uint8_t& parametr, uint8_t& d0, uint8_t& d1,
                             uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t* reply,
                             TVysledekCteni& vysledek);

// Longest regular wait for the polling thread of a task before the interface
// kind's allowance: (frame time of the baud rate + reply timeout) x (repeats + 1).
int32_t MaxCekaniUlohy(const TCFG& cfg);

// Outcome of Start.
enum class VysledekStartu {
    Spusteno,   // the run is going
    Chyba,      // refused; the reason is in the status bar (ZobrazStav)
    Zruseno,    // the overwrite question was not answered yes; nothing shown
};

class Mereni {
public:
    Mereni(FrontEnd& frontEnd, RegionalSettings regional);
    // Ends a running measurement through the full stop sequence.
    ~Mereni();
    Mereni(const Mereni&) = delete;
    Mereni& operator=(const Mereni&) = delete;

    // "Start měření" with the task already read from the window: validation
    // of the task record, the archive folder and file, the interface opened
    // and set, the archive prepared, both threads started. `cfg` is the
    // program's task; its archive folder and single-file name are settled in
    // place as the run uses them. `kanaly` and `archiv` are the program's
    // channel table and archive state; they must outlive the run.
    // `slozkaProgramu` stands in for an empty archive folder.
    VysledekStartu Start(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv, const TZarizeni& zarizeni,
                         const std::string& slozkaProgramu);

    // "Stop měření": ends both threads, waits for the polling thread to have
    // left the bus (longer than MaxCekani if it must, saying so in the
    // status bar), closes the interface. Does nothing when idle.
    void Stop();

    // The 100 ms timer: shows "Odměřeno" and stops the run when the task's
    // record limit is reached. Returns true when it stopped the run.
    bool Tik();

    // The program closes: ends a running measurement like Stop, without
    // touching the window's running state afterwards.
    void Zavri();

    // A run is going (between a successful Start and the end of Stop).
    bool Bezi() const { return m_bezi; }
    // The polling thread is in its body (it may use the interface).
    bool MereniBezi() const { return m_stav.MereniBezi.load(); }
    uint32_t PocetCyklu() const { return m_stav.PocetCyklu.load(); }
    uint32_t PocetVzorku() const { return m_stav.PocetVzorku.load(); }
    // Longest regular wait of the stop for the polling thread, ms.
    int32_t MaxCekani() const { return m_maxCekani; }

    // Adds a listener for the next runs; only while idle. It must outlive
    // every run it follows, or be removed first.
    void PridejOdber(TOdberMereni* o);
    void OdeberOdber(TOdberMereni* o);

    // Replaces the polling thread's read for the next runs (engine tests).
    void NastavCteni(FunkceCteni cteni) { m_cteni = cteni; }

private:
    void Ukonci(bool obnovOkno);

    FrontEnd& m_frontEnd;
    RegionalSettings m_regional;
    TStavMereni m_stav;
    TCFG m_cfg;
    uint8_t m_kodRozhrani = 99;
    HNDL m_hndl = nullptr;
    FunkceCteni m_cteni = nullptr;
    bool m_rozhraniOtevreno = false;
    bool m_bezi = false;
    bool m_konci = false;
    int32_t m_maxCekani = 1000;
    std::unique_ptr<TKomThread> m_komThread;
    std::unique_ptr<TFileThread> m_fileThread;
};
