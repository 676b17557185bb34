// The archive reader. A file is read into memory with one large read (not
// mapped: the logger may cut a file back after a failed append while it is
// being read, and a mapping would then fault), its lines are counted so that
// every column is sized once, and each field is parsed in place.
//
// What a file can make the reader hold is bounded by the file: a column is
// never longer than the samples the rest of the file has bytes for, and is
// cut to the rows read at the end. Running out of memory (the reading's own
// bound or the machine's) ends the file's reading as too big; it never ends
// the program.

#include "archive/Cteni.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "archive/CteniPole.h"
#include "task/Cp1250.h"
#include "task/Uloha.h"

using namespace archiv_cteni;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------
// Memory

// Large blocks are asked to be backed by huge pages before they are first
// touched: filling tens of megabytes 4 KiB at a time costs more in page
// faults than the parsing does.
void VelkeStranky(void* p, size_t bajtu) {
    constexpr uintptr_t k2M = uintptr_t(2) << 20;
    if (bajtu < 2 * k2M) return;
    const uintptr_t od = (reinterpret_cast<uintptr_t>(p) + k2M - 1) & ~(k2M - 1);
    const uintptr_t po = (reinterpret_cast<uintptr_t>(p) + bajtu) & ~(k2M - 1);
    if (po > od) ::madvise(reinterpret_cast<void*>(od), po - od, MADV_HUGEPAGE);
}

// A column of at least n values; what is added is zero until a row is read
// into it.
void Zvetsi(std::vector<double>& v, size_t n) {
    if (v.size() >= n) return;
    if (v.capacity() < n) {
        std::vector<double> novy;
        novy.reserve(n);
        VelkeStranky(novy.data(), n * sizeof(double));
        novy.assign(v.begin(), v.end());
        v.swap(novy);
    }
    v.resize(n);
}

// A column cut to its n values; its room is given back when more than a
// little is left over (a file of fewer samples than its bytes allowed).
void Zkrat(std::vector<double>& v, size_t n) {
    v.resize(n);
    if (v.capacity() - n > n / 8) std::vector<double>(v.begin(), v.end()).swap(v);
}

// Half the machine's memory: a reading that would take more would leave
// the measurement beside it no room.
uint64_t PolovinaPameti() {
    static const uint64_t b = [] {
        const long stranek = ::sysconf(_SC_PHYS_PAGES), stranka = ::sysconf(_SC_PAGESIZE);
        return stranek > 0 && stranka > 0 ? uint64_t(stranek) * uint64_t(stranka) / 2
                                          : std::numeric_limits<uint64_t>::max();
    }();
    return b;
}

// Tells the watcher how far a file's reading has come, and keeps the
// reading within its memory.
struct THlaseni {
    TPostupCteni* postup = nullptr;
    uint64_t zacatek_B = 0; // the bytes of the files read before this one
    uint64_t drzeno_B = 0;  // what the reading holds besides the columns being sized
    // False when the reading is to stop.
    bool operator()(uint64_t bajtu) const {
        if (!postup) return true;
        postup->Precteno_B.store(zacatek_B + bajtu, std::memory_order_relaxed);
        return !postup->Zrusit.load(std::memory_order_relaxed);
    }
    // Holding `bajtu` more passing the bound ends the reading as a failed
    // allocation would: one way out for both.
    void Pamet(uint64_t bajtu) const {
        const uint64_t mez = postup && postup->MezPameti_B ? postup->MezPameti_B : PolovinaPameti();
        if (bajtu > mez || drzeno_B > mez - bajtu) throw std::bad_alloc();
    }
};

// ---------------------------------------------------------------------------
// The file's bytes

struct TObsah {
    std::unique_ptr<char[]> data;
    size_t velikost = 0;        // bytes read
    size_t velikostSouboru = 0; // bytes the file had
    int64_t zmeneno_ns = 0;
    bool ok = false;
};

// The file's first `nejvic` bytes (all of it by default).
TObsah Nacti(const std::string& cesta, const THlaseni& hlaseni, size_t nejvic = SIZE_MAX) {
    TObsah o;
    const int fd = ::open(cesta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return o;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return o;
    }
    o.zmeneno_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    o.velikostSouboru = size_t(st.st_size);
    const size_t n = std::min(o.velikostSouboru, nejvic);
    try {
        hlaseni.Pamet(n + 1);
        o.data.reset(new char[n + 1]);
    } catch (...) {
        ::close(fd);
        throw;
    }
    VelkeStranky(o.data.get(), n + 1);
    size_t mame = 0;
    while (mame < n) {
        const ssize_t r = ::read(fd, o.data.get() + mame, n - mame);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return o;
        }
        if (r == 0) break; // cut shorter while we read: take what there is
        mame += size_t(r);
    }
    ::close(fd);
    o.velikost = mame;
    o.data[mame] = '\0';
    o.ok = true;
    return o;
}

