/*
 * Estimates how long one polling cycle should take, collects per-channel read statistics (counts
 * by error code, response times in a log-scaled histogram, value ranges) and recent transfer
 * journals, and renders it all as semicolon-separated text. TStatistikaLinky is the run listener
 * that holds this state: ZacatekBehu resets it, PoCteni feeds each read, PoCyklu each finished
 * cycle, and KonecBehu marks the end. All of these and Snimek work under m_zamek, and Snimek hands
 * out a full copy for the exports. The cycle count, last cycle time and cycle sum are also kept in
 * atomics, so CyklusPrumer_us reads them without the lock.
 */
#include "engine/Statistika.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bus/DavkyModbus.h"
#include "bus/Hodiny.h"
#include "bus/Ovladac.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"

// ---------------------------------------------------------------------------
// Cycle time

int64_t DobaLinkyUs(uint32_t baud, std::size_t znaku) {
    // A zero baud rate gives no line time and avoids dividing by zero. Each character counts as 12
    // bit times, rounded to the nearest µs: 10 characters at 9600 Bd give (120,000,000 + 4,800) /
    // 9600 = 12,500 µs.
    if (baud == 0) return 0;
    return int64_t((uint64_t(znaku) * 12u * 1'000'000u + baud / 2) / baud);
}

int64_t OdhadCykluUs(const TCFG& cfg, const TPoleKanal& kanaly) {
    // Clamped so the kanaly index below stays in range; a negative or zero baud rate becomes 0, so
    // the line time drops out.
    const int32_t n = std::clamp(cfg.PocetKanalu, int32_t(0), int32_t(MaxKanalu));
    const uint32_t baud = cfg.RS485_Baud > 0 ? uint32_t(cfg.RS485_Baud) : 0u;
    // A fixed 10 ms base, plus 1 ms for each request and its line time.
    int64_t us = 10'000;
    if (JeModbus(cfg.Rozhrani)) {
        // One request a batch: 8 bytes out, unit, function, count, the data
        // and the CRC back; no line of our own over TCP.
        const bool rtu = cfg.Rozhrani == "Modbus RTU";
        for (const TDavkaModbus& b : DavkyModbus(kanaly, n)) {
            // Bit functions pack 8 values a byte (a batch of 10 gives 2 bytes); the others take 2
            // bytes a value.
            const std::size_t dat = FunkceBitova(b.Funkce) ? (b.Delka + 7u) / 8u : 2u * b.Delka;
            // Line time is added only for RTU; over TCP each batch costs just the 1 ms.
            us += 1'000 + (rtu ? DobaLinkyUs(baud, 8 + 5 + dat) : 0);
        }
        return us;
    }
    for (int32_t i = 0; i < n; ++i) {
        // Without Modbus each channel is its own request: the request, 2 more bytes and the
        // response.
        const uint8_t f = kanaly[size_t(i)].Funkce;
        us += 1'000 + DobaLinkyUs(baud, DelkaPozadavku(f) + 2 + DelkaOdpovedi(f));
    }
    return us;
}

std::string VarovaniCyklu(int64_t cyklus_us, int32_t perioda_ms) {
    // Every cycle is archived at the shortest period: nothing can repeat.
    if (perioda_ms <= 1 || cyklus_us <= int64_t(perioda_ms) * 1000) return {};
    // The cycle is rounded to whole ms: 12,400 µs against a 10 ms period gives "cyklus 12 ms …".
    // An empty string means no warning.
    return "cyklus " + std::to_string((cyklus_us + 500) / 1000) +
           " ms je delší než perioda archivace " + std::to_string(perioda_ms) + " ms";
}

// ---------------------------------------------------------------------------
// Response times

