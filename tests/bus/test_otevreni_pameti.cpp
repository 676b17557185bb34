// Every interface kind's open under allocation failure: whichever allocation
// of the open fails, no exception leaves the driver, and the open either
// succeeds or leaves nothing behind (no memory, no descriptor, no half-made
// state behind the handle).
//
// This binary replaces the global operator new: on the test's thread, once
// armed, the n-th allocation throws std::bad_alloc. Allocations made in that
// window carry a mark, so those still alive when the open has returned are
// counted. The stand-in libraries' own allocations are left out.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/bus/Rigy.h"

namespace {

thread_local bool t_sledovat = false;
thread_local long t_doSelhani = -1; // allocations left before the failing one; -1: none fails
thread_local long t_zivych = 0;     // marked allocations not yet freed
thread_local bool t_selhalo = false;

constexpr size_t kHlavicka = 16;
constexpr uint64_t kZnacka = 0x51584F7465737421ull;

} // namespace

namespace {
// What a stand-in library allocates for itself (its call log, its cards) is
// its own business, not the driver's: neither failed nor counted.
bool VolaKnihovna(void* odkud) {
    Dl_info info{};
    if (::dladdr(odkud, &info) == 0 || info.dli_fname == nullptr) return false;
    return std::strstr(info.dli_fname, "libORBEX_") != nullptr ||
           std::strstr(info.dli_fname, "libqxsim_ftd2xx") != nullptr;
}
} // namespace

void* operator new(size_t n) {
    const bool sledovat = t_sledovat && !VolaKnihovna(__builtin_return_address(0));
    if (sledovat && t_doSelhani >= 0 && t_doSelhani-- == 0) {
        t_selhalo = true;
        throw std::bad_alloc();
    }
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHlavicka));
    if (p == nullptr) throw std::bad_alloc();
    const uint64_t znacka = sledovat ? kZnacka : 0;
    std::memcpy(p, &znacka, sizeof znacka);
    if (sledovat) ++t_zivych;
    return p + kHlavicka;
}

void operator delete(void* q) noexcept {
    if (q == nullptr) return;
    auto* p = static_cast<unsigned char*>(q) - kHlavicka;
    uint64_t znacka = 0;
    std::memcpy(&znacka, p, sizeof znacka);
    if (znacka == kZnacka) --t_zivych;
    std::free(p);
}

void operator delete(void* q, size_t) noexcept {
    operator delete(q);
}

namespace {

int OtevrenychDeskriptoru() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr)
            ++n;
        ::closedir(d);
    }
    return n;
}

TEST(OtevreniPriNedostatkuPameti, NothingLeaksWhicheverAllocationFails) {
    for (const RigKind& kind : kRigs) {
        SCOPED_TRACE(kind.name);
        // The library on the kernel's FTDI driver lists folders through the
        // standard library's noexcept calls, which end the process when an
        // allocation inside them fails; the USB converter's driver is taken
        // through the stand-in library above.
        if (std::string_view(kind.name) == "USB converter on the kernel driver") continue;
        std::unique_ptr<Rig> rig = kind.make();
        ASSERT_TRUE(rig->Prepare("module=5,format=uint32,value=42"));
        const TPar par = rig->Par();
        // A first open and close settles whatever a library keeps for the
        // life of the process.
        HNDL h = nullptr;
        ASSERT_EQ(OtevriRozhrani(rig->Kind(), &h, par), 0u);
        ASSERT_EQ(ZavriRozhrani(rig->Kind(), &h), 0u);
        const int deskriptoru = OtevrenychDeskriptoru();

        int selhani = 0;
        const auto* vysledek = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int chybPredtim = vysledek->total_part_count();
        for (long n = 0; n < 10000; ++n) {
            SCOPED_TRACE(n);
            h = nullptr;
            uint32_t kod = 0;
            t_zivych = 0;
            t_selhalo = false;
            t_doSelhani = n;
            t_sledovat = true;
            try {
                kod = OtevriRozhrani(rig->Kind(), &h, par);
            } catch (...) {
                t_sledovat = false;
                ADD_FAILURE() << "an exception left the open";
                break;
            }
            const bool selhalo = t_selhalo;
            t_doSelhani = -1;
            if (kod == 0) {
                // A failure the open could survive is fine; the state is whole.
                EXPECT_NE(h, nullptr);
                EXPECT_NE(DiagnostikaRozhrani(rig->Kind(), h), nullptr);
            }
            // A card driver keeps its state after a failed open, for its
            // code; a close releases it like any other.
            if (h != nullptr) {
                EXPECT_EQ(ZavriRozhrani(rig->Kind(), &h), 0u);
            }
            t_sledovat = false;
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(t_zivych, 0) << "allocations left behind";
            EXPECT_EQ(OtevrenychDeskriptoru(), deskriptoru) << "descriptors left open";
            if (!selhalo) break; // the open made fewer than n + 1 allocations
            ++selhani;
            if (vysledek->total_part_count() > chybPredtim) break; // one report per kind
        }
        EXPECT_GT(selhani, 0);
        std::printf("%s: %d allocations failed in turn\n", kind.name, selhani);
    }
}

