// The web page's server over real sockets on loopback: its options and the
// refusal of an unprotected network address, the password, paths that try
// to leave the archive folder, oversized and hostile requests, idle
// connections and many followers of the live values; and qxlog's own
// refusal and password command.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Statistika.h"
#include "engine/Trend.h"
#include "tests/bus/QxlogTriKanaly.h"
#include "tests/common/Proces.h"
#include "tests/common/QxlogNaSimulatoru.h"
#include "tests/web/ArchivWeb.h"
#include "tests/web/Spojeni.h"
#include "web/Heslo.h"
#include "web/Server.h"
#include "web/ZiveHodnoty.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using qxtest::Spoj;

// Reads until the server closes or `limit` passes.
std::string CtiDoKonce(int fd, std::chrono::milliseconds limit = 10s) {
    // Collects bytes until recv reports a close (0) or an error, or until limit passes. The time
    // left is recomputed each round, so the total wait never exceeds limit.
    std::string out;
    const auto konec = std::chrono::steady_clock::now() + limit;
    char b[16384];
    for (;;) {
        const auto zbyva = std::chrono::duration_cast<std::chrono::milliseconds>(
            konec - std::chrono::steady_clock::now());
        if (zbyva.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or interruption just loops back, and the deadline check above then ends
        // the wait.
        if (::poll(&p, 1, int(zbyva.count())) <= 0) continue;
        const ssize_t n = ::recv(fd, b, sizeof b, 0);
        // Zero means the server closed and a negative value means an error. Both end the read and
        // return what has arrived so far.
        if (n <= 0) break;
        out.append(b, size_t(n));
    }
    return out;
}

// A response split into status code, header block and body.
struct Odpoved {
    int Kod = 0; // 0: no answer (closed or nothing)
    std::string Hlavicky, Telo;
};

Odpoved Rozloz(const std::string& s) {
    Odpoved o;
    // Only a text beginning with "HTTP/1.1 " gets a code. atoi reads the digits after that
    // 9-character prefix, so "HTTP/1.1 404 Not Found" gives 404.
    if (s.rfind("HTTP/1.1 ", 0) == 0) o.Kod = std::atoi(s.c_str() + 9);
    const size_t k = s.find("\r\n\r\n");
    // Without a blank line, k is npos: the whole text becomes the headers and the body stays
    // empty.
    o.Hlavicky = s.substr(0, k);
    if (k != std::string::npos) o.Telo = s.substr(k + 4);
    return o;
}

// One request per connection, read until the server closes. A failed connect returns Kod 0.
// MSG_NOSIGNAL stops a server that has already closed from raising SIGPIPE in the test process.
Odpoved Posli(uint16_t port, const std::string& pozadavek) {
    const int fd = Spoj(port);
    if (fd < 0) return {};
    ::send(fd, pozadavek.data(), pozadavek.size(), MSG_NOSIGNAL);
    Odpoved o = Rozloz(CtiDoKonce(fd));
    ::close(fd);
    return o;
}

// Connection: close makes the server end the connection after answering, which is what CtiDoKonce
// waits for. Each extra header must end in \r\n of its own, because the final \r\n only closes the
// header block.
Odpoved Get(uint16_t port, const std::string& cesta, const std::string& hlavicky = "") {
    return Posli(port, "GET " + cesta + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" +
                           hlavicky + "\r\n");
}

// ---------------------------------------------------------------------------

TEST(WebVolby, AddressesAndTheRefusalOfAnUnprotectedNetworkAddress) {
    // Each case gives a text, whether it is accepted, and the address and port expected. A bare
    // port means 127.0.0.1. A host name, an IPv6 address without a port, a port above 65535 and a
    // negative port are refused.
    const struct {
        const char* text;
        bool ok;
        const char* adresa;
        uint16_t port;
    } pripady[] = {
        {"8080", true, "127.0.0.1", 8080},
        {"0", true, "127.0.0.1", 0},
        {"0.0.0.0:8080", true, "0.0.0.0", 8080},
        {"[::1]:9000", true, "::1", 9000},
        {"192.168.1.10:80", true, "192.168.1.10", 80},
        {"", false, "", 0},
        {"abc", false, "", 0},
        {"70000", false, "", 0},
        {"localhost:80", false, "", 0},
        {"[::1]", false, "", 0},
        {"-1", false, "", 0},
    };
    for (const auto& p : pripady) {
        SCOPED_TRACE(p.text);
        TVolbyWeb v;
        std::string chyba;
        // ASSERT stops the test at the first case whose acceptance differs, and shows the error
        // text.
        ASSERT_EQ(CtiAdresuWeb(p.text, v, chyba), p.ok) << chyba;
        if (!p.ok) {
            EXPECT_FALSE(chyba.empty());
            continue;
        }
        EXPECT_EQ(v.Adresa, p.adresa);
        EXPECT_EQ(v.Port, p.port);
    }
    TVolbyWeb v;
    EXPECT_EQ(KontrolaVolebWeb(v), "");
    v.Adresa = "::1";
    EXPECT_EQ(KontrolaVolebWeb(v), "");
    v.Adresa = "0.0.0.0";
    EXPECT_NE(KontrolaVolebWeb(v).find("--web-cert, --web-key, --web-password-file"),
              std::string::npos);
    v.Certifikat = "c.pem";
    v.Klic = "k.pem";
    EXPECT_NE(KontrolaVolebWeb(v).find("missing: --web-password-file"), std::string::npos);
    v.SouborHesla = "heslo";
    EXPECT_EQ(KontrolaVolebWeb(v), "");
}

TEST(WebHeslo, SaltedHashesAndTheirCheck) {
    // Hashing the same password twice must give two different strings that both verify.
    const std::string a = HashHesla("tajne heslo 1");
    const std::string b = HashHesla("tajne heslo 1");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b) << "the salt is new each time";
    EXPECT_EQ(a.find("tajne"), std::string::npos);
    EXPECT_TRUE(OverHeslo(a, "tajne heslo 1"));
    EXPECT_TRUE(OverHeslo(b, "tajne heslo 1"));
    EXPECT_FALSE(OverHeslo(a, "tajne heslo 2"));
    EXPECT_FALSE(OverHeslo(a, ""));
    EXPECT_FALSE(OverHeslo("", "tajne heslo 1"));
    // A stored value that is not a hash never verifies, even when it equals the password given.
    EXPECT_FALSE(OverHeslo("plain text", "plain text"));
}

