// The archive's way to the disk during a run (archive/Synchronizace.h): the
// interval, group commit, a sync that fails (and what it may cost), a rename
// or folder sync that fails, a logging thread that never waits for the disk,
// the torn last line a power cut leaves, the hidden files a power cut leaves
// half made, and the setting.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "archive/Nedokoncene.h"
#include "archive/Synchronizace.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Soubory.h"
#include "tests/archive/Pomocnik.h"
#include "tests/archive/Vypadek.h"

using namespace std::chrono_literals;

namespace {

// The system's file calls with the syncs of files under a test's control:
// counted, failing with EIO while `selhat` is set, held while `drzet` is set.
struct TDisk {
    static inline std::atomic<int> synchronizaci{0};
    static inline std::atomic<bool> selhat{false};
    // Syncs of folders: counted, failing with EIO while set.
    static inline std::atomic<int> synchronizaciSlozek{0};
    static inline std::atomic<bool> selhatSlozka{false};
    static int Fsync(int fd) {
        ++synchronizaciSlozek;
        if (selhatSlozka) {
            errno = EIO;
            return -1;
        }
        return SystemovaVolaniSouboru().fsync(fd);
    }
    static inline std::mutex zamek;
    static inline std::condition_variable uvolneno;
    static inline bool drzet = false;
    static inline bool drzi = false; // a sync is being held

    static int Fdatasync(int fd) {
        {
            std::unique_lock<std::mutex> l(zamek);
            drzi = drzet;
            uvolneno.notify_all();
            uvolneno.wait(l, [] { return !drzet; });
            drzi = false;
        }
        ++synchronizaci;
        if (selhat) {
            errno = EIO;
            return -1;
        }
        return SystemovaVolaniSouboru().fdatasync(fd);
    }
};

class Synchronizace : public ::testing::Test {
  protected:
    void SetUp() override {
        TDisk::synchronizaci = 0;
        TDisk::selhat = false;
        TDisk::drzet = false;
        TDisk::synchronizaciSlozek = 0;
        TDisk::selhatSlozka = false;
        m_tabulka = SystemovaVolaniSouboru();
        m_tabulka.fdatasync = TDisk::Fdatasync;
        m_tabulka.fsync = TDisk::Fsync;
        NastavVolaniSouboru(&m_tabulka);
    }
    void TearDown() override { NastavVolaniSouboru(nullptr); }

