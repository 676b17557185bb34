/*
 * Builds the CSV export text. The header row names the axis columns and then each chosen channel
 * that exists in the archive. Each row in [od, po) follows: the axis as a regional date and time
 * or as a whole number, then every kept channel's value from the handed-in formatter. Channel
 * indices outside the archive are skipped in both the header and the rows, so the columns stay
 * aligned.
 */
#include "archive/ZapisVyberu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string TextCsvVyberu(const TDataArchivu& d, size_t od, size_t po,
                          const std::vector<int>& kanaly, const std::vector<int>& desetiny,
                          const RegionalSettings& rs, FormatHodnoty hodnota) {
    std::string t = "\xEF\xBB\xBF";
    t += d.Osa == OsaArchivu::DatumCas ? "Datum;Čas"
         : d.Osa == OsaArchivu::Index  ? "Index"
                                       : "Řádek";
    std::vector<int> mist;
    std::vector<const std::vector<double>*> sloupce;
    for (size_t i = 0; i < kanaly.size(); ++i) {
        const int k = kanaly[i];
        if (k < 0 || size_t(k) >= d.Kanaly.size()) continue;
        std::string jmeno = d.Kanaly[size_t(k)].Nazev;
        // A ';' left in a channel name would split the header into an extra column.
        std::replace(jmeno.begin(), jmeno.end(), ';', ' ');
        t += ';';
        t += jmeno;
        // Example: with desetiny {-1}, a channel read with 2 decimals gets 2; if the channel's own
        // decimals are also negative, it gets 3.
        int m = i < desetiny.size() ? desetiny[i] : -1;
        if (m < 0) m = d.Kanaly[size_t(k)].Desetiny;
        mist.push_back(m < 0 ? 3 : m);
        sloupce.push_back(&d.Kanaly[size_t(k)].Hodnoty);
    }
    t += "\r\n";
    // Clamped to the rows present; od >= po yields the header line only.
    po = std::min(po, d.X.size());
    char b[48];
    for (size_t r = od; r < po; ++r) {
        const double x = d.X[r];
        if (d.Osa == OsaArchivu::DatumCas) {
            const CivilTime c = CasZX(x);
            t += FormatShortDate(rs, c);
            std::snprintf(b, sizeof b, ";%02d%c%02d%c%02d.%03d", c.hour, rs.timeSeparator, c.minute,
                          rs.timeSeparator, c.second, c.millisecond);
            t += b;
        } else {
            std::snprintf(b, sizeof b, "%.0f", x);
            t += b;
        }
        for (size_t i = 0; i < sloupce.size(); ++i) {
            t += ';';
            const double v = (*sloupce[i])[r];
            // A NaN sample writes nothing, so the gap is an empty field between separators.
            if (!std::isnan(v)) t += hodnota(v, mist[i], rs);
        }
        t += "\r\n";
    }
    return t;
}
