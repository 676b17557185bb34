/*
 * Plays a USB converter in front of the module simulator. UsbConverse finds whole messages in the
 * bytes a driver wrote: a 16-byte header with a start mark and a check, then a payload sent as
 * 4-bit values with its own check. Answer builds the reply: an identity for command 0, or a module
 * transaction through Simulator::Transact for command 10, with the USB faults applied.
 * ParseUsbConfig splits usbfault items from module items. UsbPtyConverter runs all this on a
 * pseudo-terminal from one thread, sends each reply at its due time and, on a replug fault,
 * reopens the pair under a new path.
 */
#include "tools/usb/UsbPrevodnik.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/sim/Konfigurace.h"

namespace qxsim {

namespace {

using Clock = std::chrono::steady_clock;

// Low 4 bits first, then high 4 bits; every byte of a message after the start mark is one such
// value, so each is 0..15.
void Nibbles(std::vector<uint8_t>& m, uint8_t b) {
    m.push_back(b & 15);
    m.push_back(b >> 4);
}

// A message as the converter sends it: start mark, number, command, length
// and header check, then the payload as values of 4 bits with its check.
std::vector<uint8_t> Message(uint8_t command, uint16_t number,
                             const std::vector<uint8_t>& payload) {
    // Header layout by index: 0..1 mark, 2..5 number (low 4 bits first), 6..7 zero, 8..9 command,
    // 10..11 zero, 12..13 payload length in 4-bit values, 14..15 check.
    std::vector<uint8_t> m = {0xFF, 0xFF};
    for (int i = 0; i < 4; ++i)
        m.push_back((number >> (4 * i)) & 15);
    m.push_back(0);
    m.push_back(0);
    Nibbles(m, command);
    Nibbles(m, 0);
    // The length counts 4-bit values, twice the byte count, so the uint8_t cast limits payloads to
    // 127 bytes; the 25-byte transaction reply gives 50.
    Nibbles(m, static_cast<uint8_t>(payload.size() * 2));
    unsigned sum = 0;
    for (uint8_t b : m)
        sum += b;
    // The check makes the header sum, with the 0xFF marks and the check read back as low + 16 *
    // high, zero modulo 256; UsbConverse tests exactly this.
    Nibbles(m, static_cast<uint8_t>(-sum));
    if (payload.empty()) return m;
    sum = 0;
    for (uint8_t b : payload) {
        Nibbles(m, b);
        // The payload check sums the 4-bit values, not the bytes, so 0x3A adds 3 + 10 = 13.
        sum += (b & 15) + (b >> 4);
    }
    Nibbles(m, static_cast<uint8_t>(-sum));
    return m;
}

// Index 0..8 picks a rate (4 gives 9600, 8 gives 115200); any higher index falls back to 9600.
uint32_t BaudOfIndex(uint8_t i) {
    static const uint32_t rates[] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return i < 9 ? rates[i] : 9600;
}

// Answers one whole message into out; false when the converter was
// unplugged before it could answer.
bool Answer(Simulator& sim, std::vector<UsbFault>& faults, int device, uint8_t command,
            uint16_t number, const std::vector<uint8_t>& payload, UsbOutcome& out) {
    std::vector<uint8_t> answer_payload;
    if (command == 0) {
        const char ident[] = "USB-3870    1.20";
        answer_payload.assign(ident, ident + 16);
    } else if (command == 10 && payload.size() == 12) {
        // Request payload: byte 0 baud index, bytes 1..2 timeout in ms low byte first, byte 3
        // repeats, bytes 4..11 the 8 request bytes.
        Delegated r = sim.Transact(payload.data() + 4, BaudOfIndex(payload[0]),
                                   payload[1] + 256u * payload[2], payload[3]);
        // Reply payload: code, line time as 16 bits low byte first (longer times lose their high
        // bits), repeats, four zero bytes, status, then 16 data bytes.
        answer_payload = {static_cast<uint8_t>(r.code),
                          static_cast<uint8_t>(r.line_ms),
                          static_cast<uint8_t>(r.line_ms >> 8),
                          static_cast<uint8_t>(r.repeats),
                          0,
                          0,
                          0,
                          0,
                          r.status};
        answer_payload.insert(answer_payload.end(), r.data.begin(), r.data.end());
    } else {
        // A command 10 whose payload is not 12 bytes also gets no reply.
        return true; // not a message this converter knows
    }

    uint16_t answer_number = number;
    std::vector<uint8_t> stray;
    uint32_t stray_after_ms = 0;
    size_t keep = SIZE_MAX;
    uint32_t delay_ms = 0;
    bool header = false, payload_check = false;
    for (UsbFault& f : faults) {
        if (f.device >= 0 && f.device != device) continue;
        if (f.on == UsbFaultOn::Ident && command != 0) continue;
        if (f.on == UsbFaultOn::Order && command != 10) continue;
        // Every fault matching device and message type counts the message, faulted or not. With
        // after=2,count=1, seen 0 and 1 pass, seen 2 is faulted (2 - 2 < 1), seen 3 passes again.
        uint64_t seen = f.seen++;
        if (seen < f.after) continue;
        if (f.count >= 0 && seen - f.after >= static_cast<uint64_t>(f.count)) continue;
        switch (f.kind) {
        case UsbFaultKind::Silent:
            // Silent and replug stop the loop, so faults after them in the list neither act nor
            // count this message.
            return true;
        case UsbFaultKind::Replug:
            return false;
        case UsbFaultKind::Short:
            // Faults that set the same thing combine in list order; the last one wins.
            keep = f.n;
            break;
        case UsbFaultKind::Slow:
            delay_ms = f.n;
            break;
        case UsbFaultKind::Number:
            // Wraps from 65535 to 0.
            answer_number = static_cast<uint16_t>(number + 1);
            break;
        case UsbFaultKind::Header:
            header = true;
            break;
        case UsbFaultKind::Payload:
            payload_check = true;
            break;
        case UsbFaultKind::Stale:
            stray.assign(f.n, 0x5A);
            // Stale bytes follow 20 ms after the reply; tail bytes leave with the same delay as
            // the reply, right behind it.
            stray_after_ms = 20;
            break;
        case UsbFaultKind::Tail:
            stray.assign(f.n, 0x5A);
            break;
        }
    }
    std::vector<uint8_t> m = Message(command, answer_number, answer_payload);
    // Flips the low bit of the header check's low value; the payload fault flips the same bit of
    // the payload check.
    if (header) m[14] ^= 1;
    if (payload_check) m[m.size() - 2] ^= 1;
    // keep stays SIZE_MAX unless a short fault ran, so by default nothing is cut.
    if (keep < m.size()) m.resize(keep);
    out.chunks.push_back({std::move(m), delay_ms});
    if (!stray.empty()) out.chunks.push_back({std::move(stray), delay_ms + stray_after_ms});
    return true;
}

} // namespace

bool ParseUsbFault(const std::string& word, UsbFault& f) {
    std::string head;
    std::vector<std::pair<std::string, std::string>> rest;
    // The head from ItemPairs names the kind; the other pairs are key=value settings.
    if (!ItemPairs(word, head, rest)) return false;
    static const std::pair<const char*, UsbFaultKind> kinds[] = {
        {"silent", UsbFaultKind::Silent}, {"short", UsbFaultKind::Short},
        {"slow", UsbFaultKind::Slow},     {"number", UsbFaultKind::Number},
        {"header", UsbFaultKind::Header}, {"payload", UsbFaultKind::Payload},
        {"replug", UsbFaultKind::Replug}, {"stale", UsbFaultKind::Stale},
        {"tail", UsbFaultKind::Tail}};
    bool known = false;
    for (auto& [name, kind] : kinds)
        if (head == name) {
            f.kind = kind;
            known = true;
        }
    if (!known) return false;
    // Default n per kind: 40 bytes kept for short, 2000 ms for slow, 5 for the rest (stray bytes
    // for stale and tail). A given n overrides it.
    f.n = f.kind == UsbFaultKind::Short ? 40 : f.kind == UsbFaultKind::Slow ? 2000 : 5;
    for (auto& [k, v] : rest) {
        uint64_t n = 0;
        if (k == "on") {
            if (v == "ident")
                f.on = UsbFaultOn::Ident;
            else if (v == "order")
                f.on = UsbFaultOn::Order;
            else if (v == "any")
                f.on = UsbFaultOn::Any;
            else
                return false;
        } else if (!ItemNumber(v, n)) {
            return false;
        } else if (k == "device") {
            f.device = static_cast<int>(n);
        } else if (k == "n") {
            f.n = static_cast<uint32_t>(n);
        } else if (k == "count") {
            f.count = static_cast<int64_t>(n);
        } else if (k == "after") {
            f.after = n;
        } else {
            // An unknown key rejects the whole item.
            return false;
        }
    }
    return true;
}

bool ParseUsbConfig(std::string_view text, Config& modules, std::vector<UsbFault>& faults,
                    const std::function<bool(const std::string&)>& other, std::string* error) {
    std::string rest;
    for (const std::string& w : ConfigWords(text)) {
        // Words the caller claims through other are skipped; usbfault words are parsed here; all
        // other words go to ParseConfig, one a line.
        if (other && other(w)) continue;
        if (w.rfind("usbfault=", 0) == 0) {
            UsbFault f;
            if (!ParseUsbFault(w, f)) {
                if (error) *error = "bad item: " + w;
                return false;
            }
            faults.push_back(f);
        } else {
            rest += w;
            rest += '\n';
        }
    }
    return ParseConfig(rest, modules, error);
}

UsbOutcome UsbConverse(Simulator& sim, std::vector<UsbFault>& faults, int device,
                       std::vector<uint8_t>& tx) {
    UsbOutcome out;
    for (;;) {
        // Resynchronise on the start mark.
        size_t start = 0;
        // With no mark found, start stops one short of the end, so a last 0xFF that may begin a
        // mark stays buffered.
        while (start + 1 < tx.size() && !(tx[start] == 0xFF && tx[start + 1] == 0xFF))
            ++start;
        tx.erase(tx.begin(), tx.begin() + static_cast<long>(start));
        // An incomplete header stays in tx for the next call.
        if (tx.size() < 16) return out;
        unsigned sum = 0;
        for (int i = 0; i < 14; ++i)
            sum += tx[i];
        sum += tx[14] + 16u * tx[15];
        // Dropping only the two mark bytes lets a real mark inside the rejected bytes be found on
        // the next pass.
        if ((sum & 255) != 0) { // not a header: skip the mark and look again
            tx.erase(tx.begin(), tx.begin() + 2);
            continue;
        }
        size_t p = tx[12] + 16u * tx[13];
        // No payload: the header alone. Otherwise header, p values and 2 check values; 32 values
        // give 50 bytes.
        size_t total = p == 0 ? 16 : 18 + p;
        if (tx.size() < total) return out;
        uint16_t number = static_cast<uint16_t>(tx[2] | tx[3] << 4 | tx[4] << 8 | tx[5] << 12);
        uint8_t command = static_cast<uint8_t>(tx[8] + 16 * tx[9]);
        std::vector<uint8_t> payload;
        bool sound = true;
        if (p > 0) {
            sum = 0;
            for (size_t i = 0; i < p; ++i)
                sum += tx[16 + i];
            sum += tx[16 + p] + 16u * tx[17 + p];
            sound = (sum & 255) == 0;
            // Pairs of 4-bit values make the bytes; an odd last value is dropped.
            for (size_t i = 0; i + 1 < p; i += 2)
                payload.push_back(static_cast<uint8_t>(tx[16 + i] + 16 * tx[17 + i]));
        }
        // A message is consumed and counted even when its payload check fails; it then just gets
        // no answer.
        tx.erase(tx.begin(), tx.begin() + static_cast<long>(total));
        ++out.messages;
        if (sound && !Answer(sim, faults, device, command, number, payload, out)) {
            out.replug = true;
            // A replug drops the replies already gathered in this call and every byte still
            // buffered.
            out.chunks.clear();
            tx.clear();
            return out;
        }
    }
}

// ---------------------------------------------------------------------------
// The pseudo-terminal front end

UsbPtyConverter::UsbPtyConverter(Simulator& sim, std::vector<UsbFault> faults)
    : m_sim(sim), m_faults(std::move(faults)) {}

UsbPtyConverter::~UsbPtyConverter() {
    Unplug();
}

void UsbPtyConverter::SetFaults(std::vector<UsbFault> faults) {
    std::lock_guard lock(m_mutex);
    m_faults = std::move(faults);
}

void UsbPtyConverter::OnReplug(std::function<void(const std::string&)> replugged) {
    std::lock_guard lock(m_mutex);
    m_replugged = std::move(replugged);
}

std::string UsbPtyConverter::Path() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

// False while unplugged or between a replug's close and reopen.
bool UsbPtyConverter::TerminalSettings(termios& t) const {
    std::lock_guard lock(m_mutex);
    return m_slave >= 0 && tcgetattr(m_slave, &t) == 0;
}

// OpenPtyPair runs before the lock is taken; only the three members change under it, for Path and
// TerminalSettings on other threads.
bool UsbPtyConverter::OpenPair(std::string* error) {
    PtyPair pair;
    if (!OpenPtyPair(pair, error)) return false;
    std::lock_guard lock(m_mutex);
    m_master = pair.master;
    m_slave = pair.slave;
    m_path = pair.path;
    return true;
}

void UsbPtyConverter::ClosePair() {
    std::lock_guard lock(m_mutex);
    for (int* fd : {&m_master, &m_slave}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    m_path.clear();
}

bool UsbPtyConverter::Plug(std::string* error) {
    // Already plugged: nothing to do and no error.
    if (m_thread.joinable()) return true;
    if (!OpenPair(error)) return false;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        ClosePair();
        return false;
    }
    // Starts only once pair and wake pipe are both open.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void UsbPtyConverter::Unplug() {
    if (m_thread.joinable()) {
        // One byte on the wake pipe makes Run's poll return so join does not block; the pair is
        // closed only after the thread is gone.
        const char c = 'q';
        (void)!::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int* fd : {&m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    ClosePair();
}

void UsbPtyConverter::Run() {
    // Answers held back by the slow and stale faults wait to the millisecond.
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    struct Pending {
        Clock::time_point ready;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> pending; // in the order the bytes leave
    std::vector<uint8_t> written;
    uint8_t buf[2048];
    for (;;) {
        int timeout_ms = -1;
        if (!pending.empty()) {
            // Rounding up keeps poll from waking before the first pending chunk is due; with
            // nothing pending it waits without end.
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(pending.front().ready - Clock::now());
            timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd p[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int r = poll(p, 2, timeout_ms);
        if (r < 0 && errno != EINTR) return;
        // A wake byte ends the thread; Unplug then closes the pair.
        if (p[1].revents) return;
        const Clock::time_point now = Clock::now();
        // Due chunks go out before new bytes are read, so a held reply keeps its place in time.
        while (!pending.empty() && pending.front().ready <= now) {
            WriteToPty(m_master, pending.front().bytes.data(), pending.front().bytes.size());
            pending.erase(pending.begin());
        }
        if (r <= 0 || !(p[0].revents & POLLIN)) {
            if (r > 0 && (p[0].revents & (POLLHUP | POLLERR))) {
                // Cannot happen while the terminal side is held here; do not
                // spin if it does.
                timespec ts{0, 1'000'000};
                nanosleep(&ts, nullptr);
            }
            continue;
        }
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0) continue;
        written.insert(written.end(), buf, buf + n);
        UsbOutcome out;
        std::function<void(const std::string&)> replugged;
        {
            std::lock_guard lock(m_mutex);
            // Under the lock because SetFaults and OnReplug replace the faults and callback from
            // other threads; fault counters live in m_faults. Device 0 here, so faults naming
            // another device never apply.
            out = UsbConverse(m_sim, m_faults, 0, written);
            // The callback is copied and called after the lock is released, since it receives
            // Path(), which takes the same lock.
            replugged = m_replugged;
        }
        m_messages += out.messages;
        if (out.replug) {
            pending.clear();
            written.clear();
            ClosePair();
            // If the new pair cannot open, the thread ends and the converter stays unplugged.
            if (!OpenPair(nullptr)) return; // stays unplugged
            if (replugged) replugged(Path());
            continue;
        }
        for (UsbChunk& c : out.chunks) {
            Pending item{now + std::chrono::milliseconds(c.delay_ms), std::move(c.bytes)};
            auto at =
                std::upper_bound(pending.begin(), pending.end(), item.ready,
                                 [](Clock::time_point t, const Pending& q) { return t < q.ready; });
            pending.insert(at, std::move(item));
        }
    }
}

} // namespace qxsim
