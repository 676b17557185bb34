// Archives that have grown past 2 and 4 GiB, as years of logging make them:
// the writers append to them through 64-bit offsets (on a 32-bit board too)
// and never wrap an offset or the DBF header's 32-bit record count. The files
// are sparse: their few written blocks stand for the years before, and only
// those are read back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Pomocnik.h"
#include "archive/Synchronizace.h"

namespace {

constexpr long long GiB = 1LL << 30;
// More than this much data in a file that should be sparse: the file system
// keeps no holes, and the test cannot run there.
constexpr long long MaxDat = 64LL << 20;

// A run of bytes the file holds as data.
struct Usek {
    long long od;
    std::string bajty;
};

// Writes bytes at offset; false on failure.
bool ZapisNa(int fd, const std::string& bajty, long long od) {
    return ::pwrite(fd, bajty.data(), bajty.size(), static_cast<off_t>(od)) ==
           static_cast<ssize_t>(bajty.size());
}

enum class Ridky { Ano, BezDer, Chyba };

// Makes a sparse file of `velikost` bytes holding `useky` and zeros between.
// BezDer when the file system gave it real blocks (the test is then skipped),
// Chyba when it could not be made at all (the test fails).
Ridky RidkySoubor(const std::string& path, long long velikost, const std::vector<Usek>& useky) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Ridky::Chyba;
    bool ok = ::ftruncate(fd, static_cast<off_t>(velikost)) == 0;
    for (const Usek& u : useky)
        ok = ok && ZapisNa(fd, u.bajty, u.od);
    struct stat st {};
    ok = ok && ::fstat(fd, &st) == 0 && st.st_size == velikost;
    ::close(fd);
    if (!ok) return Ridky::Chyba;
    return static_cast<long long>(st.st_blocks) * 512 < MaxDat ? Ridky::Ano : Ridky::BezDer;
}

long long Velikost(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The data runs of the file below `do_` (holes, which read as zeros, left out).
std::vector<Usek> Data(const std::string& path, long long do_) {
    std::vector<Usek> v;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return v;
    long long celkem = 0;
    for (long long od = 0; od < do_ && celkem < MaxDat;) {
        const off_t d = ::lseek(fd, static_cast<off_t>(od), SEEK_DATA);
        if (d < 0 || d >= do_) break;
        const long long h = std::min<long long>(::lseek(fd, d, SEEK_HOLE), do_);
        std::string b(static_cast<size_t>(h - d), '\0');
        if (::pread(fd, b.data(), b.size(), d) != static_cast<ssize_t>(b.size())) break;
        celkem += h - d;
        v.push_back({d, std::move(b)});
        od = h;
    }
    ::close(fd);
    return v;
}

// The bytes [od, od + n) of a file given by its data runs.
std::string Bajty(const std::vector<Usek>& v, long long od, size_t n) {
    std::string s(n, '\0');
    for (const Usek& u : v) {
        const long long a = std::max(od, u.od);
        const long long b =
            std::min(od + static_cast<long long>(n), u.od + static_cast<long long>(u.bajty.size()));
        if (a < b) std::copy_n(u.bajty.data() + (a - u.od), b - a, s.data() + (a - od));
    }
    return s;
}

// Every byte below `do_` that either file holds as data is the same in both.
void StejneDo(const std::vector<Usek>& pred, const std::vector<Usek>& po, long long do_) {
    auto porovnej = [&](const std::vector<Usek>& useky) {
        for (const Usek& u : useky) {
            const long long konec = std::min(do_, u.od + static_cast<long long>(u.bajty.size()));
            if (u.od >= konec) continue;
            const size_t n = static_cast<size_t>(konec - u.od);
            EXPECT_EQ(Bajty(pred, u.od, n), Bajty(po, u.od, n)) << "bytes from offset " << u.od;
        }
    };
    porovnej(pred);
    porovnej(po);
}

uint32_t PocetDBF(const std::string& path) {
    const std::string h = Bajty(Data(path, 8), 0, 8);
    return static_cast<unsigned char>(h[4]) | static_cast<unsigned char>(h[5]) << 8 |
           static_cast<unsigned char>(h[6]) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(h[7])) << 24;
}

const CivilTime kDnes{2041, 6, 7, 8, 9, 10, 0};

// ---------------------------------------------------------------------------
// Text and CSV

struct TextovyPripad {
    const char* nazev;   // the case, for the test's name
    const char* soubor;  // file name: its extension picks the writer
    long long konec;     // the old end of the file
    const char* neuplny; // what a power cut left of the last line, or ""
    bool synchronizace;  // through the run's sync table, as a run writes
};

void PrintTo(const TextovyPripad& p, std::ostream* os) {
    *os << p.nazev;
}

class VelkyText : public ::testing::TestWithParam<TextovyPripad> {};

