#pragma once
// Tests that start a program (qxlog, a simulator) as its own process: a
// fresh folder per test, the child's start with its output in files, and
// the wait for its end with a limit past which it is killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// Starts argv[0] with `argv`: standard input from /dev/null, standard error
// into `err_path`, standard output into `out_path` (/dev/null when empty),
// LC_ALL=C and the variables of `prostredi` set. Returns the child's id.
inline pid_t SpustProces(std::vector<std::string> argv, const std::string& err_path,
                         const std::string& out_path = {},
                         const std::vector<std::pair<std::string, std::string>>& prostredi = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        const int out = out_path.empty()
                            ? ::open("/dev/null", O_WRONLY)
                            : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) dup2(out, 1);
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
        _exit(127);
    }
    return pid;
}

// Waits for the child's end: its exit status, -1 when it ended otherwise or
// had to be killed because it was still running after `limit`.
inline int PockejNaProces(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto konec = std::chrono::steady_clock::now() + limit;
    int st = 0;
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > konec) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace qxtest
