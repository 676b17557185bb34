// The columns of one file's reading, the file's bytes and the memory a
// reading may take: what the readers of all formats share.

#include "archive/CteniSouboru.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "task/Uloha.h"

namespace archiv_cteni {

namespace {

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

// Digits after the decimal separator of a number text.
int Desetinnych(std::string_view p) {
    const size_t t = p.find_first_of(".,");
    if (t == std::string_view::npos) return 0;
    int n = 0;
    for (size_t i = t + 1; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i)
        ++n;
    return n;
}

} // namespace

void VelkeStranky(void* p, size_t bajtu) {
    constexpr uintptr_t k2M = uintptr_t(2) << 20;
    if (bajtu < 2 * k2M) return;
    const uintptr_t od = (reinterpret_cast<uintptr_t>(p) + k2M - 1) & ~(k2M - 1);
    const uintptr_t po = (reinterpret_cast<uintptr_t>(p) + bajtu) & ~(k2M - 1);
    if (po > od) ::madvise(reinterpret_cast<void*>(od), po - od, MADV_HUGEPAGE);
}

void THlaseni::Pamet(uint64_t bajtu) const {
    const uint64_t mez = postup && postup->MezPameti_B ? postup->MezPameti_B : PolovinaPameti();
    if (bajtu > mez || drzeno_B > mez - bajtu) throw std::bad_alloc();
}

// The file's first `nejvic` bytes (all of it by default).
TObsah Nacti(const std::string& cesta, const THlaseni& hlaseni, size_t nejvic) {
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

TZavri::~TZavri() {
    if (fd >= 0) ::close(fd);
}

bool CtiCast(int fd, uint64_t od, size_t bajtu, std::string& cil) {
    cil.resize(bajtu);
    size_t mame = 0;
    while (mame < bajtu) {
        const ssize_t r = ::pread(fd, cil.data() + mame, bajtu - mame, off_t(od + mame));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break; // cut shorter while we read: take what there is
        mame += size_t(r);
    }
    cil.resize(mame);
    return true;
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
                     uint64_t pocet, uint64_t udaj) {
    d.Vynechano.push_back({druh, soubor, radek, pocet, udaj});
}

bool JeChybovySloupec(const std::string& jmeno) {
    return (jmeno.rfind("Chyba", 0) == 0 && jmeno.find('-') != std::string::npos) ||
           (jmeno.rfind("ERR", 0) == 0 && jmeno.find('_') != std::string::npos);
}

uint64_t VelikostSouboru(const std::string& cesta) {
    struct stat st {};
    return ::stat(cesta.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

TDataArchivu Nic(const std::string& cesta, DruhVynechani proc) {
    TDataArchivu d;
    d.Soubory.push_back(cesta);
    PridejVynechani(d, proc, cesta, 0, 0);
    return d;
}

// ---------------------------------------------------------------------------
// The columns of one file

// Room for `radku` rows in every column.
void Ctenar::Kapacita(size_t radku) {
    if (radku <= m_kapacita) return;
    m_hlaseni.Pamet(uint64_t(radku) * (1 + m_d.Kanaly.size()) * sizeof(double));
    m_kapacita = radku;
    Zvetsi(m_d.X, radku);
    for (TKanalArchivu& k : m_d.Kanaly)
        Zvetsi(k.Hodnoty, radku);
    Cile();
    Rychle();
}

// The columns from header names (UTF-8, trimmed), in file order. False
// for a header that would bring the channels over a task's count: the
// file's first header refuses the file, a later one is a damaged line
// and the layout stays.
bool Ctenar::RozlozeniZeJmen(const std::vector<std::string>& jmena) {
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
void Ctenar::RozlozeniZVoleb(uint32_t volby, int kanalu, int prvniKanal) {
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

// Fields right-aligned in a fixed width (DBF): where each column's field
// starts in a record and how wide it is, in the order of the layout.
void Ctenar::PevnaPole(std::vector<std::pair<size_t, size_t>> pole) {
    m_vpravo = true;
    m_pevna = std::move(pole);
    m_tvary.assign(m_pevna.size(), TTvarCisla{});
    Rychle();
}

// One sample from its fields; false (and nothing kept) when the fields
// do not fit the layout. `pole(i)` gives field i, one after another.
bool Ctenar::Radek(size_t pocetPoli, const std::string_view* pole) {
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
        const std::string_view p = pole[i];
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
bool Ctenar::RadekPevny(const char* z) {
    const auto* const f = m_pevna.data();
    const size_t n = m_pevna.size();
    auto obecne = [&] {
        m_polePevna.clear();
        for (size_t i = 0; i < n; ++i)
            m_polePevna.emplace_back(z + f[i].first, f[i].second);
        return Radek(n, m_polePevna.data());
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
void Ctenar::Konec() {
    Zkrat(m_d.X, m_radek);
    for (TKanalArchivu& k : m_d.Kanaly)
        Zkrat(k.Hodnoty, m_radek);
    if (m_osaPorusena) {
        m_d.Osa = OsaArchivu::Radek;
        for (size_t r = 0; r < m_radek; ++r)
            m_d.X[r] = double(r + 1);
    }
}

// The row just read counts, with its time axis value.
void Ctenar::Pridej(int64_t dny, double cas, uint64_t index) {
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
void Ctenar::Cile() {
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
void Ctenar::Rychle() {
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

void Ctenar::Hotovo() {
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
uint32_t Ctenar::Kanal(const std::string& jmeno, int vyskyt) {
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
bool Ctenar::DatumPevne(const char* p, size_t delka, int64_t& dny) {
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

bool Ctenar::Datum(std::string_view p, int64_t& dny) {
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

} // namespace archiv_cteni
