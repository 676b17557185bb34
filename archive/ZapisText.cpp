// The fixed-width text writer and the CSV writer. Both files are in the
// task's archive code page with CR LF line ends; the first line is an
// optional header.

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

int Kanalu(const TArchivDat& a) {
    return std::clamp(a.PocetKanalu, 0, MaxKanalu);
}

bool Utf8(const TArchivDat& a) {
    return a.KodovaniArchivu == KodovaniArchivuUtf8;
}

// A text as the file stores it.
std::string DoArchivu(const TArchivDat& a, std::string_view utf8) {
    return Utf8(a) ? std::string(utf8) : DoKodoveStranky(utf8);
}

// The first 14 characters of a UTF-8 text, padded with spaces to 14
// characters: a column keeps its width in characters, whatever bytes they take.
void PridejZarovnaneVlevoUtf8(std::string& out, std::string_view utf8) {
    size_t znaku = 0, i = 0;
    for (; i < utf8.size(); ++i) {
        // A byte that does not continue a character starts the next one.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && znaku++ == SirkaPole) break;
    }
    out.append(utf8.data(), i);
    out.append(SirkaPole - std::min(znaku, SirkaPole), ' ');
}

void PridejPole(const TArchivDat& a, std::string& out, std::string_view text) {
    if (Utf8(a))
        PridejZarovnaneVlevoUtf8(out, text);
    else
        PridejZarovnaneVlevo(out, text);
}

// The sample line of a UTF-8 text file whose texts are not all plain ASCII
// (otherwise both code pages give the same bytes): built field by field,
// since a character may take more than one byte.
std::string RadekVzorkuTXTUtf8(const TArchivDat& a) {
    const int n = Kanalu(a);
    const TVzorek& v = a.Vzorek;
    std::string s;
    bool prvni = true;
    auto pole = [&](std::string_view t) {
        if (!prvni) s += '\t';
        prvni = false;
        PridejZarovnaneVlevoUtf8(s, t);
    };
    if (a.Volby & VolbaIndex) pole(std::to_string(a.Ulozeno));
    if (a.Volby & VolbaDatum) pole(v.Datum);
    if (a.Volby & VolbaCas) pole(v.Cas);
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32)
            pole(std::to_string(ChyboveSlovo(a, b)));
    for (int k = 0; k < n; ++k)
        pole(v.HodnotaS[static_cast<size_t>(k)]);
    return s;
}

bool TextyVzorkuAscii(const TArchivDat& a) {
    const TVzorek& v = a.Vzorek;
    if (!JeAscii(v.Datum) || !JeAscii(v.Cas)) return false;
    for (int k = 0; k < Kanalu(a); ++k)
        if (!JeAscii(v.HodnotaS[static_cast<size_t>(k)])) return false;
    return true;
}

std::string JmenoChyby(int b) {
    return "Chyba" + std::to_string(b) + "-" + std::to_string(b + 31);
}

std::string JmenoKanaluVZahlavi(const TArchivDat& a, int k, char nahradit) {
    const std::string& n = a.Vzorek.Nazev[static_cast<size_t>(k)];
    std::string s = n.empty() ? "Ch" + std::to_string(k) : DoArchivu(a, n);
    for (char& c : s)
        if (c == nahradit) c = ' ';
    return s;
}

} // namespace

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
    if (a.Volby & VolbaCas) s += DoArchivu(a, "Čas         \t");
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32) {
            PridejPole(a, s, JmenoChyby(b));
            s += '\t';
        }
    for (int k = 0; k < n; ++k) {
        PridejPole(a, s, JmenoKanaluVZahlavi(a, k, '\t'));
        if (k + 1 < n) s += '\t';
    }
    return s;
}

std::string RadekVzorkuTXT(const TArchivDat& a) {
    // Every field is exactly 14 characters and a tab follows all but the
    // last, so the line has a fixed length and each field a fixed place.
    if (Utf8(a) && !TextyVzorkuAscii(a)) return RadekVzorkuTXTUtf8(a);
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
    if (a.Volby & VolbaCas) s += DoArchivu(a, "Čas;");
    if (a.Volby & VolbaChyba)
        for (int b = 0; b < n; b += 32)
            s += JmenoChyby(b) + ";";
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
    for (int k = 0; k < n; ++k)
        horni += v.HodnotaS[static_cast<size_t>(k)].size() + 1;
    std::string s(horni, '\0');
    char* p = s.data();
    const bool utf8 = Utf8(a);
    auto text = [&p, utf8](std::string_view t) {
        if (utf8 || JeAscii(t)) {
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
// `zacatek` opens a new file (a byte-order mark), before its header line.
std::string ZapisRadek(const TArchivDat& a, const std::string& radek,
                       std::string (*zahlavi)(const TArchivDat&), std::string_view zacatek = {}) {
    auto novy = [&] {
        std::string s(zacatek);
        if (a.Volby & VolbaZahlavi) s += zahlavi(a) + "\r\n";
        return s;
    };
    return PripojRadek(a, radek, novy) ? std::string() : std::string(ChybaZapisu);
}

} // namespace

std::string ZapisTXT(const TArchivDat& a) {
    return ZapisRadek(a, RadekVzorkuTXT(a) + "\r\n", RadekZahlaviTXT);
}

std::string ZapisCSV(const TArchivDat& a) {
    // The byte-order mark tells spreadsheets that the file is UTF-8.
    return ZapisRadek(a, RadekVzorkuCSV(a) + "\r\n", RadekZahlaviCSV,
                      Utf8(a) ? std::string_view("\xEF\xBB\xBF") : std::string_view());
}
