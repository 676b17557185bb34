// The dBASE III table writer (version byte 3, no memo). Every field is 14
// characters; numbers are right-aligned text with "." as the decimal point.
//
// An append is ordered so that the table is valid at every instant:
//   1. the record without its leading deletion flag, then the new 0x1A end
//      mark, are written beyond the old end mark, which still closes the
//      table for any reader;
//   2. the deletion flag (a space) replaces the old end mark, which makes the
//      complete record visible;
//   3. only then does the header's record count (and date) grow.
// A failure at any step puts back what was there and cuts the file to its
// old length.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/Archiv.h"
#include "archive/Pole.h"
#include "archive/Soubor.h"

using namespace archiv_detail;

namespace {

constexpr char Konec = 0x1A;
constexpr char KonecHlavicky = 0x0D;
constexpr size_t DelkaHlavy = 32;
constexpr size_t DelkaPopisu = 32;

struct TDBF_HlavickaPolozka {
    std::string Nazev;
    char Typ = 'N';
    uint32_t Poloha = 0;
    uint8_t Delka = SirkaPole;
    uint8_t PocetDM = 0;
};

int KanaluDBF(const TArchivDat& a) { return std::clamp(a.PocetKanalu, 1, MaxKanalu); }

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

void Le16(char* p, uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}
void Le32(char* p, uint32_t v) {
    Le16(p, v);
    Le16(p + 2, v >> 16);
}
uint32_t CtiLe16(const unsigned char* p) { return p[0] | (uint32_t{p[1]} << 8); }

// Bytes 1..7 of the header: date of the last update and the record count.
void DatumAPocet(char* p, const CivilTime& dnes, uint32_t pocet) {
    p[0] = static_cast<char>(((dnes.year % 100) + 100) % 100);
    p[1] = static_cast<char>(dnes.month);
    p[2] = static_cast<char>(dnes.day);
    Le32(p + 3, pocet);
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

bool CtiVse(int fd, unsigned char* buf, size_t size, long long offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, buf, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            ZapamatujChybu(errno);
            return false;
        }
        if (n == 0) {
            ZapamatujChybu(ChybaStruktury);
            return false;
        }
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Appends one record (given with the new end mark after it) to an existing
// table; the file is left as it was when any step fails.
bool PripojZaznam(int fd, const std::string& zaznamSKoncem, const CivilTime& dnes) {
    const size_t delka = zaznamSKoncem.size() - 1;
    unsigned char hlava[DelkaHlavy];
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ZapamatujChybu(errno);
        return false;
    }
    if (!CtiVse(fd, hlava, sizeof hlava, 0)) return false;
    const long long velikost = st.st_size;
    const long long delkaHlavicky = CtiLe16(hlava + 8);
    const long long delkaZaznamu = CtiLe16(hlava + 10);
    // A table of another record layout (made under another task) would be
    // misread by every reader from this record on: leave it alone.
    if (delkaZaznamu != static_cast<long long>(delka) || delkaHlavicky < 33 ||
        velikost < delkaHlavicky) {
        ZapamatujChybu(ChybaStruktury);
        return false;
    }
    // The records the file really holds; the end mark (or, after an outside
    // fault, the torn rest of a record) follows them and is written over.
    const long long zaznamu = (velikost - delkaHlavicky) / delkaZaznamu;
    if (zaznamu >= UINT32_MAX) {
        ZapamatujChybu(EFBIG);
        return false;
    }
    const long long poloha = delkaHlavicky + zaznamu * delkaZaznamu;
    const size_t zbytek = static_cast<size_t>(velikost - poloha);
    std::string puvodni(zbytek, '\0');
    if (zbytek > 1 && !CtiVse(fd, reinterpret_cast<unsigned char*>(puvodni.data()), zbytek, poloha))
        return false;
    // A one-byte tail is the end mark; it is not read back for every append.
    // Should it have been anything else, a failed append puts an end mark
    // there, which is what the table needed anyway.
    if (zbytek == 1) puvodni[0] = Konec;

    auto vrat = [&] {
        if (zbytek > 0) ZapisVseNa(fd, puvodni.data(), 1, poloha);
        while (::ftruncate(fd, static_cast<off_t>(velikost)) != 0 && errno == EINTR) {
        }
        if (zbytek > 1) ZapisVseNa(fd, puvodni.data(), zbytek, poloha);
        ZapisVseNa(fd, reinterpret_cast<const char*>(hlava) + 1, 7, 1);
    };

    if (!ZapisVseNa(fd, zaznamSKoncem.data() + 1, delka, poloha + 1)) {
        vrat();
        return false;
    }
    if (!ZapisVseNa(fd, zaznamSKoncem.data(), 1, poloha)) {
        vrat();
        return false;
    }
    char dp[7];
    DatumAPocet(dp, dnes, static_cast<uint32_t>(zaznamu + 1));
    if (!ZapisVseNa(fd, dp, sizeof dp, 1)) {
        vrat();
        return false;
    }
    return true;
}

}  // namespace

