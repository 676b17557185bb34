// A full disk or a file size limit in the middle of an append: the file stays
// exactly as it was, readers still open it, the failed sample is missing and
// nothing else is lost.

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <future>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Ctenar.h"
#include "tests/common/LimitSouboru.h"

namespace {

struct Format {
    const char* ext;
    int channels;
};
const Format kFormats[] = {{"txt", 1},   {"csv", 1},   {"dbf", 1},
                           {"txt", 256}, {"csv", 256}, {"dbf", 256}};

constexpr uint32_t kVolby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;

TArchivDat Sampler(const std::string& folder, const std::string& file, int channels) {
    TArchivDat a = StateFor(folder, file, channels, kVolby);
    for (int k = 0; k < channels; ++k) {
        a.Vzorek.HodnotaS[k] = std::to_string(k * 7) + ",25";
        a.Vzorek.Desetiny[k] = 2;
    }
    return a;
}

// The index of every sample the readers find in the file, in order.
std::vector<long> IndexesSeen(const std::string& ext, const std::string& path, int channels) {
    std::vector<long> out;
    if (std::string(ext) == "txt") {
        auto lines = Lines(ReadAll(path));
        EXPECT_FALSE(lines.empty());
        const size_t width =
            15 * (3 + static_cast<size_t>((channels + 31) / 32) + static_cast<size_t>(channels)) -
            1;
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), width) << "torn line " << i;
            out.push_back(std::stol(lines[i].substr(0, 14)));
        }
        EXPECT_EQ(ReadAll(path).substr(ReadAll(path).size() - 2), "\r\n");
        return out;
    }
    bool ok = false;
    auto dump = ReaderDump(ext, path, &ok);
    EXPECT_TRUE(ok) << "the reader refused " << path;
    for (const auto& l : dump) {
        if (l.rfind("row ", 0) != 0) continue;
        std::string first = l.substr(4, l.find('|') - 4);
        if (first == "Index") continue;
        out.push_back(std::stol(first));
    }
    if (std::string(ext) == "dbf")
        ExpectSoundTable(ReadAll(path));
    else
        for (const auto& l : dump)
            if (l.rfind("row ", 0) == 0) {
                EXPECT_EQ(std::count(l.begin(), l.end(), '|'),
                          3 + (channels + 31) / 32 + channels - 1)
                    << l;
            }
    return out;
}

using qxtest::FileSizeLimit;

bool ReadersNeeded(const std::string& ext) {
    return ext == "txt" || ReadersAvailable();
}

// Whether a child may mount a private tmpfs here (CAP_SYS_ADMIN); asked once,
// before any format, so that none of them is skipped by the others' test.
bool TmpfsLzePripojit() {
    ScratchDir d;
    if (!d.Ok()) return false;
    const std::string mnt = d.Path("mnt");
    fs::create_directory(mnt);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(1);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(1);
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(1);
        ::umount2(mnt.c_str(), MNT_DETACH);
        ::_exit(0);
    }
    return pid > 0 && qxtest::PockejNaProces(pid) == 0;
}

} // namespace

TEST(DiskFull, FailedAppendLeavesTheFileAsItWas) {
    for (const auto& f : kFormats) {
        SCOPED_TRACE(std::string(f.ext) + " " + std::to_string(f.channels));
        ASSERT_TRUE(ReadersNeeded(f.ext)) << kReadersMissing;
        ScratchDir d;
        const std::string file = std::string("a.") + f.ext;
        TArchivDat a = Sampler(d.Folder(), file, f.channels);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        const std::string before = ReadAll(d.Path(file));
        const size_t line = (before.size() - 0) / 4; // roughly a line or a record
        // Room for nothing, one byte, and half a line: every cut of the append.
        for (size_t room : {size_t{0}, size_t{1}, size_t{2}, line / 2}) {
            SCOPED_TRACE(room);
            FileSizeLimit limit(before.size() + room);
            ASSERT_TRUE(limit.Ok());
            EXPECT_EQ(ArchivujVzorek(a, kToday), "Chyba zápisu do souboru");
            EXPECT_EQ(ReadAll(d.Path(file)), before);
        }
        ASSERT_EQ(ArchivujVzorek(a, kToday), ""); // the next sample tries again
        EXPECT_EQ(IndexesSeen(f.ext, d.Path(file), f.channels), (std::vector<long>{1, 2, 3, 8}));
    }
}

TEST(DiskFull, FailedCreationLeavesNoFileAndIsRetried) {
    for (const auto& f : kFormats) {
        SCOPED_TRACE(std::string(f.ext) + " " + std::to_string(f.channels));
        ASSERT_TRUE(ReadersNeeded(f.ext)) << kReadersMissing;
        ScratchDir d;
        const std::string file = std::string("n.") + f.ext;
        TArchivDat a = Sampler(d.Folder(), file, f.channels);
        {
            FileSizeLimit limit(20); // less than any header
            ASSERT_TRUE(limit.Ok());
            EXPECT_EQ(ArchivujVzorek(a, kToday), "Chyba zápisu do souboru");
        }
        EXPECT_FALSE(Exists(d.Path(file)));
        ASSERT_EQ(ArchivujVzorek(a, kToday), "");
        EXPECT_EQ(IndexesSeen(f.ext, d.Path(file), f.channels), (std::vector<long>{2}));
        // The header line came with the retried creation.
        if (std::string(f.ext) != "dbf") {
            EXPECT_EQ(ReadAll(d.Path(file)).substr(0, 5), "Index");
        }
    }
}

