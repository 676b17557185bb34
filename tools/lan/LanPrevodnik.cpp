/*
 * Emulates the LAN converter over UDP: AnswerLine turns each received datagram into zero, one or
 * two reply lines, handing bus requests to the Simulator and applying the configured converter
 * faults. LanConverter owns the loopback socket and a receiving thread that calls AnswerLine under
 * m_mutex. Because of that lock, SetFaults may swap the fault list, whose counters AnswerLine
 * advances, while the thread runs. ParseLanConfig keeps lanfault= and port= words for itself and
 * passes all others to the module simulator's ParseConfig.
 */
#include "tools/lan/LanPrevodnik.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/sim/Konfigurace.h"

namespace qxsim {

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

void Hex(std::string& s, uint8_t b) {
    s.push_back(kHexUpper[b >> 4]);
    s.push_back(kHexUpper[b & 15]);
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the characters at positions at and at+1, which must both exist, as one byte. Lower-case
// digits pass here, unlike the request's check, which AnswerLine compares as an upper-case string.
bool Byte(std::string_view s, size_t at, uint8_t& out) {
    int hi = Digit(s[at]), lo = Digit(s[at + 1]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<uint8_t>(hi * 16 + lo);
    return true;
}

// Two's complement of the 8-bit sum of the characters.
uint8_t Check(std::string_view chars) {
    // The sum of the characters plus the check is 0 modulo 256: characters summing to 0x1C3 give
    // the check 0x3D.
    unsigned sum = 0;
    for (char c : chars)
        sum += static_cast<uint8_t>(c);
    return static_cast<uint8_t>(0u - sum);
}

uint32_t BaudOfIndex(uint8_t i) {
    static const uint32_t rates[] = {600,   1200,  2400,   4800,   9600,  19200,
                                     38400, 57600, 115200, 230400, 460800};
    // Index 8 gives 115200; indices 11 and up fall back to 9600.
    return i < std::size(rates) ? rates[i] : 9600;
}

bool Number(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(s.c_str(), &end, 0);
    return *end == 0 && errno == 0;
}

bool ParseFault(const std::string& word, LanFault& f) {
    // The caller has already checked the "lanfault=" prefix; the first comma-separated item must
    // name a kind.
    std::istringstream in(word.substr(std::strlen("lanfault=")));
    std::string item;
    if (!std::getline(in, item, ',')) return false;
    static const std::pair<const char*, LanFaultKind> kinds[] = {
        {"silence", LanFaultKind::Silence}, {"previous", LanFaultKind::Previous},
        {"check", LanFaultKind::Check},     {"lowercase", LanFaultKind::Lowercase},
        {"nonhex", LanFaultKind::NonHex},   {"code", LanFaultKind::Code},
        {"noident", LanFaultKind::NoIdent}};
    bool known = false;
    for (auto& [name, kind] : kinds)
        if (item == name) {
            f.kind = kind;
            known = true;
        }
    if (!known) return false;
    while (std::getline(in, item, ',')) {
        auto eq = item.find('=');
        uint64_t n = 0;
        // Later items must be key=number. Any other key rejects the word, and so does a module
        // above 255, which falls through to the final else.
        if (eq == std::string::npos || !Number(item.substr(eq + 1), n)) return false;
        std::string key = item.substr(0, eq);
        if (key == "module" && n <= 255)
            f.module = static_cast<int>(n);
        else if (key == "n")
            f.n = static_cast<uint32_t>(n);
        else if (key == "count")
            f.count = static_cast<int64_t>(n);
        else if (key == "after")
            f.after = n;
        else
            return false;
    }
    return true;
}

// True when the fault applies to this request (and counts it).
bool Applies(LanFault& f, int module) {
    // Calls for other modules are not counted. With after=2 and count=1, calls 0 and 1 pass, call
    // 2 is faulted and later ones pass; a negative count never ends.
    if (f.module >= 0 && f.module != module) return false;
    uint64_t seen = f.seen++;
    if (seen < f.after) return false;
    return f.count < 0 || seen - f.after < static_cast<uint64_t>(f.count);
}

// The reply line to a request whose first 16 characters are echo.
std::string Reply(std::string_view echo, const Delegated& r, bool lowercase, bool nonhex,
                  bool wrong_check) {
    // After the 16 echoed characters come the code, line_ms low byte first, repeats, four zero
    // spare bytes, status, then the data, all as upper-case hex.
    std::string s(echo);
    Hex(s, static_cast<uint8_t>(r.code));
    Hex(s, static_cast<uint8_t>(r.line_ms));
    Hex(s, static_cast<uint8_t>(r.line_ms >> 8));
    Hex(s, static_cast<uint8_t>(r.repeats));
    s += "00000000";
    Hex(s, r.status);
    for (uint8_t b : r.data)
        Hex(s, b);
    // Index 40 lies in the data, which starts at 34; the check is taken afterwards, so it matches
    // the damaged text.
    if (nonhex) s[40] = 'G';
    uint8_t check = Check(std::string_view(s).substr(8));
    // A check of two decimal digits reads the same in either case; the four
    // spare bytes, which the computer does not interpret, make it a letter.
    for (uint8_t spare = 1; lowercase && check % 16 < 10 && check / 16 < 10; ++spare) {
        std::string h;
        Hex(h, spare);
        // Characters 30 and 31 are the last spare byte. Each new value shifts the character sum,
        // and the loop stops at the first check with a digit from A to F.
        s.replace(30, 2, h);
        check = Check(std::string_view(s).substr(8));
    }
    if (wrong_check) check = static_cast<uint8_t>(check + 1);
    std::string c;
    Hex(c, check);
    if (lowercase)
        for (char& ch : c)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s + c + "\r\n";
}

} // namespace

bool ParseLanConfig(std::string_view text, LanConfig& cfg, std::string* error) {
    LanConfig out = cfg;
    std::string rest;
    for (const std::string& w : ConfigWords(text)) {
        if (w.rfind("lanfault=", 0) == 0) {
            LanFault f;
            if (!ParseFault(w, f)) {
                if (error) *error = "bad item \"" + w + "\"";
                return false;
            }
            out.faults.push_back(f);
        } else if (w.rfind("port=", 0) == 0) {
            uint64_t n = 0;
            if (!Number(w.substr(5), n) || n > 65535) {
                if (error) *error = "bad item \"" + w + "\"";
                return false;
            }
            out.port = static_cast<uint16_t>(n);
        } else {
            if (w == "clear") out.faults.clear();
            // "clear" drops the faults gathered so far and still reaches ParseConfig; cfg changes
            // only after ParseConfig has also succeeded.
            rest += w;
            rest += '\n';
        }
    }
    if (!ParseConfig(rest, out.modules, error)) return false;
    cfg = std::move(out);
    return true;
}

std::vector<std::string> AnswerLine(Simulator& sim, std::vector<LanFault>& faults,
                                    std::string_view datagram) {
    if (datagram.starts_with("[TYP]") || datagram.starts_with("[VERZE]")) {
        for (LanFault& f : faults)
            if (f.kind == LanFaultKind::NoIdent && Applies(f, -1)) return {};
        if (datagram.starts_with("[TYP]")) return {"[TYP]QX-3870U\r\n"};
        return {"[VERZE]1.05\r\n"};
    }
    // A request needs 42 characters: 8 of prefix, 32 hex digits for 16 bytes, and a 2-digit check;
    // anything beyond is ignored.
    if (!datagram.starts_with("[AIBUS2]") || datagram.size() < 42) return {};
    std::string_view line = datagram.substr(0, 42);
    std::string check;
    Hex(check, Check(line.substr(8, 32)));
    if (line.substr(40, 2) != check) return {}; // a damaged request goes unanswered
    // Message number (4), baud index, timeout (2), repeats, request (8).
    uint8_t b[16];
    for (size_t i = 0; i < 16; ++i)
        if (!Byte(line, 8 + 2 * i, b[i])) return {};
    const uint8_t* request = b + 8;
    int module = request[0];

    bool silence = false, previous = false, wrong_check = false, lowercase = false, nonhex = false;
    int code = -1;
    // Every applying fault is counted, even when several apply at once; among code faults the last
    // one in the list wins.
    for (LanFault& f : faults) {
        if (f.kind == LanFaultKind::NoIdent || !Applies(f, module)) continue;
        switch (f.kind) {
        case LanFaultKind::Silence:
            silence = true;
            break;
        case LanFaultKind::Previous:
            previous = true;
            break;
        case LanFaultKind::Check:
            wrong_check = true;
            break;
        case LanFaultKind::Lowercase:
            lowercase = true;
            break;
        case LanFaultKind::NonHex:
            nonhex = true;
            break;
        case LanFaultKind::Code:
            code = static_cast<int>(f.n & 255);
            break;
        case LanFaultKind::NoIdent:
            break;
        }
    }
    // The timeout is b[5] low and b[6] high, so 0xC8,0x00 gives 200. The simulator is asked even
    // under silence, so its modules advance.
    Delegated r = sim.Transact(request, BaudOfIndex(b[4]), b[5] + 256u * b[6], b[7]);
    if (silence) return {};
    if (code >= 0) r.code = static_cast<uint32_t>(code);
    std::vector<std::string> out;
    if (previous) {
        // The little-endian message number minus one, written low byte first, is the stale echo:
        // 0x100 gives "FF000000".
        uint32_t id = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        std::string echo = "[AIBUS2]";
        for (int i = 0; i < 4; ++i)
            Hex(echo, static_cast<uint8_t>((id - 1) >> (8 * i)));
        Delegated old = r;
        old.data.fill(0xEE); // plainly not the answer to this request
        out.push_back(Reply(echo, old, false, false, false));
    }
    out.push_back(Reply(line.substr(0, 16), r, lowercase, nonhex, wrong_check));
    return out;
}

LanConverter::LanConverter(Simulator& sim) : m_sim(sim) {}

LanConverter::~LanConverter() {
    Stop();
}

void LanConverter::SetFaults(std::vector<LanFault> faults) {
    std::lock_guard lock(m_mutex);
    m_faults = std::move(faults);
}

bool LanConverter::Start(uint16_t port, std::string* error) {
    // The message reads errno before the closes in Stop can change it; Stop then releases whatever
    // was already opened.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        Stop();
        return false;
    };
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return fail("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail("bind");
    socklen_t len = sizeof a;
    // With port 0 the system picks the port, and it is read back here for Port().
    if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return fail("getsockname");
    m_port = ntohs(a.sin_port);
    if (pipe2(m_wake, O_CLOEXEC) != 0) return fail("pipe");
    m_thread = std::thread([this] { Run(); });
    return true;
}

void LanConverter::Stop() {
    if (m_thread.joinable()) {
        // The wake byte ends Run's poll, and joining before closing keeps the descriptors valid
        // while Run still uses them.
        char c = 1;
        (void)!write(m_wake[1], &c, 1);
        m_thread.join();
    }
    // Each descriptor is reset to -1, so a second Stop, as from the destructor, closes nothing.
    for (int* fd : {&m_socket, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void LanConverter::Run() {
    char buf[2048];
    for (;;) {
        pollfd p[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake event ends the loop even when a datagram is pending.
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        ssize_t n =
            recvfrom(m_socket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) continue;
        // Counts every datagram, unanswered ones included.
        ++m_received;
        std::vector<std::string> replies;
        {
            std::lock_guard lock(m_mutex);
            replies = AnswerLine(m_sim, m_faults, std::string_view(buf, static_cast<size_t>(n)));
        }
        for (const std::string& r : replies)
            sendto(m_socket, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

} // namespace qxsim
