/*
 * Emulates modules on a bus, with faults injected into their replies. ParseConfig builds a Config
 * from text. A Simulator holds that Config together with per-module read counters and per-fault
 * counters, all under one mutex. AnswerLocked turns a request frame into raw reply bytes, and
 * Transact runs a request through frame building, retries and the reply hunter, as a receiver
 * would. FrameCollector cuts a byte stream into request frames. PtyServer runs a thread on a
 * pseudo-terminal that collects frames, asks the Simulator for replies, waits out the emulated
 * line time and writes each reply; Start opens it and Stop ends it through a pipe.
 */
#include "tools/sim/Simulator.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "bus/Ramec.h"

namespace qxsim {

namespace {

// Base 0 reads "0x10" as 16. The whole text must be consumed, and a leading minus is refused
// because strtoull would wrap it. The bound is inclusive, so "256" fails with max 255.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t& out) {
    if (text.empty()) return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || end != s.c_str() + s.size() || s[0] == '-' || v > max) return false;
    out = v;
    return true;
}

// Decimal text goes through strtod and must be consumed entirely and be finite, so "inf" and "nan"
// fail. Hex text is limited to 32 bits.
bool ParseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    std::string s(text);
    char* end = nullptr;
    // Hexadecimal patterns ("0xA5") read as integers.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        uint64_t v = 0;
        if (!ParseUnsigned(s, UINT32_MAX, v)) return false;
        out = static_cast<double>(v);
        return true;
    }
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Splits "a=1,b=2" into pairs; false on an item without "=".
bool Pairs(std::string_view word, std::vector<std::pair<std::string_view, std::string_view>>& out) {
    while (!word.empty()) {
        const std::size_t comma = word.find(',');
        std::string_view item = word.substr(0, comma);
        const std::size_t eq = item.find('=');
        // An empty item, as in "a=1,,b=2", has no "=" and fails. eq == 0 refuses an empty key such
        // as "=5". A trailing comma ends the loop with true.
        if (eq == std::string_view::npos || eq == 0) return false;
        out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        if (comma == std::string_view::npos) break;
        word.remove_prefix(comma + 1);
    }
    return true;
}

// Addresses are 0..255; "*" becomes -1, meaning any, only where allow_any is set.
bool ParseAddress(std::string_view v, int& out, bool allow_any) {
    if (allow_any && v == "*") {
        out = -1;
        return true;
    }
    uint64_t n = 0;
    if (!ParseUnsigned(v, 255, n)) return false;
    out = static_cast<int>(n);
    return true;
}

// Keys may come in any order, and a repeated key overwrites the earlier value. Keys that are not
// named keep Module's defaults. An unknown key or a bad value fails the whole item.
bool ParseModule(std::string_view word, Module& m) {
    std::vector<std::pair<std::string_view, std::string_view>> kv;
    if (!Pairs(word, kv)) return false;
    for (auto [k, v] : kv) {
        uint64_t n = 0;
        if (k == "module") {
            int a = 0;
            if (!ParseAddress(v, a, false)) return false;
            m.address = static_cast<uint8_t>(a);
        } else if (k == "perif") {
            if (!ParseAddress(v, m.peripheral, true)) return false;
        } else if (k == "format") {
            if (v == "uint32")
                m.format = Format::Uint32;
            else if (v == "float32")
                m.format = Format::Float32;
            else if (v == "bool32")
                m.format = Format::Bool32;
            else
                return false;
        } else if (k == "source") {
            if (v == "const")
                m.source = SourceKind::Constant;
            else if (v == "ramp")
                m.source = SourceKind::Ramp;
            else if (v == "sine")
                m.source = SourceKind::Sine;
            else if (v == "counter")
                m.source = SourceKind::Counter;
            else if (v == "bits")
                m.source = SourceKind::Bits;
            else
                return false;
        } else if (k == "value") {
            if (!ParseNumber(v, m.value)) return false;
        } else if (k == "step") {
            if (!ParseNumber(v, m.step)) return false;
        } else if (k == "amp") {
            if (!ParseNumber(v, m.amplitude)) return false;
        } else if (k == "period") {
            // The period must be positive because the Sine source divides by it.
            if (!ParseNumber(v, m.period_s) || m.period_s <= 0) return false;
        } else if (k == "decimals") {
            if (!ParseUnsigned(v, 7, n)) return false;
            m.decimals = static_cast<int>(n);
        } else if (k == "rotate") {
            if (!ParseUnsigned(v, 31, n)) return false;
            m.rotate = static_cast<uint32_t>(n);
        } else if (k == "status") {
            if (!ParseUnsigned(v, 255, n)) return false;
            m.status = static_cast<uint8_t>(n);
        } else {
            return false;
        }
    }
    return true;
}