std::string_view Orez(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::string Pripona(const std::string& cesta) {
    const size_t lomitko = cesta.rfind('/');
    const size_t tecka = cesta.rfind('.');
    if (tecka == std::string::npos || (lomitko != std::string::npos && tecka < lomitko)) return {};
    std::string p = cesta.substr(tecka);
    for (char& c : p)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return p;
}

void PridejVynechani(TDataArchivu& d, DruhVynechani druh, const std::string& soubor, uint64_t radek,
                     uint64_t pocet = 1, uint64_t udaj = 0) {
    d.Vynechano.push_back({druh, soubor, radek, pocet, udaj});
}

// ---------------------------------------------------------------------------
// The layout of a file: what each column (text) or field (DBF) holds.

// Digits after the decimal separator of a number text.
int Desetinnych(std::string_view p) {
    const size_t t = p.find_first_of(".,");
    if (t == std::string_view::npos) return 0;
    int n = 0;
    for (size_t i = t + 1; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i)
        ++n;
    return n;
}

enum class Role : uint8_t { Nic, Index, Datum, Cas, Chyba, Kanal };

// "Chyba0-31" of the text files, "ERR0_31" of DBF tables.
bool JeChybovySloupec(const std::string& jmeno) {
    return (jmeno.rfind("Chyba", 0) == 0 && jmeno.find('-') != std::string::npos) ||
           (jmeno.rfind("ERR", 0) == 0 && jmeno.find('_') != std::string::npos);
}

struct TSloupec {
    Role role = Role::Nic;
    uint16_t poradi = 0; // Chyba: the group; Kanal: the channel's place among the file's channels
    uint32_t kanal = 0;  // Kanal: the column in TDataArchivu::Kanaly
};

// Everything one file's reading keeps between lines.
class Ctenar {
  public:
    Ctenar(TDataArchivu& d, const RegionalSettings& rs, std::string soubor, const THlaseni& hlaseni)
        : m_d(d), m_tvar(TvarDatumu(rs)), m_soubor(std::move(soubor)), m_hlaseni(hlaseni) {}

    // Room for `radku` rows in every column.
    void Kapacita(size_t radku) {
        if (radku <= m_kapacita) return;
        m_hlaseni.Pamet(uint64_t(radku) * (1 + m_d.Kanaly.size()) * sizeof(double));
        m_kapacita = radku;
        Zvetsi(m_d.X, radku);
        for (TKanalArchivu& k : m_d.Kanaly)
            Zvetsi(k.Hodnoty, radku);
        Cile();
        Rychle();
    }

    // Room for the samples the rest of the file can hold in this layout: no
    // more than its lines, and no more than its bytes make lines of this
    // many fields (each field takes at least its separator or line end).
    void Odhadni(size_t radku, size_t bajtu) {
        Kapacita(m_radek + std::min(radku, bajtu / std::max<size_t>(1, m_sloupce.size())));
    }

    // A layout of more channels than a task has: no archive of this program.
    bool Odmitnuto() const { return m_odmitnuto; }

    // The columns from header names (UTF-8, trimmed), in file order. False
    // for a header that would bring the channels over a task's count: the
    // file's first header refuses the file, a later one is a damaged line
    // and the layout stays.
    bool RozlozeniZeJmen(const std::vector<std::string>& jmena) {
        std::vector<TSloupec> sloupce;
        size_t i = 0;
        // The text files' labels, then the DBF field names.
        auto je = [&](std::string_view a, std::string_view b) {
            return i < jmena.size() && (jmena[i] == a || jmena[i] == b);
        };
        if (je("Index", "INDEX")) sloupce.push_back({Role::Index}), ++i;
        if (je("Datum", "DATE")) sloupce.push_back({Role::Datum}), ++i;
        if (je("Čas", "TIME")) sloupce.push_back({Role::Cas}), ++i;
        uint16_t skupina = 0;
        while (i < jmena.size() && JeChybovySloupec(jmena[i])) {
            sloupce.push_back({Role::Chyba, skupina++});
            ++i;
        }
        std::map<std::string, int> vyskyt;
        size_t novych = 0;
        for (size_t j = i; j < jmena.size() && novych <= size_t(MaxKanalu); ++j)
            novych += !m_kanaly.contains({jmena[j], vyskyt[jmena[j]]++});
        if (m_d.Kanaly.size() + novych > size_t(MaxKanalu)) {
            if (!MaRozlozeni()) m_odmitnuto = true;
            return false;
        }
        m_sloupce = std::move(sloupce);
        m_jmenaHlavicky = jmena;
        vyskyt.clear();
        uint16_t poradi = 0;
        for (; i < jmena.size(); ++i)
            m_sloupce.push_back({Role::Kanal, poradi++, Kanal(jmena[i], vyskyt[jmena[i]]++)});
        Hotovo();
        return true;
    }

    // The columns from the archive contents bits and a channel count.
    void RozlozeniZVoleb(uint32_t volby, int kanalu, int prvniKanal = 0) {
        m_sloupce.clear();
        m_jmenaHlavicky.clear();
        if (kanalu > MaxKanalu) {
            m_odmitnuto = true;
            return;
        }
        if (volby & 2) m_sloupce.push_back({Role::Index});
        if (volby & 4) m_sloupce.push_back({Role::Datum});
        if (volby & 8) m_sloupce.push_back({Role::Cas});
        if (volby & 16)
            for (int b = 0; b < kanalu; b += 32)
                m_sloupce.push_back({Role::Chyba, uint16_t(b / 32)});
        std::map<std::string, int> vyskyt;
        for (int k = 0; k < kanalu; ++k) {
            const std::string jmeno = "Ch" + std::to_string(prvniKanal + k);
            m_sloupce.push_back({Role::Kanal, uint16_t(k), Kanal(jmeno, vyskyt[jmeno]++)});
        }
        Hotovo();
    }

    size_t PocetSloupcu() const { return m_sloupce.size(); }
    // Fields right-aligned in a fixed width (DBF): where each column's field
    // starts in a record and how wide it is, in the order of the layout.
    void PevnaPole(std::vector<std::pair<size_t, size_t>> pole) {
        m_vpravo = true;
        m_pevna = std::move(pole);
        m_tvary.assign(m_pevna.size(), TTvarCisla{});
        Rychle();
    }
    const std::vector<std::string>& JmenaHlavicky() const { return m_jmenaHlavicky; }
    bool MaRozlozeni() const { return !m_sloupce.empty(); }

    // One sample from its fields; false (and nothing kept) when the fields
    // do not fit the layout. `pole(i)` gives field i, one after another.
    template <class Pole> bool Radek(size_t pocetPoli, Pole&& pole) {
        if (pocetPoli != m_sloupce.size()) return false;
        if (m_radek == m_kapacita) Kapacita(m_kapacita + m_kapacita / 2 + 16);
        const size_t r = m_radek;
        int64_t dny = 0;
        double cas = 0;
        uint64_t index = 0;
        bool ok = true;
        size_t kanalu = 0, vysvetleno = 0;
        for (size_t i = 0; i < pocetPoli && ok; ++i) {
            const TSloupec& s = m_sloupce[i];
            const std::string_view p = pole(i);
            switch (s.role) {
            case Role::Index:
                ok = CtiCele(p, index);
                break;
            case Role::Datum:
                ok = Datum(p, dny);
                break;
            case Role::Cas:
                ok = CtiCasDne(p, cas);
                break;
            case Role::Chyba: {
                uint64_t w = 0;
                ok = CtiCele(p, w) && w <= 0xFFFFFFFFu;
                m_slova[s.poradi] = uint32_t(w);
                break;
            }
            case Role::Kanal: {
                double v;
                const bool cislo = m_vpravo ? CtiRealneVpravo(p, v) : CtiRealne(p, v);
                const bool chyba = (m_slova[s.poradi >> 5] >> (s.poradi & 31)) & 1u;
                if (!cislo || chyba) v = kNaN;
                vysvetleno += cislo || chyba;
                ++kanalu;
                m_cile[s.kanal][r] = v;
                TKanalArchivu& k = m_d.Kanaly[s.kanal];
                if (k.Desetiny < 0 && cislo && std::isfinite(v)) k.Desetiny = Desetinnych(p);
                break;
            }
            case Role::Nic:
                break;
            }
        }
        std::fill(m_slova.begin(), m_slova.end(), 0u);
        // A line without one number or flagged read among its channels is
        // no sample (text, garbage), though a single field may be no number.
        if (!ok || (kanalu > 0 && vysvetleno == 0)) return false;
        for (uint32_t k : m_mimo)
            m_cile[k][r] = kNaN;
        Pridej(dny, cas, index);
        return true;
    }

    // One record of fixed-width fields in the writers' own forms, read where
    // the fields stand; a record with any field in another form (a comma, an
    // exponent, INF, a stray character) takes the general way above.
    bool RadekPevny(const char* z) {
        const auto* const f = m_pevna.data();
        const size_t n = m_pevna.size();
        auto obecne = [&] {
            return Radek(n,
                         [&](size_t i) { return std::string_view(z + f[i].first, f[i].second); });
        };
        if (!m_rychle) return obecne();
        if (m_radek == m_kapacita) Kapacita(m_kapacita + m_kapacita / 2 + 16);
        const size_t r = m_radek;
        TTvarCisla* const tvary = m_tvary.data();
        uint32_t* const slova = m_slova.data();
        double* const* const cile = m_cilePoli.data();
        const uint32_t* const kanaly = m_kanalPole.data();
        // Each field tried first against the shape of its last value.
        auto cele = [&](size_t i, uint64_t& v) {
            const char* p = z + f[i].first;
            TTvarCisla& t = tvary[i];
            if (t.platny && CisliceTvaru(p, f[i].second, t, v)) return TvarPole::Cislo;
            const TvarPole r = CeleVPoli(p, f[i].second, v);
            if (r == TvarPole::Cislo) t = TvarCisla(p, f[i].second);
            return r;
        };
        auto cislo = [&](size_t i, double& v, int& desetin) {
            const char* p = z + f[i].first;
            TTvarCisla& t = tvary[i];
            uint64_t m;
            if (t.platny && CisliceTvaru(p, f[i].second, t, m)) {
                desetin = t.desetin;
                const double a = double(m) / kMocninyDeseti[t.desetin];
                v = t.zaporne ? -a : a;
                return TvarPole::Cislo;
            }
            const TvarPole r = CisloVPoli(p, f[i].second, v, desetin);
            if (r == TvarPole::Cislo) t = TvarCisla(p, f[i].second);
            return r;
        };
        size_t i = 0;
        uint64_t index = 0;
        int64_t dny = 0;
        double cas = 0;
        if (m_maIndex) {
            if (cele(i, index) != TvarPole::Cislo) return obecne();
            ++i;
        }
        if (m_maDatum) {
            if (!DatumPevne(z + f[i].first, f[i].second, dny)) return obecne();
            ++i;
        }
        if (m_maCas) {
            if (CasVPoli(z + f[i].first, f[i].second, cas) != TvarPole::Cislo) return obecne();
            ++i;
        }
        for (size_t g = 0; g < m_skupin; ++g, ++i) {
            uint64_t w;
            if (cele(i, w) != TvarPole::Cislo || w > 0xFFFFFFFFu) return obecne();
            slova[g] = uint32_t(w);
        }
        bool vysvetleno = false;
        for (size_t j = 0; i < n; ++j) {
            // The channels of one error word: its bits one after another.
            uint32_t slovo = slova[j >> 5];
            for (const size_t konec = std::min(n, i + 32); i < konec; ++i, ++j, slovo >>= 1) {
                double v = 0;
                int desetin = 0;
                const TvarPole t = cislo(i, v, desetin);
                if (t == TvarPole::Jine) return obecne();
                const bool chyba = slovo & 1u;
                const bool platne = t == TvarPole::Cislo && !chyba;
                cile[j][r] = platne ? v : kNaN;
                vysvetleno |= t == TvarPole::Cislo || chyba;
                if (m_bezDesetin > 0 && t == TvarPole::Cislo) {
                    int& d = m_d.Kanaly[kanaly[j]].Desetiny;
                    if (d < 0) d = desetin, --m_bezDesetin;
                }
            }
            --j;
        }
        for (size_t g = 0; g < m_skupin; ++g)
            slova[g] = 0;
        if (!vysvetleno && !m_kanalPole.empty()) return false; // no sample, as the general way says
        for (uint32_t k : m_mimo)
            m_cile[k][r] = kNaN;
        Pridej(dny, cas, index);
        return true;
    }

    // Ends the file: the columns cut to the rows read, the axis repaired.
    void Konec() {
        Zkrat(m_d.X, m_radek);
        for (TKanalArchivu& k : m_d.Kanaly)
            Zkrat(k.Hodnoty, m_radek);
        if (m_osaPorusena) {
            m_d.Osa = OsaArchivu::Radek;
            for (size_t r = 0; r < m_radek; ++r)
                m_d.X[r] = double(r + 1);
        }
    }

    size_t Radku() const { return m_radek; }

  private:
    // The row just read counts, with its time axis value.
    void Pridej(int64_t dny, double cas, uint64_t index) {
        const size_t r = m_radek;
        if (m_maIndex) m_d.PosledniIndex = index;
        double x;
        switch (m_d.Osa) {
        case OsaArchivu::DatumCas:
            if (!m_maDatum || !m_maCas) m_osaPorusena = true;
            x = double(dny) * 86400.0 + cas;
            break;
        case OsaArchivu::Index:
            if (!m_maIndex) m_osaPorusena = true;
            // A second run appended to the file counts from 1 again: keep
            // the axis rising.
            x = double(index) + m_posunIndexu;
            if (r > 0 && x <= m_d.X[r - 1]) {
                m_posunIndexu = m_d.X[r - 1];
                x = double(index) + m_posunIndexu;
            }
            break;
        default:
            x = double(r + 1);
            break;
        }
        m_d.X[r] = x;
        ++m_radek;
    }

    // Where each channel's values go, and which channels the layout lacks
    // (a later header with other channels): those get gaps.
    void Cile() {
        m_cile.clear();
        for (TKanalArchivu& k : m_d.Kanaly)
            m_cile.push_back(k.Hodnoty.data());
        std::vector<bool> vRozlozeni(m_d.Kanaly.size(), false);
        for (const TSloupec& s : m_sloupce)
            if (s.role == Role::Kanal) vRozlozeni[s.kanal] = true;
        m_mimo.clear();
        for (uint32_t k = 0; k < vRozlozeni.size(); ++k)
            if (!vRozlozeni[k]) m_mimo.push_back(k);
    }

    // The fixed-width way needs the layouts' own order (index, date, time,
    // error words, channels) and a field for every column.
    void Rychle() {
        m_kanalPole.clear();
        size_t i = size_t(m_maIndex) + size_t(m_maDatum) + size_t(m_maCas) + m_skupin;
        m_rychle = !m_pevna.empty() && m_pevna.size() == m_sloupce.size();
        for (size_t j = 0; j < i && j < m_sloupce.size(); ++j)
            m_rychle &= m_sloupce[j].role != Role::Kanal;
        m_bezDesetin = 0;
        m_cilePoli.clear();
        for (; i < m_sloupce.size(); ++i) {
            m_rychle &= m_sloupce[i].role == Role::Kanal;
            m_kanalPole.push_back(m_sloupce[i].kanal);
            m_cilePoli.push_back(m_cile[m_sloupce[i].kanal]);
            m_bezDesetin += m_d.Kanaly[m_sloupce[i].kanal].Desetiny < 0;
        }
    }

    void Hotovo() {
        m_maIndex = m_maDatum = m_maCas = false;
        size_t skupin = 0, kanalu = 0;
        for (const TSloupec& s : m_sloupce) {
            m_maIndex |= s.role == Role::Index;
            m_maDatum |= s.role == Role::Datum;
            m_maCas |= s.role == Role::Cas;
            if (s.role == Role::Chyba) ++skupin;
            if (s.role == Role::Kanal) ++kanalu;
        }
        m_skupin = skupin;
        // Room for the error word of every channel, whether or not the file
        // has all the words.
        m_slova.assign(std::max(skupin, (kanalu + 31) / 32 + 1), 0u);
        if (!m_osaUrcena) {
            m_osaUrcena = true;
            m_d.Osa = m_maDatum && m_maCas ? OsaArchivu::DatumCas
                      : m_maIndex          ? OsaArchivu::Index
                                           : OsaArchivu::Radek;
        }
        Cile();
        Rychle();
    }

    // The column of the n-th channel of this name (two channels may share a name).
    uint32_t Kanal(const std::string& jmeno, int vyskyt) {
        auto [it, nove] = m_kanaly.try_emplace({jmeno, vyskyt}, uint32_t(m_d.Kanaly.size()));
        if (nove) {
            m_hlaseni.Pamet(uint64_t(m_kapacita) * (2 + m_d.Kanaly.size()) * sizeof(double));
            // A channel that comes with a later header: gaps before it.
            m_d.Kanaly.push_back({jmeno, {}, -1});
            std::vector<double>& h = m_d.Kanaly.back().Hodnoty;
            Zvetsi(h, m_kapacita);
            std::fill(h.begin(), h.begin() + ptrdiff_t(m_radek), kNaN);
        }
        return it->second;
    }

    // The same for a fixed-width field of 8 to 16 bytes: compared as two words.
    bool DatumPevne(const char* p, size_t delka, int64_t& dny) {
        if (delka < 8 || delka > 16) return Datum(std::string_view(p, delka), dny);
        uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + delka - 8, 8);
        if (!m_datumSlovy || a != m_datumSlova[0] || b != m_datumSlova[1]) {
            m_datumSlova[0] = a;
            m_datumSlova[1] = b;
            m_datumSlovy = true;
            m_datumSlovyOk = CtiDatum(std::string_view(p, delka), m_tvar, m_datumSlovyDny);
        }
        dny = m_datumSlovyDny;
        return m_datumSlovyOk;
    }

    bool Datum(std::string_view p, int64_t& dny) {
        // The date changes once a day: one parse per change.
        if (p == m_posledniDatum && m_posledniDatumOk) {
            dny = m_posledniDny;
            return true;
        }
        m_posledniDatum.assign(p);
        m_posledniDatumOk = CtiDatum(p, m_tvar, m_posledniDny);
        dny = m_posledniDny;
        return m_posledniDatumOk;
    }

    TDataArchivu& m_d;
    TTvarDatumu m_tvar;
    std::string m_soubor;
    THlaseni m_hlaseni;
    bool m_odmitnuto = false;
    std::vector<TSloupec> m_sloupce;
    std::vector<std::string> m_jmenaHlavicky;
    std::map<std::pair<std::string, int>, uint32_t> m_kanaly;
    std::vector<uint32_t> m_slova;
    size_t m_radek = 0;
    size_t m_kapacita = 0;
    bool m_maIndex = false, m_maDatum = false, m_maCas = false;
    bool m_osaUrcena = false;
    bool m_osaPorusena = false;
    bool m_vpravo = false;
    std::vector<std::pair<size_t, size_t>> m_pevna; // fixed-width fields: start, width
    bool m_rychle = false;
    std::vector<TTvarCisla> m_tvary; // the shape of each fixed-width field's last number
    size_t m_bezDesetin = 0;         // channels of the layout whose decimals are not known yet
    uint64_t m_datumSlova[2] = {0, 0};
    bool m_datumSlovy = false, m_datumSlovyOk = false;
    int64_t m_datumSlovyDny = 0;
    size_t m_skupin = 0;               // error-word columns of the layout
    std::vector<uint32_t> m_kanalPole; // the column of each channel field, in file order
    std::vector<double*> m_cile;       // each column's values, by column
    std::vector<double*> m_cilePoli;   // the fixed-width way: by channel field
    std::vector<uint32_t> m_mimo;      // columns the layout has no field for
    double m_posunIndexu = 0;
    std::string m_posledniDatum;
    int64_t m_posledniDny = 0;
    bool m_posledniDatumOk = false;
};

