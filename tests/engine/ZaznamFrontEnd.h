#pragma once
// A front end for the engine's tests: runs worker procedures in place (one
// at a time, like a user-interface thread would) and records what the
// engine showed.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/Archiv.h"
#include "engine/FrontEnd.h"

class ZaznamFrontEnd : public FrontEnd {
  public:
    void RunOnFrontEndThread(const std::function<void()>& procedure) override {
        std::lock_guard<std::mutex> l(m_procedura);
        procedure();
    }
    void ZobrazMereni(const TPoleKanal& kanaly, int32_t pocetKanalu, const std::string& stav,
                      const std::string& panel) override {
        std::lock_guard<std::mutex> l(m_data);
        if (obnov == 0)
            for (int32_t i = 0; i < pocetKanalu; ++i)
                prvniObnova.push_back(kanaly[size_t(i)].HodnotaS);
        ++obnov;
        Pridej(stavyMereni, stav);
        Pridej(panely, panel);
        if (sledPanelu.empty() || sledPanelu.back() != panel) sledPanelu.push_back(panel);
        posledniStav = stav;
    }
    // The written count in `vzorky`; a failure as the status bar shows it.
    void ZobrazZapis(uint32_t zapsanych, uint32_t chybZapisu, const std::string& chyba) override {
        std::lock_guard<std::mutex> l(m_data);
        vzorky.push_back(zapsanych);
        chybyZapisu.push_back(chybZapisu);
        if (!chyba.empty()) {
            stavy.push_back(chyba);
            posledniStav = chyba;
        }
        if (archiv) {
            casy.push_back(archiv->Vzorek.DatumCas);
            textyCasu.push_back(archiv->Vzorek.Cas);
        }
    }
    void ZobrazPocetCyklu(uint32_t) override {}
    void ZobrazStav(const std::string& text) override {
        std::lock_guard<std::mutex> l(m_data);
        stavy.push_back(text);
        posledniStav = text;
    }
    bool Otazka(const std::string& prvni, const std::string& druha) override {
        std::lock_guard<std::mutex> l(m_data);
        otazky.push_back(prvni + "|" + druha);
        return odpoved;
    }
    Odpoved OtazkaPrepsani(const std::string& prvni, const std::string& druha) override {
        if (!prepsani) return FrontEnd::OtazkaPrepsani(prvni, druha);
        std::lock_guard<std::mutex> l(m_data);
        otazky.push_back(prvni + "|" + druha);
        return *prepsani;
    }
    void InitOknoMereni(const TPoleKanal&, int32_t) override { ++initOkna; }
    void NastavBeh(bool bezi) override { behy.push_back(bezi); }
    void ProcessEvents() override {
        ++udalosti;
        if (priUdalostech) priUdalostech();
    }
    // Records the end without waiting and returns: the test goes on with the
    // run as the run control left it.
    void UkonciBezCekani() override {
        ++ukonceni;
        if (priUkonceni) priUkonceni();
    }

    template <class F> auto S(F f) {
        std::lock_guard<std::mutex> l(m_data);
        return f();
    }

    // recorded
    int obnov = 0;
    std::vector<std::string> prvniObnova, stavyMereni, panely, stavy, otazky, textyCasu;
    // The state panel's texts in the order shown, each change once.
    std::vector<std::string> sledPanelu;
    std::string posledniStav;
    std::vector<uint32_t> vzorky, chybyZapisu;
    std::vector<std::array<uint16_t, 7>> casy;
    std::vector<bool> behy;
    int initOkna = 0;
    long udalosti = 0;
    int ukonceni = 0;
    // hooks, called on the front end's thread
    std::function<void()> priUdalostech, priUkonceni;
    // settings
    bool odpoved = false;
    // The answer to the question about an existing archive file; unset, the
    // question is asked as Otazka and answered by `odpoved`.
    std::optional<Odpoved> prepsani;
    const TArchivDat* archiv = nullptr;

  private:
    static void Pridej(std::vector<std::string>& v, const std::string& s) {
        for (const auto& x : v)
            if (x == s) return;
        v.push_back(s);
    }
    std::mutex m_procedura, m_data;
};

// Waits until cond holds or a generous deadline passes.
template <class C>
bool Pockej(C cond, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto konec = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > konec) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
