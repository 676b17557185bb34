#pragma once
// The one door from the measurement engine to whatever shows it: the desktop
// window or the headless qxlog. The engine never knows which of them it
// serves.
//
// Threads. The run control (engine/Mereni.h) is driven from the front end's
// own thread (the desktop's user-interface thread; qxlog's main thread) and
// calls the display methods below directly there. The two worker threads
// never call a display method themselves: they hand a whole procedure to
// RunOnFrontEndThread, which must run it on the front end's thread and return
// only when it has run; the procedure then calls the display methods. So
// every display method is always called on the front end's thread, one at a
// time.
//
// The desktop implements RunOnFrontEndThread with a blocking queued call onto
// the Qt thread; qxlog runs the procedure in place (under a lock of its own,
// since its two workers then call in from two threads). The polling thread's
// refresh after each read goes through PredejCteni, which a front end may
// answer without making the thread wait (the desktop does: see there).
//
// While the run control waits for the worker threads to end (stop, closing),
// it calls ProcessEvents in a loop: that is what lets a worker's pending
// procedure run on a user-interface thread, so a blocking implementation of
// RunOnFrontEndThread never deadlocks against the stop. A front end that runs
// procedures in place does nothing there.
//
// No method may throw; the engine calls them from worker procedures.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "task/Uloha.h"

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // --- called from a worker thread ---------------------------------------

    // Run `procedure` on the front end's thread and return when it has
    // returned. Called only from the polling and logging threads, never from
    // the front end's own thread.
    virtual void RunOnFrontEndThread(const std::function<void()>& procedure) = 0;

    // The polling thread's hand-over after every read: ZobrazMereni with
    // these arguments, on the front end's thread. `zamek` guards the
    // channels' live fields. A front end may return before the refresh has
    // run (the refresh then holds the lock while it reads the channels) and
    // may merge the reads handed over meanwhile into one refresh, which shows
    // the whole table and the last read's texts, so long as the refresh of
    // the run's last read has run before NastavBeh(false) shows the run's
    // end. By default it runs the refresh and waits, as RunOnFrontEndThread.
    virtual void PredejCteni(const TPoleKanal& kanaly, int32_t pocetKanalu, std::mutex& zamek,
                             const std::string& stav, const std::string& panel) {
        (void)zamek;
        RunOnFrontEndThread([&] { ZobrazMereni(kanaly, pocetKanalu, stav, panel); });
    }

    // --- called on the front end's thread ----------------------------------

    // Refresh after every channel read (ZobrazMereni): value grid row k + 1
    // gets kanaly[k].HodnotaS in column "Hodnota" and the decimal
    // kanaly[k].Status in column "Chyba", for every k < pocetKanalu; the
    // status bar shows `stav` and the state panel (Panel6) shows `panel`
    // ("Probíhá měření" or "CHYBA") without changing its colours. The
    // channels' live fields stay stable for the duration of the call.
    virtual void ZobrazMereni(const TPoleKanal& kanaly, int32_t pocetKanalu,
                              const std::string& stav, const std::string& panel) = 0;

    // After every sample's archive write, and with zeros at a start:
    // "Uloženo" (Label7) the samples of this run the archive took, "Chyby
    // zápisu" those whose write failed. `chyba` is this write's failure in
    // detail (TextChybyZapisu), empty when it succeeded. A failure stays in
    // the status bar, and the state panel in the error colour, until a write
    // succeeds again: the refreshes after reads must not hide it.
    virtual void ZobrazZapis(uint32_t zapsanych, uint32_t chybZapisu, const std::string& chyba) = 0;
    // "Odměřeno" (Label22): completed poll cycles of this run.
    virtual void ZobrazPocetCyklu(uint32_t pocetCyklu) = 0;

    // The status bar's one panel. The text is shown and painted at once
    // (the run control shows "Probíhá inicializace měření ..." and then
    // blocks in the open of the interface).
    virtual void ZobrazStav(const std::string& text) = 0;

    // The overwrite question of the confirmation dialog: two lines, true
    // only on an explicit yes.
    virtual bool Otazka(const std::string& prvniRadka, const std::string& druhaRadka) = 0;

    // The same question about an existing single archive file, where the
    // user may also choose to append to it. A front end that offers no
    // append answers by Otazka.
    enum class Odpoved { Ne, Prepsat, Pripojit };
    virtual Odpoved OtazkaPrepsani(const std::string& prvniRadka, const std::string& druhaRadka) {
        return Otazka(prvniRadka, druhaRadka) ? Odpoved::Prepsat : Odpoved::Ne;
    }

    // Prepare the value grid for a run (InitOknoMereni): header row, one row
    // per channel with its number from 0, its name and "0" in both value
    // columns.
    virtual void InitOknoMereni(const TPoleKanal& kanaly, int32_t pocetKanalu) = 0;

    // Running state of the window. true: Button2 "Stop měření", Panel6
    // "Probíhá měření" green with yellow text, the five group boxes that could
    // change the task, the channels or the archive settings disabled.
    // false: Button2 "Start měření", Panel6 "Měření zastaveno" silver with
    // black text, the group boxes enabled again.
    virtual void NastavBeh(bool bezi) = 0;

    // Let pending window messages run once (worker procedures queued by
    // RunOnFrontEndThread among them). Called repeatedly by the stop while it
    // waits.
    virtual void ProcessEvents() = 0;

    // The user chose to end the program while a stop waited for a module
    // that holds the bus (Mereni::NecekejNaModul). The archive write that
    // was under way has finished; the polling thread is still inside its
    // transaction, with the interface open under it and the run's state in
    // use. End the process now, without destructors or exit handlers. A
    // front end that returns (a test) finds the run as it was left: a later
    // stop finishes it once the transaction has returned.
    virtual void UkonciBezCekani() = 0;
};