// ---------------------------------------------------------------------------
// Text and CSV files

// The fields of one line, as views into the file's bytes.
struct TPole {
    std::vector<std::string_view> p;
    void Rozdel(std::string_view radek, char oddelovac) {
        // Fields are a few characters long: sixteen bytes compared at once,
        // then the rest one by one.
        p.clear();
        const char* f = radek.data();
        const char* c = f;
        const char* const e = f + radek.size();
#ifdef __SSE2__
        const __m128i hledany = _mm_set1_epi8(oddelovac);
        for (; c + 16 <= e; c += 16) {
            const __m128i blok = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
            unsigned maska = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(blok, hledany)));
            while (maska) {
                const char* k = c + __builtin_ctz(maska);
                p.emplace_back(f, size_t(k - f));
                f = k + 1;
                maska &= maska - 1;
            }
        }
#endif
        for (; c < e; ++c)
            if (*c == oddelovac) {
                p.emplace_back(f, size_t(c - f));
                f = c + 1;
            }
        p.emplace_back(f, size_t(e - f));
    }
};

size_t PocetRadku(std::string_view s) {
    size_t n = 0;
    const char* p = s.data();
    const char* const e = p + s.size();
    while (const void* k = std::memchr(p, '\n', size_t(e - p))) {
        ++n;
        p = static_cast<const char*>(k) + 1;
    }
    return n;
}