std::size_t PrihradkaDoby(int64_t us) {
    // Below 64 µs there are 8 linear buckets of 8 µs each. Above, each power of two is split into
    // 8 sub-buckets by the three bits under the top one: 100 µs has e = 6 and sub = (100 >> 3) & 7
    // = 4, so bucket 12. Negative times go to bucket 0, and very long ones to the last bucket.
    if (us < 64) return us < 0 ? 0 : std::size_t(us / 8);
    const int e = std::bit_width(uint64_t(us)) - 1; // 2^e <= us < 2^(e+1), e >= 6
    const std::size_t sub = std::size_t((uint64_t(us) >> (e - 3)) & 7u);
    return std::min(8 + std::size_t(e - 6) * 8 + sub, THistogramDob::PocetPrihradek - 1);
}

int64_t HorniMezPrihradky(std::size_t i) {
    // The inverse of PrihradkaDoby: the largest µs value that falls in bucket i. Bucket 12 gives
    // ((8 + 4 + 1) << 3) - 1 = 103, so 100 µs lies in 96..103.
    if (i < 8) return int64_t(i * 8 + 7);
    const std::size_t e = 6 + (i - 8) / 8;
    const std::size_t sub = (i - 8) % 8;
    return int64_t(((uint64_t(8 + sub + 1)) << (e - 3)) - 1);
}

void THistogramDob::Pridej(int64_t us) {
    ++Pocty[PrihradkaDoby(us)];
    ++Celkem;
}

int64_t THistogramDob::Kvantil(double p) const {
    if (Celkem == 0) return 0;
    // The smallest bucket by which at least p of all durations are counted.
    const uint64_t cil = std::max<uint64_t>(1, uint64_t(std::ceil(p * double(Celkem))));
    uint64_t soucet = 0;
    for (std::size_t i = 0; i < PocetPrihradek; ++i) {
        soucet += Pocty[i];
        // The result is the bucket's upper bound, so it can exceed every duration actually
        // measured.
        if (soucet >= cil) return HorniMezPrihradky(i);
    }
    // Reached only when the target exceeds Celkem, as for p above 1.
    return HorniMezPrihradky(PocetPrihradek - 1);
}

// ---------------------------------------------------------------------------
// Per channel

int64_t TStatistikaKanalu::DobaP99_us() const {
    if (Odpovedi == 0) return 0;
    // The clamp pulls the bucket bound back within what was measured: a single 100 µs response
    // gives 103 from Kvantil but reports 100.
    return std::clamp(Doby.Kvantil(0.99), DobaMin_us, DobaMax_us);
}

namespace {
// The least and greatest of the values counted so far; the first sets both.
template <typename T> void Rozsah(T& nejmensi, T& nejvetsi, bool prvni, T x) {
    nejmensi = prvni ? x : std::min(nejmensi, x);
    nejvetsi = prvni ? x : std::max(nejvetsi, x);
}
} // namespace

void ZapocitejCteni(TStatistikaKanalu& s, uint32_t kod, int64_t doba_us, double hodnota,
                    int64_t cas_ms, const std::string* detail) {
    ++s.Cteni;
    // Selhava reflects only the latest read.
    s.Selhava = kod != 0;
    if (kod != 0) {
        ++s.Chyby;
        std::size_t i = 0;
        // PodleKodu holds a fixed number of distinct codes, in the order they were first seen.
        // Once it is full, a code not already in it is only counted in JineKody.
        while (i < s.PocetKodu && s.PodleKodu[i].Kod != kod)
            ++i;
        if (i < s.PocetKodu) {
            ++s.PodleKodu[i].Pocet;
        } else if (s.PocetKodu < s.PodleKodu.size()) {
            s.PodleKodu[s.PocetKodu++] = {kod, 1};
        } else {
            ++s.JineKody;
        }
        s.PosledniKod = kod;
        s.PosledniChyba_ms = cas_ms;
        // Without a detail text, the code's number stands in as the text.
        if (detail != nullptr)
            s.PosledniDetail = *detail;
        else
            s.PosledniDetail = std::to_string(kod);
        // A failed read adds nothing to the response times or values.
        return;
    }
    Rozsah(s.DobaMin_us, s.DobaMax_us, s.Odpovedi == 0, doba_us);
    ++s.Odpovedi;
    s.DobaSoucet_us += doba_us;
    s.Doby.Pridej(doba_us);
    // A non-finite value (NaN from HodnotaKanalu for an unknown format) still counts as a response
    // but leaves the value range and sum untouched.
    if (std::isfinite(hodnota)) {
        Rozsah(s.HodnotaMin, s.HodnotaMax, s.Hodnot == 0, hodnota);
        ++s.Hodnot;
        s.HodnotaSoucet += hodnota;
    }
}