    TArchivDat Stav(const std::string& jmeno) {
        TArchivDat a = StateFor(m_slozka.Folder(), jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
        return a;
    }
    std::string Vzorek(TArchivDat& a, int i) {
        a.Vzorek.HodnotaS[0] = std::to_string(i);
        return ArchivujVzorek(a, kToday);
    }

    ScratchDir m_slozka;
    TVolaniSouboru m_tabulka{};
};

// A long interval: the samples wait for their sync together (the new file
// is put in place at once, with one sync); the run's end syncs the rest.
TEST_F(Synchronizace, SamplesShareOneSyncWithinTheInterval) {
    for (const char* jmeno : {"a.txt", "a.csv", "a.dbf"}) {
        SCOPED_TRACE(jmeno);
        TDisk::synchronizaci = 0;
        TArchivDat a = Stav(jmeno);
        const std::string cesta = m_slozka.Path(jmeno);
        {
            TSynchronizace s(3600000);
            a.Synchronizace = &s;
            ASSERT_EQ(Vzorek(a, 0), "");
            // The first sample's round comes at once.
            for (int i = 0; i < 6000 && !Exists(cesta); ++i)
                std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(Exists(cesta));
            const int poPrvnim = TDisk::synchronizaci;
            for (int i = 1; i < 20; ++i)
                ASSERT_EQ(Vzorek(a, i), "");
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(TDisk::synchronizaci, poPrvnim) << "a sync before the interval was over";
            EXPECT_TRUE(s.Dokonci().empty());
            // Data, then the DBF count and its own sync: a few syncs for 19 samples.
            EXPECT_LE(TDisk::synchronizaci - poPrvnim, 3);
            EXPECT_EQ(s.Souboru(), 0u);
            a.Synchronizace = nullptr;
        }
        // Byte for byte what the writer gives without a sync table.
        TArchivDat b = StateFor(m_slozka.Folder(), std::string("b") + (jmeno + 1), 3,
                                VolbaZahlavi | VolbaIndex | VolbaCas);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(Vzorek(b, i), "");
        EXPECT_EQ(ReadAll(cesta), ReadAll(b.JmenoAktualni));
        EXPECT_EQ(FilesIn(m_slozka.Folder()).size(), 2u) << "a temporary file was left behind";
        fs::remove(cesta);
        fs::remove(b.JmenoAktualni);
    }
}

// Interval 0: every sample is synced as soon as the sync thread gets to it;
// the DBF header follows, counting only synced records.
TEST_F(Synchronizace, IntervalZeroSyncsEverySample) {
    TArchivDat a = Stav("a.dbf");
    TSynchronizace s(0);
    a.Synchronizace = &s;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Vzorek(a, i), "");
        // Nothing of the sample is left for a later round.
        for (int t = 0; t < 6000 && s.Souboru() > 0; ++t)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(s.Souboru(), 0u) << i;
        const std::string b = ReadAll(a.JmenoAktualni);
        ASSERT_GE(b.size(), 8u);
        EXPECT_EQ(static_cast<unsigned char>(b[4]), i + 1);
    }
    a.Synchronizace = nullptr;
}

// A failed sync is reported with the next sample like a failed write, and
// tried again in the next round; nothing is lost.
TEST_F(Synchronizace, AFailedSyncIsReportedAndRetried) {
    for (const char* jmeno : {"a.txt", "a.dbf"}) {
        SCOPED_TRACE(jmeno);
        TArchivDat a = Stav(jmeno);
        const std::string cesta = m_slozka.Path(jmeno);
        TSynchronizace s(1000, false);
        a.Synchronizace = &s;
        ASSERT_EQ(Vzorek(a, 0), "");
        TDisk::selhat = true;
        s.Kolo();
        EXPECT_FALSE(Exists(cesta)) << "put in place before it was on the disk";
        EXPECT_EQ(Vzorek(a, 1), ChybaZapisu);
        EXPECT_NE(a.PricinaChyby.find(cesta), std::string::npos) << a.PricinaChyby;
        EXPECT_NE(a.PricinaChyby.find("sync"), std::string::npos) << a.PricinaChyby;
        // Reported once: the next sample succeeds while no sync has failed since.
        EXPECT_EQ(Vzorek(a, 2), "");
        TDisk::selhat = false;
        s.Kolo();
        EXPECT_TRUE(Exists(cesta));
        ASSERT_EQ(Vzorek(a, 3), "");
        TDisk::selhat = true;
        s.Kolo();
        EXPECT_EQ(Vzorek(a, 4), ChybaZapisu);
        TDisk::selhat = false;
        EXPECT_TRUE(s.Dokonci().empty());
        EXPECT_EQ(Vzorek(a, 5), "");
        EXPECT_TRUE(s.Dokonci().empty());
        a.Synchronizace = nullptr;
        const TDataArchivu d = CtiArchiv(cesta, RegionalSettings::Czech());
        EXPECT_EQ(d.PocetRadku(), 6u);
    }
}

