/*
 * Serves the web page and its JSON, CSV and event-stream endpoints through libmicrohttpd. Start
 * checks the options, loads the TLS files and password hash, binds the numeric address and starts
 * the daemon plus a broadcaster thread; Stop ends the broadcaster before the daemon. Each request
 * goes through Odpovez, which refuses bodies, applies Vpust's limits, Host, method and password
 * checks, and routes by exact path to one handler or to the embedded page files. For the live
 * stream, Vysilej builds each message once; reader callbacks copy it out and suspend their
 * connection until the message number changes.
 */
#include "web/Server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "archive/Prubeh.h"
#include "archive/ZapisVyberu.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"
#include "engine/Statistika.h"
#include "engine/Trend.h"
#include "engine/ZpravyMqtt.h"
#include "web/Archivy.h"
#include "web/Heslo.h"
#include "web/Stranka.h"
#include "web/ZiveHodnoty.h"

// ---------------------------------------------------------------------------
// Options

bool CtiAdresuWeb(const std::string& text, TVolbyWeb& v, std::string& chyba) {
    // Without an address part, only the local IPv4 loopback is served.
    std::string adresa = "127.0.0.1";
    std::string port = text;
    // "[::1]:8080" splits into "::1" and "8080"; a bracket without "]:" is refused.
    if (!text.empty() && text[0] == '[') {
        const size_t z = text.find("]:");
        if (z == std::string::npos) {
            chyba = "--web needs [ADDRESS:]PORT, an IPv6 address in brackets: [::1]:8080";
            return false;
        }
        adresa = text.substr(1, z - 1);
        port = text.substr(z + 2);
    } else if (const size_t d = text.rfind(':'); d != std::string::npos) {
        adresa = text.substr(0, d);
        port = text.substr(d + 1);
    }
    unsigned p = 0;
    const auto [konec, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // The whole text must be an unsigned number up to 65535: "8080x", "-1" and "" are refused.
    // Port 0 passes and lets the system pick one, which Port() reads back later.
    if (port.empty() || ec != std::errc() || konec != port.data() + port.size() || p > 65535) {
        chyba = "--web needs [ADDRESS:]PORT with a port from 0 to 65535, not \"" + text + "\"";
        return false;
    }
    in_addr a4{};
    in6_addr a6{};
    // Only numeric IPv4 or IPv6 addresses pass; host names such as "localhost" are refused.
    if (inet_pton(AF_INET, adresa.c_str(), &a4) != 1 &&
        inet_pton(AF_INET6, adresa.c_str(), &a6) != 1) {
        chyba =
            "--web needs a numeric address (0.0.0.0, 192.168.1.10, [::]), not \"" + adresa + "\"";
        return false;
    }
    v.Adresa = adresa;
    v.Port = uint16_t(p);
    return true;
}

bool JeLoopback(const std::string& adresa) {
    in_addr a4{};
    if (inet_pton(AF_INET, adresa.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, adresa.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return false;
}

std::string KontrolaVolebWeb(const TVolbyWeb& v) {
    // Loopback addresses need neither TLS nor a password; any other address needs all three
    // options.
    if (JeLoopback(v.Adresa)) return {};
    std::string chybi;
    auto pridej = [&chybi](const char* co) {
        chybi += (chybi.empty() ? "" : ", ") + std::string(co);
    };
    if (v.Certifikat.empty()) pridej("--web-cert");
    if (v.Klic.empty()) pridej("--web-key");
    if (v.SouborHesla.empty()) pridej("--web-password-file");
    if (chybi.empty()) return {};
    return "--web " + v.Adresa +
           " would serve the page beyond this machine: that needs TLS and a "
           "password (missing: " +
           chybi + "); without them only a loopback address (--web PORT) is served";
}

// ---------------------------------------------------------------------------
// The server

namespace {

// The policy allows only same-origin scripts, styles and fetches, plus data: images, and forbids
// framing, base changes and form posts.
constexpr const char* kCsp = "default-src 'none'; script-src 'self'; style-src 'self'; "
                             "img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'; "
                             "base-uri 'none'; form-action 'none'";

constexpr const char* kCteSe = "another archive is being read; try again in a moment\n";

// How often the live values are looked at: a screen frame.
constexpr auto kSnimek = std::chrono::milliseconds(16);
// A comment on the event stream when nothing changed, so that proxies and
// the idle limit leave a quiet stream open.
constexpr auto kPulz = std::chrono::seconds(15);

// Reads the whole file unchanged; on failure the message names the file and the system error.
bool CtiFile(const std::string& cesta, std::string& out, std::string& chyba) {
    std::ifstream f(cesta, std::ios::binary);
    if (!f) {
        chyba = "cannot read " + cesta + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

void PridejCele(std::string& out, int64_t v) {
    out += std::to_string(v);
}

bool CtiCislo(const char* text, double& v) {
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    const auto [konec, ec] = std::from_chars(text, text + n, v);
    // The entire text must parse, and infinities and NaN are refused: "12.5" passes, while "12.5s"
    // and "inf" fail.
    return ec == std::errc() && konec == text + n && std::isfinite(v);
}

bool CtiCele(const char* text, int64_t od, int64_t po, int64_t& v) {
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    const auto [konec, ec] = std::from_chars(text, text + n, v);
    // Both bounds are inclusive.
    return ec == std::errc() && konec == text + n && v >= od && v <= po;
}

// "0,3,5" into channel numbers below `pocet`.
std::vector<int> CtiKanaly(const char* text, int pocet) {
    std::vector<int> r;
    if (text == nullptr) return r;
    std::string_view s(text);
    while (!s.empty()) {
        const size_t c = s.find(',');
        const std::string_view cast = s.substr(0, c);
        int k = -1;
        const auto [konec, ec] = std::from_chars(cast.data(), cast.data() + cast.size(), k);
        // Bad, out-of-range and repeated entries are skipped silently, and at most 16 are kept.
        // With pocet 10, "0,3,x,3,99" gives {0, 3}.
        if (ec == std::errc() && konec == cast.data() + cast.size() && k >= 0 && k < pocet &&
            std::find(r.begin(), r.end(), k) == r.end() && r.size() < 16)
            r.push_back(k);
        if (c == std::string_view::npos) break;
        s.remove_prefix(c + 1);
    }
    return r;
}

// English when the browser ranks it above Czech (or names no Czech at all).
bool ChceAnglicky(const char* hlavicka) {
    if (hlavicka == nullptr) return false;
    double cs = -1, en = -1;
    std::string_view s(hlavicka);
    while (!s.empty()) {
        const size_t c = s.find(',');
        std::string_view cast = s.substr(0, c);
        while (!cast.empty() && cast.front() == ' ')
            cast.remove_prefix(1);
        double q = 1.0;
        if (const size_t st = cast.find(";q="); st != std::string_view::npos) {
            const std::string_view qs = cast.substr(st + 3);
            // An unreadable q value leaves q at 1.0, because from_chars does not change q when it
            // fails.
            std::from_chars(qs.data(), qs.data() + qs.size(), q);
            cast = cast.substr(0, st);
        }
        auto jazyk = [&](std::string_view j) {
            // Matches "cs" and "cs-CZ", but not a longer code such as "csb"; Slovak counts as
            // Czech.
            return cast.size() >= 2 && (cast.size() == 2 || cast[2] == '-') &&
                   std::tolower(cast[0]) == j[0] && std::tolower(cast[1]) == j[1];
        };
        if (jazyk("cs") || jazyk("sk")) cs = std::max(cs, q);
        if (jazyk("en")) en = std::max(en, q);
        if (c == std::string_view::npos) break;
        s.remove_prefix(c + 1);
    }
    // "en-US,en;q=0.9,cs;q=0.8" gives English (1 against 0.8); "cs,en" is a tie and stays Czech; a
    // header naming no English stays Czech.
    return en > cs && en > 0;
}

struct TOdberatel;

// A Host header naming loopback: "localhost", "127.0.0.1:8080", "[::1]:8080";
// none at all (HTTP/1.0 without one) too, as no browser sends that.
bool JmenoLoopback(const char* host) {
    // A request with no Host header is treated as loopback.
    if (host == nullptr) return true;
    std::string h(host);
    if (!h.empty() && h[0] == '[') {
        const size_t z = h.find(']');
        // "[::1]:8080" becomes "::1"; a bracket with no closing "]" leaves an empty name, which is
        // refused.
        h = z == std::string::npos ? std::string() : h.substr(1, z - 1);
    } else if (const size_t d = h.find(':'); d != std::string::npos) {
        // Drops the port: "localhost:8080" becomes "localhost".
        h.resize(d);
    }
    for (char& z : h)
        z = char(std::tolower(static_cast<unsigned char>(z)));
    // Case is ignored, and one trailing dot of a fully qualified name is dropped, so "LOCALHOST."
    // also passes.
    if (!h.empty() && h.back() == '.') h.pop_back();
    return h == "localhost" || JeLoopback(h);
}

} // namespace

// All server state; libmicrohttpd hands a pointer to it to every callback.
struct TWebServer::Stav {
    TZdrojeWeb Z;
    TMezeWeb Meze;
    std::mutex ZamekArchivu;
    std::shared_ptr<const TArchivyWeb> Archivy;
    MHD_Daemon* Daemon = nullptr;
    std::string Cert, Klic, Hash;
    std::string Url;
    bool Tls = false;
    bool Loopback = true;

    // Open connections, counted up and down by PriSpojeni and compared with Meze.Spojeni in Vpust.
    std::atomic<unsigned> Spojeni{0};

    // The password last found good, so that each request of a signed-in page
    // does not pay for the slow hash.
    std::mutex ZamekHesla;
    std::string DobreHeslo;

    // The live stream: the newest message and its number; the connections
    // that have sent everything wait suspended until the next one.
    std::mutex ZamekZiveho;
    std::shared_ptr<const std::string> Zprava;
    // Raised once per published message; a follower whose Cislo equals it has nothing new.
    uint64_t CisloZpravy = 0;
    // Connections suspended in CtiZive; Vysilej resumes and clears them under ZamekZiveho.
    std::vector<MHD_Connection*> Cekajici;
    // Open live streams: raised in PosliZive, lowered in KonecOdberu.
    unsigned Odberatelu = 0;
    // Set under ZamekZiveho by Stop; it ends the broadcaster loop and every live stream.
    bool Konec = false;
    std::condition_variable Probud;
    std::thread Vysilac;

    Stav(TZdrojeWeb z, TMezeWeb m) : Z(std::move(z)), Meze(m) {}

    std::shared_ptr<const TArchivyWeb> ArchivyBehu() {
        std::lock_guard<std::mutex> l(ZamekArchivu);
        return Archivy;
    }

    void Vysilej();
    MHD_Result Odpovez(MHD_Connection* c, const char* url, const char* metoda, void** ptr,
                       size_t* velikost);

    // What every request passes before its route: the connection and header
    // limits, the Host check, the method and the password. An answer when it
    // does not pass.
    std::optional<MHD_Result> Vpust(MHD_Connection* c, const char* metoda);
    bool Prihlasen(MHD_Connection* c);

    // One per route.
    MHD_Result PosliIndex(MHD_Connection* c);
    MHD_Result PosliHodnoty(MHD_Connection* c);
    MHD_Result PosliZive(MHD_Connection* c);
    MHD_Result PosliStatistiky(MHD_Connection* c);
    MHD_Result PosliTrend(MHD_Connection* c);
    MHD_Result PosliSeznamArchivu(MHD_Connection* c);
    MHD_Result PosliRozsah(MHD_Connection* c);
    MHD_Result PosliCsv(MHD_Connection* c);
    MHD_Result PosliSoubor(MHD_Connection* c, std::string_view cesta);

    // The archive a request names and its range (the whole archive unless
    // from/to say otherwise); the answer already queued when it has none.
    struct TVyberArchivu {
        std::shared_ptr<const TDataArchivu> Data;
        double Od = 0, Do = 0;
        std::optional<MHD_Result> Odpoved;
    };
    TVyberArchivu VyberArchivu(MHD_Connection* c);
};

namespace {

// Per-stream state: the message being sent, the bytes of it already sent, and its number.
struct TOdberatel {
    TWebServer::Stav* S;
    MHD_Connection* C;
    std::shared_ptr<const std::string> Zprava;
    size_t Odeslano = 0;
    uint64_t Cislo = 0;
};

void Hlavicky(MHD_Response* r, const char* typ, bool ulozit) {
    MHD_add_response_header(r, "Content-Type", typ);
    MHD_add_response_header(r, "Content-Security-Policy", kCsp);
    MHD_add_response_header(r, "X-Frame-Options", "DENY");
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
    // Page files may be cached for 5 minutes; API answers are never stored.
    MHD_add_response_header(r, "Cache-Control", ulozit ? "max-age=300" : "no-store");
}

MHD_Result Posli(MHD_Connection* c, unsigned kod, std::string telo, const char* typ,
                 bool ulozit = false, bool zavrit = false) {
    MHD_Response* r =
        MHD_create_response_from_buffer(telo.size(), telo.data(), MHD_RESPMEM_MUST_COPY);
    if (r == nullptr) return MHD_NO;
    Hlavicky(r, typ, ulozit);
    if (zavrit) MHD_add_response_header(r, "Connection", "close");
    const MHD_Result v = MHD_queue_response(c, kod, r);
    // The queued response keeps its own reference, so it is released here right after queueing.
    MHD_destroy_response(r);
    return v;
}

MHD_Result Chyba(MHD_Connection* c, unsigned kod, const std::string& text, bool zavrit = false) {
    return Posli(c, kod, text + "\n", "text/plain; charset=utf-8", false, zavrit);
}

ssize_t CtiZive(void* cls, uint64_t, char* buf, size_t max) {
    TOdberatel* o = static_cast<TOdberatel*>(cls);
    TWebServer::Stav& s = *o->S;
    std::lock_guard<std::mutex> l(s.ZamekZiveho);
    // After Stop, each stream ends on its next read.
    if (s.Konec) return MHD_CONTENT_READER_END_OF_STREAM;
    if (!o->Zprava || o->Odeslano >= o->Zprava->size()) {
        // Either all of the current message is sent and no newer one exists, or nothing has been
        // published yet.
        if (o->Cislo == s.CisloZpravy || !s.Zprava) {
            // Nothing new: the connection sleeps until the next message.
            s.Cekajici.push_back(o->C);
            MHD_suspend_connection(o->C);
            return 0;
        }
        // A slow reader skips to the newest message.
        o->Zprava = s.Zprava;
        o->Cislo = s.CisloZpravy;
        o->Odeslano = 0;
    }
    // At most max bytes per call; the rest of the message goes out on later calls.
    const size_t n = std::min(max, o->Zprava->size() - o->Odeslano);
    std::memcpy(buf, o->Zprava->data() + o->Odeslano, n);
    o->Odeslano += n;
    return ssize_t(n);
}

void KonecOdberu(void* cls) {
    TOdberatel* o = static_cast<TOdberatel*>(cls);
    {
        std::lock_guard<std::mutex> l(o->S->ZamekZiveho);
        auto& c = o->S->Cekajici;
        // The connection is removed from the waiting list, so Vysilej never resumes a connection
        // whose stream has ended.
        c.erase(std::remove(c.begin(), c.end(), o->C), c.end());
        --o->S->Odberatelu;
    }
    // The follower object belongs to the response and is freed only here.
    delete o;
}

MHD_Result PriPozadavku(void* cls, MHD_Connection* c, const char* url, const char* metoda,
                        const char*, const char*, size_t* velikost, void** ptr) {
    return static_cast<TWebServer::Stav*>(cls)->Odpovez(c, url, metoda, ptr, velikost);
}

void PriSpojeni(void* cls, MHD_Connection*, void**, MHD_ConnectionNotificationCode kod) {
    auto* s = static_cast<TWebServer::Stav*>(cls);
    // Only the start notice counts up; any other notice counts down.
    if (kod == MHD_CONNECTION_NOTIFY_STARTED)
        s->Spojeni.fetch_add(1);
    else
        s->Spojeni.fetch_sub(1);
}

MHD_Result PocitejHlavicky(void* cls, MHD_ValueKind, const char*, const char*) {
    // Counts header lines for the limit in Vpust.
    ++*static_cast<unsigned*>(cls);
    return MHD_YES;
}

std::string JsonStatistiky(const TSnimekLinky& s) {
    std::string o = "{\"running\": ";
    o += s.Bezi ? "true" : "false";
    o += ", \"interface\": ";
    PridejTextJson(o, s.Rozhrani);
    o += ", \"transfers\": ";
    PridejCele(o, int64_t(s.Prenosu));
    o += ", \"errors\": ";
    PridejCele(o, int64_t(s.Chyb));
    o += ", \"error_rate\": ";
    PridejCisloJson(o, s.Chybovost);
    o += ", \"cycles\": ";
    PridejCele(o, s.Cyklu);
    o += ", \"cycle_last_us\": ";
    PridejCele(o, s.CyklusPosledni_us);
    o += ", \"cycle_mean_us\": ";
    PridejCele(o, s.CyklusPrumer_us());
    o += ", \"cycle_max_us\": ";
    PridejCele(o, s.CyklusMax_us);
    o += ", \"channels\": [";
    for (size_t k = 0; k < s.Kanaly.size(); ++k) {
        const TStatistikaKanalu& c = s.Kanaly[k];
        if (k) o += ", ";
        o += "{\"ch\": ";
        PridejCele(o, int64_t(k));
        o += ", \"name\": ";
        PridejTextJson(o, k < s.NazvyKanalu.size() ? s.NazvyKanalu[k] : std::string());
        o += ", \"reads\": ";
        PridejCele(o, int64_t(c.Cteni));
        o += ", \"failures\": ";
        PridejCele(o, int64_t(c.Chyby));
        o += ", \"failure_rate\": ";
        PridejCisloJson(o, c.Chybovost());
        o += ", \"failing\": ";
        o += c.Selhava ? "true" : "false";
        o += ", \"mean_us\": ";
        PridejCisloJson(o, std::round(c.DobaPrumer_us()));
        o += ", \"p99_us\": ";
        PridejCele(o, c.DobaP99_us());
        o += ", \"last_failure_ms\": ";
        PridejCele(o, c.PosledniChyba_ms);
        o += ", \"last_failure\": ";
        PridejTextJson(o, c.PosledniDetail);
        o += ", \"by_code\": ";
        PridejTextJson(o, SouhrnChyb(c, s.KodRozhrani, TextKoduRozhrani));
        o += '}';
    }
    o += "], \"last_failures\": [";
    // At most the first 50 recorded failures are sent.
    const size_t n = std::min<size_t>(s.Chybne.size(), 50);
    for (size_t i = 0; i < n; ++i) {
        const TZaznamLinky& z = s.Chybne[i];
        if (i) o += ", ";
        o += "{\"ch\": ";
        PridejCele(o, z.Kanal);
        o += ", \"date\": ";
        PridejTextJson(o, z.Zprava.Datum);
        o += ", \"time\": ";
        PridejTextJson(o, z.Zprava.Cas);
        o += ", \"text\": ";
        PridejTextJson(o, z.Detail);
        o += '}';
    }
    o += "]}";
    return o;
}

} // namespace

void TWebServer::Stav::Vysilej() {
    TSnimekZivych snimek;
    std::string json;
    // The starting value cannot match a real version, so the first version seen is always new.
    uint64_t videno = ~uint64_t(0);
    auto posledni = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> l(ZamekZiveho);
    while (!Konec) {
        // Wakes once per frame, or at once when Stop notifies.
        Probud.wait_for(l, kSnimek);
        if (Konec) break;
        const auto ted = std::chrono::steady_clock::now();
        const uint64_t verze = Z.Zive ? Z.Zive->Verze() : 0;
        const bool nove = verze != videno && Z.Zive;
        // With nothing new and the 15 s pulse not yet due, the loop waits for the next frame.
        if (!nove && ted - posledni < kPulz) continue;
        // The lock is released while the message is built, so readers are not held up.
        l.unlock();
        // Built once for every follower, outside the lock they read under.
        auto zprava = std::make_shared<std::string>();
        if (nove) {
            Z.Zive->Snimek(snimek);
            videno = snimek.Verze;
            ZpravaVzorku(json, snimek.Uloha, snimek.Nazvy, snimek.Vzorek,
                         Z.Regional.decimalSeparator);
            *zprava = "event: values\ndata: {\"values\": " + json + ", \"details\": [";
            for (size_t k = 0; k < snimek.Detaily.size(); ++k) {
                if (k) *zprava += ',';
                PridejTextJson(*zprava, snimek.Detaily[k]);
            }
            *zprava += "]}\n\n";
        } else {
            *zprava = ": \n\n";
        }
        posledni = ted;
        l.lock();
        Zprava = std::move(zprava);
        // The new number tells each follower that a newer message exists; every waiting connection
        // is resumed to send it.
        ++CisloZpravy;
        for (MHD_Connection* c : Cekajici)
            MHD_resume_connection(c);
        Cekajici.clear();
    }
    // On exit every waiting connection is resumed, so its next read sees Konec and ends.
    for (MHD_Connection* c : Cekajici)
        MHD_resume_connection(c);
    Cekajici.clear();
}

namespace {

// An argument; null too when it holds a NUL byte (%00), which would cut
// it short as a C string.
const char* Argument(MHD_Connection* c, const char* jmeno) {
    const char* v = nullptr;
    size_t n = 0;
    // A length that differs from strlen means a NUL byte inside the value, and the argument counts
    // as missing.
    if (MHD_lookup_connection_value_n(c, MHD_GET_ARGUMENT_KIND, jmeno, std::strlen(jmeno), &v,
                                      &n) != MHD_YES ||
        v == nullptr || std::strlen(v) != n)
        return nullptr;
    return v;
}

MHD_Result Zarad(MHD_Connection* c, unsigned kod, MHD_Response* r) {
    const MHD_Result v = MHD_queue_response(c, kod, r);
    MHD_destroy_response(r);
    return v;
}

} // namespace

MHD_Result TWebServer::Stav::Odpovez(MHD_Connection* c, const char* url, const char* metoda,
                                     void** ptr, size_t* velikost) {
    // The first call has the headers only: everything is decided on them,
    // and a body is never read.
    static int prvni;
    // *ptr is null only on the first call for a request; pointing it at the static marks the
    // request as seen.
    if (*ptr == nullptr) {
        *ptr = &prvni;
        const char* delka = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
        // A body is announced by a non-zero Content-Length or by any Transfer-Encoding.
        const bool telo = (delka && std::strcmp(delka, "0") != 0) ||
                          MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding");
        // Returning MHD_YES with nothing queued makes the library call again, and the answer is
        // given then.
        if (!telo) return MHD_YES;
        return Chyba(c, 413, "this server takes no request bodies", true);
    }
    if (*velikost != 0) {
        *velikost = 0; // a body that came anyway is dropped
        return MHD_YES;
    }
    // The checks run on the call after the headers-only first call.
    if (const std::optional<MHD_Result> odmitnuto = Vpust(c, metoda)) return *odmitnuto;

    using TObsluha = MHD_Result (Stav::*)(MHD_Connection*);
    static constexpr std::pair<std::string_view, TObsluha> kCesty[] = {
        {"/", &Stav::PosliIndex},
        {"/index.html", &Stav::PosliIndex},
        {"/api/values", &Stav::PosliHodnoty},
        {"/api/live", &Stav::PosliZive},
        {"/api/stats", &Stav::PosliStatistiky},
        {"/api/trend", &Stav::PosliTrend},
        {"/api/archives", &Stav::PosliSeznamArchivu},
        {"/api/archive", &Stav::PosliRozsah},
        {"/api/csv", &Stav::PosliCsv},
    };
    const std::string_view cesta(url);
    // Paths must match exactly; any other path is looked up among the embedded page files.
    for (const auto& [jmeno, obsluha] : kCesty)
        if (cesta == jmeno) return (this->*obsluha)(c);
    return PosliSoubor(c, cesta);
}

std::optional<MHD_Result> TWebServer::Stav::Vpust(MHD_Connection* c, const char* metoda) {
    // This limit lies below the daemon's own connection limit, so a request over it still gets a
    // readable 503.
    if (Spojeni.load() > Meze.Spojeni)
        return Chyba(c, 503, "too many connections; try again later", true);
    unsigned hlavicek = 0;
    MHD_get_connection_values(c, MHD_HEADER_KIND, PocitejHlavicky, &hlavicek);
    if (hlavicek > Meze.Hlavicek) return Chyba(c, 431, "too many header lines", true);
    // A page on loopback answers only to a loopback name: a web site whose
    // name a browser on this machine was made to resolve to 127.0.0.1 (DNS
    // rebinding) cannot read the values through it.
    if (Loopback && !JmenoLoopback(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host")))
        return Chyba(c, 403, "this page answers to a loopback address or localhost only", true);
    // Any method other than GET or HEAD gets 405 with an Allow header.
    if (std::strcmp(metoda, "GET") != 0 && std::strcmp(metoda, "HEAD") != 0) {
        MHD_Response* r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        Hlavicky(r, "text/plain", false);
        MHD_add_response_header(r, "Allow", "GET, HEAD");
        return Zarad(c, 405, r);
    }
    // An empty hash means no password file was given, and every request passes.
    if (!Hash.empty() && !Prihlasen(c)) {
        const std::string telo = "password needed\n";
        MHD_Response* r = MHD_create_response_from_buffer(
            telo.size(), const_cast<char*>(telo.data()), MHD_RESPMEM_MUST_COPY);
        Hlavicky(r, "text/plain; charset=utf-8", false);
        // Sends 401 with a Basic challenge, so the browser asks for a password.
        const MHD_Result v = MHD_queue_basic_auth_fail_response(c, "qxlog", r);
        MHD_destroy_response(r);
        return v;
    }
    return std::nullopt;
}

bool TWebServer::Stav::Prihlasen(MHD_Connection* c) {
    char* heslo = nullptr;
    char* jmeno = MHD_basic_auth_get_username_password(c, &heslo);
    bool dobre = false;
    // Without both a user name and a password, the request is refused.
    if (jmeno && heslo) {
        std::string h(heslo);
        {
            std::lock_guard<std::mutex> l(ZamekHesla);
            // A plain comparison with the cached password avoids the slow hash on each request of
            // a signed-in page.
            dobre = !DobreHeslo.empty() && DobreHeslo == h;
        }
        // On a cache miss the full hash check runs; a success replaces the cached password, so
        // only one is held at a time.
        if (!dobre && OverHeslo(Hash, h)) {
            dobre = true;
            std::lock_guard<std::mutex> l(ZamekHesla);
            DobreHeslo = h;
        }
    }
    // Both strings come from libmicrohttpd and are freed through it.
    MHD_free(jmeno);
    MHD_free(heslo);
    return dobre;
}

MHD_Result TWebServer::Stav::PosliIndex(MHD_Connection* c) {
    const TSouborStranky* f = NajdiSouborStranky("/index.html");
    if (!f) return Chyba(c, 404, "not found");
    const bool en =
        ChceAnglicky(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept-Language"));
    std::string html(f->Obsah);
    // Only the page's lang attribute changes for English; 9 is the length of lang="cs".
    if (const size_t p = html.find("lang=\"cs\""); p != std::string::npos && en)
        html.replace(p, 9, "lang=\"en\"");
    MHD_Response* r =
        MHD_create_response_from_buffer(html.size(), html.data(), MHD_RESPMEM_MUST_COPY);
    Hlavicky(r, "text/html; charset=utf-8", false);
    // Tells caches that the page differs by Accept-Language.
    MHD_add_response_header(r, "Vary", "Accept-Language");
    return Zarad(c, 200, r);
}

MHD_Result TWebServer::Stav::PosliHodnoty(MHD_Connection* c) {
    if (!Z.Zive) return Chyba(c, 404, "no run");
    TSnimekZivych s;
    Z.Zive->Snimek(s);
    std::string json;
    ZpravaVzorku(json, s.Uloha, s.Nazvy, s.Vzorek, Z.Regional.decimalSeparator);
    return Posli(c, 200, std::move(json), "application/json");
}

MHD_Result TWebServer::Stav::PosliZive(MHD_Connection* c) {
    {
        std::lock_guard<std::mutex> l(ZamekZiveho);
        // The follower limit is checked and the count raised under one lock, so concurrent
        // requests cannot exceed it.
        if (Odberatelu >= Meze.Odberatelu)
            return Chyba(c, 503, "too many pages follow the live values; try again later", true);
        ++Odberatelu;
    }
    auto* o = new TOdberatel{this, c, nullptr, 0, 0};
    MHD_Response* r =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, CtiZive, o, KonecOdberu);
    if (r == nullptr) {
        // When the response cannot be made, KonecOdberu lowers the count and frees the follower.
        KonecOdberu(o);
        return MHD_NO;
    }
    Hlavicky(r, "text/event-stream", false);
    return Zarad(c, 200, r);
}

MHD_Result TWebServer::Stav::PosliStatistiky(MHD_Connection* c) {
    if (!Z.Statistika) return Chyba(c, 404, "no run");
    return Posli(c, 200, JsonStatistiky(Z.Statistika->Snimek()), "application/json");
}

MHD_Result TWebServer::Stav::PosliTrend(MHD_Connection* c) {
    if (!Z.Trend) return Chyba(c, 404, "no run");
    // A missing or wholly invalid ch gives no series.
    const std::vector<int> kanaly = CtiKanaly(Argument(c, "ch"), Z.Trend->PocetKanalu());
    int64_t sirka = 1000;
    // The width defaults to 1000; a px that is given must be 1 to 8000, or the answer is 400.
    if (Argument(c, "px") && !CtiCele(Argument(c, "px"), 1, 8000, sirka))
        return Chyba(c, 400, "px: 1 to 8000");
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    Z.Trend->Snimek(kanaly, x, y);
    std::string o = "{\"series\": [";
    // Each series spans the whole snapshot, from its first to its last time.
    const double x0 = x.empty() ? 0 : x.front(), x1 = x.empty() ? 0 : x.back();
    for (size_t i = 0; i < kanaly.size(); ++i) {
        if (i) o += ", ";
        o += "{\"ch\": " + std::to_string(kanaly[i]) + ", ";
        TDataArchivu d;
        d.X = x;
        d.Kanaly.resize(1);
        d.Kanaly[0].Hodnoty = y[i];
        std::string body;
        JsonRozsahu(body, d, 0, x0, x1, int(sirka));
        // Dropping the leading "{" joins the points into the entry: {"ch": 3, "x": [...], "y":
        // [...]}.
        o += body.substr(1); // {"x": ..., "y": ...} joined into the entry
    }
    o += "]}";
    return Posli(c, 200, std::move(o), "application/json");
}

MHD_Result TWebServer::Stav::PosliSeznamArchivu(MHD_Connection* c) {
    std::string o = "[";
    bool prvni = true;
    const auto archivy = ArchivyBehu();
    // Until an archive folder is set, the list is empty.
    for (const TArchivWeb& a : archivy ? archivy->Seznam() : std::vector<TArchivWeb>()) {
        if (!prvni) o += ", ";
        prvni = false;
        o += "{\"name\": ";
        PridejTextJson(o, a.Jmeno);
        o += ", \"files\": " + std::to_string(a.Soubory.size()) +
             ", \"bytes\": " + std::to_string(a.Velikost_B) + "}";
    }
    o += "]";
    return Posli(c, 200, std::move(o), "application/json");
}

TWebServer::Stav::TVyberArchivu TWebServer::Stav::VyberArchivu(MHD_Connection* c) {
    TVyberArchivu v;
    auto odmitni = [&v](MHD_Result odpoved) {
        v.Odpoved = odpoved;
        return v;
    };
    const char* jmeno = Argument(c, "name");
    if (jmeno == nullptr)
        return odmitni(Chyba(c, 400, "name: one of the names /api/archives gives"));
    const auto archivy = ArchivyBehu();
    // The name is only looked up in the archive listing, never used as a path.
    TArchivyWeb::TVysledek nalez = archivy ? archivy->Data(jmeno) : TArchivyWeb::TVysledek{};
    if (nalez.Zaneprazdneno) {
        MHD_Response* r = MHD_create_response_from_buffer(
            std::strlen(kCteSe), const_cast<char*>(kCteSe), MHD_RESPMEM_PERSISTENT);
        Hlavicky(r, "text/plain; charset=utf-8", false);
        // Retry-After asks the browser to try again in 1 second while another archive is read.
        MHD_add_response_header(r, "Retry-After", "1");
        return odmitni(Zarad(c, 503, r));
    }
    if (!nalez.Data) return odmitni(Chyba(c, 404, "no archive of that name"));
    const std::vector<double>& x = nalez.Data->X;
    // Without from and to, the range is the whole archive; an empty archive gives 0 to 0.
    v.Od = x.empty() ? 0 : x.front();
    v.Do = x.empty() ? 0 : x.back();
    // Either bound may be given alone; the other keeps its default.
    if (Argument(c, "from") && !CtiCislo(Argument(c, "from"), v.Od))
        return odmitni(Chyba(c, 400, "from: a number"));
    if (Argument(c, "to") && !CtiCislo(Argument(c, "to"), v.Do))
        return odmitni(Chyba(c, 400, "to: a number"));
    v.Data = std::move(nalez.Data);
    return v;
}

MHD_Result TWebServer::Stav::PosliRozsah(MHD_Connection* c) {
    const TVyberArchivu v = VyberArchivu(c);
    if (v.Odpoved) return *v.Odpoved;
    const TDataArchivu& d = *v.Data;
    int64_t kanal = 0, sirka = 1200;
    // ch must be a channel of this archive; an archive with no channels gives an upper bound of
    // -1, which refuses any ch.
    if (Argument(c, "ch") && !CtiCele(Argument(c, "ch"), 0, int64_t(d.Kanaly.size()) - 1, kanal))
        return Chyba(c, 400, "ch: a channel of the archive");
    if (Argument(c, "px") && !CtiCele(Argument(c, "px"), 1, 8000, sirka))
        return Chyba(c, 400, "px: 1 to 8000");
    std::string o = "{\"channels\": [";
    for (size_t k = 0; k < d.Kanaly.size(); ++k) {
        if (k) o += ", ";
        PridejTextJson(o, d.Kanaly[k].Nazev);
    }
    o += "], \"axis\": \"";
    o += d.Osa == OsaArchivu::DatumCas ? "time" : d.Osa == OsaArchivu::Index ? "index" : "row";
    o += "\", \"rows\": " + std::to_string(d.X.size()) + ", \"first\": ";
    // An empty archive reports its first and last times as NaN.
    PridejCisloJson(o, d.X.empty() ? NAN : d.X.front());
    o += ", \"last\": ";
    PridejCisloJson(o, d.X.empty() ? NAN : d.X.back());
    o += ", \"from\": ";
    PridejCisloJson(o, v.Od);
    o += ", \"to\": ";
    PridejCisloJson(o, v.Do);
    o += ", \"points\": ";
    JsonRozsahu(o, d, size_t(kanal), v.Od, v.Do, int(sirka));
    o += "}";
    return Posli(c, 200, std::move(o), "application/json");
}

MHD_Result TWebServer::Stav::PosliCsv(MHD_Connection* c) {
    const TVyberArchivu v = VyberArchivu(c);
    if (v.Odpoved) return *v.Odpoved;
    const TDataArchivu& d = *v.Data;
    std::vector<int> kanaly = CtiKanaly(Argument(c, "ch"), int(d.Kanaly.size()));
    // With no valid ch, every channel of the archive goes into the CSV.
    if (kanaly.empty())
        for (int k = 0; k < int(d.Kanaly.size()); ++k)
            kanaly.push_back(k);
    // Rows from the first X not below Od to the last X not above Do: with X {0, 1, 2, 3}, from 0.5
    // and to 2 give od 1 and po 3, so rows 1 and 2.
    const size_t od = size_t(std::lower_bound(d.X.begin(), d.X.end(), v.Od) - d.X.begin());
    const size_t po = size_t(std::upper_bound(d.X.begin(), d.X.end(), v.Do) - d.X.begin());
    // max keeps the row range empty rather than negative when from lies after to.
    std::string text = TextCsvVyberu(d, od, std::max(od, po), kanaly,
                                     std::vector<int>(kanaly.size(), -1), Z.Regional, TextHodnoty);
    MHD_Response* r =
        MHD_create_response_from_buffer(text.size(), text.data(), MHD_RESPMEM_MUST_COPY);
    Hlavicky(r, "text/csv; charset=utf-8", false);
    MHD_add_response_header(r, "Content-Disposition", "attachment; filename=\"vyber.csv\"");
    return Zarad(c, 200, r);
}

MHD_Result TWebServer::Stav::PosliSoubor(MHD_Connection* c, std::string_view cesta) {
    const TSouborStranky* f = NajdiSouborStranky(cesta);
    if (!f) return Chyba(c, 404, "not found");
    MHD_Response* r = MHD_create_response_from_buffer(
        f->Obsah.size(), const_cast<char*>(f->Obsah.data()), MHD_RESPMEM_PERSISTENT);
    Hlavicky(r, (std::string(f->Typ) + "; charset=utf-8").c_str(), true);
    return Zarad(c, 200, r);
}

TWebServer::TWebServer(TZdrojeWeb zdroje, TMezeWeb meze)
    : m_stav(std::make_unique<Stav>(std::move(zdroje), meze)) {}

TWebServer::~TWebServer() {
    Stop();
}

bool TWebServer::Start(const TVolbyWeb& volby, std::string& chyba) {
    Stav& s = *m_stav;
    // Refuses a non-loopback address unless TLS and a password are configured.
    chyba = KontrolaVolebWeb(volby);
    if (!chyba.empty()) return false;
    if (!volby.Certifikat.empty() || !volby.Klic.empty()) {
        // A certificate and a key must be given together.
        if (volby.Certifikat.empty() || volby.Klic.empty()) {
            chyba = "--web-cert and --web-key go together";
            return false;
        }
        if (!CtiFile(volby.Certifikat, s.Cert, chyba) || !CtiFile(volby.Klic, s.Klic, chyba))
            return false;
        s.Tls = true;
    }
    if (!volby.SouborHesla.empty()) {
        const auto h = CtiSouborHesla(volby.SouborHesla, chyba);
        if (!h) return false;
        // The hash kept here turns on the password check in Vpust.
        s.Hash = *h;
    }
    sockaddr_storage adresa{};
    socklen_t delka = 0;
    // libmicrohttpd polls on its own threads; suspend and resume are needed by the live stream.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (in_addr a4{}; inet_pton(AF_INET, volby.Adresa.c_str(), &a4) == 1) {
        auto* a = reinterpret_cast<sockaddr_in*>(&adresa);
        a->sin_family = AF_INET;
        a->sin_port = htons(volby.Port);
        a->sin_addr = a4;
        delka = sizeof(sockaddr_in);
    } else if (in6_addr a6{}; inet_pton(AF_INET6, volby.Adresa.c_str(), &a6) == 1) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&adresa);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(volby.Port);
        a->sin6_addr = a6;
        delka = sizeof(sockaddr_in6);
        flags |= MHD_USE_IPv6;
    } else {
        chyba = "no numeric address: " + volby.Adresa;
        return false;
    }
    (void)delka;
    if (s.Tls) flags |= MHD_USE_TLS;
    // On loopback, Vpust also checks the Host header.
    s.Loopback = JeLoopback(volby.Adresa);
    // SOCK_ADDR binds the exact address parsed above; the connection limit leaves 64 connections
    // of room above the limit that Vpust answers with 503.
    std::vector<MHD_OptionItem> o = {
        {MHD_OPTION_SOCK_ADDR, 0, &adresa},
        {MHD_OPTION_THREAD_POOL_SIZE, s.Meze.Vlaken, nullptr},
        // Past our own limit a request still gets its 503; past this one the
        // connection is closed at once.
        {MHD_OPTION_CONNECTION_LIMIT, s.Meze.Spojeni + 64, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(s.Meze.PametSpojeni_B), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, s.Meze.Necinnost_s, nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(PriSpojeni), &s},
    };
    // The PEM texts are read from Stav's strings, which live as long as the daemon.
    if (s.Tls) {
        o.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, s.Cert.data()});
        o.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, s.Klic.data()});
    }
    o.push_back({MHD_OPTION_END, 0, nullptr});
    s.Daemon = MHD_start_daemon(flags, volby.Port, nullptr, nullptr, PriPozadavku, &s,
                                MHD_OPTION_ARRAY, o.data(), MHD_OPTION_END);
    if (s.Daemon == nullptr) {
        chyba =
            "cannot serve the page on " + volby.Adresa + ":" + std::to_string(volby.Port) +
            (s.Tls ? " (is the certificate and key pair valid PEM?)" : " (is the port in use?)");
        return false;
    }
    s.Konec = false;
    // The broadcaster starts only once the daemon runs; it uses the Stav owned by m_stav.
    s.Vysilac = std::thread([&s] { s.Vysilej(); });
    const std::string host =
        volby.Adresa.find(':') != std::string::npos ? "[" + volby.Adresa + "]" : volby.Adresa;
    s.Url =
        std::string(s.Tls ? "https" : "http") + "://" + host + ":" + std::to_string(Port()) + "/";
    return true;
}

