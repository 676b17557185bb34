#include "ui/FrontEndOkno.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "ui/Hlavni.h"
#include "ui/SkupinaHodnoty.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

FrontEndOkno::FrontEndOkno(Hlavni& okno) : m_okno(okno) {
    m_prijemce.setObjectName("ObnovaPoCteni");
    m_snimek.setSingleShot(true);
    QObject::connect(&m_snimek, &QTimer::timeout, &m_prijemce, [this] { ObnovPoCteni(); });
}

void FrontEndOkno::RunOnFrontEndThread(const std::function<void()>& procedure) {
    if (QThread::currentThread() == m_okno.thread()) {
        procedure();
        return;
    }
    // Blocks until the window's thread has run it. Should the window go away
    // first, the queued call is dropped and the worker is released all the same.
    QMetaObject::invokeMethod(
        &m_okno, [&procedure] { procedure(); }, Qt::BlockingQueuedConnection);
}

void FrontEndOkno::PredejCteni(const TPoleKanal& kanaly, int32_t pocetKanalu, std::mutex& zamek,
                               const std::string& stav, const std::string& panel) {
    {
        std::lock_guard<std::mutex> z(m_zamekCteni);
        m_cteni.kanaly = &kanaly;
        m_cteni.pocet = pocetKanalu;
        m_cteni.zamek = &zamek;
        m_cteni.stav = stav;
        m_cteni.panel = panel;
        m_nove = true;
        if (m_prijde) return;
        m_prijde = true;
    }
    QMetaObject::invokeMethod(
        &m_prijemce, [this] { ObnovPoCteni(); }, Qt::QueuedConnection);
}

// On the window's thread: a posted refresh, or the end of a frame.
void FrontEndOkno::ObnovPoCteni() {
    Cteni c;
    {
        std::lock_guard<std::mutex> z(m_zamekCteni);
        if (!m_nove) {
            // A quiet frame: the next read is taken at once. (A posted call
            // left over from the end of a run finds the frame running.)
            if (!m_snimek.isActive()) m_prijde = false;
            return;
        }
        m_nove = false;
        c = m_cteni;
    }
    {
        std::lock_guard<std::mutex> z(*c.zamek);
        m_okno.ZobrazMereni(*c.kanaly, c.pocet, c.stav, c.panel);
    }
    m_snimek.start(m_okno.Hodnoty().SnimekMs());
}

// The run's reads not yet shown are shown now, and the next run starts
// from a quiet frame.
void FrontEndOkno::DokonciObnovu() {
    ObnovPoCteni();
    m_snimek.stop();
    std::lock_guard<std::mutex> z(m_zamekCteni);
    m_prijde = false;
}

void FrontEndOkno::ZobrazMereni(const TPoleKanal& kanaly, int32_t pocetKanalu,
                                const std::string& stav, const std::string& panel) {
    m_okno.ZobrazMereni(kanaly, pocetKanalu, stav, panel);
}

void FrontEndOkno::ZobrazZapis(uint32_t zapsanych, uint32_t chybZapisu, const std::string& chyba) {
    m_okno.ZobrazZapis(zapsanych, chybZapisu, chyba.empty() ? QString() : PrelozJadro(chyba));
}

void FrontEndOkno::ZobrazPocetCyklu(uint32_t pocetCyklu) {
    m_okno.ZobrazPocetCyklu(pocetCyklu);
}

void FrontEndOkno::ZobrazStav(const std::string& text) {
    m_okno.ZobrazStav(PrelozJadro(text));
}

bool FrontEndOkno::Otazka(const std::string& prvniRadka, const std::string& druhaRadka) {
    return m_okno.Dotazy().Potvrd(PrelozJadro(prvniRadka), PrelozJadro(druhaRadka));
}

FrontEnd::Odpoved FrontEndOkno::OtazkaPrepsani(const std::string& prvniRadka,
                                               const std::string& druhaRadka) {
    return m_okno.Dotazy().PrepsatSoubor(PrelozJadro(prvniRadka), PrelozJadro(druhaRadka));
}

void FrontEndOkno::InitOknoMereni(const TPoleKanal& kanaly, int32_t pocetKanalu) {
    m_okno.InitOknoMereni(kanaly, pocetKanalu);
}

void FrontEndOkno::NastavBeh(bool bezi) {
    // The run's last reads may wait for their frame: shown before the end is.
    DokonciObnovu();
    m_okno.NastavBeh(bezi);
}

void FrontEndOkno::ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FrontEndOkno::UkonciBezCekani() {
    m_okno.Dotazy().UkoncitProces();
}
