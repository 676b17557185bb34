/*
 * Lists the archive sets of one folder for the web page and reads the data of a chosen set,
 * caching the last set read. Seznam takes the sets from SadyVAdresari, names each with JmenoSady
 * and keeps only files whose resolved path lies inside the folder. Data finds the name in a fresh
 * Seznam and compares a size-and-mtime signature of the files with the cached one. When it must
 * reread, it reads through CtiArchivy outside the mutex, one reading at a time. JsonRozsahu thins
 * one channel to the extremes of each pixel column and writes them as JSON.
 */
#include "web/Archivy.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "archive/Prubeh.h"
#include "archive/Sada.h"
#include "engine/ZpravyMqtt.h"

namespace {

namespace fs = std::filesystem;

// Whether the real place of `cesta` (links followed) is a regular file
// inside `slozka`.
bool JeUvnitr(const std::string& slozka, const std::string& cesta) {
    std::error_code ec;
    // Resolving follows links and "..", so the prefix test below sees where the file really is; a
    // path that cannot be resolved is rejected.
    const fs::path skutecna = fs::canonical(cesta, ec);
    if (ec) return false;
    const std::string s = skutecna.string();
    // Needs the folder, a slash and at least one more character: for folder "/data", "/data2/x"
    // and "/data" itself are rejected.
    if (s.size() <= slozka.size() + 1 || s.compare(0, slozka.size(), slozka) != 0 ||
        s[slozka.size()] != '/')
        return false;
    return fs::is_regular_file(skutecna, ec);
}

std::string JmenoSady(const TSadaArchivu& s) {
    // A one-file set is named after its file; other schemes get a pattern such as "QX_" + "*" +
    // ".csv".
    if (s.Schema == SchemaSady::JedenSoubor && !s.Soubory.empty())
        return fs::path(s.Soubory.front()).filename().string();
    return s.Prefix + "*" + s.Pripona;
}

std::string Podpis(const std::vector<std::string>& soubory) {
    std::string p;
    for (const std::string& s : soubory) {
        struct stat st {};
        // Files that cannot be stat'ed are left out, so removing a file also changes the
        // signature.
        if (::stat(s.c_str(), &st) != 0) continue;
        p += s;
        // Path, size and modification time to the nanosecond, so an append or a rewrite of any
        // file gives a different signature.
        p += ':' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
             std::to_string(st.st_mtim.tv_nsec) + ';';
    }
    return p;
}

} // namespace

TArchivyWeb::TArchivyWeb(std::string slozka, RegionalSettings rs) : m_rs(std::move(rs)) {
    std::error_code ec;
    const fs::path p = fs::canonical(slozka, ec);
    // The canonical form is needed because JeUvnitr compares against canonical file paths. A
    // folder that cannot be resolved keeps its normalised text.
    m_slozka = ec ? fs::path(slozka).lexically_normal().string() : p.string();
    // Trailing slashes are removed, but a lone "/" is kept, so JeUvnitr can expect exactly one
    // slash after the folder.
    while (m_slozka.size() > 1 && m_slozka.back() == '/')
        m_slozka.pop_back();
}

std::vector<TArchivWeb> TArchivyWeb::Seznam() const {
    std::vector<TArchivWeb> r;
    for (TSadaArchivu& s : SadyVAdresari(m_slozka + "/")) {
        TArchivWeb a;
        a.Jmeno = JmenoSady(s);
        for (std::string& f : s.Soubory) {
            // Files outside the folder are dropped, and a set left with no files is not listed at
            // all.
            if (!JeUvnitr(m_slozka, f)) continue;
            std::error_code ec;
            const auto n = fs::file_size(f, ec);
            // A size that cannot be read leaves the file listed but not counted.
            if (!ec) a.Velikost_B += n;
            a.Soubory.push_back(std::move(f));
        }
        if (!a.Soubory.empty()) r.push_back(std::move(a));
    }
    return r;
}

