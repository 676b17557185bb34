// The reader of text (fixed-width columns, tab-separated) and CSV (";")
// archives: the two differ only in the separator. The lines are counted
// first so that every column is sized once, and each field is parsed where
// it stands in the file's bytes.

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "archive/CteniSouboru.h"
#include "task/Cp1250.h"

namespace archiv_cteni {

namespace {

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

} // namespace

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
        if (c.MaRozlozeni() && c.Radek(f.p.size(), f.p.data())) continue;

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
            if (c.Radek(f.p.size(), f.p.data())) continue;
        }
        if (chybnych++ == 0) prvniChybny = cislo;
    }
    if (chybnych > 0) PridejVynechani(d, DruhVynechani::ChybnyRadek, cesta, prvniChybny, chybnych);
    c.Konec();
    return true;
}

namespace {

// Where the first line that is not empty ends in `b` (after its line end):
// that line decides the file's layout (a header, or the first sample read by
// the hint or by its shapes) and, in a file of another extension, its
// separator. npos when `b` ends before it.
size_t KonecPrvnihoRadku(std::string_view b) {
    size_t z = b.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (z < b.size()) {
        const size_t e = b.find('\n', z);
        if (e == std::string_view::npos) break;
        std::string_view r = b.substr(z, e - z);
        if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
        if (!Orez(r).empty()) return e + 1;
        z = e + 1;
    }
    return std::string_view::npos;
}

// What the whole reading gives for a file of these bytes.
struct TCteni {
    bool prijato = false; // false: refused
    size_t radku = 0;
    uint64_t index = 0;
};
TCteni CtiBajty(std::string_view bajty, const std::string& cesta, const RegionalSettings& rs,
                const TNapovedaArchivu* napoveda) {
    TObsah o;
    o.data.reset(new char[bajty.size() + 1]);
    std::memcpy(o.data.get(), bajty.data(), bajty.size());
    o.data[bajty.size()] = '\0';
    o.velikost = o.velikostSouboru = bajty.size();
    o.ok = true;
    TDataArchivu d;
    TCteni v;
    v.prijato = CtiText(d, o, cesta, rs, napoveda, THlaseni{});
    v.radku = d.X.size();
    v.index = d.PosledniIndex;
    return v;
}

} // namespace

// The file's first line and its last lines are read as one file: the lines
// before them can only have been earlier samples. The end is read backward
// in blocks, a window doubled until it holds a sample (a damaged or torn end
// takes more), so that the lines are parsed at most about twice. A header
// line inside the file that the window does not hold is not seen: its lines
// are read by the first line's layout, which a second run appended under
// another layout can make differ from the whole reading.
uint64_t PosledniIndexTextu(const TObsah& hlava, const std::string& cesta,
                            const RegionalSettings& rs, const TNapovedaArchivu* napoveda) {
    const std::string_view zacatek(hlava.data.get(), hlava.velikost);
    const size_t prvni = KonecPrvnihoRadku(zacatek);
    const uint64_t velikost = hlava.velikostSouboru;
    std::string vse;
    if (prvni == std::string_view::npos || hlava.velikost == velikost) {
        // All of it is the first line, or all of it is here.
        if (hlava.velikost < velikost) {
            const TObsah o = Nacti(cesta, THlaseni{});
            vse.assign(o.data.get(), o.ok ? o.velikost : 0);
        } else {
            vse.assign(zacatek);
        }
        const TCteni r = CtiBajty(vse, cesta, rs, napoveda);
        return r.prijato ? r.index : 0;
    }
    const TCteni hlavni = CtiBajty(zacatek.substr(0, prvni), cesta, rs, napoveda);
    if (!hlavni.prijato) return 0;

    const TZavri soubor{::open(cesta.c_str(), O_RDONLY | O_CLOEXEC)};
    if (soubor.fd < 0) return 0;
    std::string konec, blok; // the bytes [od, velikost) of the file
    uint64_t od = velikost;
    uint64_t index = 0;
    for (uint64_t okno = kBlokKonce_B;; okno *= 2) {
        const uint64_t novyOd = velikost - prvni > okno ? velikost - okno : prvni;
        // The new part of the window a block at a time, put before the
        // part read already in one go.
        std::string novy;
        novy.reserve(size_t(od - novyOd));
        for (uint64_t k = novyOd; k < od; k += kBlokKonce_B) {
            const size_t chceme = size_t(std::min<uint64_t>(kBlokKonce_B, od - k));
            if (!CtiCast(soubor.fd, k, chceme, blok) || blok.size() != chceme)
                return 0; // changed under us: no index to go on from
            novy += blok;
        }
        konec.insert(0, novy);
        od = novyOd;
        // A whole line starts after the first line end, unless the window
        // reached the first line.
        const size_t z = od == prvni ? 0 : konec.find('\n');
        if (z != std::string::npos) {
            vse.assign(zacatek.substr(0, prvni));
            vse.append(konec, od == prvni ? 0 : z + 1);
            const TCteni r = CtiBajty(vse, cesta, rs, napoveda);
            index = r.index;
            if (r.radku > hlavni.radku) break;
        }
        if (od == prvni) break;
    }
    return index;
}

} // namespace archiv_cteni
