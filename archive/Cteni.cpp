// The archive reader: the format of a file chosen by its extension or its
// content, and what is read of it summed up for drawing. The readers of the
// formats are in archive/CteniText.cpp and archive/CteniDBF.cpp, the
// joining of a scheme's files in archive/Spojeni.cpp.

#include "archive/Cteni.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "archive/CteniSouboru.h"

using namespace archiv_cteni;

namespace {

// A table's header and a little more: the most a table's header can be
// (its records are read as they go).
constexpr size_t kHlavaTabulky_B = tvar_dbf::NejdelsiHlavicka + 1 + tvar_dbf::DelkaHlavy;

// A table by its extension, or by its content when the extension names no
// format.
bool JakoDBF(const std::string& pripona, const TObsah& o) {
    return pripona == ".dbf" || (pripona != ".txt" && pripona != ".csv" && VypadaJakoDBF(o));
}

TDataArchivu CtiJedenCely(const std::string& cesta, const RegionalSettings& rs,
                          const TNapovedaArchivu* napoveda, int64_t* zmeneno_ns,
                          const THlaseni& hlaseni) {
    TDataArchivu d;
    d.Soubory.push_back(cesta);
    const std::string pripona = Pripona(cesta);
    const TObsah o = Nacti(cesta, hlaseni, pripona == ".dbf" ? kHlavaTabulky_B : SIZE_MAX);
    if (zmeneno_ns) *zmeneno_ns = o.zmeneno_ns;
    if (!o.ok) {
        PridejVynechani(d, DruhVynechani::NelzeOtevrit, cesta, 0, 0);
        return d;
    }
    bool precteno = false;
    if (JakoDBF(pripona, o)) precteno = CtiDBF(d, o, cesta, rs, hlaseni);
    if (!precteno && pripona != ".dbf") precteno = CtiText(d, o, cesta, rs, napoveda, hlaseni);
    if (!precteno || (d.X.empty() && o.velikostSouboru > 0 && !d.Vynechano.empty()))
        return Nic(cesta, DruhVynechani::NeniArchiv);
    return d;
}

} // namespace

// Whatever of the file was read is let go before the record that says so
// is made.
TDataArchivu archiv_cteni::CtiJeden(const std::string& cesta, const RegionalSettings& rs,
                                    const TNapovedaArchivu* napoveda, int64_t* zmeneno_ns,
                                    const THlaseni& hlaseni) {
    try {
        return CtiJedenCely(cesta, rs, napoveda, zmeneno_ns, hlaseni);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Nic(cesta, DruhVynechani::PrilisVelky);
}

TDataArchivu CtiArchiv(const std::string& cesta, const RegionalSettings& rs,
                       const TNapovedaArchivu* napoveda, TPostupCteni* postup) {
    if (postup) postup->Celkem_B.store(VelikostSouboru(cesta), std::memory_order_relaxed);
    TDataArchivu d = CtiJeden(cesta, rs, napoveda, nullptr, THlaseni{postup});
    try {
        SeradRadky(d);
        ShrnKanaly(d);
    } catch (const std::bad_alloc&) {
        d = {};
        return Nic(cesta, DruhVynechani::PrilisVelky);
    }
    return d;
}

uint64_t CtiPosledniIndex(const std::string& cesta, const RegionalSettings& rs,
                          const TNapovedaArchivu* napoveda) {
    try {
        const std::string pripona = Pripona(cesta);
        const TObsah o = Nacti(cesta, THlaseni{}, kHlavaTabulky_B);
        if (!o.ok) return 0;
        std::optional<uint64_t> index;
        if (JakoDBF(pripona, o)) index = PosledniIndexDBF(o, cesta, rs);
        if (!index && pripona != ".dbf") index = PosledniIndexTextu(o, cesta, rs, napoveda);
        return index.value_or(0);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return 0;
}

CivilTime CasZX(double x) {
    CivilTime t;
    const double dny = std::floor(x / 86400.0);
    DatumZeDnu(int64_t(dny), t.year, t.month, t.day);
    int64_t ms = int64_t(std::llround((x - dny * 86400.0) * 1000.0));
    if (ms >= 86400000) ms = 86399999;
    t.hour = int(ms / 3600000);
    t.minute = int(ms / 60000 % 60);
    t.second = int(ms / 1000 % 60);
    t.millisecond = int(ms % 1000);
    return t;
}

double XZCasu(const CivilTime& t) {
    return double(DnyOdEpochy(t.year, t.month, t.day)) * 86400.0 + t.hour * 3600.0 +
           t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

size_t PametDat(const TDataArchivu& d) {
    size_t b = d.X.capacity() * sizeof(double);
    for (const TKanalArchivu& k : d.Kanaly)
        b += k.Hodnoty.capacity() * sizeof(double) + k.Souhrn.Pamet_B();
    return b;
}

void ShrnKanaly(TDataArchivu& d) {
    for (TKanalArchivu& k : d.Kanaly)
        k.Souhrn = ShrnPrubeh(k.Hodnoty.data(), k.Hodnoty.size());
}
