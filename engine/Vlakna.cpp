#include "engine/Vlakna.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bus/DavkyModbus.h"
#include "engine/Hodnoty.h"
#include "engine/Statistika.h"

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// TPracovniVlakno

TPracovniVlakno::~TPracovniVlakno() {
    // Owners join before destruction; a thread left running here would
    // outlive the object it runs on.
    Terminate();
    Join();
}

void TPracovniVlakno::Start() {
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] {
        Execute();
        m_skoncilo.store(true);
    });
}

void TPracovniVlakno::Join() {
    if (m_thread.joinable()) m_thread.join();
}

// ---------------------------------------------------------------------------
// TKomThread

TKomThread::TKomThread(const TCFG& cfg, uint8_t kodRozhrani, HNDL hndl, TPoleKanal& kanaly,
                       TStavMereni& stav, FrontEnd& frontEnd, const RegionalSettings& regional,
                       FunkceCteni cteni)
    : CFG(cfg), KodRozhrani(kodRozhrani), Hndl(hndl), m_kanaly(kanaly), m_stav(stav),
      m_frontEnd(frontEnd), m_regional(regional), m_cteni(cteni) {}

TKomThread::~TKomThread() {
    Terminate();
    Join();
}

void TKomThread::ZpracujCteni(TKanal& k, uint8_t status, uint32_t kod, const TDataZaklad* rozhrani,
                              const uint8_t data[4]) {
    // Only this thread writes the live fields, so reading them here needs no
    // lock; the new value is formed outside the lock and swapped in under it.
    TZivaHodnota h = ZivaHodnota(k);
    if (status != 0) {
        ChybaHodnoty(k, status, CFG.ChybovaHodnota, m_regional, h, kod);
        // The full code with the driver's own text and what it knows of the
        // cause, where the channel's status keeps only the low byte.
        m_upresneniChyby =
            DetailChyby(KodRozhrani, kod, rozhrani != nullptr ? &rozhrani->Pricina : nullptr);
        m_textChyby = "Chyba komunikace (" + m_upresneniChyby + ")";
        m_chybaVCyklu = true;
    } else {
        if (JeModbus(KodRozhrani))
            DekodujHodnotuModbus(k, data, m_regional, h);
        else
            DekodujHodnotu(k, data, m_regional, h);
    }
    std::lock_guard<std::mutex> zamek(m_stav.ZamekKanalu);
    UlozZivouHodnotu(k, std::move(h));
}

void TKomThread::ZobrazMereni() {
    const bool chyba = m_chybaVCyklu || m_chybaCyklu;
    // The last failure's text while the state is "CHYBA".
    const std::string& text = chyba ? m_textChyby : m_textBezChyby;
    if (m_textStavu != text) m_textStavu = text;
    static const std::string panelMereni(PanelProbihaMereni), panelChyba(PanelChyba);
    m_frontEnd.PredejCteni(m_kanaly, m_pocetKanalu, m_stav.ZamekKanalu, m_textStavu,
                           chyba ? panelChyba : panelMereni);
}

void TKomThread::PoCyklu(int64_t doba_us) {
    // A cycle longer than the archive period makes successive samples carry
    // the same values: said beside "Probíhá měření ..." until cycles are
    // short enough again.
    std::string v = VarovaniCyklu(doba_us, m_stav.PeriodaMs.load());
    if (v == m_varovaniCyklu) return;
    m_varovaniCyklu = std::move(v);
    m_textBezChyby = TextProbihaMereni;
    if (!m_varovaniCyklu.empty()) m_textBezChyby += " (" + m_varovaniCyklu + ")";
}