double HodnotaKanalu(const TKanal& k) {
    if (k.Format == "uint32") return double(k.Hodnota_uint32);
    if (k.Format == "float32") return k.Hodnota_float32;
    if (k.Format == "bool32") return double(k.Hodnota_bool32);
    // NaN marks a format with no numeric value, so ZapocitejCteni skips its value statistics.
    return std::nan("");
}

// ---------------------------------------------------------------------------
// Journal

TZaznamLinky& TKruhZaznamu::Dalsi() {
    // Once the ring is full this is the oldest slot, still holding an older record, so the caller
    // must set every field it uses. m_pocet stops at Kapacita.
    TZaznamLinky& z = m_zaznamy[m_dalsi];
    m_dalsi = (m_dalsi + 1) % Kapacita;
    m_pocet = std::min(m_pocet + 1, Kapacita);
    return z;
}

std::vector<TZaznamLinky> TKruhZaznamu::Obsah() const {
    std::vector<TZaznamLinky> v;
    v.reserve(m_pocet);
    for (std::size_t i = 0; i < m_pocet; ++i)
        v.push_back(m_zaznamy[(m_dalsi + Kapacita - 1 - i) % Kapacita]);
    return v;
}

// ---------------------------------------------------------------------------
// Texts

namespace {

std::string Cislo(double x, int desetiny, const RegionalSettings& rs) {
    return TextHodnoty(x, desetiny, rs);
}

std::string Ms(int64_t us, const RegionalSettings& rs) {
    // µs to ms with one decimal: 1234 µs goes in as 1.234.
    return Cislo(double(us) / 1000.0, 1, rs);
}

// A CSV field: quoted when it holds the separator, a quote or a line end.
std::string Pole(const std::string& s) {
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string t = "\"";
    for (char c : s) {
        // Each quote is doubled inside the quoted field: a"b becomes "a""b".
        if (c == '"') t += '"';
        t += c;
    }
    return t + "\"";
}

std::string CasZdi(int64_t ms, const RegionalSettings& rs) {
    // Zero means no error time was recorded, and the cell stays empty.
    if (ms <= 0) return {};
    using namespace std::chrono;
    const CivilTime c = LocalTime(system_clock::time_point(milliseconds(ms)));
    return FormatShortDate(rs, c) + " " + CasSMs(rs, c);
}

// One row per record, in the order given (newest first from Obsah). The 8 bytes sent and 16
// received are shown in hex, and the times, stored in tenths of a ms, are divided by 10. An empty
// Detail falls back to text_kodu's text for the code.
void Zurnal(std::string& out, const char* nazev, const std::vector<TZaznamLinky>& v,
            const RegionalSettings& rs, uint8_t druh, std::string (*text_kodu)(uint8_t, uint32_t)) {
    out += nazev;
    out += "\nIndex;Kanál;Datum;Čas;Požadavek;Odpověď;Kód;Text;Status modulu;Opakování;"
           "Doba linky [ms];Doba ovladače [ms]\n";
    for (const TZaznamLinky& z : v) {
        const TZprava& m = z.Zprava;
        out += std::to_string(m.Index) + ";" + std::to_string(z.Kanal) + ";" + Pole(m.Datum) + ";" +
               Pole(m.Cas) + ";" + HexBajty(m.Vyslano.data(), 8) + ";" +
               HexBajty(m.Prijato.data(), 16) + ";" + std::to_string(m.StatusP) + ";" +
               Pole(z.Detail.empty() ? text_kodu(druh, m.StatusP) : z.Detail) + ";" +
               std::to_string(m.StatusR) + ";" + std::to_string(m.Opak) + ";" +
               Cislo(m.Doba485 / 10.0, 1, rs) + ";" + Cislo(m.DobaRoz / 10.0, 1, rs) + "\n";
    }
}

} // namespace

