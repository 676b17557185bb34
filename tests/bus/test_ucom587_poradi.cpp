// The order of the serial driver's calls on its port: a frame has left the
// port (tcdrain) before the reply wait starts, in every attempt. Written
// bytes sit in the kernel's buffer when write returns; a reply timeout
// counted from there runs while a long frame (0xCD at 9600 Bd: 330 ms) is
// still on the line, and the next attempt's clearing cuts its tail.
//
// This binary is linked with --wrap for write, tcdrain and poll, so every
// call the driver makes passes through the recorders below on its way to
// the system.
#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/bus/LinkaCom.h"

namespace {

std::atomic<int> g_port{-1};
std::mutex g_zamek;
std::vector<std::string> g_udalosti;

std::atomic<int> g_cekani{0}; // reply waits on the port, every one counted

void Zaznamenej(int fd, const char* udalost) {
    if (fd < 0 || fd != g_port.load()) return;
    std::lock_guard<std::mutex> l(g_zamek);
    // runs of the same call (a write in pieces, the 1 ms waits) count once
    if (g_udalosti.empty() || g_udalosti.back() != udalost) g_udalosti.emplace_back(udalost);
}

std::vector<std::string> Udalosti() {
    std::lock_guard<std::mutex> l(g_zamek);
    return g_udalosti;
}

} // namespace

extern "C" {
ssize_t __real_write(int fd, const void* buf, size_t n);
int __real_tcdrain(int fd);
int __real_poll(struct pollfd* fds, nfds_t n, int timeout_ms);

ssize_t __wrap_write(int fd, const void* buf, size_t n) {
    Zaznamenej(fd, "zapis");
    return __real_write(fd, buf, n);
}
int __wrap_tcdrain(int fd) {
    const int r = __real_tcdrain(fd);
    Zaznamenej(fd, "odeslano");
    return r;
}
int __wrap_poll(struct pollfd* fds, nfds_t n, int timeout_ms) {
    if (n >= 1 && (fds[0].events & POLLIN)) {
        Zaznamenej(fds[0].fd, "cekani na odpoved");
        if (fds[0].fd == g_port.load()) ++g_cekani;
    }
    return __real_poll(fds, n, timeout_ms);
}
}

namespace {

TEST(Ucom587Poradi, ReplyWaitStartsWhenTheFrameHasLeftThePort) {
    const struct {
        const char* nazev;
        const char* moduly;
        uint32_t opakovani;
        int pokusu;
    } cases[] = {
        {"a module that answers", "module=5", 2, 1},
        {"a silent module, three attempts", "module=5 fault=5,kind=silence", 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nazev);
        Linka l(c.moduly);
        ASSERT_EQ(l.Otevri(), 0u);
        ASSERT_EQ(NastavRozhrani(Com, l.h, 115200, 50, c.opakovani), 0u);
        {
            std::lock_guard<std::mutex> z(g_zamek);
            g_udalosti.clear();
        }
        g_port.store(l.Fd());
        l.Prenos(Pozadavek(5));
        g_port.store(-1);
        std::vector<std::string> ocekavane;
        for (int i = 0; i < c.pokusu; ++i)
            ocekavane.insert(ocekavane.end(), {"zapis", "odeslano", "cekani na odpoved"});
        EXPECT_EQ(Udalosti(), ocekavane);
    }
}

// A module that stays silent: the reply time is one sleep, not a wake-up
// every millisecond (each rearms a short timer, and on a busy or virtual
// machine that alone cost more than the transaction's reads).
TEST(Ucom587Poradi, SilentReplyTimeIsSleptNotPolledEachMillisecond) {
    Linka l("module=5 fault=5,kind=silence");
    ASSERT_EQ(l.Otevri(), 0u);
    ASSERT_EQ(NastavRozhrani(Com, l.h, 115200, 50, 0), 0u);
    g_cekani.store(0);
    g_port.store(l.Fd());
    const Vysledek v = l.Prenos(Pozadavek(5));
    g_port.store(-1);
    EXPECT_EQ(v.kod, KodBezOdpovedi);
    // One wait, another only after a wake-up before its time.
    EXPECT_GE(g_cekani.load(), 1);
    EXPECT_LE(g_cekani.load(), 3);
}

} // namespace