// qxlog itself: the refusal comes before anything starts (the task need not
// even exist), with status 2; the password command reads standard input.
TEST(WebQxlog, RefusesAnUnprotectedNetworkAddressWithStatus2) {
    // The task file nic.qx is never created, so each refusal must come before qxlog reads it. The
    // folder is removed at the end.
    const fs::path slozka = qxtest::CistaSlozkaTestu("web_qxlog_");
    const std::string err = (slozka / "err.txt").string();
    const struct {
        std::vector<std::string> slova;
        int status;
        const char* text;
    } pripady[] = {
        {{"--web", "0.0.0.0:0"}, 2, "needs TLS and a password"},
        {{"--web", "0.0.0.0:8080", "--web-cert", "c.pem", "--web-key", "k.pem"},
         2,
         "missing: --web-password-file"},
        {{"--web", "[::]:8080", "--web-password-file", "h"}, 2, "missing: --web-cert, --web-key"},
        {{"--web", "nic"}, 1, "--web needs"},
        {{"--web-cert", "c.pem"}, 1, "go with --web"},
    };
    for (const auto& p : pripady) {
        // argv is rebuilt for each case as qxlog run with the task path, followed by the case's
        // words.
        std::vector<std::string> argv = {QXLOG_PATH, "run", (slozka / "nic.qx").string()};
        argv.insert(argv.end(), p.slova.begin(), p.slova.end());
        SCOPED_TRACE(argv.back());
        EXPECT_EQ(qxtest::PockejNaProces(qxtest::SpustProces(argv, err)), p.status);
        EXPECT_NE(qxtest::Precti(err).find(p.text), std::string::npos) << qxtest::Precti(err);
    }
    fs::remove_all(slozka);
}

TEST(WebQxlog, WebPasswordReadsStandardInputNeverTheCommandLine) {
    const auto [st, out] = qxtest::VystupProgramu(
        {"/bin/sh", "-c",
         std::string("printf 'horni kotelna 7\\n' | ") + QXLOG_PATH + " web-password"});
    ASSERT_EQ(st, 0);
    // Only the first line of output is checked as the hash.
    std::string radek = out.substr(0, out.find('\n'));
    EXPECT_TRUE(OverHeslo(radek, "horni kotelna 7")) << radek;
    // A password given as an argument instead of on standard input ends with status 1.
    EXPECT_EQ(qxtest::VystupProgramu({QXLOG_PATH, "web-password", "horni kotelna 7"}).first, 1);
    // Too short a password is refused.
    EXPECT_EQ(
        qxtest::VystupProgramu(
            {"/bin/sh", "-c", std::string("printf 'kratke\\n' | ") + QXLOG_PATH + " web-password"})
            .first,
        1);
}

// ---------------------------------------------------------------------------
// The server in process, fed as the polling thread feeds it.