std::string SouhrnChyb(const TStatistikaKanalu& s, uint8_t kod_rozhrani,
                       std::string (*text_kodu)(uint8_t, uint32_t)) {
    std::vector<TPocetKodu> kody(s.PodleKodu.begin(), s.PodleKodu.begin() + long(s.PocetKodu));
    // Most frequent code first. The stable sort keeps codes with equal counts in first-seen order,
    // giving e.g. "3 - … ×5, 1 - … ×2, jiné kódy ×4".
    std::stable_sort(kody.begin(), kody.end(),
                     [](const TPocetKodu& a, const TPocetKodu& b) { return a.Pocet > b.Pocet; });
    std::string t;
    for (const TPocetKodu& k : kody) {
        if (!t.empty()) t += ", ";
        t += std::to_string(k.Kod) + " - " + text_kodu(kod_rozhrani, k.Kod) + " ×" +
             std::to_string(k.Pocet);
    }
    if (s.JineKody) {
        if (!t.empty()) t += ", ";
        t += "jiné kódy ×" + std::to_string(s.JineKody);
    }
    return t;
}

std::string CsvSnimku(const TSnimekLinky& s, const RegionalSettings& rs,
                      std::string (*text_kodu)(uint8_t, uint32_t)) {
    std::string out;
    out += "Rozhraní;" + Pole(s.Rozhrani) + "\n";
    out += "Identifikace;" + Pole(TextPole16(s.Identifikace[0])) + ";" +
           Pole(TextPole16(s.Identifikace[1])) + ";" + Pole(TextPole16(s.Identifikace[2])) + ";" +
           Pole(TextPole16(s.Identifikace[3])) + "\n";
    out += "Otevřeno;" + Pole(s.CasSpusteni) + "\n";
    out += "Přenosů;" + std::to_string(s.Prenosu) + "\n";
    out += "Chyb;" + std::to_string(s.Chyb) + "\n";
    out += "Chybovost [%];" + Cislo(s.Chybovost, 2, rs) + "\n";
    out += "Cyklů;" + std::to_string(s.Cyklu) + "\n";
    out += "Cyklus poslední [ms];" + Ms(s.CyklusPosledni_us, rs) + "\n";
    out += "Cyklus průměr [ms];" + Ms(s.CyklusPrumer_us(), rs) + "\n";
    out += "Odhad cyklu [ms];" + Ms(s.Odhad_us, rs) + "\n";
    out += "Perioda archivace [ms];" + std::to_string(s.PeriodaMs) + "\n\n";

    out += "Kanály\nKanál;Název;Čtení;Chyby;Chybovost [%];Chyby podle kódu;Poslední chyba;"
           "Čas poslední chyby;Odezva min [ms];Odezva průměr [ms];Odezva p99 [ms];"
           "Hodnota min;Hodnota průměr;Hodnota max\n";
    for (std::size_t i = 0; i < s.Kanaly.size(); ++i) {
        const TStatistikaKanalu& k = s.Kanaly[i];
        // A channel without a stored name gets an empty name cell.
        const std::string nazev = i < s.NazvyKanalu.size() ? s.NazvyKanalu[i] : std::string();
        out += std::to_string(i) + ";" + Pole(nazev) + ";" + std::to_string(k.Cteni) + ";" +
               std::to_string(k.Chyby) + ";" + Cislo(k.Chybovost(), 2, rs) + ";" +
               Pole(SouhrnChyb(k, s.KodRozhrani, text_kodu)) + ";" + Pole(k.PosledniDetail) + ";" +
               Pole(CasZdi(k.PosledniChyba_ms, rs)) + ";";
        // Empty cells keep the columns aligned for channels that never answered or never gave a
        // finite value.
        if (k.Odpovedi)
            out += Ms(k.DobaMin_us, rs) + ";" + Ms(int64_t(k.DobaPrumer_us()), rs) + ";" +
                   Ms(k.DobaP99_us(), rs) + ";";
        else
            out += ";;;";
        if (k.Hodnot)
            out += Cislo(k.HodnotaMin, 3, rs) + ";" + Cislo(k.HodnotaPrumer(), 3, rs) + ";" +
                   Cislo(k.HodnotaMax, 3, rs) + "\n";
        else
            out += ";;\n";
    }
    out += "\n";
    // Both journals come from the snapshot's Obsah copies and so run newest first.
    Zurnal(out, "Posledních 200 přenosů", s.Posledni, rs, s.KodRozhrani, text_kodu);
    out += "\n";
    Zurnal(out, "Posledních 200 chybných přenosů", s.Chybne, rs, s.KodRozhrani, text_kodu);
    return out;
}

