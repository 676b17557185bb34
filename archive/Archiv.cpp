#include "archive/Archiv.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "archive/Pole.h"
#include "archive/Soubor.h"
#include "archive/Synchronizace.h"
#include "task/Cp1250.h"

namespace archiv_detail {

std::string DoKodoveStranky(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c >= 0x80) return Utf8ToCp1250(utf8);
    return std::string(utf8);
}

void PridejZarovnaneVlevo(std::string& out, std::string_view cp) {
    size_t n = std::min(cp.size(), SirkaPole);
    out.append(cp.data(), n);
    out.append(SirkaPole - n, ' ');
}

} // namespace archiv_detail

namespace {

// The file number of the cycle: at least three digits (000, 007, 042, 999).
std::string CisloTriMista(int32_t n) {
    std::string s = std::to_string(n);
    if (n < 100) s.insert(s.begin(), '0');
    if (n < 10) s.insert(s.begin(), '0');
    return s;
}

std::string_view PriponaProTyp(TArchivDat& a) {
    if (a.TypSouboru < 0 || a.TypSouboru > 2) a.TypSouboru = 0;
    return PriponySouboru[static_cast<size_t>(a.TypSouboru)];
}

// From the last dot on, lower case; empty when the name has no dot.
std::string PriponaJmena(std::string_view jmeno) {
    size_t p = jmeno.rfind('.');
    if (p == std::string_view::npos) return {};
    std::string ext(jmeno.substr(p));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

void Dve(std::string& out, unsigned v) {
    v %= 100;
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

} // namespace

void PripravArchiv(TArchivDat& a, const TCFG& cfg) {
    a.TypArchivu = cfg.TypArchivu;
    a.AdresarArchivu = cfg.AdresarArchivu;
    a.JmenoSouboru = cfg.JmenoSouboru;
    a.PrefixSouboru = cfg.PrefixSouboru;
    a.TypSouboru = cfg.TypSouboru;
    a.PocetSouboru = cfg.PocetSouboru;
    a.PocetZaznamuS = cfg.PocetZaznamuS;
    a.Volby = static_cast<uint32_t>(cfg.Volby);
    a.PocetKanalu = cfg.PocetKanalu;
    a.KodovaniArchivu = cfg.KodovaniArchivu;
    a.JmenoAktualni = cfg.JmenoSouboru;
    // A number no file, hour, day or month can have, so the first sample
    // always begins a new file; kept inside int32 for any task value.
    a.CisloAktualni = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{cfg.PocetSouboru} + 1000, 1000, INT32_MAX));
    a.ZaznamAktualni =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{cfg.PocetZaznamuS} + 1, 1, INT32_MAX));
    a.Ulozeno = 0;
}

std::string JmenoPodleCasu(const TArchivDat& a) {
    const auto& t = a.Vzorek.DatumCas;
    std::string s = a.PrefixSouboru;
    Dve(s, t[DC_Rok]);
    Dve(s, t[DC_Mesic]);
    Dve(s, t[DC_Den]);
    s += '_';
    Dve(s, t[DC_Hodina]);
    Dve(s, t[DC_Minuta]);
    Dve(s, t[DC_Sekunda]);
    return s;
}

void OznacVzorek(TVzorek& v, const CivilTime& t, const RegionalSettings& rs) {
    v.DatumCas = {static_cast<uint16_t>(t.year),       static_cast<uint16_t>(t.month),
                  static_cast<uint16_t>(t.day),        static_cast<uint16_t>(t.hour),
                  static_cast<uint16_t>(t.minute),     static_cast<uint16_t>(t.second),
                  static_cast<uint16_t>(t.millisecond)};
    v.Datum = FormatShortDate(rs, t);
    std::string c;
    Dve(c, static_cast<unsigned>(t.hour));
    c += rs.timeSeparator;
    Dve(c, static_cast<unsigned>(t.minute));
    c += rs.timeSeparator;
    Dve(c, static_cast<unsigned>(t.second));
    c += '.';
    unsigned ms = static_cast<unsigned>(t.millisecond) % 1000;
    c += static_cast<char>('0' + ms / 100);
    Dve(c, ms % 100);
    v.Cas = std::move(c);
}

namespace {
// Rotation and the writer; ArchivujVzorek wraps it with the cause of a failure.
std::string Zapis(TArchivDat& a, const CivilTime& dnes);
} // namespace

std::string ArchivujVzorek(TArchivDat& a) {
    return ArchivujVzorek(a, LocalNow());
}

std::string ArchivujVzorek(TArchivDat& a, const CivilTime& dnes) {
    archiv_detail::ZapomenChybu();
    std::string chyba = Zapis(a, dnes);
    if (chyba.empty())
        a.PricinaChyby.clear();
    else
        a.PricinaChyby = archiv_detail::PopisChyby(a.JmenoAktualni);
    if (a.Synchronizace && chyba.empty()) {
        // Data of earlier samples that did not reach the disk: as lost as a
        // failed write, until the next round gets them there.
        const std::vector<std::string> synchronizace = a.Synchronizace->VezmiChyby();
        if (!synchronizace.empty()) {
            chyba = ChybaZapisu;
            a.PricinaChyby = synchronizace.back();
        }
    }
    return chyba;
}

namespace {

std::string Zapis(TArchivDat& a, const CivilTime& dnes) {
    ++a.Ulozeno;
    std::string ext;
    switch (a.TypArchivu) {
    case 1: {
        ext = PriponaProTyp(a);
        if (a.ZaznamAktualni >= a.PocetZaznamuS) {
            a.ZaznamAktualni = 0;
            if (a.CisloAktualni < INT32_MAX) ++a.CisloAktualni;
            if (a.CisloAktualni >= a.PocetSouboru) a.CisloAktualni = 0;
            a.JmenoAktualni =
                a.AdresarArchivu + a.PrefixSouboru + CisloTriMista(a.CisloAktualni) + ext;
            // Every file of the cycle starts empty; a failed delete only
            // means the writer appends to what it finds.
            archiv_detail::SmazSoubor(a, a.JmenoAktualni);
        }
        if (a.ZaznamAktualni < INT32_MAX) ++a.ZaznamAktualni;
        break;
    }
    case 2:
    case 3:
    case 4: {
        ext = PriponaProTyp(a);
        const size_t idx = a.TypArchivu == 2 ? DC_Hodina : a.TypArchivu == 3 ? DC_Den : DC_Mesic;
        const int32_t cast = a.Vzorek.DatumCas[idx];
        if (cast != a.CisloAktualni) {
            a.CisloAktualni = cast;
            a.JmenoAktualni = a.AdresarArchivu + JmenoPodleCasu(a) + ext;
        }
        break;
    }
    default:
        // Scheme 0, and any scheme number outside the table, keep one file.
        ext = PriponaJmena(a.JmenoSouboru);
        a.JmenoAktualni = a.AdresarArchivu + a.JmenoSouboru;
        break;
    }
    if (ext == ".csv") return ZapisCSV(a);
    if (ext == ".dbf") return ZapisDBF(a, dnes);
    return ZapisTXT(a);
}

} // namespace

bool JmenoTabulkyDBF(std::string_view jmeno) {
    return PriponaJmena(jmeno) == ".dbf";
}