TEST_P(VelkyText, AppendsAtTheEndAndLeavesEverythingBefore) {
    const TextovyPripad& p = GetParam();
    ScratchDir d;
    TArchivDat a =
        StateFor(d.Folder(), p.soubor, 2, VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas);
    const bool csv = std::string(p.soubor).ends_with(".csv");
    const std::string zahlavi = (csv ? RadekZahlaviCSV(a) : RadekZahlaviTXT(a)) + "\r\n";
    const std::string radek = (csv ? RadekVzorkuCSV(a) : RadekVzorkuTXT(a)) + "\r\n";
    // The header, years of zeros, and the last lines before the end. Text
    // never holds a zero byte, and zeros near the end are what a power cut
    // leaves of lost writes (an append through the sync table cuts them
    // off), so the last lines cover more than the megabyte it looks at.
    const std::string neuplny = p.neuplny;
    const long long celyKonec = p.konec - static_cast<long long>(neuplny.size());
    std::string posledni;
    while (posledni.size() < (1u << 20) + 4096)
        posledni += radek;
    const std::string path = d.Path(p.soubor);
    const Ridky ridky =
        RidkySoubor(path, p.konec,
                    {{0, zahlavi},
                     {celyKonec - static_cast<long long>(posledni.size()), posledni},
                     {celyKonec, neuplny}});
    ASSERT_NE(ridky, Ridky::Chyba) << "cannot make " << path;
    if (ridky == Ridky::BezDer) {
        GTEST_SKIP() << "the file system of " << d.Folder() << " keeps no sparse files";
    }
    const std::vector<Usek> pred = Data(path, celyKonec);

    TSynchronizace synchronizace(0, false);
    if (p.synchronizace) a.Synchronizace = &synchronizace;
    a.Ulozeno = 123456788; // the index goes on from the years before
    ASSERT_EQ(ArchivujVzorek(a, kDnes), "") << a.PricinaChyby;
    if (p.synchronizace) {
        EXPECT_TRUE(synchronizace.Dokonci().empty());
    }

    const std::string novy = (csv ? RadekVzorkuCSV(a) : RadekVzorkuTXT(a)) + "\r\n";
    EXPECT_NE(novy.find("123456789"), std::string::npos);
    EXPECT_EQ(Velikost(path), celyKonec + static_cast<long long>(novy.size()));
    EXPECT_EQ(Bajty(Data(path, Velikost(path)), celyKonec, novy.size()), novy);
    StejneDo(pred, Data(path, celyKonec), celyKonec);
}

INSTANTIATE_TEST_SUITE_P(
    Archiv, VelkyText,
    ::testing::Values(
        TextovyPripad{"TxtPast2GiB", "velky.txt", 2 * GiB + 4321, "", false},
        TextovyPripad{"TxtPast4GiB", "velky.txt", 4 * GiB + 4321, "", false},
        TextovyPripad{"CsvPast4GiB", "velky.csv", 4 * GiB + 4321, "", false},
        TextovyPripad{"CsvPast4GiBSynced", "velky.csv", 4 * GiB + 4321, "", true},
        // The torn line is cut off before the append, back to
        // an offset past 4 GiB; the second one across it.
        TextovyPripad{"TxtTornPast4GiB", "velky.txt", 4 * GiB + 4321, "1\t5.3.20", false},
        TextovyPripad{"CsvTornAcross4GiB", "velky.csv", 4 * GiB + 3, "1;5.3.2017;07", true}),
    [](const auto& info) { return std::string(info.param.nazev); });

// ---------------------------------------------------------------------------
// DBF

struct TabulkovyPripad {
    const char* nazev;
    long long zaznamu;   // records the file holds
    long long vHlavicce; // the header's count (less: unsynced before a power cut)
    bool synchronizace;
};

void PrintTo(const TabulkovyPripad& p, std::ostream* os) {
    *os << p.nazev;
}

class VelkaTabulka : public ::testing::TestWithParam<TabulkovyPripad> {};