bool JeDatovePole(std::string_view p, const TTvarDatumu& tvar) {
    p = Orez(p);
    double d;
    int64_t dny;
    return p.empty() || CtiRealne(p, d) || CtiCasDne(p, d) || CtiDatum(p, tvar, dny);
}

bool MaRidiciZnaky(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 && c != '\t') return true;
    return false;
}

// A header line: printable text with at least one field that no sample
// field could be.
bool JeHlavicka(const TPole& f, std::string_view radek, const TTvarDatumu& tvar) {
    if (MaRidiciZnaky(radek)) return false;
    for (std::string_view p : f.p)
        if (!JeDatovePole(p, tvar)) return true;
    return false;
}

std::vector<std::string> JmenaZHlavicky(const TPole& f, bool utf8) {
    std::vector<std::string> jmena;
    jmena.reserve(f.p.size());
    for (std::string_view p : f.p) {
        const std::string_view o = Orez(p);
        jmena.push_back(utf8 ? std::string(o) : Cp1250ToUtf8(o));
    }
    return jmena;
}

bool ZnamyPopisek(const std::string& prvni) {
    return prvni == "Index" || prvni == "Datum" || prvni == "Čas" || JeChybovySloupec(prvni);
}

// The number of fields of the next line that is not empty, 0 at the end.
size_t PoliDalsihoRadku(std::string_view vse, size_t z, char oddelovac) {
    while (z < vse.size()) {
        const size_t e = std::min(vse.find('\n', z), vse.size());
        std::string_view r = vse.substr(z, e - z);
        if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
        if (!Orez(r).empty()) return size_t(std::count(r.begin(), r.end(), oddelovac)) + 1;
        z = e + 1;
    }
    return 0;
}