// The kind is required. When n is not given it is set by kind: 3 stray bytes for garbage, 6 kept
// bytes for truncated, 300 ms for late and status 0x81 for error. Other kinds keep Fault's default
// n.
bool ParseFault(std::string_view word, Fault& f) {
    std::vector<std::pair<std::string_view, std::string_view>> kv;
    if (!Pairs(word, kv)) return false;
    bool have_kind = false;
    bool have_n = false;
    for (auto [k, v] : kv) {
        uint64_t n = 0;
        if (k == "fault") {
            if (!ParseAddress(v, f.address, true)) return false;
        } else if (k == "kind") {
            have_kind = true;
            if (v == "silence")
                f.kind = FaultKind::Silence;
            else if (v == "garbage")
                f.kind = FaultKind::Garbage;
            else if (v == "falsestart")
                f.kind = FaultKind::FalseStart;
            else if (v == "crc")
                f.kind = FaultKind::WrongCrc;
            else if (v == "truncated")
                f.kind = FaultKind::Truncated;
            else if (v == "late")
                f.kind = FaultKind::Late;
            else if (v == "error")
                f.kind = FaultKind::ModuleError;
            else
                return false;
        } else if (k == "n") {
            if (!ParseUnsigned(v, 100000, n)) return false;
            f.n = static_cast<uint32_t>(n);
            have_n = true;
        } else if (k == "count") {
            if (!ParseUnsigned(v, INT64_MAX, n)) return false;
            f.count = static_cast<int64_t>(n);
        } else if (k == "after") {
            if (!ParseUnsigned(v, INT64_MAX, n)) return false;
            f.after = n;
        } else {
            return false;
        }
    }
    if (!have_kind) return false;
    if (!have_n) {
        switch (f.kind) {
        case FaultKind::Garbage:
            f.n = 3;
            break;
        case FaultKind::Truncated:
            f.n = 6;
            break;
        case FaultKind::Late:
            f.n = 300;
            break;
        case FaultKind::ModuleError:
            f.n = 0x81;
            break;
        default:
            break;
        }
    }
    // For error, n becomes the reply's status byte, so it must fit in 8 bits.
    if (f.kind == FaultKind::ModuleError && f.n > 255) return false;
    return true;
}

} // namespace

// Parsing works on a copy, so a failing item leaves cfg unchanged. Items add to what cfg already
// holds unless "clear" resets it. A "#" also ends a word, so "line=9600#x" reads as "line=9600". A
// word that matches no known form fails.
bool ParseConfig(std::string_view text, Config& cfg, std::string* error) {
    Config out = cfg;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n' &&
               text[j] != '\r' && text[j] != '#')
            ++j;
        const std::string_view word = text.substr(i, j - i);
        i = j;
        bool ok = false;
        if (word == "clear") {
            out = Config{};
            ok = true;
        } else if (word.starts_with("module=")) {
            Module m;
            ok = ParseModule(word, m);
            if (ok) out.modules.push_back(m);
        } else if (word.starts_with("fault=")) {
            Fault f;
            ok = ParseFault(word, f);
            if (ok) out.faults.push_back(f);
        } else if (word.starts_with("line=")) {
            uint64_t n = 0;
            // substr(5) skips "line=". The baud rate is capped at 10,000,000.
            ok = ParseUnsigned(word.substr(5), 10'000'000, n);
            if (ok) out.line_baud = static_cast<uint32_t>(n);
        }
        if (!ok) {
            if (error) *error = "bad configuration item \"" + std::string(word) + "\"";
            return false;
        }
    }
    cfg = std::move(out);
    return true;
}

