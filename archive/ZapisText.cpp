// The fixed-width text writer and the CSV writer. Both files are Windows-1250
// with CR LF line ends; the first line is an optional header.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "archive/Archiv.h"
#include "archive/Pole.h"
#include "archive/Soubor.h"

using namespace archiv_detail;

namespace {

int Kanalu(const TArchivDat& a) { return std::clamp(a.PocetKanalu, 0, MaxKanalu); }

std::string JmenoChyby(int b) { return "Chyba" + std::to_string(b) + "-" + std::to_string(b + 31); }

std::string JmenoKanaluVZahlavi(const TArchivDat& a, int k, char nahradit) {
    const std::string& n = a.Vzorek.Nazev[static_cast<size_t>(k)];
    std::string s = n.empty() ? "Ch" + std::to_string(k) : DoKodoveStranky(n);
    for (char& c : s)
        if (c == nahradit) c = ' ';
    return s;
}

}  // namespace

uint32_t ChyboveSlovo(const TArchivDat& a, int b) {
    uint32_t w = 0;
    const int n = std::clamp(a.PocetKanalu, 0, MaxKanalu);
    for (int j = 0; j < 32 && b + j < n; ++j)
        if (b + j >= 0 && a.Vzorek.Status[static_cast<size_t>(b + j)] != 0) w |= uint32_t{1} << j;
    return w;
}

std::string RadekZahlaviTXT(const TArchivDat& a) {
    std::string s;
    const int n = Kanalu(a);
    if (a.Volby & VolbaIndex) s += "Index       \t";
    if (a.Volby & VolbaDatum) s += "Datum       \t";
    if (a.Volby & VolbaCas) s += DoKodoveStranky("Čas         \t");
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32) {
            PridejZarovnaneVlevo(s, JmenoChyby(b));
            s += '\t';
        }
    for (int k = 0; k < n; ++k) {
        PridejZarovnaneVlevo(s, JmenoKanaluVZahlavi(a, k, '\t'));
        if (k + 1 < n) s += '\t';
    }
    return s;
}

std::string RadekVzorkuTXT(const TArchivDat& a) {
    // Every field is exactly 14 characters and a tab follows all but the
    // last, so the line has a fixed length and each field a fixed place.
    const int n = Kanalu(a);
    const TVzorek& v = a.Vzorek;
    size_t pole = static_cast<size_t>(n);
    if (a.Volby & VolbaIndex) ++pole;
    if (a.Volby & VolbaDatum) ++pole;
    if (a.Volby & VolbaCas) ++pole;
    if (a.Volby & VolbaChyba) pole += static_cast<size_t>((n + 31) / 32);
    if (pole == 0) return {};
    std::string s(15 * pole - 1, '\t');
    char* p = s.data();
    if (a.Volby & VolbaIndex) {
        CisloVlevoDo(p, a.Ulozeno);
        p += 15;
    }
    if (a.Volby & VolbaDatum) {
        TextVlevoDo(p, v.Datum);
        p += 15;
    }
    if (a.Volby & VolbaCas) {
        TextVlevoDo(p, v.Cas);
        p += 15;
    }
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32) {
            CisloVlevoDo(p, ChyboveSlovo(a, b));
            p += 15;
        }
    for (int k = 0; k < n; ++k) {
        TextVlevoDo(p, v.HodnotaS[static_cast<size_t>(k)]);
        p += 15;
    }
    return s;
}

std::string RadekZahlaviCSV(const TArchivDat& a) {
    std::string s;
    const int n = Kanalu(a);
    if (a.Volby & VolbaIndex) s += "Index;";
    if (a.Volby & VolbaDatum) s += "Datum;";
    if (a.Volby & VolbaCas) s += DoKodoveStranky("Čas;");
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32) s += JmenoChyby(b) + ";";
    for (int k = 0; k < n; ++k) {
        s += JmenoKanaluVZahlavi(a, k, ';');
        if (k + 1 < n) s += ';';
    }
    return s;
}

std::string RadekVzorkuCSV(const TArchivDat& a) {
    // Filled in place: one byte per character is never longer than the UTF-8
    // texts, so their sizes bound the line; it is cut to its length at the end.
    const int n = Kanalu(a);
    const TVzorek& v = a.Vzorek;
    size_t horni = v.Datum.size() + v.Cas.size() + 16 * 12;
    for (int k = 0; k < n; ++k) horni += v.HodnotaS[static_cast<size_t>(k)].size() + 1;
    std::string s(horni, '\0');
    char* p = s.data();
    auto text = [&p](std::string_view t) {
        if (JeAscii(t)) {
            std::memcpy(p, t.data(), t.size());
            p += t.size();
        } else {
            const std::string cp = DoKodoveStranky(t);
            std::memcpy(p, cp.data(), cp.size());
            p += cp.size();
        }
    };
    auto cislo = [&p](uint32_t c) { p = std::to_chars(p, p + 10, c).ptr; };
    if (a.Volby & VolbaIndex) {
        cislo(a.Ulozeno);
        *p++ = ';';
    }
    if (a.Volby & VolbaDatum) {
        text(v.Datum);
        *p++ = ';';
    }
    if (a.Volby & VolbaCas) {
        text(v.Cas);
        *p++ = ';';
    }
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32) {
            cislo(ChyboveSlovo(a, b));
            *p++ = ';';
        }
    for (int k = 0; k < n; ++k) {
        text(v.HodnotaS[static_cast<size_t>(k)]);
        *p++ = ';';
    }
    // no separator after the last channel
    if (n > 0) --p;
    s.resize(static_cast<size_t>(p - s.data()));
    return s;
}

namespace {

// Appends one sample; a file the call creates gets the header line first
// when the task asks for one. The header is built only for a new file.
std::string ZapisRadek(const TArchivDat& a, const std::string& radek,
                       std::string (*zahlavi)(const TArchivDat&)) {
    auto novy = [&] { return (a.Volby & VolbaZahlavi) ? zahlavi(a) + "\r\n" : std::string(); };
    return PripojRadek(a, radek, novy) ? std::string() : std::string(ChybaZapisu);
}

} // namespace

std::string ZapisTXT(const TArchivDat& a) {
    return ZapisRadek(a, RadekVzorkuTXT(a) + "\r\n", RadekZahlaviTXT);
}

std::string ZapisCSV(const TArchivDat& a) {
    return ZapisRadek(a, RadekVzorkuCSV(a) + "\r\n", RadekZahlaviCSV);
}
