/*
 * Converts texts to and from 16-byte blank-padded fields, dumps bytes as hex, and keeps a 200-slot
 * ring of journal entries where index 0 is the newest. ZurnalZacni resets d.Diag_AktualniZ,
 * numbers it, stamps its monotonic start and formatted date and time, and copies the request's
 * first 8 bytes. ZurnalUkonci then completes that same entry with the result, times and reply
 * bytes, updates the error counters and the error rate, and adds the entry to the rings. Zacni
 * must run before Ukonci and DobaOdZacatku, which read the entry and Zacatek_us it set.
 */
#include "bus/Zurnal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "bus/Hodiny.h"
#include "bus/Ovladac.h"

TPole16 PrazdnyText16() {
    TPole16 p;
    p.fill(0x20);
    return p;
}

TPole16 Text16(std::string_view text) {
    TPole16 p = PrazdnyText16();
    // Text longer than 16 bytes is cut off; "ABC" gives ABC followed by 13 blanks.
    std::copy_n(text.begin(), std::min(text.size(), p.size()), p.begin());
    return p;
}

std::string TextPole16(const TPole16& p) {
    std::string t(p.begin(), p.end());
    // Strips both blank and NUL padding from the end only; inner blanks stay.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0'))
        t.pop_back();
    return t;
}

std::string HexBajty(const uint8_t* b, std::size_t n) {
    static constexpr char Cislice[] = "0123456789ABCDEF";
    std::string t;
    t.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i) t += ' ';
        // High nibble first: 0x5A gives "5A".
        t += Cislice[b[i] >> 4];
        t += Cislice[b[i] & 15];
    }
    return t;
}

const TZprava& TZurnal::operator[](std::size_t i) const {
    static const TZprava prazdna{};
    // Out of range gives a shared cleared entry rather than throwing; indexes below Kapacita but
    // at or past Pocet read the cleared slots of m_zaznamy.
    if (i >= Kapacita) return prazdna;
    // With m_nejnovejsi 198, index 3 maps to slot (198+3)%200 = 1.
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
    d.Pricina.Kod = 0;
    TZprava& z = d.Diag_AktualniZ;
    z = TZprava{};
    // Index takes the count before it is raised, so the first transaction is 0.
    z.Index = d.Diag_CelkemSend;
    ++d.Diag_CelkemSend;
    ++d.Diag_SendSek1;
    TTextySekundy& texty = d.TextySekundy;
    const CivilTime& s = texty.Sekunda;
    // The millisecond is left out of the comparison, so every call within one second reuses the
    // cached texts.
    if (s.second != ted.second || s.minute != ted.minute || s.hour != ted.hour ||
        s.day != ted.day || s.month != ted.month || s.year != ted.year) {
        texty.Datum = FormatShortDate(d.Par.Regional, ted);
        texty.Cas = FormatLongTime(d.Par.Regional, ted);
        texty.Sekunda = ted;
        texty.Sekunda.millisecond = 0;
    }
    // CasSMs's text, its long time taken from the second's.
    z.Datum = texty.Datum;
    z.Cas = texty.Cas;
    PridejTextMs(z.Cas, ted.millisecond);
    z.Znacka = CasDneMs(ted);
    // Bytes 8..15 of Vyslano stay 0 from the reset above; request must hold at least 8 bytes.
    std::memcpy(z.Vyslano.data(), request, 8);
}

void ZurnalZacni(TDataZaklad& d, const uint8_t* request) {
    // LocalTime of the instant, its local date and time looked up only when
    // the clock's second changes (localtime_r takes a lock and walks the
    // zone's rules on every call).
    const auto ted = std::chrono::system_clock::now();
    TTextySekundy& texty = d.TextySekundy;
    const std::time_t sekunda = std::chrono::system_clock::to_time_t(ted);
    // SekundaHodin starts at the smallest time_t, so the first call always looks up the local
    // time.
    if (sekunda != texty.SekundaHodin) {
        texty.MistniCas = LocalTime(ted);
        texty.SekundaHodin = sekunda;
        ZurnalZacni(d, request, texty.MistniCas);
        return;
    }
    CivilTime cas = texty.MistniCas;
    // Within the same second only the millisecond is taken from the clock.
    cas.millisecond = MillisecondOf(ted);
    ZurnalZacni(d, request, cas);
}

uint32_t DobaOdZacatku(const TDataZaklad& d, uint64_t ted_us) {
    const uint64_t us = ted_us - d.Zacatek_us;
    // Microseconds to tenths of a millisecond: 12345 us gives 123; longer spans clamp at
    // UINT32_MAX.
    return static_cast<uint32_t>(std::min<uint64_t>(us / 100u, UINT32_MAX));
}

uint32_t DobaOdZacatku(const TDataZaklad& d) {
    return DobaOdZacatku(d, MonotonniUs());
}

uint32_t ZurnalUkonci(TDataZaklad& d, uint32_t kod, uint32_t status_modulu, uint32_t opak,
                      uint32_t doba485, uint32_t doba_roz, const uint8_t* reply) {
    TZprava& z = d.Diag_AktualniZ;
    z.StatusP = kod;
    z.StatusR = status_modulu;
    z.Opak = opak;
    z.DobaRoz = doba_roz;
    z.Doba485 = doba485;
    if (reply)
        std::memcpy(z.Prijato.data(), reply, z.Prijato.size());
    else
        z.Prijato.fill(0);
    if (kod != KodOK) ++d.Diag_CelkemChyb;
    // A percentage: 3 errors in 200 sends gives 1.5; with no sends it stays 0.
    d.Diag_Chybovost = d.Diag_CelkemSend != 0 ? static_cast<double>(d.Diag_CelkemChyb) /
                                                    static_cast<double>(d.Diag_CelkemSend) * 100.0
                                              : 0.0;
    d.Diag_PosledniZ.Pridej(z);
    // A failed entry goes into both rings.
    if (kod != KodOK) d.Diag_ChyboveZ.Pridej(z);
    return kod;
}