// A transaction under allocation failure (the journal's texts, a converter's
// request line, a cause): no exception leaves the driver; the transaction
// either completes or ends with the driver's memory code and nothing of a
// reply, and the handle goes on working.
TEST(OtevreniPriNedostatkuPameti, TransactionsEndWithTheMemoryCode) {
    for (const RigKind& kind : kRigs) {
        SCOPED_TRACE(kind.name);
        if (std::string_view(kind.name) == "USB converter on the kernel driver") continue;
        std::unique_ptr<Rig> rig = kind.make();
        HNDL h = nullptr;
        ASSERT_TRUE(rig->Open("module=5,format=uint32,value=42", h));
        TBuffer request{};
        request[0] = 5;
        TBuffer reply{};
        uint32_t status = 0, kod = 0;
        ASSERT_EQ(PrenosRozhrani(rig->Kind(), h, request.data(), reply.data(), &status, &kod), 0u);
        // Each driver's range: its base + 10.
        constexpr uint32_t kKodPameti[PocetDruhuRozhrani] = {110, 310, 410, 510, 610};
        const uint32_t kodPameti = kKodPameti[rig->Kind()];
        int selhani = 0;
        for (long n = 0; n < 1000; ++n) {
            SCOPED_TRACE(n);
            reply.fill(0xEE);
            kod = 0;
            t_selhalo = false;
            t_doSelhani = n;
            t_sledovat = true;
            uint32_t vysledek = 0;
            try {
                vysledek =
                    PrenosRozhrani(rig->Kind(), h, request.data(), reply.data(), &status, &kod);
            } catch (...) {
                t_sledovat = false;
                t_doSelhani = -1;
                ADD_FAILURE() << "an exception left the transaction";
                break;
            }
            t_sledovat = false;
            t_doSelhani = -1;
            if (kod != 0) {
                EXPECT_EQ(kod, kodPameti);
                EXPECT_EQ(vysledek, kodPameti);
                EXPECT_EQ(status, 0u);
                EXPECT_EQ(reply[0], 0u);
            }
            if (!t_selhalo) break;
            ++selhani;
        }
        // The converter's request line is a text of its own.
        if (rig->Kind() == KodQX3870U) {
            EXPECT_GT(selhani, 0);
        }
        std::printf("%s: %d allocations of a transaction failed in turn\n", kind.name, selhani);
        // The handle still carries transactions.
        EXPECT_EQ(PrenosRozhrani(rig->Kind(), h, request.data(), reply.data(), &status, &kod), 0u);
        EXPECT_EQ(kod, 0u);
        EXPECT_EQ(ZavriRozhrani(rig->Kind(), &h), 0u);
    }
}

} // namespace
