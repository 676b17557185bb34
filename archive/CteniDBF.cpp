// The reader of dBASE III tables: the layout from the header's field
// descriptors, the records read in blocks and each field where it stands.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "archive/CteniSouboru.h"
#include "archive/TvarDBF.h"

using namespace tvar_dbf;

namespace archiv_cteni {

namespace {

// What the header says of the table.
struct TTabulka {
    uint32_t pocetHlavicka = 0; // the records it counts
    size_t delkaHlavicky = 0, delkaZaznamu = 0;
    std::vector<std::string> jmena;
    std::vector<std::pair<size_t, size_t>> polohy; // each field's start in a record, width
};

// Nothing for a header that no table of this program or of dBASE III has.
std::optional<TTabulka> Tabulka(const TObsah& hlava) {
    const char* b = hlava.data.get();
    if (hlava.velikost < NejkratsiHlavicka || (b[0] & 0x07) != Verze) return std::nullopt;
    TTabulka t;
    t.pocetHlavicka = CtiLe(b + PolohaPoctu, 4);
    t.delkaHlavicky = CtiLe(b + PolohaDelkyHlavicky, 2);
    t.delkaZaznamu = CtiLe(b + PolohaDelkyZaznamu, 2);
    if (t.delkaHlavicky < NejkratsiHlavicka || t.delkaHlavicky > hlava.velikost ||
        t.delkaZaznamu < 1)
        return std::nullopt;
    size_t poloha = 1; // after the deletion flag
    for (size_t p = DelkaHlavy; p + DelkaPopisu <= t.delkaHlavicky && b[p] != KonecHlavicky;
         p += DelkaPopisu) {
        const char* jmeno = b + p;
        const size_t delka = static_cast<unsigned char>(b[p + PolohaSirky]);
        if (delka == 0) return std::nullopt; // the writer makes no field without a width
        t.jmena.emplace_back(jmeno, strnlen(jmeno, DelkaJmena));
        t.polohy.emplace_back(poloha, delka);
        poloha += delka;
    }
    if (t.jmena.empty() || poloha != t.delkaZaznamu) return std::nullopt;
    return t;
}

} // namespace

// The records are read in blocks of about 256 KiB into one buffer: a table
// is twice the size of the same CSV, and bytes that stay in the cache cost
// less than a buffer of the whole file.
bool CtiDBF(TDataArchivu& d, const TObsah& hlava, const std::string& cesta,
            const RegionalSettings& rs, const THlaseni& hlaseni) {
    const std::optional<TTabulka> t = Tabulka(hlava);
    if (!t) return false;
    const size_t delkaHlavicky = t->delkaHlavicky, delkaZaznamu = t->delkaZaznamu;
    const TZavri soubor{::open(cesta.c_str(), O_RDONLY | O_CLOEXEC)};
    const int fd = soubor.fd;
    if (fd < 0) return false;

    Ctenar c(d, rs, cesta, hlaseni);
    if (!c.RozlozeniZeJmen(t->jmena)) return false;
    // Every field is at least one byte wide: the records bound the columns.
    const size_t n = hlava.velikostSouboru;
    const size_t data = n - delkaHlavicky;
    const size_t celych = data / delkaZaznamu;
    c.Kapacita(celych);
    c.PevnaPole(t->polohy);

    // The table ends with 0x1A; anything else after the last whole record
    // is a record cut short.
    const size_t zbytek = data - celych * delkaZaznamu;
    char posledni = 0;
    const bool znackaKonce =
        zbytek == 1 && ::pread(fd, &posledni, 1, off_t(n - 1)) == 1 && posledni == Konec;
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
            if (*z == Konec) { // the end mark where a record would start
                konec = true;
                break;
            }
            if (*z == Smazany) continue;
            if (!c.RadekPevny(z) && chybnych++ == 0) prvni = r0 + i + 1;
        }
    }
    if (t->pocetHlavicka != zaznamu)
        PridejVynechani(d, DruhVynechani::PocetZaznamu, cesta, 0, zaznamu, t->pocetHlavicka);
    if (chybnych) PridejVynechani(d, DruhVynechani::ChybnyRadek, cesta, prvni, chybnych);
    c.Konec();
    return true;
}

bool VypadaJakoDBF(const TObsah& o) {
    if (o.velikost < NejkratsiHlavicka) return false;
    const char* b = o.data.get();
    const size_t h = CtiLe(b + PolohaDelkyHlavicky, 2);
    return (b[0] & 0x07) == Verze && h >= DelkaHlavicky(1) && h <= o.velikost &&
           (h - NejkratsiHlavicka) % DelkaPopisu == 0 && b[h - 1] == KonecHlavicky;
}

// The records the header counts are on the disk whole: the writer counts a
// record only once its deletion flag is written, and that only once its data
// is. Past the count are the records a power cut may have left unsynced;
// they are read forward as the whole reading reads them, up to an end mark
// where a record would start. Without a sample there, the counted records
// are read backward from the last one, a block at a time, to the first
// sample, below the first end mark of the block it is in. An end mark in the
// counted records further down (which the writer never leaves) is not looked
// for in a table of more than a few blocks.
std::optional<uint64_t> PosledniIndexDBF(const TObsah& hlava, const std::string& cesta,
                                         const RegionalSettings& rs) {
    const std::optional<TTabulka> t = Tabulka(hlava);
    if (!t) return std::nullopt;
    const TZavri soubor{::open(cesta.c_str(), O_RDONLY | O_CLOEXEC)};
    if (soubor.fd < 0) return std::nullopt;
    TDataArchivu d;
    Ctenar c(d, rs, cesta, THlaseni{});
    if (!c.RozlozeniZeJmen(t->jmena)) return std::nullopt;
    c.PevnaPole(t->polohy);

    const size_t delka = t->delkaZaznamu;
    const size_t celych = (hlava.velikostSouboru - t->delkaHlavicky) / delka;
    const size_t vBloku = std::max<size_t>(1, Blok_B / delka);
    std::string blok;
    // Records [r0, r0 + kolik) into the block; how many came whole.
    auto cti = [&](size_t r0, size_t kolik) {
        if (!CtiCast(soubor.fd, t->delkaHlavicky + uint64_t(r0) * delka, kolik * delka, blok))
            return size_t(0);
        return blok.size() / delka;
    };

    // A table of a few blocks is read forward whole, exactly as the whole
    // reading reads it.
    const size_t zapocteno = celych <= 4 * vBloku ? 0 : std::min<size_t>(t->pocetHlavicka, celych);
    bool konec = false;
    for (size_t r0 = zapocteno; r0 < celych && !konec; r0 += vBloku) {
        const size_t kolik = std::min(vBloku, celych - r0);
        const size_t mame = cti(r0, kolik);
        konec = mame < kolik;
        for (size_t i = 0; i < mame && !konec; ++i) {
            const char* z = blok.data() + i * delka;
            konec = *z == Konec;
            if (!konec && *z != Smazany) c.RadekPevny(z);
        }
    }
    if (c.Radku() > 0) return d.PosledniIndex;

    for (size_t r1 = zapocteno; r1 > 0;) {
        const size_t r0 = r1 > vBloku ? r1 - vBloku : 0;
        const size_t mame = cti(r0, r1 - r0);
        // Below the block's first end mark, if it has one.
        size_t i = 0;
        while (i < mame && blok[i * delka] != Konec)
            ++i;
        while (i-- > 0) {
            const char* z = blok.data() + i * delka;
            if (*z != Smazany && c.RadekPevny(z)) return d.PosledniIndex;
        }
        r1 = r0;
    }
    return uint64_t(0);
}

} // namespace archiv_cteni
