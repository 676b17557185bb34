#pragma once
// Listeners beside a measurement run: whatever wants to follow the run's
// reads, cycles and samples (a live chart, line statistics, a publisher)
// without being a front end. The run control hands its list to the worker
// threads at the start; the list does not change while the run lasts, so the
// workers read it without a lock. A listener that is not wanted at the moment
// (a closed window) keeps its own cheap switch and returns at once.
//
// Every call comes from a worker thread in the middle of its work: it must
// be short, must not block on the front end's thread, and must not throw.

#include <cstdint>
#include <string>

#include "task/Uloha.h"

struct TArchivDat;
struct TDataZaklad;

// One channel read as the polling thread saw it.
struct TCteni {
    uint8_t Status = 0;  // the channel's status byte, 0 for a good read
    uint32_t Kod = 0;    // the full bus code (Status is its low 8 bits)
    int64_t Doba_us = 0; // the read's duration on the polling thread
    // The driver's state after the read: its journal entry of this read
    // (Diag_AktualniZ), counters and identification. nullptr when the read
    // went to no driver.
    const TDataZaklad* Rozhrani = nullptr;
    // A failed read's code with what explains it ("314 - USB-3870 module not
    // found"), as the status bar shows it; nullptr for a good read.
    const std::string* Detail = nullptr;
};

class TOdberMereni {
  public:
    virtual ~TOdberMereni() = default;

    // The run starts: the task the workers got and its channel count. Called
    // on the front end's thread before the workers start.
    virtual void ZacatekBehu(const TCFG& /*cfg*/, int32_t /*pocetKanalu*/) {}

    // Polling thread, after channel `kanal`'s live fields were updated from
    // one read; `k` and everything `c` points to are stable for the duration
    // of the call (only this thread writes them).
    virtual void PoCteni(int32_t /*kanal*/, const TKanal& /*k*/, const TCteni& /*c*/) {}

    // Polling thread, after a full pass over the channels: the number of
    // completed cycles so far and the pass's duration, microseconds.
    virtual void PoCyklu(const TPoleKanal& /*kanaly*/, int32_t /*pocetKanalu*/,
                         uint32_t /*pocetCyklu*/, int64_t /*doba_us*/) {}

    // After a sample went to the archive, on the thread that wrote it (the
    // front end's thread): the sample in a.Vzorek, and the writer's error
    // text, empty on success.
    virtual void PoVzorku(const TArchivDat& /*a*/, const std::string& /*chyba*/) {}

    // The run has ended (both workers joined), on the front end's thread.
    virtual void KonecBehu() {}
};
