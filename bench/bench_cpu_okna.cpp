// CPU time of the desktop program against `qxlog run` on the same measuring
// task: 256 channels at 115200 Bd, modules simulated on a pseudo-terminal
// with the line time emulated, both programs as child processes one after
// the other for the same wall time. The desktop runs on the offscreen
// platform with the measurement started by --start; its grid and status
// bar are painted as on a screen.
//
// Figures per program: the CPU time of the measuring window (after a
// warm-up, from /proc, so that the start of Qt does not count), the reads
// the simulator answered in that window, and the CPU time of the child's
// whole life (getrusage of the child, start and warm-up included). The
// two programs take turns, six times each (once in the short run); besides
// the totals, the median of the turns' per-read ratios is given, since on a
// shared or virtual machine single turns stray far.
//
//   bench_cpu_okna [seconds [desktop program]]   (QX_BENCH_SHORT=1: a few seconds)
//   QX_BENCH_KOLA=1 prints every turn.
//
// Another build of the desktop program may be named to compare builds.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/CteniSimulatoru.h"
#include "bench/Kratce.h"
#include "task/Regional.h"
#include "task/SouborUlohy.h"
#include "task/Uloha.h"
#include "tools/sim/Simulator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Selhani(const std::string& co) {
    std::fprintf(stderr, "bench_cpu_okna: %s\n", co.c_str());
    std::exit(1);
}