// Without a header: the index, date and time columns by their shape, every
// column after them a channel.
void OdhadniSloupce(Ctenar& c, const TPole& f, const TTvarDatumu& tvar) {
    int datum = -1, cas = -1;
    for (size_t i = 0; i < f.p.size() && i < 4; ++i) {
        double s;
        int64_t dny;
        const std::string_view p = Orez(f.p[i]);
        if (cas < 0 && CtiCasDne(p, s))
            cas = int(i);
        else if (datum < 0 && p.find(':') == std::string_view::npos && CtiDatum(p, tvar, dny))
            datum = int(i);
    }
    uint32_t volby = 0;
    int prvni = 0;
    if (datum >= 0) volby |= 4, prvni = std::max(prvni, datum + 1);
    if (cas >= 0) volby |= 8, prvni = std::max(prvni, cas + 1);
    const int zacatek = datum >= 0 && cas >= 0 ? std::min(datum, cas) : std::max(datum, cas);
    uint64_t idx;
    if (zacatek == 1 && CtiCele(f.p[0], idx)) volby |= 2;
    if (zacatek > 1 || (zacatek == 1 && !(volby & 2)) ||
        (datum >= 0 && cas >= 0 && cas != datum + 1)) {
        // Shapes in an order no writer makes: all channels.
        volby = 0;
        prvni = 0;
    }
    c.RozlozeniZVoleb(volby, int(f.p.size()) - prvni);
}

