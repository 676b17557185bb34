#pragma once
// The module scan as a job: opens the task's interface with its line
// settings, reads every address of a range once (bus/Skenovani.h), closes
// the interface, all on a thread of its own, since the open may wait for a
// converter and every silent address for its reply timeout. A front end (the
// "Vyhledat moduly" dialog, qxlog scan) starts it, takes its progress and
// finds, and may cancel it; the interface never leaves the job's thread.
// Only while no measurement runs: the job opens the interface itself.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/Skenovani.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

// Addresses and peripherals are one byte on the line.
inline constexpr uint8_t NejvyssiAdresa = 255;

// What a scan reads: addresses Od..Do (inclusive) at peripheral Perif. The
// defaults are the whole line.
struct TRozsahHledani {
    uint8_t Od = 0;
    uint8_t Do = NejvyssiAdresa;
    uint8_t Perif = 0;
    // The addresses it reads; 0 when Od is above Do.
    uint32_t Pocet() const { return Od <= Do ? uint32_t(Do - Od) + 1 : 0; }
};

// A module that answered. Detail: for a bad frame, its code with what the
// driver knows of its cause ("9 - Reply CRC error"); empty for a good reply.
struct TNalezenyModul : TOdpovedModulu {
    std::string Detail;
};

// What happened since the front end last asked.
struct TPrubehHledani {
    std::vector<TNalezenyModul> Nove; // found since the last asking, in address order
    uint32_t Prohledano = 0;          // addresses done
    uint32_t Celkem = 0;              // addresses of the range
    // The job has ended: nothing more comes, the interface is closed.
    bool Skonceno = false;
    // Set once ended: the scan stopped on a cancel before the range's end;
    // the open failed, whole ("113 - Nelze otevřít port COM5 (/dev/ttyS4: No
    // such file or directory)"), empty when the interface opened.
    bool Zruseno = false;
    std::string ChybaOtevreni;
};

class THledaniModulu {
  public:
    THledaniModulu() = default;
    // Cancels a scan under way and waits for its thread (one address at most).
    ~THledaniModulu();
    THledaniModulu(const THledaniModulu&) = delete;
    THledaniModulu& operator=(const THledaniModulu&) = delete;

    // Starts a scan of `rozsah` with the task's interface and line settings.
    // False, and nothing started, while a scan runs or for an empty range.
    bool Spust(const TCFG& cfg, const TZarizeni& zarizeni, const RegionalSettings& rs,
               const TRozsahHledani& rozsah = {});
    // The scan ends after the address under way.
    void Zrus();
    // Started, and its end not yet taken by Prevezmi, Cekej or Dokonci.
    bool Bezi() const { return m_vlakno.joinable(); }

    // Called on the front end's thread. Prevezmi takes what is new without
    // waiting; Cekej waits up to `nejdele` for the next address or the end
    // first; Dokonci waits for the end. Once one of them has reported the
    // end, the job's thread is gone and a new scan may start.
    TPrubehHledani Prevezmi();
    TPrubehHledani Cekej(std::chrono::milliseconds nejdele);
    TPrubehHledani Dokonci();

  private:
    void Hledej(TCFG cfg, TZarizeni zarizeni, RegionalSettings rs, TRozsahHledani rozsah);

    std::thread m_vlakno;
    std::atomic<bool> m_zrusit{false};
    // Shared with the job's thread, under m_zamek.
    mutable std::mutex m_zamek;
    std::condition_variable m_zmena;
    std::vector<TNalezenyModul> m_nove;
    uint32_t m_prohledano = 0;
    uint32_t m_ohlaseno = 0; // m_prohledano as last reported
    uint32_t m_celkem = 0;
    bool m_skonceno = true;
    bool m_zruseno = false;
    std::string m_chyba;
};
