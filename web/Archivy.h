#pragma once
// The task's archives as the web page sees them: a listing of the sets in
// the archive folder, each under a name the listing gives, and the data of a
// set asked for by that name. A name is only ever looked up in a fresh
// listing, never used as a path; a file whose real place is outside the
// folder (a symbolic link pointing out) is neither listed nor read.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/Cteni.h"
#include "task/Regional.h"

struct TArchivWeb {
    std::string Jmeno;                // "KOTEL.csv", "QX_*.csv" for the files of a scheme
    std::vector<std::string> Soubory; // full paths
    uint64_t Velikost_B = 0;
};

class TArchivyWeb {
  public:
    TArchivyWeb(std::string slozka, RegionalSettings rs);

    std::vector<TArchivWeb> Seznam() const;

    // The set's data, read through the core's reader. The last one read is
    // kept; once its files changed (the run's own archive grows) it is read
    // anew, but at most every kObnova_s, so that zooming through a growing
    // archive does not read it whole at each redraw. One reading at a time,
    // outside the lock: meanwhile another set is `Zaneprazdneno` (the server
    // answers 503), the kept one is answered as it is. Null data when no set
    // has that name.
    struct TVysledek {
        std::shared_ptr<const TDataArchivu> Data;
        bool Zaneprazdneno = false;
    };
    static constexpr int kObnova_s = 10;
    TVysledek Data(const std::string& jmeno) const;

    const RegionalSettings& Regional() const { return m_rs; }

  private:
    std::string m_slozka; // the real path, without a trailing "/"
    RegionalSettings m_rs;
    mutable std::mutex m_zamek; // one reading at a time; guards the kept data
    mutable std::string m_jmeno;
    mutable std::string m_podpis; // the files' sizes and times when read
    mutable std::shared_ptr<const TDataArchivu> m_data;
    mutable std::chrono::steady_clock::time_point m_cteno{};
    mutable bool m_cteni = false; // a reading under way
};

// {"x": [...], "y": [...]}: of the points between x0 and x1 at most the
// lowest and the highest of each of `sirka` pixel columns (in their order),
// null where the line breaks.
void JsonRozsahu(std::string& out, const TDataArchivu& d, size_t kanal, double x0, double x1,
                 int sirka);
