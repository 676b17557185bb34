#pragma once
// One measurement run as every front end builds it: the run control
// (engine/Mereni.h) with its listeners in one order, the line statistics,
// the live chart's store and the MQTT publisher, from a task document and
// the program folder's settings. The desktop, qxlog run and any later front
// end hold one TBeh and differ only in how they show it.
//
// A front end that wants to follow the runs itself (qxlog's journal of
// write failures, a web server's live page) attaches its own listener with
// PridejOdber, as the publisher is attached; it follows the assembly's own
// listeners, in the order attached, from the next run on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/FrontEnd.h"
#include "engine/Mereni.h"
#include "engine/PublikaceMqtt.h"
#include "engine/Statistika.h"
#include "engine/Trend.h"
#include "task/Dokument.h"
#include "task/Regional.h"
#include "task/Zarizeni.h"

// The program folder's settings a run takes, read once by the front end and
// handed in as values.
struct TNastaveniBehu {
    // Stands in for an empty (or relative) archive folder of the task.
    std::string SlozkaDat;
    // The devices behind "COM n" and the libraries.
    TZarizeni Zarizeni;
    // How long written samples may wait for their sync to the disk, ms.
    int32_t Synchronizace_ms = VychoziSynchronizace_ms;

    bool operator==(const TNastaveniBehu&) const = default;
};

// The settings of the program folder `slozka` (its settings file), with the
// archives in the same folder.
TNastaveniBehu NactiNastaveniBehu(const std::string& slozka);

// The publisher's settings for a task of the document: its [MQTT], with a
// password file named without a folder lying in `slozkaUlohy`.
TNastaveniPublikace PublikaceUlohy(const TDokument& dokument, const std::string& slozkaUlohy);

class TBeh {
  public:
    // `trend_minut`: how much the live chart's store keeps.
    TBeh(FrontEnd& frontEnd, const RegionalSettings& rs, int trend_minut = 10);
    // A run still going ends here, through the full stop sequence.
    ~TBeh();
    TBeh(const TBeh&) = delete;
    TBeh& operator=(const TBeh&) = delete;

    // A front end's own listener for the next runs, after those of the
    // assembly; only while idle. It must outlive the assembly or be removed.
    void PridejOdber(TOdberMereni* o);
    void OdeberOdber(TOdberMereni* o);

    // Builds the run of the document's task and starts it: the cycle
    // estimate for the statistics, the publisher's settings, the sync
    // interval, then the run control's start. `cfg` and `kanaly` are the
    // task and channel table the run uses (the front end's, settled in
    // place: see Mereni::Start); they and `archiv` must outlive the run.
    VysledekStartu Start(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv,
                         const TNastaveniBehu& nastaveni, TNastaveniPublikace publikace);
    // "Stop měření" (Mereni::Stop).
    void Stop() { m_mereni.Stop(); }

    Mereni& Rizeni() { return m_mereni; }
    TStatistikaLinky& Statistika() { return m_statistika; }
    TTrend& Trend() { return m_trend; }
    TPublikaceMqtt& Publikace() { return m_publikace; }

    // What the last Start built, for comparing front ends: one line per
    // listener in the order the run calls them, then the settings it took.
    std::vector<std::string> Popis() const { return m_popis; }

  private:
    // Declared before the run control: they outlive every run it holds.
    TStatistikaLinky m_statistika;
    TTrend m_trend;
    TPublikaceMqtt m_publikace;
    std::vector<TOdberMereni*> m_odbery; // the front end's own
    Mereni m_mereni;
    std::vector<std::string> m_popis;
};
