#pragma once
// Tests that start a program (qxlog, a simulator, the Python readers) as its
// own process: a fresh folder per test, the child's start with its output in
// files or on a pipe, and the wait for its end with a limit past which it is
// killed and the test fails. A hung child is a failure of its test, never a
// timeout of the whole test binary.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qxtest {

// The whole file; empty when it cannot be read.
inline std::string Precti(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A new folder `predpona` + six random characters in $TMPDIR (or /tmp). A
// folder that cannot be made throws, which fails the test: it never goes on
// with an empty path, writing its files into "/".
inline std::string NovaDocasnaSlozka(const std::string& predpona) {
    const char* tmp = std::getenv("TMPDIR");
    std::string vzor = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + predpona + "XXXXXX";
    if (::mkdtemp(vzor.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a temporary folder " + vzor);
    return vzor;
}

// `predpona` + the running test's name below the test temp folder, emptied.
inline std::filesystem::path CistaSlozkaTestu(const std::string& predpona) {
    const std::filesystem::path slozka =
        std::filesystem::path(::testing::TempDir()) /
        (predpona + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
         std::to_string(::getpid()));
    std::filesystem::remove_all(slozka);
    std::filesystem::create_directories(slozka);
    return slozka;
}

// CistaSlozkaTestu's folder, removed with everything in it when it goes out
// of scope, whether the test passed or not.
class SlozkaTestu {
  public:
    explicit SlozkaTestu(const std::string& predpona) : m_cesta(CistaSlozkaTestu(predpona)) {}
    ~SlozkaTestu() {
        std::error_code ec;
        std::filesystem::remove_all(m_cesta, ec);
    }
    SlozkaTestu(const SlozkaTestu&) = delete;
    SlozkaTestu& operator=(const SlozkaTestu&) = delete;

    operator const std::filesystem::path&() const { return m_cesta; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_cesta / p; }

  private:
    std::filesystem::path m_cesta;
};

using Prostredi = std::vector<std::pair<std::string, std::string>>;

namespace detail {
// In the child: descriptors, environment, exec. Never returns.
[[noreturn]] inline void Spust(std::vector<std::string>& argv, int vystup,
                               const std::string& err_path, const Prostredi& prostredi) {
    if (!err_path.empty()) {
        const int fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
    }
    if (vystup >= 0) dup2(vystup, 1);
    const int nul = ::open("/dev/null", O_RDONLY);
    if (nul >= 0) dup2(nul, 0);
    setenv("LC_ALL", "C", 1);
    for (const auto& [jmeno, hodnota] : prostredi)
        setenv(jmeno.c_str(), hodnota.c_str(), 1);
    std::vector<char*> a;
    for (auto& s : argv)
        a.push_back(s.data());
    a.push_back(nullptr);
    execv(a[0], a.data());
    // A cross build's tests run under a user-mode emulator, on a machine
    // whose kernel may not hand foreign programs to it (no binfmt): the
    // target's own programs (qxlog, the simulators) are then refused as
    // ENOEXEC and start through the emulator the tests run under.
#ifdef QX_EMULATOR
    if (errno == ENOEXEC) {
        std::vector<std::string> emulator;
        std::istringstream slova(QX_EMULATOR);
        for (std::string s; slova >> s;)
            emulator.push_back(s);
        std::vector<char*> e;
        for (auto& s : emulator)
            e.push_back(s.data());
        e.insert(e.end(), a.begin(), a.end()); // a ends with its nullptr
        if (!emulator.empty()) execvp(e[0], e.data());
    }
#endif
    _exit(127);
}
} // namespace detail

// Starts argv[0] with `argv`: standard input from /dev/null, standard error
// into `err_path`, standard output into `out_path` (/dev/null when empty),
// LC_ALL=C and the variables of `prostredi` set. Returns the child's id.
inline pid_t SpustProces(std::vector<std::string> argv, const std::string& err_path,
                         const std::string& out_path = {}, const Prostredi& prostredi = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = ::open(out_path.empty() ? "/dev/null" : out_path.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC, 0644);
        detail::Spust(argv, out, err_path, prostredi);
    }
    return pid;
}

// A child whose standard output comes through a pipe; standard error into
// `err_path` as SpustProces has it, or through the pipe too when it is empty.
struct ProcesSVystupem {
    pid_t pid = -1;
    int vystup = -1; // read end of the pipe; the caller closes it
};
inline ProcesSVystupem SpustSVystupem(std::vector<std::string> argv,
                                      const std::string& err_path = "/dev/null",
                                      const Prostredi& prostredi = {}) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], 1); // dup2 drops close-on-exec on the copy
        if (err_path.empty()) dup2(p[1], 2);
        detail::Spust(argv, -1, err_path, prostredi);
    }
    close(p[1]);
    return {pid, p[0]};
}

// Reads the pipe until its end, or its first line end when `radek` is set,
// giving up after `limit` (the test then fails).
inline std::string CtiVystup(int fd, bool radek = false,
                             std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::string text;
    const auto konec = std::chrono::steady_clock::now() + limit;
    char c[4096];
    for (;;) {
        const auto zbyva = std::chrono::duration_cast<std::chrono::milliseconds>(
            konec - std::chrono::steady_clock::now());
        if (zbyva.count() <= 0) {
            ADD_FAILURE() << "no " << (radek ? "line" : "end of output")
                          << " from the child within " << limit.count() << " s";
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, int(zbyva.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        const ssize_t n = read(fd, c, radek ? 1 : sizeof c);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(c, size_t(n));
        if (radek && c[0] == '\n') break;
    }
    return text;
}

// Waits for the child's end: its exit status, -1 when it ended otherwise or
// had to be killed because it was still running after `limit` (a failure of
// the test).
inline int PockejNaProces(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (pid <= 0) return -1;
    const auto konec = std::chrono::steady_clock::now() + limit;
    int st = 0;
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > konec) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            ADD_FAILURE() << "child " << pid << " still running after " << limit.count()
                          << " s: killed";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Asks the child to end (SIGTERM) and waits for it as PockejNaProces does.
inline int UkonciProces(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    return PockejNaProces(pid, limit);
}

// Runs a program to its end: exit status (-1 as PockejNaProces) and its
// standard output, with its standard error when `sChybami` is set.
inline std::pair<int, std::string>
VystupProgramu(std::vector<std::string> argv, bool sChybami = false,
               std::chrono::seconds limit = std::chrono::seconds(60)) {
    const ProcesSVystupem p = SpustSVystupem(std::move(argv), sChybami ? "" : "/dev/null");
    if (p.pid <= 0) return {-1, {}};
    std::string out = CtiVystup(p.vystup, false, limit);
    close(p.vystup);
    return {PockejNaProces(p.pid, limit), std::move(out)};
}

} // namespace qxtest