TEST_P(VelkaTabulka, AppendsTheRecordAndCountsIt) {
    const TabulkovyPripad& p = GetParam();
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "velka.dbf", 1, 0);
    const std::string hlavicka =
        HlavickaDBF(a, CivilTime{2030, 1, 2}, static_cast<uint32_t>(p.vHlavicce));
    const long long h = static_cast<long long>(hlavicka.size());
    const std::string zaznam = ZaznamDBF(a);
    const long long r = static_cast<long long>(zaznam.size());
    // The header, the first record, zeros, and the last two records the
    // header counts; what lies beyond the count are zeros, as a power cut
    // can leave them.
    const long long konec = h + p.zaznamu * r + 1;
    const long long posledni = h + (p.vHlavicce - 2) * r;
    const std::string path = d.Path("velka.dbf");
    const Ridky ridky = RidkySoubor(
        path, konec,
        {{0, hlavicka + zaznam}, {posledni, zaznam + zaznam}, {konec - 1, std::string(1, '\x1A')}});
    ASSERT_NE(ridky, Ridky::Chyba) << "cannot make " << path;
    if (ridky == Ridky::BezDer) {
        GTEST_SKIP() << "the file system of " << d.Folder() << " keeps no sparse files";
    }
    const long long ponechano = h + p.vHlavicce * r; // what stays as it was
    const std::vector<Usek> pred = Data(path, ponechano);

    TSynchronizace synchronizace(0, false);
    if (p.synchronizace) a.Synchronizace = &synchronizace;
    a.Vzorek.HodnotaS[0] = "42,5";
    ASSERT_EQ(ArchivujVzorek(a, kDnes), "") << a.PricinaChyby;
    if (p.synchronizace) {
        EXPECT_TRUE(synchronizace.Dokonci().empty());
    }

    EXPECT_EQ(PocetDBF(path), static_cast<uint32_t>(p.vHlavicce + 1));
    EXPECT_EQ(Velikost(path), ponechano + r + 1);
    const std::vector<Usek> po = Data(path, Velikost(path));
    EXPECT_EQ(Bajty(po, 1, 3), std::string("\x29\x06\x07", 3)); // (20)41-06-07
    EXPECT_EQ(Bajty(po, ponechano, static_cast<size_t>(r + 1)), ZaznamDBF(a) + '\x1A');
    // Bytes 1..7, the date and the count, are the append's; the rest stays.
    std::vector<Usek> predBezHlavy = pred, poBezHlavy = Data(path, ponechano);
    predBezHlavy[0].bajty.replace(1, 7, 7, '\0');
    poBezHlavy[0].bajty.replace(1, 7, 7, '\0');
    StejneDo(predBezHlavy, poBezHlavy, ponechano);
}

constexpr long long ZaznamuPres(long long bajtu) {
    return bajtu / 15 + 1;
} // 15: one channel's record

INSTANTIATE_TEST_SUITE_P(
    Archiv, VelkaTabulka,
    ::testing::Values(
        TabulkovyPripad{"RecordsPast2GiB", ZaznamuPres(2 * GiB), ZaznamuPres(2 * GiB), false},
        TabulkovyPripad{"RecordsPast2GiBSynced", ZaznamuPres(2 * GiB), ZaznamuPres(2 * GiB), true},
        TabulkovyPripad{"RecordsPast4GiB", ZaznamuPres(4 * GiB), ZaznamuPres(4 * GiB), false},
        // A power cut left gigabytes of zeros behind the header's count:
        // they are no records, the append goes right after the counted ones.
        TabulkovyPripad{"ZerosPast4GiBBeyondTheCount", ZaznamuPres(4 * GiB), 1000, false},
        TabulkovyPripad{"ZerosPast2GiBBeyondACountPast2GiB", ZaznamuPres(3 * GiB),
                        ZaznamuPres(2 * GiB), true}),
    [](const auto& info) { return std::string(info.param.nazev); });

// The record count is 32-bit: a table that holds as many records as it can
// count is refused, never wrapped to a count of nothing.
TEST(VelkaTabulka, FullCountIsRefusedAndTheTableLeftAsItWas) {
    ScratchDir d;
    TArchivDat a = StateFor(d.Folder(), "plna.dbf", 1, 0);
    const std::string hlavicka = HlavickaDBF(a, CivilTime{2030, 1, 2}, UINT32_MAX);
    const std::string zaznam = ZaznamDBF(a);
    const long long konec =
        static_cast<long long>(hlavicka.size()) +
        static_cast<long long>(UINT32_MAX) * static_cast<long long>(zaznam.size()) + 1;
    const std::string path = d.Path("plna.dbf");
    const Ridky ridky =
        RidkySoubor(path, konec,
                    {{0, hlavicka + zaznam},
                     {konec - 1 - static_cast<long long>(zaznam.size()), zaznam + '\x1A'}});
    ASSERT_NE(ridky, Ridky::Chyba) << "cannot make " << path;
    if (ridky == Ridky::BezDer) {
        GTEST_SKIP() << "the file system of " << d.Folder() << " keeps no sparse files";
    }
    const std::vector<Usek> pred = Data(path, konec);

    EXPECT_EQ(ArchivujVzorek(a, kDnes), ChybaZapisu);
    EXPECT_EQ(a.PricinaChyby, path + ": File too large");
    EXPECT_EQ(Velikost(path), konec);
    EXPECT_EQ(PocetDBF(path), UINT32_MAX);
    StejneDo(pred, Data(path, konec), konec);
}

} // namespace
