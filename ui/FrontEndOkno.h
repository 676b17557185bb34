#pragma once
// The measurement engine's door into the main window. Worker procedures run
// on the window's thread through a blocking queued call, so the worker waits
// until the window has shown what it brought.
//
// The refresh after a read is the exception. The polling thread leaves it
// here and goes on to the next read; the window takes it at once when it
// has shown nothing for a frame of the screen, otherwise at the end of the
// frame, with every read made meanwhile (the grid shows the whole table at
// each refresh, so no value is skipped). Waking the window's thread for
// every read, and waiting for it, cost more than the read itself on a small
// board, and a screen shows no more than a frame anyway. At most one
// refresh is ever pending, however long the window is busy.

#include <QObject>
#include <QTimer>

#include <mutex>
#include <string>

#include "engine/FrontEnd.h"

class Hlavni;

class FrontEndOkno : public FrontEnd {
  public:
    explicit FrontEndOkno(Hlavni& okno);

    void RunOnFrontEndThread(const std::function<void()>& procedure) override;
    void PredejCteni(const TPoleKanal& kanaly, int32_t pocetKanalu, std::mutex& zamek,
                     const std::string& stav, const std::string& panel) override;
    void ZobrazMereni(const TPoleKanal& kanaly, int32_t pocetKanalu, const std::string& stav,
                      const std::string& panel) override;
    void ZobrazZapis(uint32_t zapsanych, uint32_t chybZapisu, const std::string& chyba) override;
    void ZobrazPocetCyklu(uint32_t pocetCyklu) override;
    void ZobrazStav(const std::string& text) override;
    bool Otazka(const std::string& prvniRadka, const std::string& druhaRadka) override;
    Odpoved OtazkaPrepsani(const std::string& prvniRadka, const std::string& druhaRadka) override;
    void InitOknoMereni(const TPoleKanal& kanaly, int32_t pocetKanalu) override;
    void NastavBeh(bool bezi) override;
    void ProcessEvents() override;
    void UkonciBezCekani() override;

  private:
    void ObnovPoCteni();
    void DokonciObnovu();

    Hlavni& m_okno;
    // Receives the posted refreshes; going with this object, it takes any
    // still queued with it.
    QObject m_prijemce;
    QTimer m_snimek; // the frame that follows a refresh
    struct Cteni {
        const TPoleKanal* kanaly = nullptr;
        int32_t pocet = 0;
        std::mutex* zamek = nullptr;
        std::string stav, panel;
    };
    std::mutex m_zamekCteni; // over the three below
    Cteni m_cteni;
    bool m_nove = false;   // a read the window has not shown yet
    bool m_prijde = false; // the window will come for it (posted, or the frame runs)
};