// For Float32, bytes 0..2 hold a 23-bit magnitude little-endian, the top bit of byte 2 holds the
// sign, and byte 3 holds the decimal count. For example, -1.5 with 2 decimals gives 150, encoded
// as {0x96, 0x00, 0x80, 0x02}.
std::array<uint8_t, 4> EncodeValue(Format format, double value, int decimals) {
    std::array<uint8_t, 4> d{};
    if (format == Format::Float32) {
        constexpr double MaxMagnitude = 8388607.0;
        int n = std::clamp(decimals, 0, 127);
        const bool negative = value < 0;
        const double magnitude = std::fabs(value);
        double m = std::round(magnitude * std::pow(10.0, n));
        // Decimals are given up until the magnitude fits. For example, 100000 with 3 decimals goes
        // to 1e8, then 1e7, then 1e6, so byte 3 ends as 1. What still does not fit at 0 decimals
        // is clamped to 8388607.
        while (m > MaxMagnitude && n > 0) {
            --n;
            m = std::round(magnitude * std::pow(10.0, n));
        }
        const uint32_t mi = static_cast<uint32_t>(std::min(m, MaxMagnitude));
        d[0] = static_cast<uint8_t>(mi & 0xFFu);
        d[1] = static_cast<uint8_t>((mi >> 8) & 0xFFu);
        // The sign bit is set only for a nonzero magnitude, so -0.001 with 2 decimals encodes as
        // plain zero.
        d[2] = static_cast<uint8_t>(((mi >> 16) & 0x7Fu) | (negative && mi != 0 ? 0x80u : 0u));
        d[3] = static_cast<uint8_t>(n);
        return d;
    }
    // uint32 and bool32: the low 32 bits of the rounded value, little-endian.
    const double clamped = std::clamp(std::round(value), -9.2e18, 9.2e18);
    // The clamp keeps the int64 cast in range. Negative values keep their two's-complement low
    // bits, so -1 becomes FF FF FF FF.
    const uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(clamped));
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFFu);
    return d;
}

double LineTimeMs(uint32_t baud, std::size_t characters) {
    if (baud == 0) return 0.0;
    return static_cast<double>(characters) * 12.0 * 1000.0 / static_cast<double>(baud);
}

// ---------------------------------------------------------------------------

Simulator::Simulator(Config cfg) {
    const auto start = std::chrono::steady_clock::now();
    // The default clock counts seconds since construction; the Ramp and Sine sources read it.
    m_clock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    Configure(std::move(cfg));
}

// Read and fault counters are reset and resized to match the new lists, since AnswerLocked indexes
// them in parallel with m_cfg.
void Simulator::Configure(Config cfg) {
    std::lock_guard lock(m_mutex);
    m_cfg = std::move(cfg);
    m_reads.assign(m_cfg.modules.size(), 0);
    m_fault_seen.assign(m_cfg.faults.size(), 0);
}

// The text is parsed into a fresh Config, so it replaces the whole configuration. On failure the
// current configuration stays as it was.
bool Simulator::Configure(std::string_view text, std::string* error) {
    Config cfg;
    if (!ParseConfig(text, cfg, error)) return false;
    Configure(std::move(cfg));
    return true;
}

Config Simulator::Configuration() const {
    std::lock_guard lock(m_mutex);
    return m_cfg;
}

