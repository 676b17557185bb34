// The dBASE III table writer (version byte 3, no memo). Every field is 14
// characters; numbers are right-aligned text with "." as the decimal point.
//
// An append is ordered so that the table is valid at every instant:
//   1. the record without its leading deletion flag, then the new 0x1A end
//      mark, are written beyond the old end mark, which still closes the
//      table for any reader;
//   2. the deletion flag (a space) replaces the old end mark, which makes the
//      complete record visible;
//   3. only then does the header's record count (and date) grow: at once
//      without a sync table, after the record's sync with one.
// A failure at any step puts back what was there and cuts the file to its
// old length. The file steps are in archive/Soubor.cpp.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Pole.h"
#include "archive/Soubor.h"
#include "archive/TvarDBF.h"

using namespace archiv_detail;
using namespace tvar_dbf;

namespace {

struct TDBF_HlavickaPolozka {
    std::string Nazev;
    char Typ = 'N';
    uint32_t Poloha = 0;
    uint8_t Delka = SirkaPole;
    uint8_t PocetDM = 0;
};

int KanaluDBF(const TArchivDat& a) {
    return std::clamp(a.PocetKanalu, 1, MaxKanalu);
}

std::vector<TDBF_HlavickaPolozka> Polozky(const TArchivDat& a) {
    const int c = KanaluDBF(a);
    std::vector<TDBF_HlavickaPolozka> p;
    p.reserve(static_cast<size_t>(c) + 3 + 8);
    if (a.Volby & VolbaIndex) p.push_back({"INDEX", 'N'});
    if (a.Volby & VolbaDatum) p.push_back({"DATE", 'C'});
    if (a.Volby & VolbaCas) p.push_back({"TIME", 'C'});
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < c; b += 32)
            p.push_back({"ERR" + std::to_string(b) + "_" + std::to_string(b + 31), 'N'});
    for (int k = 0; k < c; ++k) {
        TDBF_HlavickaPolozka f{"CH" + std::to_string(k), 'N'};
        f.PocetDM = a.Vzorek.Desetiny[static_cast<size_t>(k)];
        p.push_back(std::move(f));
    }
    uint32_t poloha = 1;
    for (auto& f : p) {
        f.Poloha = poloha;
        poloha += SirkaPole;
    }
    return p;
}

size_t PocetPoli(const TArchivDat& a) {
    const int c = KanaluDBF(a);
    size_t f = static_cast<size_t>(c);
    if (a.Volby & VolbaIndex) ++f;
    if (a.Volby & VolbaDatum) ++f;
    if (a.Volby & VolbaCas) ++f;
    if (a.Volby & VolbaChyba) f += static_cast<size_t>((c + 31) / 32);
    return f;
}

// A channel value: its first 14 characters when it is that long, otherwise
// right-aligned; a decimal comma becomes the point dBASE numbers need.
void HodnotaDo(char* dst, std::string_view utf8) {
    std::string prevod;
    std::string_view cp = utf8;
    if (!JeAscii(utf8)) cp = prevod = DoKodoveStranky(utf8);
    const size_t n = cp.size() < SirkaPole ? cp.size() : SirkaPole;
    const size_t od = SirkaPole - n;
    std::memset(dst, ' ', od);
    for (size_t i = 0; i < n; ++i) {
        const char c = cp[i];
        dst[od + i] = c == ',' ? '.' : c;
    }
}

} // namespace

std::string HlavickaDBF(const TArchivDat& a, const CivilTime& dnes, uint32_t pocetZaznamu) {
    const auto pole = Polozky(a);
    const size_t f = pole.size();
    std::string h(DelkaHlavicky(f), '\0');
    h[0] = Verze;
    const auto datumAPocet = DatumAPocetDBF(DatumDBF(dnes), pocetZaznamu);
    std::copy(datumAPocet.begin(), datumAPocet.end(), h.begin() + PolohaDatumu);
    ZapisLe(h.data() + PolohaDelkyHlavicky, static_cast<uint32_t>(DelkaHlavicky(f)), 2);
    ZapisLe(h.data() + PolohaDelkyZaznamu, static_cast<uint32_t>(SirkaPole * f + 1), 2);
    for (size_t i = 0; i < f; ++i) {
        char* d = h.data() + DelkaHlavy + DelkaPopisu * i;
        std::memcpy(d, pole[i].Nazev.data(), std::min(pole[i].Nazev.size(), NejdelsiJmeno));
        d[PolohaTypu] = pole[i].Typ;
        ZapisLe(d + PolohaPole, pole[i].Poloha, 4);
        d[PolohaSirky] = static_cast<char>(pole[i].Delka);
        d[PolohaDesetin] = static_cast<char>(pole[i].PocetDM);
    }
    h.back() = KonecHlavicky;
    return h;
}

namespace {

// The record followed by the end mark that closes the table after it.
std::string ZaznamSKoncem(const TArchivDat& a) {
    const int c = KanaluDBF(a);
    const TVzorek& v = a.Vzorek;
    std::string r(SirkaPole * PocetPoli(a) + 2, ' ');
    r.back() = Konec;
    r.front() = Platny;
    char* p = r.data() + 1; // after the deletion flag
    if (a.Volby & VolbaIndex) {
        CisloVpravoDo(p, a.Ulozeno);
        p += SirkaPole;
    }
    if (a.Volby & VolbaDatum) {
        TextVpravoDo(p, v.Datum);
        p += SirkaPole;
    }
    if (a.Volby & VolbaCas) {
        TextVpravoDo(p, v.Cas);
        p += SirkaPole;
    }
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < c; b += 32) {
            CisloVpravoDo(p, ChyboveSlovo(a, b));
            p += SirkaPole;
        }
    for (int k = 0; k < c; ++k) {
        HodnotaDo(p, v.HodnotaS[static_cast<size_t>(k)]);
        p += SirkaPole;
    }
    return r;
}

} // namespace

std::string ZaznamDBF(const TArchivDat& a) {
    std::string r = ZaznamSKoncem(a);
    r.pop_back();
    return r;
}

std::string ZapisDBF(const TArchivDat& a) {
    return ZapisDBF(a, LocalNow());
}

std::string ZapisDBF(const TArchivDat& a, const CivilTime& dnes) {
    const std::string zaznam = ZaznamSKoncem(a);
    return PripojZaznamDBF(
               a, zaznam, [&] { return HlavickaDBF(a, dnes, 1); }, dnes)
               ? std::string()
               : std::string(ChybaZapisu);
}

bool PoleDBFOdpovidaji(const std::string& path, const TArchivDat& a) {
    const std::string vzor = HlavickaDBF(a, CivilTime{}, 0);
    // The header and at least the end mark after it.
    std::ifstream f(path, std::ios::binary);
    std::string hlavicka(vzor.size() + 1, '\0');
    if (!f.read(hlavicka.data(), static_cast<std::streamsize>(hlavicka.size()))) return false;
    // The update date and the record count and each field's decimals
    // belong to the file's history, not to its layout.
    for (size_t i = 0; i < vzor.size(); ++i) {
        const bool datumAPocet = i >= PolohaDatumu && i < PolohaPoctu + 4;
        const bool desetiny = i >= DelkaHlavy && i + 1 < vzor.size() &&
                              (i - DelkaHlavy) % DelkaPopisu == PolohaDesetin;
        if (!datumAPocet && !desetiny && hlavicka[i] != vzor[i]) return false;
    }
    return true;
}