void TKomThread::Execute() {
    m_stav.NovyCyklus.store(false);
    m_stav.CyklusDokoncen.store(false);
    m_stav.MereniBezi.store(true);
    m_chybaVCyklu = m_chybaCyklu = false;
    m_pocetKanalu = std::clamp(CFG.PocetKanalu, int32_t(0), int32_t(MaxKanalu));

    {
        std::lock_guard<std::mutex> zamek(m_stav.ZamekKanalu);
        for (int32_t i = 0; i < m_pocetKanalu; ++i) {
            TKanal& k = m_kanaly[size_t(i)];
            k.Hodnota_uint32 = 0;
            k.Hodnota_float32 = 0.0;
            k.Hodnota_bool32 = 0;
            k.HodnotaS = "0";
            k.Status = 0;
            k.KodChyby = 0;
        }
    }

    // Parameter and data bytes handed to the next read: what the previous
    // read of this run returned (the dispatcher zeroes them after a failure).
    uint8_t d[4] = {0, 0, 0, 0};
    std::array<uint8_t, 1101> reply{};

    // Modbus: the channels of one batch share one request, made when the
    // batch's first channel is due; each channel is still a read of its own
    // for the grid, the archive and the listeners. The 1 ms pause goes before
    // each request, not before each channel a request already brought.
    const bool modbus = JeModbus(KodRozhrani);
    std::vector<TDavkaModbus> davky;
    std::vector<size_t> davkaKanalu(size_t(m_pocetKanalu), 0);
    if (modbus) {
        davky = DavkyModbus(m_kanaly, m_pocetKanalu);
        for (size_t b = 0; b < davky.size(); ++b)
            for (int32_t j = 0; j < davky[b].Pocet; ++j)
                davkaKanalu[size_t(davky[b].Prvni + j)] = b;
    }
    std::array<uint8_t, 1101> replyDavky{};
    TVysledekCteni vysledekDavky;
    int64_t dobaDavky_us = 0;

    // A cycle is timed from the end of the previous one, so its duration
    // includes the 10 ms pause between cycles; the first pass starts here.
    auto zacatekCyklu = std::chrono::steady_clock::now();
    while (true) {
        std::this_thread::sleep_for(10ms);
        if (Terminated()) break;
        for (int32_t i = 0; i < m_pocetKanalu; ++i) {
            TKanal& k = m_kanaly[size_t(i)];
            uint8_t parametr = 0;
            uint8_t status = 0;
            TVysledekCteni vysledek;
            int64_t doba_us = 0;
            if (modbus) {
                const TDavkaModbus& b = davky[davkaKanalu[size_t(i)]];
                if (b.Prvni == i) {
                    std::this_thread::sleep_for(1ms);
                    if (Terminated()) goto konec;
                    const auto zacatek = std::chrono::steady_clock::now();
                    try {
                        CtiDavkuModbus(KodRozhrani, Hndl, b, replyDavky.data(), vysledekDavky);
                    } catch (...) {
                        vysledekDavky = TVysledekCteni{};
                        vysledekDavky.Kod = 4;
                    }
                    dobaDavky_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - zacatek)
                                       .count() /
                                   b.Pocet;
                    if (Terminated()) goto konec;
                }
                vysledek = vysledekDavky;
                status = uint8_t(vysledek.Kod & 0xFFu);
                doba_us = dobaDavky_us;
                DataKanaluModbus(k, b, replyDavky.data(), reply.data());
            } else {
                std::this_thread::sleep_for(1ms);
                if (Terminated()) goto konec;
                const auto zacatekCteni = std::chrono::steady_clock::now();
                try {
                    m_cteni(KodRozhrani, Hndl, k.Adresa, k.Funkce, uint8_t(k.Perif), parametr, d[0],
                            d[1], d[2], d[3], status, reply.data(), vysledek);
                } catch (...) {
                    // A fault raised inside the read counts as "no reply".
                    status = 4;
                    vysledek = TVysledekCteni{};
                    std::fill(std::begin(d), std::end(d), uint8_t(0));
                }
                doba_us = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - zacatekCteni)
                              .count();
                // A read that was under way when the stop came is dropped.
                if (Terminated()) goto konec;
            }
            const uint32_t kod = status == 0 ? 0u : (vysledek.Kod != 0 ? vysledek.Kod : status);
            ZpracujCteni(k, status, kod, vysledek.Rozhrani, reply.data());
            if (!m_stav.Odbery.empty()) {
                TCteni c;
                c.Status = status;
                c.Kod = kod;
                c.Doba_us = doba_us;
                c.Rozhrani = vysledek.Rozhrani;
                c.Detail = status != 0 ? &m_upresneniChyby : nullptr;
                for (TOdberMereni* o : m_stav.Odbery)
                    o->PoCteni(i, k, c);
            }
            if (!Terminated()) ZobrazMereni();
        }
        {
            const uint32_t cyklu = m_stav.PocetCyklu.fetch_add(1) + 1;
            const auto ted = std::chrono::steady_clock::now();
            const int64_t doba_us =
                std::chrono::duration_cast<std::chrono::microseconds>(ted - zacatekCyklu).count();
            for (TOdberMereni* o : m_stav.Odbery)
                o->PoCyklu(m_kanaly, m_pocetKanalu, cyklu, doba_us);
            zacatekCyklu = ted;
            m_chybaCyklu = m_chybaVCyklu;
            m_chybaVCyklu = false;
            PoCyklu(doba_us);
        }
        m_stav.NovyCyklus.store(true);
        m_stav.CyklusDokoncen.store(true);
        if (Terminated()) break;
    }
