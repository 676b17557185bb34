/*
 * Runs a module scan on a thread of its own and passes its results to the caller's thread through
 * fields guarded by m_zamek. Spust resets the shared state and starts Hledej on copies of its
 * arguments. Hledej opens the interface, stores each reply and the count done under the lock,
 * signals m_zmena, and finally marks the end. Prevezmi swaps out whatever has come in, while Cekej
 * and Dokonci wait on m_zmena before calling it. Whichever of them sees the end joins the thread.
 */
#include "engine/HledaniModulu.h"

#include "bus/Parametry.h"

THledaniModulu::~THledaniModulu() {
    m_zrusit.store(true);
    if (m_vlakno.joinable()) m_vlakno.join();
}

bool THledaniModulu::Spust(const TCFG& cfg, const TZarizeni& zarizeni, const RegionalSettings& rs,
                           const TRozsahHledani& rozsah) {
    if (rozsah.Pocet() == 0) return false;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        // m_skonceno is true from construction and after every end, so false here means Hledej has
        // not yet finished.
        if (!m_skonceno) return false;
        m_nove.clear();
        m_prohledano = m_ohlaseno = 0;
        m_celkem = rozsah.Pocet();
        m_skonceno = false;
        m_zruseno = false;
        m_chyba.clear();
    }
    // A previous scan whose end nobody took: its thread has returned.
    if (m_vlakno.joinable()) m_vlakno.join();
    m_zrusit.store(false);
    // std::thread copies the arguments into the thread, so the caller's records may change or go
    // away once Spust returns.
    m_vlakno = std::thread(&THledaniModulu::Hledej, this, cfg, zarizeni, rs, rozsah);
    return true;
}

void THledaniModulu::Hledej(TCFG cfg, TZarizeni zarizeni, RegionalSettings rs,
                            TRozsahHledani rozsah) {
    uint8_t druh = 0xFF;
    HNDL h = nullptr;
    std::string chyba;
    uint32_t prohledano = 0;
    if (OtevriRozhraniUlohy(cfg, zarizeni, rs, druh, h, chyba) == KodOK) {
        chyba.clear();
        VyhledejModuly(druh, h, rozsah.Od, rozsah.Do, rozsah.Perif,
                       [&](uint32_t n, uint32_t, const TOdpovedModulu* m) {
                           prohledano = n;
                           // The cause is the handle's: asked here, on the
                           // one thread that uses it.
                           const std::string detail = m != nullptr && m->Kod != KodOK
                                                          ? DetailChybyRozhrani(druh, h, m->Kod)
                                                          : std::string();
                           {
                               std::lock_guard<std::mutex> l(m_zamek);
                               if (m != nullptr) m_nove.push_back({*m, detail});
                               m_prohledano = n;
                           }
                           m_zmena.notify_all();
                           // Returning false ends VyhledejModuly's walk, so a Zrus takes effect
                           // after the address just reported.
                           return !m_zrusit.load();
                       });
        ZavriRozhrani(druh, &h);
    }
    {
        std::lock_guard<std::mutex> l(m_zamek);
        m_chyba = chyba;
        // Cancelled means the interface opened and fewer addresses than the range were done.
        // Cancelling after 10 of 256 gives Zruseno true; any text in chyba gives false.
        m_zruseno = chyba.empty() && prohledano < rozsah.Pocet();
        m_skonceno = true;
    }
    m_zmena.notify_all();
}

void THledaniModulu::Zrus() {
    m_zrusit.store(true);
}

TPrubehHledani THledaniModulu::Prevezmi() {
    TPrubehHledani p;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        // The swap hands the finds over and leaves m_nove empty, so each find is reported once.
        // m_ohlaseno records the progress reported, and Cekej's wait compares against it.
        p.Nove.swap(m_nove);
        p.Prohledano = m_ohlaseno = m_prohledano;
        p.Celkem = m_celkem;
        p.Skonceno = m_skonceno;
        p.Zruseno = m_zruseno;
        p.ChybaOtevreni = m_chyba;
    }
    // Ended: the thread has nothing left but to return.
    if (p.Skonceno && m_vlakno.joinable()) m_vlakno.join();
    return p;
}

TPrubehHledani THledaniModulu::Cekej(std::chrono::milliseconds nejdele) {
    {
        // The lock is released before Prevezmi, which takes m_zamek itself. wait_for also returns
        // on timeout, with nothing new.
        std::unique_lock<std::mutex> l(m_zamek);
        m_zmena.wait_for(l, nejdele, [this] {
            return m_skonceno || !m_nove.empty() || m_prohledano != m_ohlaseno;
        });
    }
    return Prevezmi();
}

TPrubehHledani THledaniModulu::Dokonci() {
    {
        std::unique_lock<std::mutex> l(m_zamek);
        m_zmena.wait(l, [this] { return m_skonceno; });
    }
    return Prevezmi();
}
