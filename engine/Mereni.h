#pragma once
// Run control of a measurement: start, stop, the record-limit check of the
// 100 ms timer and the end of a run when the program closes. Everything here
// is called on the front end's thread (the desktop's user-interface thread,
// qxlog's main thread); the engine's two worker threads are owned here and
// always joined before a run counts as ended.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "engine/FrontEnd.h"
#include "engine/Odber.h"
#include "engine/StavMereni.h"
#include "task/Nastaveni.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

struct TArchivDat;
class TKomThread;
class TFileThread;
class TSynchronizace;

// The status bar at the end of a run: "Měření zastaveno", and how many of
// its samples the archive did not take, when any.
std::string TextKonceMereni(uint32_t nezapsanych);

// Longest regular wait for the polling thread of a task before the interface
// kind's allowance: (frame time of the baud rate + reply timeout) x (repeats + 1).
int32_t MaxCekaniUlohy(const TCFG& cfg);

// Outcome of Start.
enum class VysledekStartu {
    Spusteno, // the run is going
    Chyba,    // refused; the reason is in the status bar (ZobrazStav)
    Zruseno,  // the overwrite question was not answered yes; nothing shown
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
    VysledekStartu Start(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv,
                         const TZarizeni& zarizeni, const std::string& slozkaProgramu);
    // The last refused start failed at the interface (its open or its
    // settings): a device or a converter that may come back, where every
    // other refusal is the task's or the disk's and stays until they change.
    bool StartSelhalNaRozhrani() const { return m_startSelhalNaRozhrani; }

    // "Stop měření": ends both threads, waits for the polling thread to have
    // left the bus (longer than MaxCekani if it must, saying in the status
    // bar how long it has waited), closes the interface. Does nothing when
    // idle.
    void Stop();

    // While a stop (or the close) waits for the polling thread: the user
    // does not want to wait for the module any more. Called on the front
    // end's thread from within the wait (ProcessEvents); the wait then lets
    // the archive write under way finish and calls the front end's
    // UkonciBezCekani. Ignored when no stop waits.
    void NecekejNaModul();
    // A stop waits for the polling thread longer than MaxCekani.
    bool CekaPresLimit() const;
    // A stop or the close is under way.
    bool Konci() const { return m_konci; }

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
    // A new or opened task starts counting poll cycles from 0; only while idle.
    void NulujPocetCyklu() {
        if (!m_bezi) m_stav.PocetCyklu.store(0);
    }
    // Samples of this run that reached the archive, and those whose write
    // failed; the last failure in detail (TextChybyZapisu), empty when none.
    uint32_t PocetZapsanych() const { return m_stav.PocetZapsanych.load(); }
    uint32_t PocetChybZapisu() const { return m_stav.PocetChybZapisu.load(); }
    std::string PosledniChybaZapisu();
    // What the last start found of files a power cut left half made (hidden
    // temporary files of its archive): one status text each, as it was shown.
    const std::vector<std::string>& Nedokoncene() const { return m_nedokoncene; }
    // Longest regular wait of the stop for the polling thread, ms.
    int32_t MaxCekani() const { return m_maxCekani; }

    // Adds a listener for the next runs; only while idle. It must outlive
    // every run it follows, or be removed first.
    void PridejOdber(TOdberMereni* o);
    void OdeberOdber(TOdberMereni* o);

    // How long written samples may wait for their sync to the disk, ms
    // (the program folder's "Synchronizace"); for the next runs.
    void NastavSynchronizaci(int32_t synchronizace_ms) { m_synchronizace_ms = synchronizace_ms; }

    // Replaces the polling thread's read for the next runs (engine tests).
    void NastavCteni(FunkceCteni cteni) { m_cteni = cteni; }

  private:
    // What the archive step leaves for the steps after it: the single file
    // the user agreed to overwrite, and the index a continued file goes on from.
    struct TPripravaArchivu {
        std::string prepsat;
        uint32_t pokracovatOd = 0;
    };
    // The steps of Start: the archive folder and file (with the overwrite
    // question), the interface opened and set, the archive state taken over
    // for the run, the workers started. Each failing step has said why.
    VysledekStartu PripravArchivBehu(TCFG& cfg, const std::string& slozkaProgramu,
                                     TPripravaArchivu& priprava);
    bool OtevriRozhraniBehu(const TCFG& cfg, const TZarizeni& zarizeni);
    void ZavriRozhraniBehu();
    void PrevezmiArchiv(const TCFG& cfg, TArchivDat& archiv, const TPripravaArchivu& priprava);
    void SpustVlakna(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv);
    void Ukonci(bool obnovOkno);
    // The archive's last sync of the run; a failure counts as a failed write.
    void DokonciArchiv();

    FrontEnd& m_frontEnd;
    RegionalSettings m_regional;
    TStavMereni m_stav;
    TCFG m_cfg;
    uint8_t m_kodRozhrani = 99;
    HNDL m_hndl = nullptr;
    FunkceCteni m_cteni = nullptr;
    bool m_rozhraniOtevreno = false;
    bool m_startSelhalNaRozhrani = false;
    bool m_bezi = false;
    bool m_konci = false;
    bool m_necekat = false;
    std::chrono::steady_clock::time_point m_zacatekCekani;
    int32_t m_maxCekani = 1000;
    int32_t m_synchronizace_ms = VychoziSynchronizace_ms;
    std::unique_ptr<TKomThread> m_komThread;
    std::unique_ptr<TFileThread> m_fileThread;
    // The run's way of the archive to the disk, and the archive state that
    // uses it.
    std::unique_ptr<TSynchronizace> m_synchronizace;
    TArchivDat* m_archiv = nullptr;
    std::vector<std::string> m_nedokoncene;
};
