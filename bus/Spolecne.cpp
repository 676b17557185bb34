/*
 * Holds the helpers shared by the bus drivers. It covers fixed-width text fields and hex dumps,
 * and the shared code texts with each driver's offset range. It also holds the time of day in
 * milliseconds with its wrap over midnight, a monotonic clock, and the frame CRC, lengths and
 * reply hunter. Last come the per-handle journal: ZurnalZacni stamps a transaction and copies its
 * head bytes, and ZurnalUkonci fills in the result, updates the error rate and files the entry.
 * The two must be called in that order on the same TDataZaklad.
 */
#include "bus/Spolecne.h"

#include <algorithm>
#include <cstring>
#include <ctime>

TPole16 PrazdnyText16() {
    TPole16 p;
    p.fill(0x20);
    return p;
}

TPole16 Text16(std::string_view text) {
    // The text is truncated to the field's size; the rest stays space-padded.
    TPole16 p = PrazdnyText16();
    std::copy_n(text.begin(), std::min(text.size(), p.size()), p.begin());
    return p;
}

std::string TextPole16(const TPole16& p) {
    std::string t(p.begin(), p.end());
    // Trailing spaces and NUL bytes are both padding here; inner ones are kept.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0'))
        t.pop_back();
    return t;
}

std::string HexBajty(const uint8_t* b, std::size_t n) {
    static constexpr char Cislice[] = "0123456789ABCDEF";
    std::string t;
    t.reserve(n * 3);
    // Bytes are written as uppercase pairs separated by single spaces: {0x0A, 0xFF} gives "0A FF".
    for (std::size_t i = 0; i < n; ++i) {
        if (i) t += ' ';
        t += Cislice[b[i] >> 4];
        t += Cislice[b[i] & 15];
    }
    return t;
}

// ---------------------------------------------------------------------------
// Codes

namespace {

constexpr std::string_view TextySpolecne[] = {
    "OK",
    "Baudrate error",
    "Timeout error",
    "TX error",
    "Timeout - no reply",
    "Timeout - incorrect reply",
    "Reply interrupted",
    "Reply parity error",
    "Reply header error",
    "Reply CRC error",
    "Memory allocation error",
    "Input parameters error",
    "Handle error",
    "File access error",
};

} // namespace

// Any code beyond the table gives an empty view, not a placeholder text.
std::string_view TextSpolecnehoKodu(uint32_t kod) {
    if (kod < std::size(TextySpolecne)) return TextySpolecne[kod];
    return {};
}

// Codes up to KodChybaSouboru always read as shared texts. From Baze, an offset below PosunVlastni
// repeats the shared text of that offset, so the driver's copy of a common error reads the same.
// Offsets from PosunVlastni on index the driver's own list, and anything past that list is
// unknown.
std::string TextKoduOvladace(const TRozsahKodu& rozsah, uint32_t kod) {
    if (kod <= KodChybaSouboru) return std::string(TextySpolecne[kod]);
    if (kod >= rozsah.Baze) {
        const uint32_t posun = kod - rozsah.Baze;
        if (posun < PosunVlastni) return std::string(TextySpolecne[posun]);
        if (posun - PosunVlastni < rozsah.Vlastni.size())
            return std::string(rozsah.Vlastni[posun - PosunVlastni]);
    }
    return std::string(TextNeznamyKod);
}

std::string TextSystemoveChyby(int err) {
    // The description glibc keeps untranslated: strerror follows the
    // process locale, which the desktop sets from the user's language.
    if (const char* t = strerrordesc_np(err)) return t;
    return "error " + std::to_string(err);
}

// Errno wins over Duvod. With Co "Nelze otevřít port COM5", Nazev "/dev/ttyS4" and ENOENT, the
// result is "Nelze otevřít port COM5 (/dev/ttyS4: No such file or directory)". With neither a name
// nor a reason, no parentheses are added.
std::string TextPriciny(const TPricina& p, std::string_view text_kodu) {
    std::string t = p.Co.empty() ? std::string(text_kodu) : p.Co;
    const std::string duvod = p.Errno != 0 ? TextSystemoveChyby(p.Errno) : p.Duvod;
    if (p.Nazev.empty() && duvod.empty()) return t;
    t += " (";
    t += p.Nazev;
    if (!p.Nazev.empty() && !duvod.empty()) t += ": ";
    t += duvod;
    t += ')';
    return t;
}