void Simulator::SetClock(std::function<double()> seconds) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(seconds);
}

uint32_t Simulator::LineBaud() const {
    std::lock_guard lock(m_mutex);
    return m_cfg.line_baud;
}

uint64_t Simulator::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RawReply Simulator::AnswerFrame(std::span<const uint8_t> frame) {
    std::lock_guard lock(m_mutex);
    return AnswerLocked(frame);
}

// The caller must hold m_mutex. Every frame is counted, even a rejected one, and an empty RawReply
// means no answer.
RawReply Simulator::AnswerLocked(std::span<const uint8_t> frame) {
    ++m_requests;
    RawReply out;
    if (frame.size() < 10) return out;
    const uint8_t funkce = frame[1];
    const std::size_t n = DelkaPozadavku(funkce);
    // The frame must be the request length for its function plus two CRC bytes, and the check over
    // the whole frame must give 0.
    if (frame.size() != n + 2 || KontrolaOdpovedi(frame.data(), frame.size()) != 0) return out;

    // An exact peripheral wins over a module that answers any.
    std::size_t found = m_cfg.modules.size();
    for (std::size_t i = 0; i < m_cfg.modules.size(); ++i) {
        const Module& m = m_cfg.modules[i];
        if (m.address != frame[0]) continue;
        if (m.peripheral == frame[2]) {
            found = i;
            break;
        }
        // A wildcard module is remembered, but the loop goes on looking for an exact peripheral.
        if (m.peripheral < 0 && found == m_cfg.modules.size()) found = i;
    }
    if (found == m_cfg.modules.size()) return out;
    const Module& m = m_cfg.modules[found];
    // The counter is read before it is incremented, so the first read is 0 and a Counter source
    // first answers with value itself.
    const uint64_t reads = m_reads[found]++;

    double value = m.value;
    switch (m.source) {
    case SourceKind::Constant:
        break;
    case SourceKind::Ramp:
        // Ramp example: value 10 and step 0.5 give 12 at 4 s.
        value = m.value + m.step * m_clock();
        break;
    case SourceKind::Sine:
        value = m.value + m.amplitude * std::sin(2.0 * M_PI * m_clock() / m.period_s);
        break;
    case SourceKind::Counter:
        value = m.value + m.step * static_cast<double>(reads);
        break;
    case SourceKind::Bits: {
        const double v = std::clamp(m.value, -2147483648.0, 4294967295.0);
        const uint32_t pattern = static_cast<uint32_t>(static_cast<int64_t>(v));
        // Each read rotates the pattern by a further rotate bits, so value 1 with rotate=1 gives
        // 1, 2, 4 and so on. The modulo keeps the shift below 32.
        value = std::rotl(pattern, static_cast<int>((m.rotate * reads) % 32));
        break;
    }
    }

    // Bytes 0..2 echo the request, byte 3 holds the status and bytes 4..7 the value; the last two
    // bytes are the CRC.
    const std::size_t len = DelkaOdpovedi(funkce);
    std::vector<uint8_t> reply(len, 0);
    reply[0] = frame[0];
    reply[1] = frame[1];
    reply[2] = frame[2];
    reply[3] = m.status;
    const auto data = EncodeValue(m.format, value, m.decimals);
    std::copy(data.begin(), data.end(), reply.begin() + 4);
    // Long replies: the rest of the data counts up, so a test can see every
    // byte arrive in its place.
    for (std::size_t i = 8; i + 2 < len; ++i)
        reply[i] = static_cast<uint8_t>(i - 4);

    // Faults that apply to this reply, in the order defined.
    std::vector<const Fault*> active;
    // Each fault counts only the replies it matches, that is, those to its address or to any
    // address. The counter advances before the after check, so after=2 with count=1 applies only
    // to the third such reply. A negative count means no limit.
    for (std::size_t i = 0; i < m_cfg.faults.size(); ++i) {
        const Fault& f = m_cfg.faults[i];
        if (f.address >= 0 && f.address != frame[0]) continue;
        uint64_t& seen = m_fault_seen[i];
        const uint64_t k = seen++;
        if (k < f.after) continue;
        if (f.count >= 0 && k - f.after >= static_cast<uint64_t>(f.count)) continue;
        active.push_back(&f);
    }
    // The status is changed before the CRC is computed, so the error reply still checks as valid.
    for (const Fault* f : active)
        if (f->kind == FaultKind::ModuleError) reply[3] = static_cast<uint8_t>(f->n);
    // The CRC is stored low byte first.
    const uint16_t crc = Crc16(reply.data(), len - 2);
    reply[len - 2] = static_cast<uint8_t>(crc & 0xFFu);
    reply[len - 1] = static_cast<uint8_t>(crc >> 8);

    // The remaining faults act after the CRC in the order they were defined, so truncation and the
    // CRC flip damage a finished reply.
    uint32_t late_ms = 0;
    std::vector<uint8_t> before;
    for (const Fault* f : active) {
        switch (f->kind) {
        case FaultKind::Silence:
            // Silence discards everything, even faults already applied.
            return RawReply{};
        case FaultKind::Garbage: {
            // Stray bytes that cannot start the reply.
            const uint8_t stray = frame[0] == 0x55 ? 0xAA : 0x55;
            before.insert(before.end(), f->n, stray);
            break;
        }
        case FaultKind::FalseStart:
            // Address and function right, peripheral wrong: the hunter must
            // drop it and find the reply behind it.
            before.push_back(frame[0]);
            before.push_back(frame[1]);
            before.push_back(static_cast<uint8_t>(frame[2] ^ 0x05u));
            break;
        case FaultKind::WrongCrc:
            reply[len - 1] ^= 0x01u;
            break;
        case FaultKind::Truncated:
            // With n=6, the three echo bytes, the status and two data bytes remain.
            reply.resize(std::min<std::size_t>(reply.size(), f->n));
            break;
        case FaultKind::Late:
            // Delays from several late faults add up.
            late_ms += f->n;
            break;
        case FaultKind::ModuleError:
            break;
        }
    }
    // The prefix bytes are inserted after truncation, so truncation never cuts them.
    reply.insert(reply.begin(), before.begin(), before.end());
    out.bytes = std::move(reply);
    out.delay_ms = late_ms;
    return out;
}