// ---------------------------------------------------------------------------
// The listener

void TStatistikaLinky::ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) {
    std::lock_guard<std::mutex> l(m_zamek);
    // Everything from the last run is discarded, including its journals and the engine's own
    // transfer numbering.
    m_data = TSnimekLinky{};
    m_data.Bezi = true;
    m_data.Rozhrani = cfg.Rozhrani;
    // A name without a known interface code gets 0xFF, which is passed to ZarizeniRozhrani and
    // text_kodu.
    m_data.KodRozhrani = KodRozhraniPodleJmena(cfg.Rozhrani).value_or(0xFF);
    m_data.PeriodaMs = PeriodaMsZKodu(cfg.PeriodaMereni);
    m_data.Odhad_us = m_odhad_us.load();
    // Reads for channels beyond this clamped count are ignored in PoCteni.
    m_kanaly.assign(size_t(std::clamp(pocetKanalu, int32_t(0), int32_t(MaxKanalu))),
                    TStatistikaKanalu{});
    m_posledni.Vymaz();
    m_chybne.Vymaz();
    m_vlastniIndex = 0;
    m_cyklusPosledni_us.store(0);
    m_cyklusSoucet_us.store(0);
    m_cyklu.store(0);
    m_bezi.store(true);
}

void TStatistikaLinky::PoCteni(int32_t kanal, const TKanal& k, const TCteni& c) {
    // The wall-clock time is taken only for failed reads and the value only for successful ones,
    // both before the lock is taken.
    const int64_t ted_ms = c.Kod != 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count()
                                      : 0;
    const double hodnota = c.Kod == 0 ? HodnotaKanalu(k) : 0.0;

    std::lock_guard<std::mutex> l(m_zamek);
    if (kanal < 0 || size_t(kanal) >= m_kanaly.size()) return;
    ZapocitejCteni(m_kanaly[size_t(kanal)], c.Kod, c.Doba_us, hodnota, ted_ms, c.Detail);

    // Every read in range takes a journal slot. Detail is cleared because the slot may hold an
    // older failure's text.
    TZaznamLinky& z = m_posledni.Dalsi();
    z.Kanal = kanal;
    z.Detail.clear();
    if (c.Rozhrani != nullptr) {
        const TDataZaklad& d = *c.Rozhrani;
        z.Zprava = d.Diag_AktualniZ;
        // The device is looked up from the first read that has one, then kept for the rest of the
        // run.
        if (m_data.Zarizeni.empty()) {
            m_data.Zarizeni = ZarizeniRozhrani(m_data.KodRozhrani, d.Par);
            if (!m_data.Zarizeni.empty()) m_data.CisloPortu = d.Par.Slot[0];
        }
        // With a driver, transfer and error counts are the driver's totals and replace the ones
        // held here.
        m_data.Prenosu = d.Diag_CelkemSend;
        m_data.Chyb = d.Diag_CelkemChyb;
        m_data.Chybovost = d.Diag_Chybovost;
        // The identification can change under a run (a converter taken up
        // again after it was unplugged).
        if (m_data.Identifikace[0] != d.TypFW || m_data.Identifikace[3] != d.VyrCislo ||
            m_data.CasSpusteni != d.CasSpusteni) {
            m_data.Identifikace = {d.TypFW, d.TypFPGA, d.TypKarty, d.VyrCislo};
            m_data.CasSpusteni = d.CasSpusteni;
        }
    } else {
        // A read that went to no driver: the engine's own numbering and counts.
        z.Zprava = TZprava{};
        z.Zprava.Index = uint32_t(m_vlastniIndex++);
        z.Zprava.StatusP = c.Kod;
        // Stored in tenths of a ms, as Zurnal divides by 10, and capped at UINT32_MAX.
        z.Zprava.DobaRoz = uint32_t(std::min<int64_t>(c.Doba_us / 100, UINT32_MAX));
        z.Zprava.Vyslano = {k.Adresa, k.Funkce, uint8_t(k.Perif)};
        ++m_data.Prenosu;
        if (c.Kod != 0) ++m_data.Chyb;
        // Prenosu was just incremented, so the division never sees zero.
        m_data.Chybovost = 100.0 * double(m_data.Chyb) / double(m_data.Prenosu);
    }
    if (c.Kod != 0 && c.Detail != nullptr) z.Detail = *c.Detail;
    // A failed read also goes to the failed-transfer journal, detail included.
    if (c.Kod != 0) m_chybne.Pridej(z);
}

