#pragma once
// The web page of a run: a read-only HTTP (or HTTPS) server on its own
// threads (libmicrohttpd, event-driven: a slow or idle client holds no
// thread). It reads what the other front ends read: the live values
// (web/ZiveHodnoty.h), the line statistics, the live chart's store and the
// archive folder; nothing it does waits for the polling or logging thread
// beyond the copy of a snapshot.
//
//   /                   the page (Czech, English when the browser prefers it)
//   /api/values         the latest values, as the MQTT sample message
//   /api/live           the same as Server-Sent Events, at most a frame apart
//   /api/stats          the line statistics and the last failures
//   /api/trend          the live chart's store of the channels asked for
//   /api/archives       the sets in the archive folder, by name
//   /api/archive        a set's channel between two times, thinned to pixels
//   /api/csv            the same range as CSV
//
// Any address but loopback needs TLS and a password (HTTP Basic over TLS).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "task/Regional.h"

class TZiveHodnoty;
class TStatistikaLinky;
class TTrend;

struct TVolbyWeb {
    std::string Adresa = "127.0.0.1"; // numeric IPv4 or IPv6
    uint16_t Port = 0;                // 0: a free port
    std::string Certifikat, Klic;     // PEM files
    std::string SouborHesla;          // one line made by `qxlog web-password`
};

// "8080", "0.0.0.0:8080", "[::1]:8080" into v.Adresa and v.Port; false and
// a message otherwise.
bool CtiAdresuWeb(const std::string& text, TVolbyWeb& v, std::string& chyba);

// Whether an address is the loopback (127.0.0.0/8, ::1).
bool JeLoopback(const std::string& adresa);

// Refuses what would put the page on a network unprotected: an address that
// is not loopback without a certificate, a key and a password file. Empty
// when fine.
std::string KontrolaVolebWeb(const TVolbyWeb& v);

struct TZdrojeWeb {
    const TZiveHodnoty* Zive = nullptr;
    const TStatistikaLinky* Statistika = nullptr;
    const TTrend* Trend = nullptr;
    RegionalSettings Regional;
};

// Limits that keep a hostile or careless client from the others.
struct TMezeWeb {
    unsigned Spojeni = 512;        // open connections; a 503 past them
    unsigned Odberatelu = 256;     // clients following /api/live
    unsigned Hlavicek = 64;        // header lines of a request; a 431 past them
    size_t PametSpojeni_B = 32768; // a request's line and headers must fit (431 past it)
    unsigned Necinnost_s = 60;     // an idle connection is closed
    unsigned Vlaken = 2;           // the server's threads
};

class TWebServer {
  public:
    explicit TWebServer(TZdrojeWeb zdroje, TMezeWeb meze = {});
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    // Binds and starts; false with a message in `chyba` when it cannot.
    bool Start(const TVolbyWeb& volby, std::string& chyba);
    void Stop();

    uint16_t Port() const;
    // "http://127.0.0.1:8080/"
    std::string Adresa() const;

    // The task's archive folder, once the run has made it (until then no
    // archive is listed).
    void NastavSlozkuArchivu(const std::string& slozka);

    // Clients following /api/live now.
    unsigned Odberatelu() const;

    struct Stav;

  private:
    std::unique_ptr<Stav> m_stav;
};
