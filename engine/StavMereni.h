#pragma once
// What the run control and its two worker threads share: the run's state and
// the polling thread's read. Apart from both, so that the threads need not
// know the run control that owns them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "engine/Odber.h"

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
    // Of the samples taken: those the archive took, and those whose write
    // failed. Both written by the thread that writes the archive.
    std::atomic<uint32_t> PocetZapsanych{0};
    std::atomic<uint32_t> PocetChybZapisu{0};
    // The last failed write with its cause (TextChybyZapisu); under its lock.
    std::mutex ZamekChybyZapisu;
    std::string PosledniChybaZapisu;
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

// A failed archive write as reported in detail: the writer's error text and
// the file with the cause, "Chyba zápisu do souboru (path: reason)".
std::string TextChybyZapisu(const std::string& chyba, const std::string& pricina);