// A folder sync that fails after a rename leaves the file's name possibly
// off the disk: the next round syncs the folder again.
TEST_F(Synchronizace, AFailedFolderSyncIsTriedAgain) {
    TArchivDat a = Stav("a.csv");
    TSynchronizace s(1000, false);
    a.Synchronizace = &s;
    ASSERT_EQ(Vzorek(a, 0), "");
    TDisk::selhatSlozka = true;
    s.Kolo();
    EXPECT_TRUE(Exists(a.JmenoAktualni));
    const std::vector<std::string> chyby = s.VezmiChyby();
    ASSERT_EQ(chyby.size(), 1u);
    EXPECT_NE(chyby[0].find("folder sync"), std::string::npos) << chyby[0];
    EXPECT_EQ(s.Souboru(), 1u) << "the folder's sync was given up";
    TDisk::selhatSlozka = false;
    const int pred = TDisk::synchronizaciSlozek;
    s.Kolo();
    EXPECT_EQ(TDisk::synchronizaciSlozek, pred + 1);
    EXPECT_EQ(s.Souboru(), 0u);
    EXPECT_TRUE(s.Dokonci().empty());
    a.Synchronizace = nullptr;
}

// The rename into place never replaces a file that appeared meanwhile: it
// stays as it is, the samples go on into the temporary file, and each round
// says where they are.
TEST_F(Synchronizace, TheRenameNeverReplacesAFileThatAppeared) {
    TArchivDat a = Stav("a.csv");
    TSynchronizace s(1000, false);
    a.Synchronizace = &s;
    ASSERT_EQ(Vzorek(a, 0), "");
    std::ofstream(a.JmenoAktualni, std::ios::binary) << "someone else's";
    s.Kolo();
    EXPECT_EQ(ReadAll(a.JmenoAktualni), "someone else's");
    ASSERT_EQ(Vzorek(a, 1), ChybaZapisu);
    EXPECT_NE(a.PricinaChyby.find("appeared meanwhile"), std::string::npos) << a.PricinaChyby;
    ASSERT_EQ(Vzorek(a, 2), "");
    const std::vector<std::string> chyby = s.Dokonci();
    ASSERT_FALSE(chyby.empty());
    EXPECT_NE(chyby[0].find("appeared meanwhile"), std::string::npos) << chyby[0];
    a.Synchronizace = nullptr;
    EXPECT_EQ(ReadAll(a.JmenoAktualni), "someone else's");
    // The three samples, in the hidden file the message names.
    const size_t kde = chyby[0].find("kept in ");
    ASSERT_NE(kde, std::string::npos);
    EXPECT_EQ(Lines(ReadAll(chyby[0].substr(kde + 8))).size(), 4u);
}

// A disk whose syncs fail as Linux lets them: the recorder of the file calls
// (tests/archive/Vypadek.h) drops a failing file's writes since its last good
// sync (they read as zeros), and the next sync returns 0.
class SelhaniDisku : public ::testing::Test {
  protected:
    std::string Vzorek(TArchivDat& a, int i) {
        a.Vzorek.HodnotaS[0] = std::to_string(i);
        a.Vzorek.HodnotaS[1] = std::string(size_t(i % 5 + 1), '7');
        return ArchivujVzorek(a, kToday);
    }
    // The samples 0..n-1 as a run that nothing failed writes them.
    std::string Vzor(const std::string& jmeno, int n) {
        TArchivDat b = StateFor(m_vzor.Folder(), jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Vzorek(b, i), "");
        return ReadAll(b.JmenoAktualni);
    }

    ScratchDir m_slozka, m_vzor;
};