// The same on a real file system that runs out of space: a small tmpfs
// mounted in a private mount namespace of a child process.
TEST(DiskFull, SmallFileSystemRunsFull) {
    if (!TmpfsLzePripojit())
        GTEST_SKIP() << "a private tmpfs cannot be mounted here (needs CAP_SYS_ADMIN)";
    for (const auto& f : kFormats) {
        SCOPED_TRACE(std::string(f.ext) + " " + std::to_string(f.channels));
        ASSERT_TRUE(ReadersNeeded(f.ext)) << kReadersMissing;
        ScratchDir d;
        ASSERT_TRUE(d.Ok());
        fs::create_directory(d.Path("mnt"));
        const std::string file = std::string("a.") + f.ext;
        const std::string copy = d.Path(file);
        const std::string failedAt = d.Path("failed");

        pid_t pid = ::fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // Child: exit 77 when the mount is not possible here, other
            // nonzero codes name the step that went wrong.
            if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
            const std::string mnt = d.Path("mnt");
            if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(77);
            {
                std::ofstream ballast(mnt + "/ballast", std::ios::binary);
                ballast << std::string(8192, 'b');
                if (!ballast) ::_exit(2);
            }
            TArchivDat a = Sampler(mnt + "/", file, f.channels);
            const std::string path = mnt + "/" + file;
            int failed = 0;
            for (int i = 1; i <= 100000 && !failed; ++i) {
                const std::string before = Exists(path) ? ReadAll(path) : std::string("<none>");
                if (ArchivujVzorek(a, kToday).empty()) continue;
                failed = i;
                if ((Exists(path) ? ReadAll(path) : std::string("<none>")) != before) ::_exit(3);
                // still full: the next one fails the same way
                if (ArchivujVzorek(a, kToday).empty()) ::_exit(4);
                if ((Exists(path) ? ReadAll(path) : std::string("<none>")) != before) ::_exit(5);
            }
            if (!failed) ::_exit(6);
            ::unlink((mnt + "/ballast").c_str());
            if (!ArchivujVzorek(a, kToday).empty()) ::_exit(7);
            std::error_code ec;
            fs::copy_file(path, copy, ec);
            if (ec) ::_exit(8);
            std::ofstream(failedAt) << failed;
            ::umount2(mnt.c_str(), MNT_DETACH);
            ::_exit(0);
        }
        const int st = qxtest::PockejNaProces(pid);
        ASSERT_NE(st, -1);
        ASSERT_NE(st, 77) << "the private tmpfs could be mounted before, not now";
        ASSERT_EQ(st, 0) << "child step failed";
        const long failed = std::stol(ReadAll(failedAt));
        std::vector<long> expected;
        for (long i = 1; i < failed; ++i)
            expected.push_back(i);
        expected.push_back(failed + 2);
        EXPECT_EQ(IndexesSeen(f.ext, copy, f.channels), expected);
    }
}

// A named pipe (or a device, or a folder) where an archive file should be:
// an open for writing would wait for a reader that never comes. The writers
// refuse anything that is not a regular file, at once.
TEST(NotARegularFile, WritersRefuseItWithoutWaiting) {
    for (const char* ext : {"txt", "csv", "dbf"}) {
        SCOPED_TRACE(ext);
        ScratchDir d;
        ASSERT_TRUE(d.Ok());
        const std::string trubka = std::string("trubka.") + ext;
        ASSERT_EQ(::mkfifo(d.Path(trubka).c_str(), 0644), 0);
        const std::string zarizeni = std::string("nula.") + ext;
        fs::create_symlink("/dev/null", d.Path(zarizeni));
        const std::string slozka = std::string("slozka.") + ext;
        fs::create_directory(d.Path(slozka));
        for (const std::string& jmeno : {trubka, zarizeni, slozka}) {
            SCOPED_TRACE(jmeno);
            TArchivDat a = Sampler(d.Folder(), jmeno, 2);
            // The write runs on its own thread; should it hang in the open,
            // a reader lets it go after a generous wait and the test fails.
            std::promise<std::string> vysledek;
            std::future<std::string> f = vysledek.get_future();
            std::thread t([&] { vysledek.set_value(ArchivujVzorek(a, kToday)); });
            if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                ADD_FAILURE() << "the write waits for a reader of the pipe";
                const int fd = ::open(d.Path(jmeno).c_str(), O_RDONLY | O_NONBLOCK);
                t.join();
                if (fd >= 0) ::close(fd);
                continue;
            }
            t.join();
            EXPECT_EQ(f.get(), "Chyba zápisu do souboru");
            EXPECT_NE(a.PricinaChyby.find(jmeno + ": "), std::string::npos) << a.PricinaChyby;
        }
        // The pipe was never written to, the folder is still a folder.
        EXPECT_TRUE(fs::is_fifo(d.Path(trubka)));
        EXPECT_TRUE(fs::is_directory(d.Path(slozka)));
    }
}
