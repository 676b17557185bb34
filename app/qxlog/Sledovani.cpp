/*
 * Gathers what a qxlog run reports while it runs. Any thread adds lines to TDenik under its mutex,
 * and Vypis moves them out and prints them. TSledovaniBehu observes the polling: ZacatekBehu
 * resets it before a run, PoCteni counts each read per channel and queues a line only when a
 * channel starts or stops failing, PoCyklu keeps the cycle count for other threads, and Souhrn
 * builds the closing lines from the counts.
 */
#include "app/qxlog/Sledovani.h"

#include <cstdio>

#include "bus/Rozhrani.h"

void TDenik::Pridej(std::string radek, Priorita priorita) {
    std::lock_guard<std::mutex> l(m_m);
    m_radky.emplace_back(priorita, std::move(radek));
}

// The lines are swapped out under the lock and printed after it, so the threads adding lines never
// wait on stderr; with nothing waiting, the status line is left as it is.
bool TDenik::Vypis(bool terminal) {
    std::vector<std::pair<Priorita, std::string>> radky;
    {
        std::lock_guard<std::mutex> l(m_m);
        radky.swap(m_radky);
    }
    if (radky.empty()) return false;
    if (terminal) std::fputs("\r\033[K", stderr);
    for (const auto& [priorita, r] : radky)
        std::fprintf(stderr, "%sqxlog: %s\n", Predpona(priorita), r.c_str());
    return true;
}

void TSledovaniBehu::ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) {
    // An interface name with no known code gives 0, which Chyba then uses to look up error texts.
    m_kodRozhrani = KodRozhraniPodleJmena(cfg.Rozhrani).value_or(0);
    // Clamped so that Souhrn never walks past the array.
    m_pocetKanalu = std::min<int32_t>(pocetKanalu, MaxKanalu);
    m_cyklu.store(0);
    // Every channel's counts, status and name are cleared, so a second run starts from zero.
    m_kanaly = {};
}

std::string TSledovaniBehu::Chyba(uint8_t status) const {
    // The driver's own text, as the counts by code of the closing lines have
    // it: never "neznámý chybový kód" beside the driver's English text of
    // the same code.
    return std::to_string(status) + " - " + TextKoduRozhrani(m_kodRozhrani, status);
}

void TSledovaniBehu::PoCteni(int32_t kanal, const TKanal& k, const TCteni& cteni) {
    // Reads of channels outside the array are dropped without being counted.
    if (kanal < 0 || kanal >= MaxKanalu) return;
    const uint8_t status = cteni.Status;
    TKanalBehu& c = m_kanaly[size_t(kanal)];
    ++c.Cteni;
    if (status != 0) {
        ++c.Chyb;
        c.PosledniChyba = status;
    }
    // An unchanged status adds no line: statuses 0, 5, 5, 7, 0 give "read failed" at the first 5
    // and "reads again" at the last 0, with Chyb 3 of Cteni 5 and PosledniChyba 7.
    if (status == c.Status) return;
    // Only a change between failing and reading is worth a line; a failing
    // channel whose code changes stays one failure.
    if (status != 0 && c.Status == 0)
        m_denik.Pridej("channel " + std::to_string(kanal) + " (" + k.Nazev +
                           "): read failed: " + (cteni.Detail ? *cteni.Detail : Chyba(status)),
                       Priorita::Varovani);
    else if (status == 0)
        m_denik.Pridej("channel " + std::to_string(kanal) + " (" + k.Nazev + "): reads again");
    c.Status = status;
    // The name is stored at the first change, which for any channel with failures is its first
    // failed read.
    if (c.Nazev.empty()) c.Nazev = k.Nazev;
}

// Only the cycle count is kept; the relaxed store pairs with the load in Cyklu.
void TSledovaniBehu::PoCyklu(const TPoleKanal&, int32_t, uint32_t pocetCyklu, int64_t) {
    m_cyklu.store(pocetCyklu, std::memory_order_relaxed);
}

std::vector<std::string>
TSledovaniBehu::Souhrn(const std::function<std::string(int32_t kanal)>& podleKodu) const {
    std::vector<std::string> radky;
    for (int32_t i = 0; i < m_pocetKanalu; ++i) {
        const TKanalBehu& c = m_kanaly[size_t(i)];
        // Channels with no failed read get no line, so a clean run yields an empty vector.
        if (c.Chyb == 0) continue;
        radky.push_back("channel " + std::to_string(i) + " (" + c.Nazev +
                        "): " + std::to_string(c.Chyb) + " of " + std::to_string(c.Cteni) +
                        " reads failed, the last with " + Chyba(c.PosledniChyba) +
                        (c.Status != 0 ? "; failing at the end" : "") +
                        (podleKodu ? "; by code: " + podleKodu(i) : std::string()));
    }
    return radky;
}