class WebServer : public ::testing::Test {
  protected:
    // archiv holds a 10000-row archive. venku, outside it, holds a 100-row archive whose column
    // names would show if it leaked. The live values start with three channels read as 10,5, 11,5
    // and 12,5. These are Czech decimal commas, which the tests below expect as 10.5, 11.5 and
    // 12.5.
    void SetUp() override {
        slozka = qxtest::CistaSlozkaTestu("web_server_");
        archiv = slozka / "archiv";
        venku = slozka / "venku";
        fs::create_directories(archiv);
        fs::create_directories(venku);
        ASSERT_TRUE(qxtest::UlozArchivWeb((archiv / "data.csv").string(), 10000));
        ASSERT_TRUE(qxtest::UlozArchivWeb((venku / "tajne.csv").string(), 100));
        // Links in the archive folder pointing out of it.
        fs::create_symlink(venku / "tajne.csv", archiv / "ven.csv");
        fs::create_symlink(venku, archiv / "venku");
        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "Kotelna";
        // ZacatekBehu comes before the first PoCteni, in the order the polling thread uses.
        zive.ZacatekBehu(cfg, 3);
        for (int k = 0; k < 3; ++k)
            Precteno(k, "1" + std::to_string(k) + ",5", 0);
    }
    void TearDown() override {
        // The server is stopped before the folders it serves are removed.
        server.reset();
        fs::remove_all(slozka);
    }

    // Feeds one read of a channel as the polling thread would. A nonzero status attaches the
    // detail text. detail is local, so its pointer is valid only during the PoCteni call.
    void Precteno(int kanal, const std::string& hodnota, uint8_t status) {
        TKanal k;
        k.Nazev = "Kanál " + std::to_string(kanal);
        k.HodnotaS = hodnota;
        TCteni c;
        c.Status = status;
        const std::string detail = "4 - Timeout - no reply";
        if (status) c.Detail = &detail;
        zive.PoCteni(kanal, k, c);
    }

    // Builds the server from the fixture's sources, starts it, then points it at archiv. Port() is
    // read after Start, so port 0 in the options yields the real port. A failing ASSERT here
    // leaves only Spust, not the calling test.
    void Spust(TMezeWeb meze = {}, TVolbyWeb volby = {}) {
        server.emplace(TZdrojeWeb{&zive, &statistika, &trend, RegionalSettings::Czech()}, meze);
        std::string chyba;
        ASSERT_TRUE(server->Start(volby, chyba)) << chyba;
        server->NastavSlozkuArchivu(archiv.string());
        port = server->Port();
        ASSERT_NE(port, 0);
    }

    fs::path slozka, archiv, venku;
    TZiveHodnoty zive;
    TStatistikaLinky statistika;
    TTrend trend;
    // optional lets each test choose the limits and options before the server is built.
    std::optional<TWebServer> server;
    uint16_t port = 0;
};