// ---------------------------------------------------------------------------
// Clock

uint32_t CasDneMs(const CivilTime& t) {
    // 01:02:03.004 gives ((1*60+2)*60+3)*1000+4 = 3723004.
    return static_cast<uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond);
}

uint32_t CasDneMs() { return CasDneMs(LocalNow()); }

uint32_t UplynuloMs(uint32_t od, uint32_t ted) {
    ted = std::min(ted, MsZaDen);
    // A smaller ted means midnight passed: od = MsZaDen - 500 and ted = 200 give 700. ted is
    // clamped first, so a value past the day's end cannot inflate the result.
    if (ted < od) return ted + MsZaDen - od;
    return ted - od;
}

uint32_t UplynuloMs(uint32_t od) { return UplynuloMs(od, CasDneMs()); }

// CLOCK_MONOTONIC does not jump when the wall clock is set, so differences of it are true
// durations.
uint64_t MonotonniUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t MonotonniMs() { return MonotonniUs() / 1000u; }

std::string CasSMs(const RegionalSettings& rs, const CivilTime& t) {
    // The last three characters of "00" followed by the milliseconds.
    std::string ms = "00" + std::to_string(t.millisecond);
    return FormatLongTime(rs, t) + "." + ms.substr(ms.size() - 3);
}

std::string CasOtevreni(const RegionalSettings& rs, const CivilTime& t) {
    return FormatShortDate(rs, t) + " " + FormatLongTime(rs, t);
}

// ---------------------------------------------------------------------------
// Frames

namespace {

// Entry i is the register after eight reflected steps from i, computed at compile time.
struct TabulkaCrc {
    uint16_t t[256];
    constexpr TabulkaCrc() : t{} {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t r = static_cast<uint16_t>(i);
            for (int b = 0; b < 8; ++b) r = (r & 1u) ? static_cast<uint16_t>((r >> 1) ^ 0xA001u) : static_cast<uint16_t>(r >> 1);
            t[i] = r;
        }
    }
};
constexpr TabulkaCrc Crc16Tabulka;

} // namespace