TArchivyWeb::TVysledek TArchivyWeb::Data(const std::string& jmeno) const {
    std::vector<std::string> soubory;
    for (TArchivWeb& a : Seznam())
        if (a.Jmeno == jmeno) soubory = std::move(a.Soubory);
    // An unknown name gives null data and not busy.
    if (soubory.empty()) return {};
    const std::string podpis = Podpis(soubory);
    {
        std::lock_guard<std::mutex> l(m_zamek);
        const bool tenSamy = m_data && m_jmeno == jmeno;
        // The cached data is returned when it is the same set and either its files are unchanged,
        // a read is under way, or the last read was under kObnova_s ago. For example, a growing
        // archive read 4 s ago is served as is.
        if (tenSamy &&
            (m_podpis == podpis || m_cteni ||
             std::chrono::steady_clock::now() - m_cteno < std::chrono::seconds(kObnova_s)))
            return {m_data, false};
        // Another set is asked for while a read runs: the caller is told to retry.
        if (m_cteni) return {nullptr, true};
        // The flag is taken under the lock, but the read itself runs without it, so other requests
        // keep getting answers.
        m_cteni = true;
    }
    auto d = std::make_shared<const TDataArchivu>(CtiArchivy(soubory, m_rs));
    std::lock_guard<std::mutex> l(m_zamek);
    // Two sets of a million rows are not held at once: the new one replaces.
    m_data = std::move(d);
    m_jmeno = jmeno;
    m_podpis = podpis;
    m_cteno = std::chrono::steady_clock::now();
    m_cteni = false;
    return {m_data, false};
}

void JsonRozsahu(std::string& out, const TDataArchivu& d, size_t kanal, double x0, double x1,
                 int sirka) {
    std::vector<double> vx, vy;
    // A channel out of range or a width below 1 gives no points and empty arrays.
    if (kanal < d.Kanaly.size() && sirka > 0) {
        const TKanalArchivu& k = d.Kanaly[kanal];
        BodyProSloupce(d.X.data(), k.Hodnoty.data(), d.X.size(), x0, x1, sirka, &k.Souhrn, vx, vy);
    }
    // The first, lowest, highest and last point of each column come back;
    // the browser needs only the lowest and the highest, in their order, and
    // the breaks of the line.
    std::vector<double> ox, oy;
    ox.reserve(size_t(sirka) * 2 + 4);
    oy.reserve(size_t(sirka) * 2 + 4);
    // Example: x0 = 0, x1 = 100 and sirka = 50 give columns 2 wide, so x = 7 falls in column 3.
    const double sirkaSloupce = (x1 - x0) / std::max(sirka, 1);
    // The points beyond the range (one each side) have columns of their own.
    auto sloupec = [&](double x) -> int64_t {
        if (x < x0) return -1;
        if (x > x1) return sirka;
        return sirkaSloupce > 0
                   ? std::min<int64_t>(int64_t(std::floor((x - x0) / sirkaSloupce)), sirka - 1)
                   : 0;
    };
    for (size_t i = 0; i < vx.size();) {
        // Gap points pass through one by one, so the line breaks where they are.
        if (std::isnan(vy[i])) {
            ox.push_back(vx[i]);
            oy.push_back(vy[i]);
            ++i;
            continue;
        }
        const int64_t s = sloupec(vx[i]);
        size_t iMin = i, iMax = i, j = i;
        // A run is the consecutive non-gap points of one column; a gap or a new column ends it.
        for (; j < vx.size() && !std::isnan(vy[j]) && sloupec(vx[j]) == s; ++j) {
            if (vy[j] < vy[iMin]) iMin = j;
            if (vy[j] > vy[iMax]) iMax = j;
        }
        // The extremes keep their x order. For a run with y 3, 1, 4, 2, the points with 1 and then
        // 4 are written; when the minimum and maximum are the same point, only that point is
        // written.
        const size_t a = std::min(iMin, iMax), b = std::max(iMin, iMax);
        ox.push_back(vx[a]);
        oy.push_back(vy[a]);
        if (b != a) {
            ox.push_back(vx[b]);
            oy.push_back(vy[b]);
        }
        i = j;
    }
    out += "{\"x\": [";
    for (size_t i = 0; i < ox.size(); ++i) {
        if (i) out += ',';
        PridejCisloJson(out, ox[i]);
    }
    out += "], \"y\": [";
    for (size_t i = 0; i < oy.size(); ++i) {
        if (i) out += ',';
        PridejCisloJson(out, oy[i]);
    }
    out += "]}";
}
