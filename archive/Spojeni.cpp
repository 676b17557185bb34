// The joining of a scheme's files (a cycle, hourly, daily or monthly files):
// each read on its own, then put on one time axis in time order, channels
// matched by name.

#include <algorithm>
#include <map>
#include <new>
#include <numeric>
#include <stdexcept>

#include "archive/CteniSouboru.h"

using namespace archiv_cteni;

void archiv_cteni::SeradRadky(TDataArchivu& d) {
    if (std::is_sorted(d.X.begin(), d.X.end())) return;
    std::vector<uint32_t> poradi(d.X.size());
    std::iota(poradi.begin(), poradi.end(), 0u);
    std::stable_sort(poradi.begin(), poradi.end(),
                     [&](uint32_t a, uint32_t b) { return d.X[a] < d.X[b]; });
    std::vector<double> tmp(d.X.size());
    auto preskup = [&](std::vector<double>& v) {
        for (size_t i = 0; i < poradi.size(); ++i)
            tmp[i] = v[poradi[i]];
        v.swap(tmp);
    };
    preskup(d.X);
    for (TKanalArchivu& k : d.Kanaly)
        preskup(k.Hodnoty);
}

namespace {

// The files joined in time order; throws when the memory runs out.
TDataArchivu Spoj(const std::vector<std::string>& cesty, const RegionalSettings& rs,
                  const TNapovedaArchivu* napoveda, TPostupCteni* postup) {
    struct TCast {
        TDataArchivu d;
        int64_t zmeneno_ns = 0;
    };
    std::vector<uint64_t> velikosti;
    uint64_t celkem_B = 0;
    for (const std::string& c : cesty)
        celkem_B += velikosti.emplace_back(VelikostSouboru(c));
    if (postup) postup->Celkem_B.store(celkem_B, std::memory_order_relaxed);
    std::vector<TCast> casti;
    casti.reserve(cesty.size());
    uint64_t predtim_B = 0, drzeno_B = 0;
    for (size_t i = 0; i < cesty.size(); ++i) {
        const THlaseni hlaseni{postup, predtim_B, drzeno_B};
        if (!hlaseni(0)) break;
        TCast cast;
        cast.d = CtiJeden(cesty[i], rs, napoveda, &cast.zmeneno_ns, hlaseni);
        drzeno_B += PametDat(cast.d);
        casti.push_back(std::move(cast));
        predtim_B += velikosti[i];
    }
    bool vseDatumCas = true;
    OsaArchivu osa = OsaArchivu::Radek;
    bool prvni = true, stejnaOsa = true;
    for (const TCast& c : casti) {
        if (c.d.X.empty()) continue;
        vseDatumCas &= c.d.Osa == OsaArchivu::DatumCas;
        if (prvni)
            osa = c.d.Osa, prvni = false;
        else
            stejnaOsa &= osa == c.d.Osa;
    }
    if (!stejnaOsa) osa = OsaArchivu::Radek;
    std::stable_sort(casti.begin(), casti.end(), [&](const TCast& a, const TCast& b) {
        if (vseDatumCas && !a.d.X.empty() && !b.d.X.empty()) return a.d.X.front() < b.d.X.front();
        return a.zmeneno_ns < b.zmeneno_ns;
    });

    TDataArchivu v;
    v.Osa = osa;
    size_t celkem = 0;
    for (const TCast& c : casti)
        celkem += c.d.X.size();
    // Channels matched by name (the n-th of a name with the n-th), each
    // column built whole before the next, the parts freed as they go.
    std::map<std::pair<std::string, int>, size_t> podleJmena;
    std::vector<std::vector<int>> kde; // per result channel: its index in each part, or -1
    for (size_t ci = 0; ci < casti.size(); ++ci) {
        std::map<std::string, int> vyskyt;
        for (size_t k = 0; k < casti[ci].d.Kanaly.size(); ++k) {
            const std::string& jmeno = casti[ci].d.Kanaly[k].Nazev;
            auto [it, nove] = podleJmena.try_emplace({jmeno, vyskyt[jmeno]++}, v.Kanaly.size());
            if (nove) {
                v.Kanaly.push_back({jmeno, {}, casti[ci].d.Kanaly[k].Desetiny});
                kde.emplace_back(casti.size(), -1);
            }
            kde[it->second][ci] = int(k);
        }
    }
    // The parts go as the whole grows, so the whole alone is bounded. A
    // channel that a part lacks is a gap as long as that part.
    THlaseni{postup}.Pamet(uint64_t(celkem) * (1 + v.Kanaly.size()) * sizeof(double));
    v.X.reserve(celkem);
    VelkeStranky(v.X.data(), celkem * sizeof(double));
    for (TCast& c : casti) {
        v.Soubory.insert(v.Soubory.end(), c.d.Soubory.begin(), c.d.Soubory.end());
        v.Vynechano.insert(v.Vynechano.end(), c.d.Vynechano.begin(), c.d.Vynechano.end());
        v.PosledniIndex = c.d.PosledniIndex;
        const double posun = osa == OsaArchivu::Index && !v.X.empty() && !c.d.X.empty() &&
                                     c.d.X.front() <= v.X.back()
                                 ? v.X.back()
                                 : 0.0;
        for (double x : c.d.X)
            v.X.push_back(osa == OsaArchivu::Radek ? double(v.X.size() + 1) : x + posun);
        c.d.X = {};
    }
    for (size_t r = 0; r < v.Kanaly.size(); ++r) {
        std::vector<double>& h = v.Kanaly[r].Hodnoty;
        h.reserve(celkem);
        VelkeStranky(h.data(), celkem * sizeof(double));
        for (size_t ci = 0; ci < casti.size(); ++ci) {
            const size_t radku =
                casti[ci].d.Kanaly.empty() ? 0 : casti[ci].d.Kanaly.front().Hodnoty.size();
            const int k = kde[r][ci];
            if (k < 0) {
                h.insert(h.end(), radku, kNaN);
            } else {
                std::vector<double>& zdroj = casti[ci].d.Kanaly[size_t(k)].Hodnoty;
                h.insert(h.end(), zdroj.begin(), zdroj.end());
                zdroj = {};
            }
        }
    }
    SeradRadky(v);
    ShrnKanaly(v);
    return v;
}

} // namespace

TDataArchivu CtiArchivy(const std::vector<std::string>& cesty, const RegionalSettings& rs,
                        const TNapovedaArchivu* napoveda, TPostupCteni* postup) {
    if (cesty.size() == 1) return CtiArchiv(cesty.front(), rs, napoveda, postup);
    try {
        return Spoj(cesty, rs, napoveda, postup);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // The set as a whole: named by its first file.
    TDataArchivu d = Nic(cesty.empty() ? std::string() : cesty.front(), DruhVynechani::PrilisVelky);
    d.Soubory = cesty;
    return d;
}
