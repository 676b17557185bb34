// The archive's way to the disk during a run (archive/Synchronizace.h): the
// interval, group commit, a sync that fails, a logging thread that never
// waits for the disk, the torn last line a power cut leaves, and the setting.
#include <gtest/gtest.h>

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
#include "archive/Synchronizace.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Soubory.h"
#include "tests/archive/Pomocnik.h"

using namespace std::chrono_literals;

namespace {

// The system's file calls with the syncs of files under a test's control:
// counted, failing with EIO while `selhat` is set, held while `drzet` is set.
struct TDisk {
    static inline std::atomic<int> synchronizaci{0};
    static inline std::atomic<bool> selhat{false};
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
        m_tabulka = SystemovaVolaniSouboru();
        m_tabulka.fdatasync = TDisk::Fdatasync;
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