// The 8 request bytes are padded with zeros and framed. There are 1 + (repeats & 15) attempts, at
// most 16, and each one advances the Simulator's counters. A failed attempt costs the whole
// timeout of line time, and d.repeats ends as the index of the last attempt.
Delegated Simulator::Transact(const uint8_t request[8], uint32_t baud, uint32_t timeout_ms,
                              uint32_t repeats) {
    std::lock_guard lock(m_mutex);
    Delegated d;
    uint8_t padded[MaxDelkaRamce]{};
    std::memcpy(padded, request, 8);
    uint8_t frame[MaxDelkaRamce + 2];
    const std::size_t frame_len = SestavPozadavek(padded, frame);
    const uint32_t attempts = 1u + (repeats & 15u);
    double line_ms = 0.0;
    for (uint32_t a = 0; a < attempts; ++a) {
        d.repeats = a;
        RawReply r = AnswerLocked(std::span<const uint8_t>(frame, frame_len));
        const double t = LineTimeMs(baud, frame_len + r.bytes.size()) + r.delay_ms;
        uint8_t reply[MaxDelkaRamce];
        TLovecOdpovedi lovec;
        lovec.Zacni(padded, reply);
        for (uint8_t b : r.bytes)
            if (lovec.Vloz(b)) break;
        // An attempt fails when the hunter never completed a reply or when the line time exceeds
        // the timeout.
        if (!lovec.Hotovo() || t > timeout_ms) {
            d.code = KodBezOdpovedi;
            line_ms += timeout_ms;
        } else {
            line_ms += t;
            d.code = KontrolaOdpovedi(reply, lovec.Delka);
        }
        if (d.code == 0) {
            d.status = reply[3];
            // Delka less 4 header bytes and 2 CRC bytes gives the data length, capped at 16.
            const std::size_t data_len = std::min<std::size_t>(16, lovec.Delka - 6);
            std::copy_n(reply + 4, data_len, d.data.begin());
            break;
        }
    }
    // A failing result carries no status or data.
    if (d.code != 0) {
        d.status = 0;
        d.data.fill(0);
    }
    d.line_ms = static_cast<uint32_t>(std::lround(line_ms));
    return d;
}