// What a failed sync may have cost is written again before the next sync:
// the file put in place, its appends and its DBF count are byte for byte
// those of a run where nothing failed. Failing are the first round (the new
// file not yet in place) or the second (appends in place).
TEST_F(SelhaniDisku, WhatAFailedSyncMayHaveCostIsWrittenAgain) {
    for (const char* jmeno : {"a.txt", "a.csv", "a.dbf"}) {
        for (int selhava : {0, 1}) {
            SCOPED_TRACE(std::string(jmeno) + ", failing round " + std::to_string(selhava));
            const std::string cesta = m_slozka.Path(jmeno);
            {
                vypadek::Zaznamnik z(m_slozka.Folder());
                TSynchronizace s(1000, false);
                TArchivDat a =
                    StateFor(m_slozka.Folder(), jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
                a.Synchronizace = &s;
                int kolo = 0;
                for (int i = 0; i < 8; ++i) {
                    const std::string chyba = Vzorek(a, i);
                    // The failed sync is reported with the next sample; the
                    // sample itself is written.
                    if (i != (selhava + 1) * 2) {
                        EXPECT_EQ(chyba, "") << i << a.PricinaChyby;
                    }
                    if (i % 2 == 1) {
                        z.SelhatSynchronizace(kolo++ == selhava);
                        s.Kolo();
                        z.SelhatSynchronizace(false);
                    }
                }
                EXPECT_TRUE(s.Dokonci().empty());
                a.Synchronizace = nullptr;
            }
            EXPECT_EQ(ReadAll(cesta), Vzor(jmeno, 8));
            EXPECT_EQ(FilesIn(m_slozka.Folder()).size(), 1u) << "a temporary file was left behind";
            fs::remove(cesta);
            for (const std::string& f : FilesIn(m_vzor.Folder()))
                fs::remove(m_vzor.Path(f));
        }
    }
}

// Kept bytes of several blocks (archive/Synchronizace.h, kBlok), pieces
// across a block's end among them, are written again where they went, and
// a sync that covers them gives the blocks back for the next appends.
TEST_F(SelhaniDisku, KeptBytesOfSeveralBlocksAreWrittenAgain) {
    const std::string cesta = m_slozka.Path("a.csv");
    // Samples of about 300 kB: 8 of them fill more than one block.
    auto velky = [](TArchivDat& a, int i) {
        a.Vzorek.HodnotaS[0] = std::to_string(i);
        a.Vzorek.HodnotaS[1] = std::string(size_t(300000 + 4099 * i), char('a' + i % 26));
        return ArchivujVzorek(a, kToday);
    };
    std::string vzor;
    {
        TArchivDat b = StateFor(m_vzor.Folder(), "a.csv", 3, VolbaZahlavi | VolbaIndex | VolbaCas);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(velky(b, i), "");
        vzor = ReadAll(b.JmenoAktualni);
    }
    ASSERT_GT(vzor.size(), 2 * TSynchronizace::kBlok);
    {
        vypadek::Zaznamnik z(m_slozka.Folder());
        TSynchronizace s(1000, false);
        TArchivDat a =
            StateFor(m_slozka.Folder(), "a.csv", 3, VolbaZahlavi | VolbaIndex | VolbaCas);
        a.Synchronizace = &s;
        for (int i = 0; i < 20; ++i) {
            const std::string chyba = velky(a, i);
            // The failed syncs are reported with the next sample.
            if (i != 8 && i != 16) {
                EXPECT_EQ(chyba, "") << i << a.PricinaChyby;
            }
            // Rounds after the 8th (a failing one: all eight go again), the
            // 16th (failing too) and the 12th sample (good).
            if (i == 7 || i == 11 || i == 15) {
                z.SelhatSynchronizace(i != 11);
                s.Kolo();
                z.SelhatSynchronizace(false);
            }
        }
        EXPECT_TRUE(s.Dokonci().empty());
        a.Synchronizace = nullptr;
    }
    EXPECT_TRUE(ReadAll(cesta) == vzor) << "the file differs from a run where nothing failed";
}

// The same with the sync thread running on its own while the samples come:
// the logging thread and the sync thread share the writing again.
TEST_F(SelhaniDisku, WrittenAgainWhileTheSyncThreadRuns) {
    for (const char* jmeno : {"a.csv", "a.dbf"}) {
        SCOPED_TRACE(jmeno);
        const std::string cesta = m_slozka.Path(jmeno);
        {
            vypadek::Zaznamnik z(m_slozka.Folder());
            TSynchronizace s(0);
            TArchivDat a =
                StateFor(m_slozka.Folder(), jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
            a.Synchronizace = &s;
            for (int i = 0; i < 120; ++i) {
                // Failing for a while, twice.
                z.SelhatSynchronizace((i >= 20 && i < 40) || (i >= 70 && i < 75));
                if (!Vzorek(a, i).empty()) {
                    EXPECT_NE(a.PricinaChyby.find(": sync: "), std::string::npos)
                        << i << a.PricinaChyby;
                }
            }
            z.SelhatSynchronizace(false);
            for (const std::string& c : s.Dokonci()) {
                EXPECT_NE(c.find(": sync: "), std::string::npos) << c;
            }
            a.Synchronizace = nullptr;
        }
        EXPECT_EQ(ReadAll(cesta), Vzor(jmeno, 120));
        fs::remove(cesta);
        for (const std::string& f : FilesIn(m_vzor.Folder()))
            fs::remove(m_vzor.Path(f));
    }
}

// When the bytes cannot be written again, the file is reported damaged, with
// the samples lost, in every round until the run ends (and by its end).
TEST_F(SelhaniDisku, AFileThatCannotBeWrittenAgainIsReportedDamaged) {
    static std::atomic<bool> plny{false};
    static const TVolaniSouboru* zaznamnik = nullptr;
    for (const char* jmeno : {"a.txt", "a.dbf"}) {
        SCOPED_TRACE(jmeno);
        vypadek::Zaznamnik z(m_slozka.Folder());
        // The recorder's calls, with writes at an offset failing while the
        // disk is full.
        zaznamnik = &VolaniSouboru();
        TVolaniSouboru t = *zaznamnik;
        t.pwrite = [](int fd, const void* data, size_t n, off_t od) -> ssize_t {
            if (plny) {
                errno = ENOSPC;
                return -1;
            }
            return zaznamnik->pwrite(fd, data, n, od);
        };
        NastavVolaniSouboru(&t);
        {
            TSynchronizace s(1000, false);
            TArchivDat a =
                StateFor(m_slozka.Folder(), jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
            a.Synchronizace = &s;
            ASSERT_EQ(Vzorek(a, 0), "");
            ASSERT_EQ(Vzorek(a, 1), "");
            s.Kolo();
            ASSERT_EQ(Vzorek(a, 2), "");
            ASSERT_EQ(Vzorek(a, 3), "");
            z.SelhatSynchronizace(true);
            s.Kolo();
            z.SelhatSynchronizace(false);
            plny = true;
            for (int kolo = 0; kolo < 2; ++kolo) {
                s.Kolo();
                const std::vector<std::string> chyby = s.VezmiChyby();
                const bool poskozen =
                    std::any_of(chyby.begin(), chyby.end(), [](const std::string& c) {
                        return c.find("damaged") != std::string::npos &&
                               c.find("samples lost: 2") != std::string::npos;
                    });
                EXPECT_TRUE(poskozen) << "round " << kolo;
            }
            const std::vector<std::string> konec = s.Dokonci();
            ASSERT_EQ(konec.size(), 1u) << "the damage, once";
            EXPECT_NE(konec.back().find(m_slozka.Path(jmeno) + ": damaged"), std::string::npos)
                << konec.back();
            plny = false;
            a.Synchronizace = nullptr;
        }
        fs::remove(m_slozka.Path(jmeno));
    }
}

// A pid no process has: a child that has ended.
long MrtvyProces() {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    int status = 0;
    ::waitpid(p, &status, 0);
    return long(p);
}

// Hidden files a power cut left between their first sync and their rename:
// the next start that writes the archive puts one in place where its file is
// absent, and else tells which holds how many samples; none is removed.
TEST(Nedokoncene, AreTakenAtTheNextStart) {
    struct TPripad {
        const char* jmeno;
        bool existuje; // the archive file is there already
        bool nuly;     // the leftover's last write never reached the disk
        bool prejmenovan;
        uint32_t vzorku;
    };
    const TPripad pripady[] = {
        {"a.csv", false, false, true, 3}, {"a.csv", true, false, false, 3},
        {"a.dbf", false, false, true, 3}, {"a.dbf", true, false, false, 3},
        {"a.txt", false, true, false, 2},
    };
    const long mrtvy = MrtvyProces();
    for (const TPripad& p : pripady) {
        SCOPED_TRACE(std::string(p.jmeno) + (p.existuje ? ", file there" : ", no file") +
                     (p.nuly ? ", zeros" : ""));
        ScratchDir d;
        // The leftover: three samples of the task's archive as its writer
        // made them.
        TArchivDat w = StateFor(d.Folder(), p.jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(ArchivujVzorek(w, kToday), "");
        std::string obsah = ReadAll(w.JmenoAktualni);
        if (p.nuly) std::fill(obsah.end() - 5, obsah.end(), '\0');
        fs::remove(w.JmenoAktualni);
        const std::string docasny =
            d.Path(std::string(".") + p.jmeno + ".novy" + std::to_string(mrtvy) + "-3");
        std::ofstream(docasny, std::ios::binary) << obsah;
        // Another archive's leftover, and one of a program still running.
        std::ofstream(d.Path(".b.csv.novy" + std::to_string(mrtvy) + "-1")) << "x";
        const std::string zivy =
            d.Path(std::string(".") + p.jmeno + ".novy" + std::to_string(::getppid()) + "-1");
        std::ofstream(zivy, std::ios::binary) << obsah;
        if (p.existuje) std::ofstream(w.JmenoAktualni, std::ios::binary) << "older";
        const auto n = PrevezmiNedokoncene(
            StateFor(d.Folder(), p.jmeno, 3, VolbaZahlavi | VolbaIndex | VolbaCas), "");
        ASSERT_EQ(n.size(), 1u);
        EXPECT_EQ(n[0].docasny, docasny);
        EXPECT_EQ(n[0].cesta, w.JmenoAktualni);
        EXPECT_EQ(n[0].vzorku, p.vzorku);
        EXPECT_EQ(n[0].prejmenovan, p.prejmenovan);
        EXPECT_EQ(Exists(docasny), !p.prejmenovan);
        EXPECT_EQ(ReadAll(w.JmenoAktualni), p.prejmenovan ? obsah : p.existuje ? "older" : "");
        EXPECT_TRUE(Exists(zivy));
        // Nothing removed: the two other leftovers, this one or its file,
        // and the file that was there.
        EXPECT_EQ(FilesIn(d.Folder()).size(),
                  2u + (p.prejmenovan ? 0u : 1u) + (p.existuje || p.prejmenovan ? 1u : 0u));
    }
}

// The logging thread goes on while the disk holds a sync: a slow disk
// delays syncs, never samples.
TEST_F(Synchronizace, TheLoggingThreadNeverWaitsForASync) {
    TArchivDat a = Stav("a.csv");
    TSynchronizace s(0);
    a.Synchronizace = &s;
    ASSERT_EQ(Vzorek(a, 0), "");
    for (int t = 0; t < 6000 && s.Souboru() > 0; ++t)
        std::this_thread::sleep_for(10ms);
    {
        std::unique_lock<std::mutex> l(TDisk::zamek);
        TDisk::drzet = true;
    }
    ASSERT_EQ(Vzorek(a, 1), "");
    {
        // The sync thread is now inside a sync that does not return.
        std::unique_lock<std::mutex> l(TDisk::zamek);
        ASSERT_TRUE(TDisk::uvolneno.wait_for(l, 60s, [] { return TDisk::drzi; }));
    }
    auto zapisy = std::async(std::launch::async, [&] {
        for (int i = 2; i < 50; ++i)
            if (!Vzorek(a, i).empty()) return false;
        return true;
    });
    const bool hotovo = zapisy.wait_for(60s) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> l(TDisk::zamek);
        TDisk::drzet = false;
    }
    TDisk::uvolneno.notify_all();
    ASSERT_TRUE(hotovo) << "the samples waited for the held sync";
    EXPECT_TRUE(zapisy.get());
    EXPECT_TRUE(s.Dokonci().empty());
    a.Synchronizace = nullptr;
    EXPECT_EQ(Lines(ReadAll(a.JmenoAktualni)).size(), 51u);
}

// A power cut may leave a text or CSV file ending in a torn line: the next
// append cuts it off first, so the new sample starts a line of its own. A
// file cut down to nothing gets its header line again.
TEST_F(Synchronizace, TheNextAppendCutsATornLastLine) {
    struct TPripad {
        const char* nazev;
        std::string pred;    // the file before the append ("" : no file)
        std::string zustane; // what the append keeps of it
    };
    TArchivDat vzor = Stav("x.txt");
    const std::string hlavicka = RadekZahlaviTXT(vzor) + "\r\n";
    const std::string radek = "1\t07:08:09\t1\t1\t1\r\n";
    const TPripad pripady[] = {
        {"whole lines", hlavicka + radek, hlavicka + radek},
        {"a torn sample", hlavicka + radek + "2\t07:0", hlavicka + radek},
        {"a torn CR LF", hlavicka + radek + "2\t07:08:09\t1\t1\t1\r", hlavicka + radek},
        {"a torn header", hlavicka.substr(0, 7), hlavicka},
        {"a lone CR", "\r", hlavicka},
        {"empty", "", hlavicka},
    };
    for (bool sync : {false, true}) {
        for (const TPripad& p : pripady) {
            SCOPED_TRACE(std::string(p.nazev) + (sync ? ", with a sync table" : ""));
            const std::string cesta = m_slozka.Path("x.txt");
            std::ofstream(cesta, std::ios::binary | std::ios::trunc) << p.pred;
            TArchivDat a = Stav("x.txt");
            TSynchronizace s(0, false);
            if (sync) a.Synchronizace = &s;
            // Later appends of the run leave what is there alone.
            ASSERT_EQ(Vzorek(a, 5), "");
            ASSERT_EQ(Vzorek(a, 6), "");
            EXPECT_TRUE(s.Dokonci().empty());
            a.Synchronizace = nullptr;
            // The two samples as a new file holds them, after its header.
            TArchivDat r = Stav("ref.txt");
            ASSERT_EQ(Vzorek(r, 5), "");
            ASSERT_EQ(Vzorek(r, 6), "");
            const std::string vzorky = ReadAll(r.JmenoAktualni).substr(hlavicka.size());
            fs::remove(r.JmenoAktualni);
            EXPECT_EQ(ReadAll(cesta), p.zustane + vzorky);
        }
    }
}

// The interval comes from the settings file, clamped to a sane range.
TEST(SynchronizaceNastaveni, KeyOfTheSettingsFile) {
    struct TPripad {
        const char* hodnota; // nullptr: no key
        int32_t ocekavano;
    };
    const TPripad pripady[] = {
        {nullptr, 1000}, {"0", 0}, {"250", 250}, {"-5", 0}, {"99999999", 3600000}, {"x", 1000},
    };
    ScratchDir d;
    EXPECT_EQ(NactiSynchronizaci(d.Path("")), 1000) << "no settings file";
    for (const TPripad& p : pripady) {
        Profil ini;
        ini.WriteString("Programy", "Prohlížeč", "");
        if (p.hodnota) ini.WriteString("Archiv", "Synchronizace", p.hodnota);
        ASSERT_EQ(ini.Save(d.Path(JmenoNastaveni)), "");
        EXPECT_EQ(NactiSynchronizaci(d.Path("")), p.ocekavano)
            << (p.hodnota ? p.hodnota : "no key");
    }
}

} // namespace