// False when the file is refused.
bool CtiText(TDataArchivu& d, const TObsah& o, const std::string& cesta, const RegionalSettings& rs,
             const TNapovedaArchivu* napoveda, const THlaseni& hlaseni) {
    std::string_view vse(o.data.get(), o.velikost);
    bool utf8 = false;
    if (vse.substr(0, 3) == "\xEF\xBB\xBF") {
        vse.remove_prefix(3);
        utf8 = true;
    }
    const TTvarDatumu tvar = TvarDatumu(rs);
    const std::string pripona = Pripona(cesta);
    char oddelovac = pripona == ".csv" ? ';' : '\t';
    if (pripona != ".csv" && pripona != ".txt") {
        const std::string_view prvni = vse.substr(0, vse.find('\n'));
        if (prvni.find(';') != std::string_view::npos) oddelovac = ';';
    }

    // The file's bytes are held while its columns grow.
    THlaseni sBajty = hlaseni;
    sBajty.drzeno_B += o.velikost;
    Ctenar c(d, rs, cesta, sBajty);
    const size_t radku = PocetRadku(vse);
    TPole f;
    uint64_t cislo = 0;
    uint64_t chybnych = 0, prvniChybny = 0;
    bool utf8Urceno = utf8;
    bool zbytekMimo = false; // after a header of too many channels: no line is a sample
    size_t z = 0;
    while (z < vse.size()) {
        const void* nl = std::memchr(vse.data() + z, '\n', vse.size() - z);
        const size_t e = nl ? size_t(static_cast<const char*>(nl) - vse.data()) : vse.size();
        std::string_view radek = vse.substr(z, e - z);
        const size_t zacatekRadku = z;
        z = e + 1;
        // Now and then: how far, and whether to go on.
        if ((++cislo & 8191) == 0 && !hlaseni(z)) break;
        if (!radek.empty() && radek.back() == '\r') radek.remove_suffix(1);
        if (Orez(radek).empty()) continue;
        if (!nl) {
            // The writer ends every line; one without an end was cut off.
            PridejVynechani(d, DruhVynechani::NeuplnyRadek, cesta, cislo);
            break;
        }
        if (zbytekMimo) {
            if (chybnych++ == 0) prvniChybny = cislo;
            continue;
        }
        f.Rozdel(radek, oddelovac);
        if (c.MaRozlozeni() && c.Radek(f.p.size(), [&](size_t i) { return f.p[i]; })) continue;

        // Not a sample of the current layout: a header (the first line, or a
        // second run's header), or the first line of a file without one.
        if (JeHlavicka(f, radek, tvar)) {
            if (!utf8Urceno) {
                utf8 = IsValidUtf8(radek);
                utf8Urceno = true;
            }
            std::vector<std::string> jmena = JmenaZHlavicky(f, utf8);
            // Inside the file, a header of a second run: one with the known
            // labels, or channel names that the next line fits. A stray line
            // of text is only a damaged line.
            if (!c.MaRozlozeni() || ZnamyPopisek(jmena.front()) || jmena == c.JmenaHlavicky() ||
                PoliDalsihoRadku(vse, z, oddelovac) == jmena.size()) {
                if (c.RozlozeniZeJmen(jmena)) {
                    c.Odhadni(radku - cislo, vse.size() - z);
                    continue;
                }
                if (c.Odmitnuto()) return false;
                // Its lines would be taken as the earlier run's channels.
                zbytekMimo = true;
                if (chybnych++ == 0) prvniChybny = cislo;
                continue;
            }
        }
        if (!c.MaRozlozeni()) {
            const int volbyKanalu = napoveda ? napoveda->PocetKanalu : 0;
            size_t ocekavano = 0;
            if (napoveda && volbyKanalu > 0) {
                const uint32_t v = napoveda->Volby;
                ocekavano = size_t(volbyKanalu) + ((v & 2) ? 1 : 0) + ((v & 4) ? 1 : 0) +
                            ((v & 8) ? 1 : 0) + ((v & 16) ? size_t(volbyKanalu + 31) / 32 : 0);
            }
            if (ocekavano == f.p.size()) {
                c.RozlozeniZVoleb(napoveda->Volby, volbyKanalu);
            } else {
                OdhadniSloupce(c, f, tvar);
                PridejVynechani(d, DruhVynechani::OdhadnuteSloupce, cesta, cislo, 0);
            }
            if (c.Odmitnuto()) return false;
            c.Odhadni(radku - cislo + 1, vse.size() - zacatekRadku);
            if (c.Radek(f.p.size(), [&](size_t i) { return f.p[i]; })) continue;
        }
        if (chybnych++ == 0) prvniChybny = cislo;
    }
    if (chybnych > 0) PridejVynechani(d, DruhVynechani::ChybnyRadek, cesta, prvniChybny, chybnych);
    c.Konec();
    return true;
}