// ---------------------------------------------------------------------------

void FrameCollector::Feed(std::span<const uint8_t> bytes,
                          const std::function<void(std::span<const uint8_t>)>& on_frame) {
    // Two bytes are needed before the function, and so the frame length, is known. Complete frames
    // go to on_frame in order, and an incomplete tail stays for the next Feed. The span points
    // into m_buf and is valid only during the callback.
    m_buf.insert(m_buf.end(), bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (m_buf.size() - start >= 2) {
        const std::size_t len = DelkaPozadavku(m_buf[start + 1]) + 2;
        if (m_buf.size() - start < len) break;
        if (KontrolaOdpovedi(m_buf.data() + start, len) == 0) {
            on_frame(std::span<const uint8_t>(m_buf.data() + start, len));
            start += len;
        } else {
            // Not a frame here: slide by one byte and look again, so a stray
            // byte cannot throw the collector out of step for good.
            ++start;
        }
    }
    // Only consumed bytes are erased; a partial frame keeps its place at the front.
    m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(start));
}

// ---------------------------------------------------------------------------

PtyServer::PtyServer(Simulator& sim) : m_sim(sim) {}

PtyServer::~PtyServer() {
    Stop();
}

namespace {

uint64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Waits until a monotonic deadline; false when the stop pipe woke it first.
// The last stretch is spent awake: a thread woken from a sleep of a few
// milliseconds often runs 50-100 us late, which would make the emulated line
// slower than the real one.
bool WaitUntilNs(uint64_t deadline, int stop_fd) {
    // The last 200 us before the deadline are spent spinning.
    constexpr uint64_t AwakeNs = 200'000;
    for (;;) {
        const uint64_t now = NowNs();
        if (now >= deadline) return true;
        if (deadline - now <= AwakeNs) continue;
        const uint64_t left = deadline - now - AwakeNs;
        timespec ts{static_cast<time_t>(left / 1'000'000'000u),
                    static_cast<long>(left % 1'000'000'000u)};
        pollfd p{stop_fd, POLLIN, 0};
        // A positive result means the stop pipe is readable. A timeout or an interruption loops
        // back and checks the time again. The pipe is never drained, so once written it keeps
        // waking this wait.
        const int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0) return false;
    }
}

} // namespace

// Raw mode passes bytes unchanged, with no echo or line editing. The terminal side is kept open
// here. On failure both descriptors are closed and pair is left untouched; a termios failure is
// ignored.
bool OpenPtyPair(PtyPair& pair, std::string* error) {
    PtyPair p;
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        for (int fd : {p.master, p.slave})
            if (fd >= 0) ::close(fd);
        return false;
    };
    p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.master < 0) return fail("posix_openpt");
    if (grantpt(p.master) != 0 || unlockpt(p.master) != 0) return fail("unlockpt");
    char name[128];
    if (ptsname_r(p.master, name, sizeof name) != 0) return fail("ptsname");
    p.path = name;
    p.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.slave < 0) return fail("open terminal side");
    termios t{};
    if (tcgetattr(p.slave, &t) == 0) {
        cfmakeraw(&t);
        (void)tcsetattr(p.slave, TCSANOW, &t);
    }
    pair = std::move(p);
    return true;
}

