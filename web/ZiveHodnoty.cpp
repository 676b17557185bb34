/*
 * Keeps each channel's latest read for the web page: ZacatekBehu sizes the per-channel vectors for
 * a run, PoCteni and PoVzorku update them under m_zamek, and Snimek copies them out. Every change
 * bumps m_verze, so a reader can compare Verze() before paying for a snapshot.
 */
#include "web/ZiveHodnoty.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "archive/Archiv.h"

void TZiveHodnoty::ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) {
    std::lock_guard<std::mutex> l(m_zamek);
    m_uloha = cfg.JmenoUlohy;
    // A negative count gives no channels, and a count above MaxKanalu is cut to it; PoCteni then
    // drops reads of the channels past the cut.
    m_kanalu = std::clamp(pocetKanalu, int32_t(0), int32_t(MaxKanalu));
    m_nazvy.assign(size_t(m_kanalu), std::string());
    m_hodnoty.assign(size_t(m_kanalu), std::string());
    m_detaily.assign(size_t(m_kanalu), std::string());
    // 0xFF is each channel's status until its first read.
    m_status.assign(size_t(m_kanalu), 0xFF);
    m_index = 0;
    m_cas_ms = 0;
    m_verze.fetch_add(1, std::memory_order_release);
}

void TZiveHodnoty::PoCteni(int32_t kanal, const TKanal& k, const TCteni& c) {
    // The clock is read before locking, so the polling thread holds the lock only for the copies.
    const int64_t ted_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    std::lock_guard<std::mutex> l(m_zamek);
    if (kanal < 0 || kanal >= m_kanalu) return;
    const size_t i = size_t(kanal);
    // The strings keep their capacity: no allocation once every channel was
    // read (a name is taken once, it cannot change while the run lasts).
    if (m_nazvy[i].empty()) m_nazvy[i] = k.Nazev;
    m_hodnoty[i].assign(k.HodnotaS);
    m_status[i] = c.Status;
    if (c.Detail)
        m_detaily[i].assign(*c.Detail);
    else
        m_detaily[i].clear();
    m_cas_ms = ted_ms;
    m_verze.fetch_add(1, std::memory_order_release);
}

void TZiveHodnoty::PoVzorku(const TArchivDat& a, const std::string&) {
    std::lock_guard<std::mutex> l(m_zamek);
    m_index = a.Ulozeno;
    m_verze.fetch_add(1, std::memory_order_release);
}

void TZiveHodnoty::Snimek(TSnimekZivych& s) const {
    int64_t cas_ms = 0;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        // A relaxed load is enough here because every writer bumps m_verze under this same lock.
        s.Verze = m_verze.load(std::memory_order_relaxed);
        s.Uloha = m_uloha;
        s.Nazvy = m_nazvy;
        s.Detaily = m_detaily;
        TVzorekMqtt& v = s.Vzorek;
        v.Index = m_index;
        v.PocetKanalu = m_kanalu;
        v.Hodnoty.clear();
        for (int32_t k = 0; k < m_kanalu; ++k) {
            v.Hodnoty += m_hodnoty[size_t(k)];
            // Konce holds running end offsets into the joined text: values "1.5" and "20" give
            // "1.520" with ends 3 and 5.
            v.Konce[size_t(k)] = uint32_t(v.Hodnoty.size());
            v.Status[size_t(k)] = m_status[size_t(k)];
        }
        cas_ms = m_cas_ms;
    }
    // Before any read, the snapshot carries the current time.
    if (cas_ms == 0)
        cas_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    const std::time_t t = std::time_t(cas_ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    s.Vzorek.DatumCas = {uint16_t(tm.tm_year + 1900), uint16_t(tm.tm_mon + 1), uint16_t(tm.tm_mday),
                         uint16_t(tm.tm_hour),        uint16_t(tm.tm_min),     uint16_t(tm.tm_sec),
                         uint16_t(cas_ms % 1000)};
    s.Vzorek.PosunUtc_s = int32_t(tm.tm_gmtoff);
}