std::string HlavickaDBF(const TArchivDat& a, const CivilTime& dnes, uint32_t pocetZaznamu) {
    const auto pole = Polozky(a);
    const size_t f = pole.size();
    std::string h(DelkaHlavy + DelkaPopisu * f + 1, '\0');
    h[0] = 3;
    DatumAPocet(h.data() + 1, dnes, pocetZaznamu);
    Le16(h.data() + 8, static_cast<uint32_t>(DelkaPopisu * f + 33));
    Le16(h.data() + 10, static_cast<uint32_t>(SirkaPole * f + 1));
    for (size_t i = 0; i < f; ++i) {
        char* d = h.data() + DelkaHlavy + DelkaPopisu * i;
        std::memcpy(d, pole[i].Nazev.data(), std::min<size_t>(pole[i].Nazev.size(), 10));
        d[11] = pole[i].Typ;
        Le32(d + 12, pole[i].Poloha);
        d[16] = static_cast<char>(pole[i].Delka);
        d[17] = static_cast<char>(pole[i].PocetDM);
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
    char* p = r.data() + 1;  // after the deletion flag: a space, record in use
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

}  // namespace

std::string ZaznamDBF(const TArchivDat& a) {
    std::string r = ZaznamSKoncem(a);
    r.pop_back();
    return r;
}

std::string ZapisDBF(const TArchivDat& a) { return ZapisDBF(a, LocalNow()); }

std::string ZapisDBF(const TArchivDat& a, const CivilTime& dnes) {
    const std::string zaznam = ZaznamSKoncem(a);
    const std::string& path = a.JmenoAktualni;
    for (int pokus = 0; pokus < 2; ++pokus) {
        const int fd = OtevriSoubor(path, O_RDWR);
        if (fd >= 0) {
            bool ok = PripojZaznam(fd, zaznam, dnes);
            if (::close(fd) != 0 && ok) {
                ZapamatujChybu(errno);
                ok = false;
            }
            return ok ? std::string() : std::string(ChybaZapisu);
        }
        if (errno != ENOENT) break;
        // A new table is written whole in one go: header, the first record
        // and the end mark, byte for byte what creating it empty and then
        // appending would give.
        std::string obsah = HlavickaDBF(a, dnes, 1);
        obsah += zaznam;
        bool existovala = false;
        if (VytvorSObsahem(path, obsah, &existovala)) return {};
        if (!existovala) break;
    }
    return std::string(ChybaZapisu);
}

bool PoleDBFOdpovidaji(const std::string& path, const TArchivDat& a) {
    const std::string vzor = HlavickaDBF(a, CivilTime{}, 0);
    const int fd = OtevriSoubor(path, O_RDONLY);
    if (fd < 0) return false;
    std::string hlavicka(vzor.size(), '\0');
    struct stat st;
    const bool precteno =
        ::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(vzor.size()) &&
        CtiVse(fd, reinterpret_cast<unsigned char*>(hlavicka.data()), hlavicka.size(), 0);
    ::close(fd);
    if (!precteno) return false;
    // The update date and the record count (bytes 1 to 7) and each field's
    // decimals belong to the file's history, not to its layout.
    for (size_t i = 0; i < vzor.size(); ++i) {
        const bool datumAPocet = i >= 1 && i <= 7;
        const bool desetiny =
            i >= DelkaHlavy && i + 1 < vzor.size() && (i - DelkaHlavy) % DelkaPopisu == 17;
        if (!datumAPocet && !desetiny && hlavicka[i] != vzor[i]) return false;
    }
    return true;
}