void TWebServer::Stop() {
    Stav& s = *m_stav;
    // Does nothing when the server never started or is already stopped, so the destructor can
    // follow an explicit Stop.
    if (s.Daemon == nullptr) return;
    {
        std::lock_guard<std::mutex> l(s.ZamekZiveho);
        // Konec is set under the lock that CtiZive and Vysilej read it under.
        s.Konec = true;
    }
    s.Probud.notify_all();
    // The broadcaster is joined first, because on its way out it resumes every suspended
    // connection before the daemon stops.
    if (s.Vysilac.joinable()) s.Vysilac.join();
    // Suspended connections must be resumed before the daemon stops; those
    // resumed end their stream.
    MHD_stop_daemon(s.Daemon);
    s.Daemon = nullptr;
}

uint16_t TWebServer::Port() const {
    if (m_stav->Daemon == nullptr) return 0;
    const MHD_DaemonInfo* i = MHD_get_daemon_info(m_stav->Daemon, MHD_DAEMON_INFO_BIND_PORT);
    return i ? i->port : 0;
}

void TWebServer::NastavSlozkuArchivu(const std::string& slozka) {
    // The new listing is built outside the lock and swapped in; requests already holding the old
    // one finish with it.
    auto a = std::make_shared<const TArchivyWeb>(slozka, m_stav->Z.Regional);
    std::lock_guard<std::mutex> l(m_stav->ZamekArchivu);
    m_stav->Archivy = std::move(a);
}

std::string TWebServer::Adresa() const {
    return m_stav->Url;
}

unsigned TWebServer::Odberatelu() const {
    // Read under the lock that PosliZive and KonecOdberu change it under.
    std::lock_guard<std::mutex> l(m_stav->ZamekZiveho);
    return m_stav->Odberatelu;
}
