#include "bus/Uqx3870u.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "bus/Hodiny.h"

namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

void PridejHex(std::string& s, uint8_t b) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
}

int HexCislice(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The hex byte at 1-based character position pos; false when not hex.
bool HexBajt(std::string_view s, size_t pos, uint8_t& out) {
    int hi = HexCislice(s[pos - 1]);
    int lo = HexCislice(s[pos]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<uint8_t>(hi * 16 + lo);
    return true;
}

constexpr uint32_t kRychlosti[] = {600,   1200,  2400,   4800,   9600,  19200,
                                   38400, 57600, 115200, 230400, 460800};

} // namespace

uint8_t LanIndexRychlosti(uint32_t baud) {
    for (uint8_t i = 0; i < std::size(kRychlosti); ++i)
        if (kRychlosti[i] == baud) return i;
    return 4;
}

bool LanRychlostPlatna(uint32_t baud) {
    for (uint32_t r : kRychlosti)
        if (r == baud) return true;
    return false;
}

std::string LanKontrola(std::string_view characters) {
    uint8_t sum = 0;
    for (char c : characters)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    std::string s;
    PridejHex(s, static_cast<uint8_t>(-sum));
    return s;
}

std::string LanRadekPozadavku(uint32_t zprava_id, uint32_t baud, uint32_t timeout_ms,
                              uint32_t opakovani, const uint8_t* request) {
    std::string s = "[AIBUS2]";
    s.reserve(LanDelkaRadku);
    for (int i = 0; i < 4; ++i)
        PridejHex(s, static_cast<uint8_t>(zprava_id >> (8 * i)));
    PridejHex(s, LanIndexRychlosti(baud));
    PridejHex(s, static_cast<uint8_t>(timeout_ms));
    PridejHex(s, static_cast<uint8_t>(timeout_ms >> 8));
    PridejHex(s, static_cast<uint8_t>(opakovani));
    for (int i = 0; i < 8; ++i)
        PridejHex(s, request[i]);
    s += LanKontrola(std::string_view(s).substr(8));
    return s;
}

std::string LanDatagram(std::string_view line) {
    std::string d(line);
    d += "\r\n";
    while (d.size() % 4 != 0)
        d.push_back('\0');
    d.push_back('\0');
    return d;
}

uint32_t LanRozeberOdpoved(std::string_view reply, std::string_view line, TOdpovedLAN& out) {
    if (reply.size() < 16 || line.size() < 16 || reply.substr(0, 16) != line.substr(0, 16))
        return KodNespravnaOdpoved;
    // The converter's check is compared as text, so a lower-case check fails.
    if (reply.size() < LanDelkaOdpovedi || LanKontrola(reply.substr(8, 58)) != reply.substr(66, 2))
        return KodChybaCRC;
    uint8_t kod, doba_lo, doba_hi, opak, status;
    std::array<uint8_t, 16> data{};
    bool ok = HexBajt(reply, 17, kod) && HexBajt(reply, 19, doba_lo) &&
              HexBajt(reply, 21, doba_hi) && HexBajt(reply, 23, opak) && HexBajt(reply, 33, status);
    for (size_t i = 0; ok && i < 16; ++i)
        ok = HexBajt(reply, 35 + 2 * i, data[i]);
    if (!ok) return KodNespravnaOdpoved;
    out.Kod = kod;
    out.DobaLinky_ms = doba_lo + 256u * doba_hi;
    out.Opakovani = opak;
    out.StatusModulu = status;
    out.Data = data;
    return KodOK;
}

// ---------------------------------------------------------------------------
// The driver

namespace {

constexpr uint32_t kVerze = 302;
constexpr std::string_view kVlastniTexty[] = {
    "QX-3870 access error", // 413
    "Network access error", // 414
    "File access error",    // 415
};
constexpr TRozsahKodu kRozsah{400, kVlastniTexty};

// A socket connected to the converter, so that the kernel delivers only its
// datagrams. Host names and numeric addresses alike. -1 with the reason in
// chyba when there is none.
int Pripoj(const std::string& adresa, uint16_t port, std::string& chyba) {
    addrinfo hints{};
    hints.ai_family = AF_INET; // the converter sits on an IPv4 network
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* seznam = nullptr;
    std::string sluzba = std::to_string(port);
    if (const int e = getaddrinfo(adresa.c_str(), sluzba.c_str(), &hints, &seznam)) {
        chyba = gai_strerror(e);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = seznam; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            chyba = TextSystemoveChyby(errno);
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            chyba = TextSystemoveChyby(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(seznam);
    if (fd >= 0) chyba.clear();
    return fd;
}

// One datagram if one is waiting; -1 when none. An error the kernel reports
// on the socket (a refused port: ICMP on a connected socket) counts as
// nothing received, so a missing converter ends in the reply timeout.
ssize_t Prijmi(TDataLAN& d) {
    for (;;) {
        ssize_t n = recv(d.Soket, d.Prijem, sizeof d.Prijem, MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno == ECONNREFUSED) d.Odmitnuto = true;
        if (errno != EINTR) return -1;
    }
}

// Waits at most wait_ms for a datagram. The first wait of an exchange is a
// plain blocking receive bounded by the socket's receive timeout (set to
// Par_Timeout at connection): one system call where a wait and a read would
// take two, on the path every transaction takes.
ssize_t PrijmiDo(TDataLAN& d, int wait_ms, bool prvni) {
    if (prvni && d.Par_Timeout > 0) {
        ssize_t n = recv(d.Soket, d.Prijem, sizeof d.Prijem, 0);
        if (n < 0 && errno == ECONNREFUSED) d.Odmitnuto = true;
        return n >= 0 ? n : -1;
    }
    pollfd p{d.Soket, POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r <= 0) return -1;
    return Prijmi(d);
}

std::string AdresaPrevodniku(const TDataLAN& d) {
    return d.Par_IP + ":" + std::to_string(d.Par_Port & 0xFFFFu);
}

// One exchange: drop stale datagrams, send the line, wait up to Par_Timeout
// for a datagram whose first n characters match the line's; others (a late
// reply to an earlier message) are skipped and the wait goes on.
uint32_t Vymena(TDataLAN& d, std::string_view line, size_t n, std::string_view& odpoved) {
    if (d.Soket >= 0) {
        // Stale replies are already queued; dropping them must not cost a
        // millisecond of waiting per transaction. A late reply still in
        // flight is skipped by the echo test below.
        while (Prijmi(d) >= 0) {
        }
    }
    std::string datagram = LanDatagram(line);
    d.PrijatoLAN = false;
    ssize_t poslano = -1;
    // A refused earlier datagram (ICMP) leaves its error pending on the
    // socket, and the kernel reports it on this send; it belongs to no
    // datagram of this exchange, and reporting it clears it: send again.
    for (int pokus = 0; d.Soket >= 0 && pokus < 3; ++pokus) {
        poslano = send(d.Soket, datagram.data(), datagram.size(), MSG_NOSIGNAL);
        if (poslano >= 0 || (errno != EINTR && errno != ECONNREFUSED)) break;
    }
    if (poslano != static_cast<ssize_t>(datagram.size())) {
        d.Pricina.Zapamatuj(LanChybaSite, {}, AdresaPrevodniku(d), d.Soket >= 0 ? errno : 0,
                            d.Soket >= 0 ? std::string() : d.ChybaSpojeni);
        d.DobaUDP = 0;
        return LanChybaSite;
    }
    d.Odmitnuto = false;
    // Each receive waits for the rest of the reply time rather than 1 ms at
    // a time: it returns as soon as a datagram arrives, so the elapsed time
    // is as exact, and a loaded machine is not woken every millisecond.
    uint64_t start = MonotonniMs();
    bool shoda = false;
    uint64_t uplynulo = 0;
    for (bool prvni = true;; prvni = false) {
        uint64_t el = MonotonniMs() - start;
        int zbyva = el >= d.Par_Timeout
                        ? 0
                        : static_cast<int>(std::min<uint64_t>(d.Par_Timeout - el, INT32_MAX));
        ssize_t r = PrijmiDo(d, zbyva, prvni);
        if (r >= 0 && static_cast<size_t>(r) >= n && line.size() >= n &&
            std::memcmp(d.Prijem, line.data(), n) == 0) {
            shoda = true;
            odpoved = std::string_view(d.Prijem, static_cast<size_t>(r));
        }
        uplynulo = MonotonniMs() - start;
        if (shoda || uplynulo >= d.Par_Timeout) break;
    }
    d.DobaUDP = static_cast<uint32_t>(uplynulo);
    if (shoda) return KodOK;
    // A port nobody listens on says so (ICMP); otherwise only the silence.
    if (d.Odmitnuto)
        d.Pricina.Zapamatuj(LanChybaPristupu, {}, AdresaPrevodniku(d), ECONNREFUSED);
    else
        d.Pricina.Zapamatuj(LanChybaPristupu, {}, AdresaPrevodniku(d), 0,
                            "bez odpovědi do " + std::to_string(d.Par_Timeout) + " ms");
    return LanChybaPristupu;
}

void Pripojeni(TDataLAN& d) {
    d.Otevreno = 0;
    d.Soket = Pripoj(d.Par_IP, static_cast<uint16_t>(d.Par_Port), d.ChybaSpojeni);
    if (d.Soket >= 0) {
        timeval tv{static_cast<time_t>(d.Par_Timeout / 1000),
                   static_cast<suseconds_t>(d.Par_Timeout % 1000 * 1000)};
        setsockopt(d.Soket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    d.OdpovedLAN.clear();
    d.PrijatoLAN = false;

    std::string typ = "???", verze = "???";
    std::string_view odpoved;
    if (Vymena(d, "[TYP]", 5, odpoved) == KodOK) {
        typ = std::string(odpoved.substr(std::min<size_t>(5, odpoved.size()), 8));
        verze = Vymena(d, "[VERZE]", 5, odpoved) == KodOK
                    ? std::string(odpoved.substr(std::min<size_t>(7, odpoved.size()), 4))
                    : "???";
    }
    d.TypFW = Text16(typ + " v. " + verze);
    d.Otevreno = 1;
    d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
}

void Odpoj(TDataLAN& d) {
    if (d.Soket >= 0) close(d.Soket);
    d.Soket = -1;
    d.Index = 0;
    d.TypFW = PrazdnyText16();
    d.Otevreno = 0;
}

// One transaction through the converter, its journal entry opened.
uint32_t Transakce(TDataLAN& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                   uint32_t* kod) {
    uint8_t pozadavek[8];
    std::memcpy(pozadavek, request, 8);

    std::memset(reply, 0, 100);
    *status = 0;
    TOdpovedLAN vysledek;
    std::string line = LanRadekPozadavku(d.ZpravaID, d.Baud, d.Timeout, d.Opakovani, pozadavek);
    std::string_view odpoved;
    uint32_t k = Vymena(d, line, 16, odpoved);
    uint32_t doba_linky = 0, opak = 0, status_modulu = 0;
    if (k == KodOK) {
        k = LanRozeberOdpoved(odpoved, line, vysledek);
        if (k == KodOK) {
            k = vysledek.Kod;
            doba_linky = vysledek.DobaLinky_ms;
            opak = vysledek.Opakovani;
            status_modulu = vysledek.StatusModulu;
            std::memcpy(reply, vysledek.Data.data(), 16);
        }
    }
    ++d.ZpravaID;
    uint32_t doba485 = doba_linky * 10;
    d.DobaUDP = std::max(DobaOdZacatku(d), doba485);
    ZurnalUkonci(d, k, status_modulu, opak, doba485, d.DobaUDP, reply);
    *status = status_modulu;
    *kod = k;
    return KodOK;
}

// The LAN converter's driver as the skeleton takes it. Its open does not
// fail on a converter that does not answer: the transactions report it.
struct TLan {
    using TData = TDataLAN;
    static constexpr uint32_t Verze = kVerze;
    static constexpr TRozsahKodu Rozsah = kRozsah;

    static bool PlatnaRychlost(uint32_t baud) { return LanRychlostPlatna(baud); }
    // The address text travels in the block itself (Adresa), so a missing
    // address and an empty one are the same case.
    static uint32_t Kontrola(const TPar& par, TPricina* pricina) {
        if (!par.Adresa.empty()) return KodOK;
        if (pricina) pricina->Zapamatuj(LanChybaParametru, {}, {}, 0, "chybí IP adresa převodníku");
        return LanChybaParametru;
    }
    static void Nacti(TDataLAN& d, const TPar& par) {
        d.Par_IP = par.Adresa;
        d.Par_Port = par.Slot[1];
        d.Par_Timeout = par.Slot[2];
    }
    static uint32_t Otevri(TDataLAN& d) {
        Pripojeni(d);
        return KodOK;
    }
    static void Uvolni(TDataLAN& d) { Odpoj(d); }
    static uint32_t Prenos(TDataLAN& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                           uint32_t* kod) {
        return Transakce(d, request, reply, status, kod);
    }
    static void Zavri(TDataLAN& d) { Odpoj(d); }
};

} // namespace

const TOvladac OvladacUqx3870u = Ovladac<TLan>();