// User + system CPU seconds of a running process, from /proc/PID/stat.
double CpuProcesu(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields are counted after its ")".
    const size_t p = s.rfind(')');
    if (p == std::string::npos) return -1;
    std::istringstream in(s.substr(p + 2));
    std::string pole;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> pole; ++i) {
        if (i == 14) utime = std::stoull(pole);
        if (i == 15) stime = std::stoull(pole);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// On a machine with two cores or more, the simulator keeps to the first
// core and each program under test to the second. Left to the scheduler, a
// program's threads land on one core in some turns and on two in others,
// and on a virtual machine a wake-up across cores costs several times one
// on the same core: the placement, not the program, then decided the
// figures (per-read costs of the same program differed by 1.7 times from
// turn to turn).
int JadroSimulatoru() {
    return 0;
}
int JadroProgramu() {
    return sysconf(_SC_NPROCESSORS_ONLN) > 1 ? 1 : 0;
}
void Pripni(int jadro) {
    cpu_set_t m;
    CPU_ZERO(&m);
    CPU_SET(jadro, &m);
    (void)sched_setaffinity(0, sizeof m, &m);
}

double Sekundy(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

struct Vysledek {
    double cpuOkna_s = 0;   // CPU seconds in the measuring window
    double okno_s = 0;      // wall seconds of the window
    uint64_t cteni = 0;     // reads the simulator answered in the window
    double cpuCelkem_s = 0; // CPU seconds of the child's whole life
};

// A program folder with the settings file (COM3 on the simulator's
// terminal, the task remembered) and the task: 256 channels, every cycle
// archived into daily CSV files in the folder.
void PripravSlozku(const fs::path& slozka, const std::string& tty) {
    fs::create_directories(slozka);
    std::ofstream ini(slozka / "QX_datalogger.ini", std::ios::binary);
    ini << "[Sériové porty]\r\nCOM3=" << tty << "\r\n[Měřicí úloha]\r\nJméno=bench.qx\r\n";
    ini.close();
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "bench.qx";
    cfg.Rozhrani = "COMx";
    cfg.COMx_Port = 3;
    cfg.RS485_Baud = 115200;
    cfg.RS485_Timeout = 100;
    cfg.RS485_Opakovani = 0;
    cfg.PeriodaMereni = 0;
    cfg.PocetKanalu = 256;
    cfg.TypArchivu = 3;
    cfg.TypSouboru = 1;
    cfg.AdresarArchivu = slozka.string();
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    const RegionalSettings rs = RegionalSettings::Czech();
    if (!UlozUlohu(slozka.string(), cfg, rs).empty() ||
        !UlozKanaly(slozka.string(), cfg, bench::Kanaly256(), rs).empty())
        Selhani("cannot write the task in " + slozka.string());
}

pid_t Spust(const std::vector<std::string>& argv, const fs::path& log,
            const std::vector<std::string>& prostredi) {
    posix_spawn_file_actions_t akce;
    posix_spawn_file_actions_init(&akce);
    posix_spawn_file_actions_addopen(&akce, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&akce, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&akce, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = prostredi;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> a, p;
    for (const std::string& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env)
        p.push_back(const_cast<char*>(s.c_str()));
    p.push_back(nullptr);
    pid_t pid = -1;
    // The child inherits the affinity of the thread that starts it.
    Pripni(JadroProgramu());
    const int e = posix_spawn(&pid, a[0], &akce, nullptr, a.data(), p.data());
    Pripni(JadroSimulatoru());
    posix_spawn_file_actions_destroy(&akce);
    if (e != 0) Selhani("cannot start " + argv[0]);
    return pid;
}

Vysledek Mer(const std::vector<std::string>& argv, const fs::path& slozka,
             const std::vector<std::string>& prostredi, const qxsim::Simulator& sim,
             double zahrati_s, double okno_s) {
    const pid_t pid = Spust(argv, slozka / "stderr.txt", prostredi);
    Vysledek v;
    std::this_thread::sleep_for(std::chrono::duration<double>(zahrati_s));
    const double c0 = CpuProcesu(pid);
    const uint64_t r0 = sim.Requests();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(okno_s));
    const double c1 = CpuProcesu(pid);
    v.cteni = sim.Requests() - r0;
    v.okno_s = std::chrono::duration<double>(Clock::now() - t0).count();
    v.cpuOkna_s = c1 - c0;
    if (c0 < 0 || c1 < 0)
        Selhani(argv[0] + " ended early; see " + (slozka / "stderr.txt").string());
    // qxlog stops its run in order on SIGTERM; the desktop program ends.
    ::kill(pid, SIGTERM);
    int st = 0;
    rusage ru{};
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (::wait4(pid, &st, WNOHANG, &ru) == 0) {
        if (Clock::now() > limit) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &st, 0, &ru);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    v.cpuCelkem_s = Sekundy(ru.ru_utime) + Sekundy(ru.ru_stime);
    return v;
}

void Tiskni(const char* nazev, const Vysledek& v) {
    std::printf("  %-28s %7.3f s CPU in %5.1f s = %5.2f %% of a core, %6llu reads, %6.2f us/read;"
                " whole lives %6.3f s CPU\n",
                nazev, v.cpuOkna_s, v.okno_s, 100.0 * v.cpuOkna_s / v.okno_s,
                static_cast<unsigned long long>(v.cteni),
                v.cteni ? 1e6 * v.cpuOkna_s / double(v.cteni) : 0.0, v.cpuCelkem_s);
}

} // namespace

int main(int argc, char** argv) {
    const double okno_s = argc > 1 ? std::max(1.0, std::atof(argv[1])) : PodleBehu(30.0, 3.0);
    const double zahrati_s = PodleBehu(3.0, 1.5);
    const std::string desktop = argc > 2 ? argv[2] : QX_DESKTOP_PATH;

    Pripni(JadroSimulatoru());
    qxsim::Simulator sim;
    std::string chyba;
    if (!sim.Configure(
            "line=115200 "
            "module=1,format=float32,source=sine,value=182.5,amp=12,period=40,decimals=2 "
            "module=2,format=uint32,source=counter,value=1000,step=1 "
            "module=3,format=bool32,source=bits,value=0x0F,rotate=1",
            &chyba))
        Selhani("simulator: " + chyba);
    qxsim::PtyServer pty(sim);
    if (!pty.Start(&chyba)) Selhani("pseudo-terminal: " + chyba);

    char vzor[] = "/tmp/qx_bench_cpu_XXXXXX";
    if (!::mkdtemp(vzor)) Selhani("cannot create a temporary folder");
    const fs::path koren(vzor);
    const fs::path qxlogSlozka = koren / "qxlog", oknoSlozka = koren / "desktop";
    PripravSlozku(qxlogSlozka, pty.Path());
    PripravSlozku(oknoSlozka, pty.Path());

    // The two programs take turns, so that a change of the machine's load
    // falls on both alike.
    const int kol = PodleBehu(6, 1);
    const std::string sekund = std::to_string(int(zahrati_s + okno_s + 30));
    Vysledek qxlog, okno;
    std::vector<double> pomeryKol;
    auto pricti = [](Vysledek& v, const Vysledek& k) {
        v.cpuOkna_s += k.cpuOkna_s;
        v.okno_s += k.okno_s;
        v.cteni += k.cteni;
        v.cpuCelkem_s += k.cpuCelkem_s;
    };
    for (int i = 0; i < kol; ++i) {
        const Vysledek q =
            Mer({QX_QXLOG_PATH, "run", (qxlogSlozka / "bench.qx").string(), "--seconds", sekund},
                qxlogSlozka, {}, sim, zahrati_s, okno_s / kol);
        const Vysledek o = Mer({desktop, "--home", oknoSlozka.string(), "--start"}, oknoSlozka,
                               {"QT_QPA_PLATFORM=offscreen"}, sim, zahrati_s, okno_s / kol);
        pricti(qxlog, q);
        pricti(okno, o);
        if (std::getenv("QX_BENCH_KOLA")) {
            Tiskni("  turn qxlog", q);
            Tiskni("  turn desktop", o);
        }
        if (q.cteni && o.cteni && q.cpuOkna_s > 0)
            pomeryKol.push_back((o.cpuOkna_s / double(o.cteni)) / (q.cpuOkna_s / double(q.cteni)));
    }
    pty.Stop();

    std::printf("bench_cpu_okna: 256 channels, 115200 Bd on the simulator's pseudo-terminal,"
                " %d turns of %.1f s warm-up and %.1f s measured each\n",
                kol, zahrati_s, okno_s / kol);
    Tiskni("qxlog run", qxlog);
    Tiskni("qx-datalogger (offscreen)", okno);
    const double pomer = qxlog.cpuOkna_s > 0 ? okno.cpuOkna_s / qxlog.cpuOkna_s : 0;
    // The two runs may see slightly different read rates on a busy machine:
    // the CPU per read compares the work itself.
    const double pomerNaCteni =
        (qxlog.cteni && okno.cteni && qxlog.cpuOkna_s > 0)
            ? (okno.cpuOkna_s / double(okno.cteni)) / (qxlog.cpuOkna_s / double(qxlog.cteni))
            : 0;
    std::printf("  ratio desktop / qxlog, CPU in the window:   %.2f\n", pomer);
    std::printf("  ratio desktop / qxlog, CPU per read:        %.2f\n", pomerNaCteni);
    // Each turn's pair ran side by side in time: the median of their ratios
    // is the figure a passing burst of load on the machine moves least.
    std::sort(pomeryKol.begin(), pomeryKol.end());
    std::string kola;
    for (double p : pomeryKol)
        kola += " " + std::to_string(p).substr(0, 4);
    const double median =
        pomeryKol.empty() ? 0
        : pomeryKol.size() % 2
            ? pomeryKol[pomeryKol.size() / 2]
            : (pomeryKol[pomeryKol.size() / 2 - 1] + pomeryKol[pomeryKol.size() / 2]) / 2;
    std::printf("  ratio per read, median of the turns:        %.2f  (turns:%s)\n", median,
                kola.c_str());
    std::printf("  ratio desktop / qxlog, whole lives:         %.2f\n",
                qxlog.cpuCelkem_s > 0 ? okno.cpuCelkem_s / qxlog.cpuCelkem_s : 0);
    if (qxlog.cteni == 0 || okno.cteni == 0)
        Selhani("a program read nothing; see " + koren.string());
    HlasCilCislo("desktop CPU in the window against qxlog's", pomer, 1.3, false, "x");
    std::error_code ec;
    fs::remove_all(koren, ec);
    return 0;
}