// ---------------------------------------------------------------------------
// DBF tables

uint32_t Le(const char* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// The records are read in blocks of about 256 KiB into one buffer: a table
// is twice the size of the same CSV, and bytes that stay in the cache cost
// less than a buffer of the whole file.
bool CtiDBF(TDataArchivu& d, const TObsah& hlava, const std::string& cesta,
            const RegionalSettings& rs, const THlaseni& hlaseni) {
    const char* b = hlava.data.get();
    const size_t n = hlava.velikostSouboru;
    if (hlava.velikost < 33 || (b[0] & 0x07) != 3) return false;
    const uint32_t pocetHlavicka = Le(b + 4, 4);
    const size_t delkaHlavicky = Le(b + 8, 2);
    const size_t delkaZaznamu = Le(b + 10, 2);
    if (delkaHlavicky < 33 || delkaHlavicky > hlava.velikost || delkaZaznamu < 1) return false;

    struct TPoleDBF {
        std::string jmeno;
        size_t poloha, delka;
    };
    std::vector<TPoleDBF> pole;
    size_t poloha = 1;
    for (size_t p = 32; p + 32 <= delkaHlavicky && b[p] != 0x0D; p += 32) {
        const char* jmeno = b + p;
        const size_t dj = strnlen(jmeno, 11);
        const size_t delka = static_cast<unsigned char>(b[p + 16]);
        if (delka == 0) return false; // the writer makes no field without a width
        pole.push_back({std::string(jmeno, dj), poloha, delka});
        poloha += delka;
    }
    if (pole.empty() || poloha != delkaZaznamu) return false;
    const int fd = ::open(cesta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Closed also when the memory runs out on the way.
    const std::unique_ptr<const int, void (*)(const int*)> zavri(&fd,
                                                                 [](const int* f) { ::close(*f); });

    std::vector<std::string> jmena;
    for (const TPoleDBF& p : pole)
        jmena.push_back(p.jmeno);
    Ctenar c(d, rs, cesta, hlaseni);
    if (!c.RozlozeniZeJmen(jmena)) return false;
    // Every field is at least one byte wide: the records bound the columns.
    const size_t data = n - delkaHlavicky;
    const size_t celych = data / delkaZaznamu;
    c.Kapacita(celych);
    std::vector<std::pair<size_t, size_t>> polohy;
    for (const TPoleDBF& p : pole)
        polohy.emplace_back(p.poloha, p.delka);
    c.PevnaPole(std::move(polohy));

    // The table ends with 0x1A; anything else after the last whole record
    // is a record cut short.
    const size_t zbytek = data - celych * delkaZaznamu;
    char posledni = 0;
    const bool znackaKonce =
        zbytek == 1 && ::pread(fd, &posledni, 1, off_t(n - 1)) == 1 && posledni == 0x1A;
    if (zbytek > 0 && !znackaKonce)
        PridejVynechani(d, DruhVynechani::NeuplnyZaznam, cesta, celych + 1);

    const size_t vBloku = std::max<size_t>(1, (size_t(256) << 10) / delkaZaznamu);
    const std::unique_ptr<char[]> pamet(new char[vBloku * delkaZaznamu]);
    char* const blok = pamet.get();
    uint64_t chybnych = 0, prvni = 0;
    size_t zaznamu = 0;
    bool konec = false;
    for (size_t r0 = 0; r0 < celych && !konec; r0 += vBloku) {
        if (!hlaseni(delkaHlavicky + r0 * delkaZaznamu)) break;
        const size_t kolik = std::min(vBloku, celych - r0);
        const size_t chceme = kolik * delkaZaznamu;
        size_t mame = 0;
        while (mame < chceme) {
            const ssize_t k = ::pread(fd, blok + mame, chceme - mame,
                                      off_t(delkaHlavicky + r0 * delkaZaznamu + mame));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break; // cut shorter while we read: keep what is whole
            mame += size_t(k);
        }
        const size_t celychVBloku = mame / delkaZaznamu;
        konec = celychVBloku < kolik;
        for (size_t i = 0; i < celychVBloku; ++i, ++zaznamu) {
            const char* z = blok + i * delkaZaznamu;
            if (*z == 0x1A) { // the end mark where a record would start
                konec = true;
                break;
            }
            if (*z == '*') continue; // a deleted record
            if (!c.RadekPevny(z) && chybnych++ == 0) prvni = r0 + i + 1;
        }
    }
    if (pocetHlavicka != zaznamu)
        PridejVynechani(d, DruhVynechani::PocetZaznamu, cesta, 0, zaznamu, pocetHlavicka);
    if (chybnych) PridejVynechani(d, DruhVynechani::ChybnyRadek, cesta, prvni, chybnych);
    c.Konec();
    return true;
}

bool VypadaJakoDBF(const TObsah& o) {
    if (o.velikost < 33) return false;
    const char* b = o.data.get();
    const size_t h = Le(b + 8, 2);
    return (b[0] & 0x07) == 3 && h >= 65 && h <= o.velikost && (h - 33) % 32 == 0 &&
           b[h - 1] == 0x0D;
}

// Rows put in the order of their X (a clock set back, a file of another
// day appended); stable, so equal times keep their order.
void SeradRadky(TDataArchivu& d) {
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

// The record of a file that gave nothing, and why.
TDataArchivu Nic(const std::string& cesta, DruhVynechani proc) {
    TDataArchivu d;
    d.Soubory.push_back(cesta);
    PridejVynechani(d, proc, cesta, 0, 0);
    return d;
}

TDataArchivu CtiJedenCely(const std::string& cesta, const RegionalSettings& rs,
                          const TNapovedaArchivu* napoveda, int64_t* zmeneno_ns,
                          const THlaseni& hlaseni) {
    TDataArchivu d;
    d.Soubory.push_back(cesta);
    // A table's header is at most 64 KiB; its records are read as they go.
    const std::string pripona = Pripona(cesta);
    const TObsah o = Nacti(cesta, hlaseni, pripona == ".dbf" ? size_t(65536 + 32) : SIZE_MAX);
    if (zmeneno_ns) *zmeneno_ns = o.zmeneno_ns;
    if (!o.ok) {
        PridejVynechani(d, DruhVynechani::NelzeOtevrit, cesta, 0, 0);
        return d;
    }
    bool precteno = false;
    if (pripona == ".dbf" || (pripona != ".txt" && pripona != ".csv" && VypadaJakoDBF(o)))
        precteno = CtiDBF(d, o, cesta, rs, hlaseni);
    if (!precteno && pripona != ".dbf") precteno = CtiText(d, o, cesta, rs, napoveda, hlaseni);
    if (!precteno || (d.X.empty() && o.velikostSouboru > 0 && !d.Vynechano.empty()))
        return Nic(cesta, DruhVynechani::NeniArchiv);
    return d;
}

// Whatever of the file was read is let go before the record that says so
// is made.
TDataArchivu CtiJeden(const std::string& cesta, const RegionalSettings& rs,
                      const TNapovedaArchivu* napoveda, int64_t* zmeneno_ns,
                      const THlaseni& hlaseni) {
    try {
        return CtiJedenCely(cesta, rs, napoveda, zmeneno_ns, hlaseni);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Nic(cesta, DruhVynechani::PrilisVelky);
}

uint64_t VelikostSouboru(const std::string& cesta) {
    struct stat st {};
    return ::stat(cesta.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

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