void TStatistikaLinky::PoCyklu(const TPoleKanal& kanaly, int32_t pocetKanalu, uint32_t pocetCyklu,
                               int64_t doba_us) {
    {
        std::lock_guard<std::mutex> l(m_zamek);
        // The names once a run, for the exports.
        if (m_data.NazvyKanalu.empty()) {
            const int32_t n = std::clamp(pocetKanalu, int32_t(0), int32_t(MaxKanalu));
            for (int32_t i = 0; i < n; ++i) {
                m_data.NazvyKanalu.push_back(kanaly[size_t(i)].Nazev);
                m_data.DesetinyKanalu.push_back(kanaly[size_t(i)].Desetiny);
            }
        }
        m_data.Cyklu = pocetCyklu;
        m_data.CyklusPosledni_us = doba_us;
        m_data.CyklusSoucet_us += doba_us;
        m_data.CyklusMax_us = std::max(m_data.CyklusMax_us, doba_us);
    }
    // Updated outside the lock for the lock-free CyklusPrumer_us.
    m_cyklusPosledni_us.store(doba_us);
    m_cyklusSoucet_us.fetch_add(doba_us);
    m_cyklu.store(pocetCyklu);
}

void TStatistikaLinky::KonecBehu() {
    std::lock_guard<std::mutex> l(m_zamek);
    m_data.Bezi = false;
    m_bezi.store(false);
}

std::string TStatistikaLinky::DetailChyby(int32_t kanal, uint32_t kod) const {
    std::lock_guard<std::mutex> l(m_zamek);
    if (kanal < 0 || size_t(kanal) >= m_kanaly.size()) return {};
    const TStatistikaKanalu& k = m_kanaly[size_t(kanal)];
    // A detail is given only for the channel's latest failure code; 0 or any older code gives an
    // empty string.
    return k.PosledniKod == kod && kod != 0 ? k.PosledniDetail : std::string();
}

int64_t TStatistikaLinky::CyklusPrumer_us() const {
    const uint32_t n = m_cyklu.load();
    // No cycles yet gives 0 instead of dividing by zero.
    return n ? m_cyklusSoucet_us.load() / n : 0;
}

TSnimekLinky TStatistikaLinky::Snimek() const {
    TSnimekLinky s;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        // The channels and both journals are copied under the same lock as the rest, so the
        // snapshot is consistent.
        s = m_data;
        s.Kanaly = m_kanaly;
        s.Posledni = m_posledni.Obsah();
        s.Chybne = m_chybne.Obsah();
    }
    return s;
}
