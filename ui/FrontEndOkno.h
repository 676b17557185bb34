#pragma once
// The measurement engine's door into the main window. Worker procedures run
// on the window's thread through a blocking queued call, so the worker waits
// until the window has shown what it brought.

#include "engine/FrontEnd.h"

class Hlavni;

class FrontEndOkno : public FrontEnd {
  public:
    explicit FrontEndOkno(Hlavni& okno) : m_okno(okno) {}

    void RunOnFrontEndThread(const std::function<void()>& procedure) override;
    void ZobrazMereni(const TPoleKanal& kanaly, int32_t pocetKanalu, const std::string& stav,
                      const std::string& panel) override;
    void ZobrazPocetVzorku(uint32_t pocetVzorku) override;
    void ZobrazPocetCyklu(uint32_t pocetCyklu) override;
    void ZobrazStav(const std::string& text) override;
    bool Otazka(const std::string& prvniRadka, const std::string& druhaRadka) override;
    Odpoved OtazkaPrepsani(const std::string& prvniRadka, const std::string& druhaRadka) override;
    void InitOknoMereni(const TPoleKanal& kanaly, int32_t pocetKanalu) override;
    void NastavBeh(bool bezi) override;
    void ProcessEvents() override;
    void UkonciBezCekani() override;

  private:
    Hlavni& m_okno;
};
