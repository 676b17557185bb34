#pragma once
// qxlog as a systemd service (Type=notify): readiness, a status text, the
// stop, and the watchdog, which is pinged only while poll cycles complete,
// so that a driver that hangs gets the service restarted. Outside systemd,
// or in a build without libsystemd, every call does nothing.

#include <chrono>
#include <cstdint>
#include <string>

// The priority of a line to standard error, as the journal takes it from the
// line's sd-daemon prefix ("<3>"): journalctl -p warning then shows what went
// wrong. A terminal gets no prefix.
enum class Priorita { Chyba = 3, Varovani = 4, Info = 6 };
const char* Predpona(Priorita p);

class TSystemd {
  public:
    // The run is going. `nejdelsiCyklus` is the longest a poll cycle of the
    // task may regularly take; the watchdog's time is raised to twice that
    // when the unit set it shorter, so a slow task is not taken for a hung one.
    void Pripraveno(std::chrono::milliseconds nejdelsiCyklus);
    // Called often (every 100 ms) with the count of completed poll cycles:
    // pings the watchdog when a cycle completed since the last ping and half
    // the watchdog's time is near.
    void Tik(uint32_t cyklu);
    // The one-line status of `systemctl status`.
    void Stav(const std::string& text);
    void Konci();

  private:
    bool m_aktivni = false;
    std::chrono::microseconds m_watchdog{0};
    std::chrono::steady_clock::time_point m_posledniPing{};
    uint32_t m_cykluPriPingu = 0;
};