// Writes until everything is out: EINTR retries, and EAGAIN waits up to 10 ms for room. A zero
// write or any other error abandons the rest.
void WriteToPty(int master, const uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(master, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pf{master, POLLOUT, 0};
            (void)poll(&pf, 1, 10);
        } else {
            return;
        }
    }
}

// A second call returns true without doing anything. Holding the terminal side open keeps the
// master from reporting a hangup.
bool PtyServer::Start(std::string* error) {
    if (m_thread) return true;
    PtyPair pair;
    if (!OpenPtyPair(pair, error)) return false;
    if (::pipe2(m_pipe, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        ::close(pair.master);
        ::close(pair.slave);
        return false;
    }
    m_master = pair.master;
    m_slave = pair.slave;
    m_path = pair.path;
    m_thread = new std::thread([this] { Run(); });
    return true;
}

// The byte in the pipe wakes Run's poll or WaitUntilNs. The thread is joined before the
// descriptors close, so it never uses a closed one. A second call finds no thread and every
// descriptor already at -1.
void PtyServer::Stop() {
    if (m_thread) {
        const char c = 'q';
        (void)!::write(m_pipe[1], &c, 1);
        auto* t = static_cast<std::thread*>(m_thread);
        t->join();
        delete t;
        m_thread = nullptr;
    }
    for (int* fd : {&m_master, &m_slave, &m_pipe[0], &m_pipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void PtyServer::Run() {
    // Line emulation sleeps to the microsecond; the default timer slack of
    // 50 us would stretch every emulated exchange.
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    FrameCollector collector;
    uint64_t first_byte_ns = 0;
    uint8_t buf[2048];
    for (;;) {
        pollfd p[2] = {{m_master, POLLIN, 0}, {m_pipe[0], POLLIN, 0}};
        // A 50 ms timeout applies only while a frame is partial; otherwise poll waits without
        // limit.
        const int r = poll(p, 2, collector.Partial() ? 50 : -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is checked before any data, so stopping wins.
        if (p[1].revents) return;
        if (r == 0) {
            // The line went quiet in the middle of a frame: drop the piece.
            collector.Reset();
            continue;
        }
        if (!(p[0].revents & POLLIN)) {
            // Nobody on the terminal side (cannot happen while we hold it).
            timespec ts{0, 1'000'000};
            nanosleep(&ts, nullptr);
            continue;
        }
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0) continue;
        // The line time of a new frame is counted from the read that brought its first byte.
        if (!collector.Partial()) first_byte_ns = NowNs();
        bool stop = false;
        collector.Feed(
            std::span<const uint8_t>(buf, static_cast<std::size_t>(n)),
            [&](std::span<const uint8_t> frame) {
                // Once stop is set, the frames still in this read get no reply.
                if (stop) return;
                const RawReply reply = m_sim.AnswerFrame(frame);
                if (reply.bytes.empty()) return;
                // The reply's last character leaves when the request and the
                // reply would have crossed the line, counted from the request's
                // first character.
                const uint32_t baud = m_sim.LineBaud();
                const double wait_ms =
                    LineTimeMs(baud, frame.size() + reply.bytes.size()) + reply.delay_ms;
                // The deadline is counted from the first byte. At 9600 baud, a 10-byte request and
                // a 12-byte reply give 22*12*1000/9600 = 27.5 ms. If that moment has already
                // passed, the reply goes out at once.
                if (wait_ms > 0 &&
                    !WaitUntilNs(first_byte_ns + static_cast<uint64_t>(wait_ms * 1e6), m_pipe[0])) {
                    stop = true;
                    return;
                }
                WriteToPty(m_master, reply.bytes.data(), reply.bytes.size());
            });
        if (stop) return;
        // A leftover partial frame is timed from this read.
        if (collector.Partial()) first_byte_ns = NowNs();
    }
}

} // namespace qxsim