uint16_t Crc16(const uint8_t* data, std::size_t n) {
    // Byte-wise table form of the bit loop: XOR into the low byte, eight
    // right shifts with 0xA001 after each shift that drops a 1.
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ Crc16Tabulka.t[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

std::size_t DelkaPozadavku(uint8_t funkce) {
    switch (funkce) {
    case FunkceZapis260: return 264;
    case FunkceZapis516: return 520;
    default: return 8;
    }
}

std::size_t DelkaOdpovedi(uint8_t funkce) {
    switch (funkce) {
    case FunkceCteni16: return 22;
    case FunkceCteni260: return 266;
    case FunkceCteni516: return 522;
    default: return 10;
    }
}

// The frame must hold N + 2 bytes; the function code in request[1] decides N.
std::size_t SestavPozadavek(const uint8_t* request, uint8_t* frame) {
    const std::size_t n = DelkaPozadavku(request[1]);
    std::memcpy(frame, request, n);
    const uint16_t crc = Crc16(frame, n);
    frame[n] = static_cast<uint8_t>(crc & 0xFFu);
    frame[n + 1] = static_cast<uint8_t>(crc >> 8);
    return n + 2;
}

void TLovecOdpovedi::Zacni(const uint8_t* request, uint8_t* reply) {
    Hlava[0] = request[0];
    Hlava[1] = request[1];
    Hlava[2] = request[2];
    Delka = DelkaOdpovedi(request[1]);
    Stav = 0;
    Pocet = 0;
    Odpoved = reply;
    std::memset(Odpoved, 0, MaxDelkaRamce);
}

// A mismatch in states 1 and 2 re-tests the byte as an address: with address 05 and function 03,
// the bytes 05 05 03 reach state 2.
bool TLovecOdpovedi::Vloz(uint8_t b) {
    switch (Stav) {
    case 1:
        if (b == Hlava[1]) {
            Odpoved[1] = b;
            Stav = 2;
            return false;
        }
        Stav = 0;
        break;   // the same byte is tested again as in state 0
    case 2:
        if (b == Hlava[2]) {
            Odpoved[2] = b;
            Pocet = 3;
            Stav = 3;
            return false;
        }
        Stav = 0;
        break;
    case 3:
        Odpoved[Pocet++] = b;
        if (Pocet >= Delka) Stav = 4;
        return Stav == 4;
    case 4:
        return true;
    default:
        break;
    }
    // State 0: hunting for the address.
    if (b == Hlava[0]) {
        Odpoved[0] = b;
        Stav = 1;
    }
    return false;
}

uint32_t KontrolaOdpovedi(const uint8_t* reply, std::size_t delka) {
    // Fewer than three bytes cannot hold data and a CRC, so they count as a CRC fault.
    if (delka < 3) return KodChybaCRC;
    const uint16_t crc = Crc16(reply, delka - 2);
    if (reply[delka - 2] != static_cast<uint8_t>(crc & 0xFFu) || reply[delka - 1] != static_cast<uint8_t>(crc >> 8))
        return KodChybaCRC;
    return KodOK;
}

// ---------------------------------------------------------------------------
// Journal

const TZprava& TZurnal::operator[](std::size_t i) const {
    static const TZprava prazdna{};
    if (i >= Kapacita) return prazdna;
    // Index 0 is the newest entry; slots are read forward from it, modulo Kapacita.
    return m_zaznamy[(m_nejnovejsi + i) % Kapacita];
}

void TZurnal::Pridej(const TZprava& z) {
    // Index 0 moves one slot back; the oldest entry is overwritten.
    m_nejnovejsi = (m_nejnovejsi + Kapacita - 1) % Kapacita;
    m_zaznamy[m_nejnovejsi] = z;
    if (m_pocet < Kapacita) ++m_pocet;
}

void ZurnalZacni(TDataZaklad& d, const uint8_t* request, const CivilTime& ted) {
    d.Zacatek_us = MonotonniUs();
    // Clearing the cause's code keeps an earlier failure's cause from being matched to this
    // transaction's code by DetailChyby.
    d.Pricina.Kod = 0;
    TZprava& z = d.Diag_AktualniZ;
    z = TZprava{};
    // The entry takes the count before the increment, so the first transaction is number 0.
    z.Index = d.Diag_CelkemSend;
    ++d.Diag_CelkemSend;
    ++d.Diag_SendSek1;
    z.Datum = FormatShortDate(d.Par.Regional, ted);
    z.Cas = CasSMs(d.Par.Regional, ted);
    z.Znacka = CasDneMs(ted);
    // Only the eight head bytes are journalled, even for long frames.
    std::memcpy(z.Vyslano.data(), request, 8);
}

void ZurnalZacni(TDataZaklad& d, const uint8_t* request) { ZurnalZacni(d, request, LocalNow()); }

uint32_t DobaOdZacatku(const TDataZaklad& d) {
    const uint64_t us = MonotonniUs() - d.Zacatek_us;
    // The duration is in units of 100 µs (2.5 ms gives 25), clamped to UINT32_MAX.
    return static_cast<uint32_t>(std::min<uint64_t>(us / 100u, UINT32_MAX));
}

uint32_t ZurnalUkonci(TDataZaklad& d, uint32_t kod, uint32_t status_modulu, uint32_t opak,
                      uint32_t doba485, uint32_t doba_roz, const uint8_t* reply) {
    TZprava& z = d.Diag_AktualniZ;
    z.StatusP = kod;
    z.StatusR = status_modulu;
    z.Opak = opak;
    z.DobaRoz = doba_roz;
    z.Doba485 = doba485;
    // reply must hold at least Prijato's size; a null reply journals zeros.
    if (reply)
        std::memcpy(z.Prijato.data(), reply, z.Prijato.size());
    else
        z.Prijato.fill(0);
    if (kod != KodOK) ++d.Diag_CelkemChyb;
    // Percentage of failed transactions over all of them; with none sent it stays 0 rather than
    // dividing by zero.
    d.Diag_Chybovost = d.Diag_CelkemSend != 0
                           ? static_cast<double>(d.Diag_CelkemChyb) / static_cast<double>(d.Diag_CelkemSend) * 100.0
                           : 0.0;
    // Every entry goes to the recent list, and failures go to the error list as well.
    d.Diag_PosledniZ.Pridej(z);
    if (kod != KodOK) d.Diag_ChyboveZ.Pridej(z);
    return kod;
}
