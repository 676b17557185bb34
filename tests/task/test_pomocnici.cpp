// The tests' own helpers where a fault would hide others: a child that
// hangs, a temporary folder that cannot be made.
#include "TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>

namespace {

TEST(PomocniciTestu, AHungChildFailsItsTestAtTheLimitAndIsGone) {
    pid_t pid = -1;
    int status = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            pid = qxtest::SpustProces({"/bin/sleep", "60"}, "/dev/null");
            status = qxtest::PockejNaProces(pid, std::chrono::seconds(1));
        },
        "still running after 1 s");
    EXPECT_EQ(status, -1);
    EXPECT_NE(::kill(pid, 0), 0) << "the child outlived its limit";
    // A child that ends in time is no failure.
    EXPECT_EQ(qxtest::PockejNaProces(qxtest::SpustProces({"/bin/sh", "-c", "exit 3"}, "/dev/null")),
              3);
    EXPECT_EQ(qxtest::VystupProgramu({"/bin/echo", "ahoj"}),
              (std::pair<int, std::string>{0, "ahoj\n"}));
}

TEST(PomocniciTestu, ATemporaryFolderThatCannotBeMadeFailsTheTest) {
    const char* stary = std::getenv("TMPDIR");
    const std::string puvodni = stary ? stary : "";
    ::setenv("TMPDIR", "/nonexistent/qx", 1);
    EXPECT_THROW(TempDir d, std::system_error);
    EXPECT_THROW(qxtest::NovaDocasnaSlozka("qx_"), std::system_error);
    if (stary)
        ::setenv("TMPDIR", puvodni.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    TempDir d;
    EXPECT_FALSE(d.path().empty());
    EXPECT_TRUE(std::filesystem::is_directory(d.path()));
}

} // namespace
