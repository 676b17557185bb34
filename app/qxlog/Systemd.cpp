/*
 * Bridges qxlog to a systemd notify service and prefixes stderr lines with journal priorities.
 * Pripraveno must run first: it alone sets m_aktivni and the watchdog time that Tik, Stav and
 * Konci rely on, so before it, and in a build without QX_SYSTEMD, they send nothing.
 */
#include "app/qxlog/Systemd.h"

#include <unistd.h>

#include <cstdlib>

#ifdef QX_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

void TSystemd::Pripraveno(std::chrono::milliseconds nejdelsiCyklus) {
#ifdef QX_SYSTEMD
    // NOTIFY_SOCKET decides whether anything is sent; without it m_aktivni stays false and every
    // later call returns at once.
    m_aktivni = std::getenv("NOTIFY_SOCKET") != nullptr;
    if (!m_aktivni) return;
    uint64_t usec = 0;
    // A positive return means the unit set a watchdog of `usec`; for example 5 s against a 4 s
    // longest cycle gives a need of 8 s, so WATCHDOG_USEC=8000000 is sent, while a unit time of 10
    // s would be kept.
    if (sd_watchdog_enabled(0, &usec) > 0) {
        const auto potreba =
            std::chrono::duration_cast<std::chrono::microseconds>(2 * nejdelsiCyklus);
        m_watchdog = std::chrono::microseconds(usec);
        if (potreba > m_watchdog) {
            m_watchdog = potreba;
            sd_notifyf(0, "WATCHDOG_USEC=%llu",
                       static_cast<unsigned long long>(m_watchdog.count()));
        }
    }
    // The READY message below already pings, so the ping clock starts here.
    m_posledniPing = std::chrono::steady_clock::now();
    sd_notify(0, "READY=1\nWATCHDOG=1");
#else
    (void)nejdelsiCyklus;
#endif
}

void TSystemd::Tik(uint32_t cyklu) {
#ifdef QX_SYSTEMD
    // An unchanged cycle count sends no ping, so a cycle that hangs lets the watchdog expire.
    if (!m_aktivni || m_watchdog.count() == 0 || cyklu == m_cykluPriPingu) return;
    const auto ted = std::chrono::steady_clock::now();
    // Pings go at most once per quarter of the watchdog time: with 8 s, at most every 2 s.
    if (ted - m_posledniPing < m_watchdog / 4) return;
    m_posledniPing = ted;
    m_cykluPriPingu = cyklu;
    sd_notify(0, "WATCHDOG=1");
#else
    (void)cyklu;
#endif
}

void TSystemd::Stav(const std::string& text) {
#ifdef QX_SYSTEMD
    if (m_aktivni) sd_notifyf(0, "STATUS=%s", text.c_str());
#else
    (void)text;
#endif
}

void TSystemd::Konci() {
#ifdef QX_SYSTEMD
    if (m_aktivni) sd_notify(0, "STOPPING=1");
#endif
}

const char* Predpona(Priorita p) {
    // Static, so whether stderr is a terminal is checked once, at the first call.
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal) return "";
    switch (p) {
    case Priorita::Chyba:
        return "<3>";
    case Priorita::Varovani:
        return "<4>";
    case Priorita::Info:
        break;
    }
    // Info, and any value outside the switch, get the info prefix.
    return "<6>";
}