konec:
    m_stav.CyklusDokoncen.store(false);
    m_stav.MereniBezi.store(false);
}

// ---------------------------------------------------------------------------
// Logging period and its grid

int64_t RozdilMs(const CivilTime& a, const CivilTime& b) {
    auto ms = [](const CivilTime& t) {
        using namespace std::chrono;
        const year_month_day ymd{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
        const int64_t dny = sys_days{ymd}.time_since_epoch().count();
        return ((dny * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.millisecond;
    };
    return ms(b) - ms(a);
}

CivilTime CasNaMrizce(const CivilTime& n, int32_t perioda_ms) {
    CivilTime t = n;
    if (perioda_ms > 1) t.millisecond = t.millisecond >= 500 ? 500 : 0;
    if (perioda_ms >= 1000) t.millisecond = 0;
    return t;
}

// ---------------------------------------------------------------------------
// TFileThread

TFileThread::TFileThread(const TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv, TStavMereni& stav,
                         FrontEnd& frontEnd, const RegionalSettings& regional, FunkceHodin hodiny)
    : CFG(cfg), m_kanaly(kanaly), m_archiv(archiv), m_stav(stav), m_frontEnd(frontEnd),
      m_regional(regional), m_hodiny(std::move(hodiny)) {}

TFileThread::~TFileThread() {
    Terminate();
    Join();
}

void TFileThread::VezmiVzorek(const CivilTime& t) {
    const int32_t pocet = std::clamp(CFG.PocetKanalu, int32_t(0), int32_t(MaxKanalu));
    TVzorek& v = m_archiv.Vzorek;
    OznacVzorek(v, t, m_regional);
    std::lock_guard<std::mutex> zamek(m_stav.ZamekKanalu);
    for (int32_t i = 0; i < pocet; ++i) {
        const TKanal& k = m_kanaly[size_t(i)];
        v.Nazev[size_t(i)] = k.Nazev;
        v.HodnotaS[size_t(i)] = k.HodnotaS;
        v.Status[size_t(i)] = k.Status;
        v.Desetiny[size_t(i)] = uint8_t(k.Desetiny & 0xFF);
    }
}

void TFileThread::UlozVzorek() {
    const std::string chyba = ArchivujVzorek(m_archiv);
    std::string detail;
    if (chyba.empty()) {
        m_stav.PocetZapsanych.fetch_add(1);
    } else {
        detail = TextChybyZapisu(chyba, m_archiv.PricinaChyby);
        {
            std::lock_guard<std::mutex> l(m_stav.ZamekChybyZapisu);
            m_stav.PosledniChybaZapisu = detail;
        }
        m_stav.PocetChybZapisu.fetch_add(1);
    }
    // Counted once written: a full disk must not look like samples stored.
    m_frontEnd.ZobrazZapis(m_stav.PocetZapsanych.load(), m_stav.PocetChybZapisu.load(), detail);
    for (TOdberMereni* o : m_stav.Odbery)
        o->PoVzorku(m_archiv, chyba);
}

void TFileThread::Execute() {
    const int32_t perioda = m_stav.PeriodaMs.load();
    if (perioda > 1) {
        // Begin on fresh values and early in a second, so that the rounded
        // stamps stay close to the real sample times.
        while (true) {
            if (Terminated()) return;
            if (m_stav.CyklusDokoncen.load() && m_stav.NovyCyklus.load() &&
                m_hodiny().millisecond < 60)
                break;
            std::this_thread::sleep_for(1ms);
        }
    }
    CivilTime posledni{1900, 1, 1, 0, 0, 0, 0};
    // The task's record limit is kept here, where the samples are taken: the
    // front end's check that stops the run comes when it comes, and fast
    // cycles would store samples past the limit meanwhile.
    const uint32_t limit = CFG.PocetMereni > 0 ? uint32_t(CFG.PocetMereni) : 0;
    while (true) {
        const CivilTime n = m_hodiny();
        if (Terminated()) return;
        if ((limit == 0 || m_stav.PocetVzorku.load() < limit) && m_stav.CyklusDokoncen.load() &&
            m_stav.NovyCyklus.load() && std::llabs(RozdilMs(posledni, n)) >= perioda) {
            const CivilTime t = CasNaMrizce(n, perioda);
            posledni = t;
            m_stav.PocetVzorku.fetch_add(1);
            if (perioda <= 1) m_stav.NovyCyklus.store(false);
            VezmiVzorek(t);
            if (!Terminated()) m_frontEnd.RunOnFrontEndThread([this] { UlozVzorek(); });
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
}
