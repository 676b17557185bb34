// Task files of a full 256-channel task: saving (as "Konec" does, possibly
// while a run goes on) and loading, against a bare atomic write of the same
// bytes (new file, fsync, rename) and a bare read of them.
#include "bench/Kratce.h"
#include "task/SouborUlohy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MedianUs(int rounds, const std::function<void()>& f) {
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        f();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

void BareAtomicWrite(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), path.c_str());
    std::string folder = std::filesystem::path(path).parent_path().string();
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dfd);
    ::close(dfd);
}

std::string BareRead(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

} // namespace

int main() {
    char pattern[] = "/tmp/qx_bench_task_XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    const RegionalSettings rs = RegionalSettings::Czech();

    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Plna.qx";
    cfg.PocetKanalu = MaxKanalu;
    TPoleKanal kanaly = VychoziKanaly();
    for (int k = 0; k < MaxKanalu; ++k) {
        TKanal& ch = kanaly[static_cast<size_t>(k)];
        ch.Nazev = "Teplota pece č. " + std::to_string(k);
        ch.KonstK = 0.001 * (k + 1);
        ch.KonstQ = -273.15;
    }

    const int rounds = PodleBehu(50, 3);
    const std::string path = dir + "/Plna.qx";
    const std::string barePath = dir + "/Holy.qx";
    auto save = [&] {
        if (!UlozUlohu(dir, cfg, rs).empty() || !UlozKanaly(dir, cfg, kanaly, rs).empty())
            std::abort();
    };
    save();
    const std::string bytes = BareRead(path);
    // The task file is rewritten twice, once per operation, as the save does.
    auto bareSave = [&] {
        BareAtomicWrite(barePath, bytes);
        BareAtomicWrite(barePath, bytes);
    };
    auto load = [&] {
        TCFG c = VychoziCFG();
        c.JmenoUlohy = cfg.JmenoUlohy;
        TPoleKanal t = VychoziKanaly();
        if (!NactiUlohu(dir, c, rs) || !NactiKanaly(dir, c, t, rs)) std::abort();
    };
    auto bareLoad = [&] {
        if (BareRead(path).size() + BareRead(path).size() != 2 * bytes.size()) std::abort();
    };
    // Disk flushes vary with what else the machine does: the two sides of
    // each pair are measured in alternation so that both see the same load.
    std::vector<double> s1, s2, l1, l2;
    for (int i = 0; i < rounds; ++i) {
        s1.push_back(MedianUs(1, save));
        s2.push_back(MedianUs(1, bareSave));
        l1.push_back(MedianUs(1, load));
        l2.push_back(MedianUs(1, bareLoad));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double saveUs = median(s1), bareSaveUs = median(s2);
    const double loadUs = median(l1), bareLoadUs = median(l2);
    // The processor's share of a save: everything but the disk.
    const double memoryUs = MedianUs(rounds, [&] {
        Profil p;
        p.LoadBytes(bytes);
        ZapisUlohu(p, cfg);
        ZapisKanaly(p, cfg, kanaly, rs);
        if (p.Bytes().size() != bytes.size()) std::abort();
    });

    std::printf("task file of %d channels, %zu bytes, median of %d rounds\n", MaxKanalu,
                bytes.size(), rounds);
    std::printf(
        "save (UlozUlohu + UlozKanaly): %9.1f us   bare atomic write x2: %9.1f us   ratio %.2f\n",
        saveUs, bareSaveUs, saveUs / bareSaveUs);
    std::printf(
        "load (NactiUlohu + NactiKanaly): %7.1f us   bare read x2:         %9.1f us   ratio %.2f\n",
        loadUs, bareLoadUs, loadUs / bareLoadUs);
    std::printf("save in memory (parse, write keys, encode), no disk: %7.1f us\n", memoryUs);
    std::filesystem::remove_all(dir);
    return 0;
}