TEST_F(WebServer, ValuesAsTheMqttSampleWithTheSecurityHeaders) {
    Spust();
    // Without TLS the address is given as http, on loopback by default.
    EXPECT_EQ(server->Adresa(), "http://127.0.0.1:" + std::to_string(port) + "/");
    const Odpoved o = Get(port, "/api/values");
    ASSERT_EQ(o.Kod, 200) << o.Hlavicky;
    // The JSON text is matched literally, so the field order and the spacing are part of what is
    // checked.
    EXPECT_NE(o.Telo.find("{\"task\": \"Kotelna\", \"index\": 0, \"time\": \""), std::string::npos)
        << o.Telo;
    EXPECT_NE(o.Telo.find("{\"ch\": 1, \"name\": \"Kanál 1\", \"value\": 11.5, \"code\": 0}"),
              std::string::npos)
        << o.Telo;
    // The security headers must come with every kind of answer, a 404 for /nic included.
    for (const std::string cesta : {"/api/values", "/", "/app.js", "/nic"}) {
        SCOPED_TRACE(cesta);
        const Odpoved r = Get(port, cesta);
        EXPECT_NE(
            r.Hlavicky.find("Content-Security-Policy: default-src 'none'; script-src 'self';"),
            std::string::npos);
        EXPECT_NE(r.Hlavicky.find("frame-ancestors 'none'"), std::string::npos);
        EXPECT_NE(r.Hlavicky.find("X-Frame-Options: DENY"), std::string::npos);
        EXPECT_NE(r.Hlavicky.find("X-Content-Type-Options: nosniff"), std::string::npos);
    }
    // The page's own files are built in; the chart library among them.
    EXPECT_EQ(Get(port, "/uPlot.iife.min.js").Kod, 200);
    // On loopback, only to a loopback name (no DNS rebinding).
    const struct {
        const char* host;
        int kod;
    } jmena[] = {{"localhost", 200},       {"LocalHost.", 200},
                 {"127.0.0.1:8080", 200},  {"127.1.2.3", 200},
                 {"[::1]:80", 200},        {"evil.example", 403},
                 {"evil.example:80", 403}, {"10.0.0.1", 403},
                 {"[::2]", 403},           {"localhost.evil.example", 403}};
    // Loopback names are accepted in any letter case, with a trailing dot, with a port, and for
    // any 127.x.x.x address. Every other host gets 403, including a name that only begins with
    // localhost.
    for (const auto& j : jmena)
        EXPECT_EQ(Posli(port, std::string("GET /api/values HTTP/1.1\r\nHost: ") + j.host +
                                  "\r\nConnection: close\r\n\r\n")
                      .Kod,
                  j.kod)
            << j.host;
    // Read-only: nothing but GET and HEAD.
    EXPECT_EQ(
        Posli(port, "DELETE /api/values HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            .Kod,
        405);
}

TEST_F(WebServer, CzechPageUnlessTheBrowserPrefersEnglish) {
    Spust();
    // Czech is the default. English is chosen only when en appears and ranks above cs:
    // "de-DE,en;q=0.5" gives en, while "en;q=0.5,cs;q=0.8" gives cs because cs has the higher q.
    const struct {
        const char* jazyky;
        const char* lang;
    } pripady[] = {{"", "cs"},
                   {"en-US,en;q=0.9", "en"},
                   {"cs-CZ,cs;q=0.9,en;q=0.8", "cs"},
                   {"de-DE,en;q=0.5", "en"},
                   {"en;q=0.5,cs;q=0.8", "cs"},
                   {"de", "cs"}};
    for (const auto& p : pripady) {
        SCOPED_TRACE(p.jazyky);
        const Odpoved o =
            Get(port, "/", *p.jazyky ? std::string("Accept-Language: ") + p.jazyky + "\r\n" : "");
        ASSERT_EQ(o.Kod, 200);
        EXPECT_NE(o.Telo.find(std::string("<html lang=\"") + p.lang + "\">"), std::string::npos);
    }
}

TEST_F(WebServer, NothingOutsideTheArchiveFolder) {
    Spust();
    const Odpoved seznam = Get(port, "/api/archives");
    ASSERT_EQ(seznam.Kod, 200);
    EXPECT_NE(seznam.Telo.find("\"name\": \"data.csv\""), std::string::npos) << seznam.Telo;
    // The link ven.csv and the linked folder venku both point out of archiv, so neither appears in
    // the listing.
    EXPECT_EQ(seznam.Telo.find("ven"), std::string::npos)
        << "a link pointing out is not listed: " << seznam.Telo;
    EXPECT_EQ(seznam.Telo.find("tajne"), std::string::npos) << seznam.Telo;
    EXPECT_EQ(Get(port, "/api/archive?name=data.csv&px=100").Kod, 200);
    const std::string absolutni = (venku / "tajne.csv").string();
    const std::string uvnitr = (archiv / "data.csv").string();
    // Attempts cover plain, percent-encoded and double-encoded parent steps, absolute paths (even
    // one inside the archive folder), links pointing out, a NUL byte, and the same names on
    // /api/csv.
    const std::string pokusy[] = {
        "/../../../../etc/passwd",
        "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
        "/..%2f..%2f..%2fetc%2fpasswd",
        "/api/archive?name=../venku/tajne.csv",
        "/api/archive?name=..%2fvenku%2ftajne.csv",
        "/api/archive?name=%2e%2e%2fvenku%2ftajne.csv",
        "/api/archive?name=%252e%252e%252fvenku%252ftajne.csv",
        "/api/archive?name=" + absolutni,
        "/api/archive?name=" + uvnitr,
        "/api/archive?name=/etc/passwd",
        "/api/archive?name=ven.csv",
        "/api/archive?name=venku/tajne.csv",
        "/api/csv?name=ven.csv",
        "/api/csv?name=../venku/tajne.csv",
        "/api/csv?name=" + absolutni,
        "/api/archive?name=data.csv%00../venku/tajne.csv",
        "/" + absolutni,
    };
    for (const std::string& p : pokusy) {
        SCOPED_TRACE(p);
        const Odpoved o = Get(port, p);
        // Either 400 or 404 is accepted. What matters is that no file content comes back.
        EXPECT_TRUE(o.Kod == 404 || o.Kod == 400) << o.Kod;
        EXPECT_EQ(o.Telo.find("root:"), std::string::npos);
        EXPECT_EQ(o.Telo.find("Teplota"), std::string::npos)
            << "an archive's content: " << o.Telo.substr(0, 200);
    }
}

TEST_F(WebServer, ArchiveRangesAreAtMostTwoPointsPerColumnAndKeepTheExtremes) {
    Spust();
    // The archive is read directly here, to know its true X values and each range's extremes.
    const TDataArchivu d = CtiArchiv((archiv / "data.csv").string(), RegionalSettings::Czech());
    ASSERT_EQ(d.X.size(), 10000u);
    const struct {
        size_t od, po;
        int px;
    } pripady[] = {{0, 9999, 100}, {2000, 2600, 50}, {4990, 5120, 40}, {100, 110, 300}};
    for (const auto& p : pripady) {
        SCOPED_TRACE(std::to_string(p.od) + ".." + std::to_string(p.po) + " at " +
                     std::to_string(p.px));
        const double x0 = d.X[p.od], x1 = d.X[p.po];
        char url[200];
        // %.17g prints each double with enough digits to read back exactly, so from and to land on
        // the archive's own X values.
        std::snprintf(url, sizeof url, "/api/archive?name=data.csv&ch=0&from=%.17g&to=%.17g&px=%d",
                      x0, x1, p.px);
        const Odpoved o = Get(port, url);
        ASSERT_EQ(o.Kod, 200) << o.Telo;
        const size_t y = o.Telo.find("\"y\": [");
        ASSERT_NE(y, std::string::npos);
        std::vector<double> hodnoty;
        // Takes the text between "y": [ and the next ], splits it on commas, and skips null
        // entries.
        std::string cast = o.Telo.substr(y + 6, o.Telo.find(']', y) - y - 6);
        for (size_t i = 0; i < cast.size();) {
            const size_t c = cast.find(',', i);
            const std::string v = cast.substr(i, c - i);
            if (v != "null") hodnoty.push_back(std::stod(v));
            if (c == std::string::npos) break;
            i = c + 1;
        }
        // Two per pixel column, and a point on each side beyond the range.
        EXPECT_LE(hodnoty.size(), size_t(2 * p.px + 2));
        // The minimum and maximum over rows od..po of channel 0 are found with ==, so the server
        // must send these values themselves and not averages.
        double mn = 1e300, mx = -1e300;
        for (size_t i = p.od; i <= p.po; ++i) {
            mn = std::min(mn, d.Kanaly[0].Hodnoty[i]);
            mx = std::max(mx, d.Kanaly[0].Hodnoty[i]);
        }
        EXPECT_NE(std::find(hodnoty.begin(), hodnoty.end(), mn), hodnoty.end())
            << "the range's lowest value";
        EXPECT_NE(std::find(hodnoty.begin(), hodnoty.end(), mx), hodnoty.end())
            << "the range's highest value";
    }
    // The gap of the failed module comes as a break of the line.
    const Odpoved mezera = Get(port, "/api/archive?name=data.csv&ch=2&px=200");
    EXPECT_NE(mezera.Telo.find("null"), std::string::npos);
    // The CSV of a range: its rows only.
    char url[200];
    // Rows 100 to 109 are ten rows, and the header line makes eleven newlines.
    std::snprintf(url, sizeof url, "/api/csv?name=data.csv&ch=0,1&from=%.17g&to=%.17g", d.X[100],
                  d.X[109]);
    const Odpoved csv = Get(port, url);
    ASSERT_EQ(csv.Kod, 200);
    EXPECT_NE(csv.Hlavicky.find("Content-Disposition: attachment"), std::string::npos);
    EXPECT_EQ(std::count(csv.Telo.begin(), csv.Telo.end(), '\n'), 11) << csv.Telo;
    // Refused: channel 9 of three, px 0, px 99999, and a from that is not a number.
    for (const char* chybne : {"&ch=9", "&px=0", "&px=99999", "&from=abc"})
        EXPECT_EQ(Get(port, std::string("/api/archive?name=data.csv") + chybne).Kod, 400) << chybne;
}

// The run's own archive grows with every sample: it is read anew at most
// every few seconds, never at each redraw of a zoom.
TEST_F(WebServer, AGrowingArchiveIsNotReadAtEveryRedraw) {
    Spust();
    // The first read reports all 10000 rows.
    const Odpoved pred = Get(port, "/api/archive?name=data.csv&px=10");
    EXPECT_NE(pred.Telo.find("\"rows\": 10000,"), std::string::npos) << pred.Telo.substr(0, 200);
    const std::string radky = qxtest::Precti(archiv / "data.csv");
    {
        std::ofstream f(archiv / "data.csv", std::ios::app | std::ios::binary);
        // The last 200 bytes are appended first, which starts a torn line. The last whole line
        // follows it.
        f << radky.substr(radky.size() -
                          200); // a few more lines' worth, cut: the reader skips the torn one
        // Searching back from size-3 skips the final \r\n to find where the last line begins, and
        // +2 steps past that \r\n.
        f << radky.substr(radky.rfind("\r\n", radky.size() - 3) + 2);
    }
    const Odpoved po = Get(port, "/api/archive?name=data.csv&px=10");
    // Read again at once, the archive still reports 10000 rows, so it was not reread.
    EXPECT_NE(po.Telo.find("\"rows\": 10000,"), std::string::npos) << po.Telo.substr(0, 200);
}

TEST_F(WebServer, PasswordWrongOrMissingIsRefused) {
    const fs::path soubor = slozka / "heslo";
    {
        std::ofstream f(soubor);
        // The password file holds one hash made by HashHesla.
        f << HashHesla("horni kotelna 7") << "\n";
    }
    TVolbyWeb volby;
    volby.SouborHesla = soubor.string();
    Spust({}, volby);
    // Builds a Basic Authorization header from user:password in base64, three bytes to four
    // characters, padding with = when the last group has one or two bytes.
    auto basic = [](const std::string& s) {
        static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string o;
        for (size_t i = 0; i < s.size(); i += 3) {
            uint32_t n = uint32_t(uint8_t(s[i])) << 16;
            if (i + 1 < s.size()) n |= uint32_t(uint8_t(s[i + 1])) << 8;
            if (i + 2 < s.size()) n |= uint8_t(s[i + 2]);
            o += b64[n >> 18 & 63];
            o += b64[n >> 12 & 63];
            o += i + 1 < s.size() ? b64[n >> 6 & 63] : '=';
            o += i + 2 < s.size() ? b64[n & 63] : '=';
        }
        return "Authorization: Basic " + o + "\r\n";
    };
    // Every path, the page and the API alike, needs the password. A wrong password, an empty one
    // and an undecodable header all get 401.
    for (const std::string cesta : {"/", "/api/values", "/api/live", "/api/archives", "/app.js"}) {
        SCOPED_TRACE(cesta);
        const Odpoved bez = Get(port, cesta);
        EXPECT_EQ(bez.Kod, 401);
        EXPECT_NE(bez.Hlavicky.find("WWW-Authenticate: Basic realm=\"qxlog\""), std::string::npos);
        EXPECT_EQ(Get(port, cesta, basic("obsluha:horni kotelna 8")).Kod, 401);
        EXPECT_EQ(Get(port, cesta, basic("obsluha:")).Kod, 401);
        EXPECT_EQ(Get(port, cesta, "Authorization: Basic !!!\r\n").Kod, 401);
    }
    const Odpoved dobre = Get(port, "/api/values", basic("obsluha:horni kotelna 7"));
    EXPECT_EQ(dobre.Kod, 200);
    EXPECT_NE(dobre.Telo.find("Kotelna"), std::string::npos);
    // The remembered good password does not let a wrong one through.
    EXPECT_EQ(Get(port, "/api/values", basic("obsluha:horni kotelna")).Kod, 401);
    // A file that holds no hash refuses the start.
    {
        std::ofstream f(soubor);
        f << "horni kotelna 7\n";
    }
    // A second server is given the same options, but the file now holds plain text. Start fails
    // and the message names the command that makes a hash.
    TWebServer jiny(TZdrojeWeb{&zive, &statistika, &trend, RegionalSettings::Czech()});
    std::string chyba;
    EXPECT_FALSE(jiny.Start(volby, chyba));
    EXPECT_NE(chyba.find("qxlog web-password"), std::string::npos) << chyba;
}

// Every address with TLS and the password: what a start beyond loopback
// needs. curl (with the test's own self-signed certificate) is the client.
TEST_F(WebServer, AllAddressesOverTlsWithThePassword) {
    // A self-signed certificate for localhost, valid for one day, serves as both the server's
    // certificate and curl's trust anchor.
    const std::string cert = (slozka / "cert.pem").string(), klic = (slozka / "key.pem").string();
    ASSERT_EQ(
        qxtest::VystupProgramu({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", klic, "-out",
                                cert, "-days", "1", "-subj", "/CN=localhost"})
            .first,
        0);
    {
        std::ofstream f(slozka / "heslo");
        f << HashHesla("horni kotelna 7") << "\n";
    }
    TVolbyWeb volby;
    volby.Adresa = "0.0.0.0";
    volby.Certifikat = cert;
    volby.Klic = klic;
    volby.SouborHesla = (slozka / "heslo").string();
    Spust({}, volby);
    EXPECT_EQ(server->Adresa(), "https://0.0.0.0:" + std::to_string(port) + "/");
    auto curl = [&](std::vector<std::string> navic) {
        std::vector<std::string> argv = {"/usr/bin/curl",
                                         "-s",
                                         "--cacert",
                                         cert,
                                         "--resolve",
                                         "localhost:" + std::to_string(port) + ":127.0.0.1",
                                         "-o",
                                         "/dev/null",
                                         "-w",
                                         "%{http_code}",
                                         "https://localhost:" + std::to_string(port) +
                                             "/api/values"};
        argv.insert(argv.end(), navic.begin(), navic.end());
        return qxtest::VystupProgramu(argv).second;
    };
    EXPECT_EQ(curl({}), "401");
    EXPECT_EQ(curl({"-u", "obsluha:spatne heslo"}), "401");
    EXPECT_EQ(curl({"-u", "obsluha:horni kotelna 7"}), "200");
    // Plain HTTP on the TLS port gets nothing.
    EXPECT_NE(Get(port, "/api/values").Kod, 200);
}

TEST_F(WebServer, OversizedOrHostileRequestsAreRefused) {
    Spust();
    // A header line beyond the connection's memory.
    const Odpoved velka =
        Posli(port, "GET /api/values HTTP/1.1\r\nHost: localhost\r\nX-Velka: " +
                        std::string(100000, 'a') + "\r\nConnection: close\r\n\r\n");
    // Refused as 431 or 413, or by closing, which gives Kod 0.
    EXPECT_TRUE(velka.Kod == 431 || velka.Kod == 413 || velka.Kod == 0) << velka.Kod;
    EXPECT_NE(velka.Kod, 200);
    // A hundred short headers also get 431, so the number of headers is limited as well as their
    // size.
    std::string mnoho = "GET /api/values HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
    for (int i = 0; i < 100; ++i)
        mnoho += "X-H" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(Posli(port, mnoho + "\r\n").Kod, 431);
    // Bodies are never read.
    EXPECT_EQ(Posli(port, "POST /api/values HTTP/1.1\r\nHost: localhost\r\nContent-Length: "
                          "100000000\r\nConnection: close\r\n\r\nabc")
                  .Kod,
              413);
    // A chunked body is refused with 413, the same as a declared length.
    EXPECT_EQ(Posli(port, "GET /api/values HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: "
                          "chunked\r\nConnection: close\r\n\r\n5\r\nabcde\r\n0\r\n\r\n")
                  .Kod,
              413);
    // Garbage is no request: a TLS hello's first bytes with a zero among them
    // (so the length comes from the array, not from the zero).
    static constexpr char kSmeti[] = "\x16\x03\x01\x02\x00garbage\r\n\r\n";
    // sizeof - 1 drops only the literal's closing zero, so the zero inside is sent.
    EXPECT_NE(Posli(port, std::string(kSmeti, sizeof kSmeti - 1)).Kod, 200);
    // And the server still answers.
    EXPECT_EQ(Get(port, "/api/values").Kod, 200);
}

TEST_F(WebServer, IdleConnectionsNeitherBlockTheOthersNorStayForever) {
    TMezeWeb meze;
    // Connections are idle-limited to 2 seconds, and 200 are opened without sending anything.
    meze.Necinnost_s = 2;
    Spust(meze);
    std::vector<int> necinne;
    for (int i = 0; i < 200; ++i) {
        const int fd = Spoj(port);
        ASSERT_GE(fd, 0);
        necinne.push_back(fd);
    }
    // Held open by 200 clients that send nothing, the server still answers
    // (a server with a thread per connection would wait for them). The time
    // is shown, not judged: bench_web measures it.
    const auto t0 = std::chrono::steady_clock::now();
    const Odpoved o = Get(port, "/api/values");
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(o.Kod, 200);
    std::printf("/api/values beside 200 idle connections: %.1f ms\n", ms);
    // The idle ones are closed after the idle limit.
    for (int fd : necinne) {
        // Each idle connection ends without a single byte, so no response was sent. The recv
        // returning 0 confirms an orderly close by the server.
        EXPECT_EQ(CtiDoKonce(fd, 20s), "");
        char c;
        EXPECT_EQ(::recv(fd, &c, 1, MSG_DONTWAIT), 0) << "closed by the server";
        ::close(fd);
    }
}

TEST_F(WebServer, PastTheConnectionLimitA503) {
    TMezeWeb meze;
    // The limit is 20, and 25 connections are held, five past it.
    meze.Spojeni = 20;
    Spust(meze);
    std::vector<int> drzene;
    for (int i = 0; i < 25; ++i)
        drzene.push_back(Spoj(port));
    // Accepted by the event loop, the idle ones count; wait until they all do.
    Odpoved o;
    // Retries up to 500 times, 10 ms apart, until the held connections are counted and a 503
    // comes.
    for (int i = 0; i < 500 && o.Kod != 503; ++i) {
        o = Get(port, "/api/values");
        if (o.Kod != 503) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(o.Kod, 503);
    EXPECT_NE(o.Telo.find("too many connections"), std::string::npos);
    for (int fd : drzene)
        ::close(fd);
    // The same retry, now waiting for service to come back after the held connections close.
    for (int i = 0; i < 500 && o.Kod != 200; ++i) {
        o = Get(port, "/api/values");
        if (o.Kod != 200) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(o.Kod, 200) << "served again once they left";
}

TEST_F(WebServer, AHundredClientsFollowTheLiveValues) {
    TMezeWeb meze;
    // The limit is exactly 100 followers. Their requests omit Connection: close because the stream
    // stays open.
    meze.Odberatelu = 100;
    Spust(meze);
    std::vector<int> klienti;
    std::vector<std::string> prijato(100);
    for (int i = 0; i < 100; ++i) {
        const int fd = Spoj(port);
        ASSERT_GE(fd, 0);
        const std::string p = "GET /api/live HTTP/1.1\r\nHost: localhost\r\n\r\n";
        ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        klienti.push_back(fd);
    }
    // Each has to see the values it did not have when it came.
    auto cekej = [&](const std::string& znacka) {
        const auto konec = std::chrono::steady_clock::now() + 30s;
        size_t hotovo = 0;
        while (hotovo < klienti.size() && std::chrono::steady_clock::now() < konec) {
            std::vector<pollfd> p;
            for (int fd : klienti)
                p.push_back({fd, POLLIN, 0});
            ::poll(p.data(), p.size(), 100);
            hotovo = 0;
            for (size_t i = 0; i < klienti.size(); ++i) {
                char b[8192];
                if (p[i].revents & POLLIN) {
                    const ssize_t n = ::recv(klienti[i], b, sizeof b, MSG_DONTWAIT);
                    if (n > 0) prijato[i].append(b, size_t(n));
                }
                if (prijato[i].find(znacka) != std::string::npos) ++hotovo;
            }
        }
        return hotovo;
    };
    // 10.5 is channel 0's value from SetUp, so each client must get the current values when it
    // joins.
    EXPECT_EQ(cekej("\"value\": 10.5"), 100u);
    // A hundred-and-first is turned away while they follow.
    const Odpoved navic = Get(port, "/api/live");
    EXPECT_EQ(navic.Kod, 503);
    for (int i = 1; i <= 2; ++i) {
        // "771,25" is read as 771.25, then "772,25" as 772.25. Each must reach all 100 clients.
        Precteno(2, "77" + std::to_string(i) + ",25", 0);
        EXPECT_EQ(cekej("\"value\": 77" + std::to_string(i) + ".25"), 100u);
    }
    // A read with status 4 sends its detail text to the followers.
    Precteno(2, "0", 4);
    EXPECT_EQ(cekej("4 - Timeout - no reply"), 100u);
    EXPECT_NE(prijato[0].find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(prijato[0].find("event: values\ndata: {\"values\": {\"task\": \"Kotelna\""),
              std::string::npos);
    // Still 100: the refused 101st was never counted.
    EXPECT_EQ(server->Odberatelu(), 100u);
    for (int fd : klienti)
        ::close(fd);
    // A closed stream is let go of once a write to it fails: within the
    // next messages, as the values keep coming.
    for (int i = 0; i < 1000 && server->Odberatelu() > 0; ++i) {
        Precteno(0, std::to_string(i) + ",5", 0);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(server->Odberatelu(), 0u);
}

// ---------------------------------------------------------------------------
// qxlog run --web on the simulator: the address line, the simulator's values
// as they move, and the run's own archive in the listing.

class QxlogWeb : public qxtest::QxlogNaSimulatoru {
  protected:
    QxlogWeb()
        : QxlogNaSimulatoru(
              "qxlog_web_",
              "module=1,format=float32,source=sine,value=20,amp=5,period=3,decimals=2 "
              "module=2,format=uint32,source=counter,value=100 "
              "module=7,format=float32,value=1") {}
};

// --web 0 asks for a free port. The port actually used is taken from the address line qxlog writes
// to standard error.
TEST_F(QxlogWeb, ServesTheRunsValuesAndArchiveOnAFreePort) {
    TCFG cfg = UlohaNaCom3(3);
    cfg.JmenoSouboru = "data.csv";
    qxtest::UlozTriKanaly(slozka, cfg);
    const std::string err = (slozka / "stderr.txt").string();
    const pid_t pid = qxtest::SpustProces({QXLOG_PATH, "run", (slozka / "test.qx").string(),
                                           "--yes", "--web", "0", "--seconds", "120"},
                                          err);
    std::smatch m;
    const std::regex adresa("web: http://127\\.0\\.0\\.1:(\\d+)/\n");
    std::string text;
    // Reads standard error every 10 ms, up to 3000 times, until the address line appears.
    for (int i = 0; i < 3000 && !std::regex_search(text, m, adresa); ++i) {
        std::this_thread::sleep_for(10ms);
        text = qxtest::Precti(err);
    }
    ASSERT_TRUE(std::regex_search(text, m, adresa)) << text;
    const uint16_t port = uint16_t(std::stoi(m[1]));
    // The temperature's sine moves from read to read.
    const std::regex teplota("\"ch\": 0, \"name\": \"[^\"]*\", \"value\": ([-0-9.]+), \"code\": 0");
    std::set<std::string> videne;
    // Collects distinct channel 0 values until three are seen. Each answer must show either the
    // running task or the empty task with index 0 that comes before the run starts.
    for (int i = 0; i < 3000 && videne.size() < 3; ++i) {
        const Odpoved o = Get(port, "/api/values");
        ASSERT_EQ(o.Kod, 200);
        // The server is up before the run starts: no task and no channels
        // until then.
        const bool beh = o.Telo.find("{\"task\": \"test.qx\", \"index\": ") != std::string::npos;
        EXPECT_TRUE(beh || o.Telo.find("{\"task\": \"\", \"index\": 0, ") != std::string::npos)
            << o.Telo;
        if (beh && std::regex_search(o.Telo, m, teplota)) videne.insert(m[1]);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(videne.size(), 3u);
    const Odpoved seznam = Get(port, "/api/archives");
    EXPECT_NE(seznam.Telo.find("\"name\": \"data.csv\""), std::string::npos) << seznam.Telo;
    const Odpoved archiv = Get(port, "/api/archive?name=data.csv&ch=0&px=100");
    EXPECT_EQ(archiv.Kod, 200);
    // By now the run's archive must have rows, so "rows": 0 must not appear.
    EXPECT_EQ(archiv.Telo.find("\"rows\": 0,"), std::string::npos) << archiv.Telo.substr(0, 300);
    EXPECT_EQ(Get(port, "/api/stats").Kod, 200);
    // The run must end with status 0.
    EXPECT_EQ(qxtest::UkonciProces(pid), 0) << qxtest::Precti(err);
}

} // namespace
