#pragma once
// Runs the independent Python reader (dbfread, csv module) on an archive file
// and checks the structure a reader that trusts the header would rely on.

#include <gtest/gtest.h>

#include "Pomocnik.h"

#ifndef QX_CTI_ARCHIV
#error "QX_CTI_ARCHIV must name tests/archive/cti_archiv.py"
#endif

inline constexpr const char* kPython = "/usr/bin/python3";

// Output lines of the reader, or nothing with *ok false when it failed.
inline std::vector<std::string> ReaderDump(const std::string& kind, const std::string& path,
                                           bool* ok) {
    std::vector<std::string> lines;
    const auto [status, out] = qxtest::VystupProgramu({kPython, QX_CTI_ARCHIV, kind, path});
    *ok = status == 0;
    size_t b = 0;
    while (b < out.size()) {
        size_t e = out.find('\n', b);
        if (e == std::string::npos) e = out.size();
        lines.push_back(out.substr(b, e - b));
        b = e + 1;
    }
    return lines;
}

// Whether the Python side is there at all; the readers come from Debian's
// python3 and python3-dbfread, which scripts/setup installs. A test that
// needs them fails without them: a reader that was never run proves nothing.
inline bool ReadersAvailable() {
    return qxtest::VystupProgramu({kPython, "-c", "import csv, dbfread"}).first == 0;
}
inline constexpr const char* kReadersMissing =
    "/usr/bin/python3 with dbfread (python3-dbfread) is not installed: run scripts/setup";

// A table that readers trusting the header can read: whole records, the end
// mark last, and a count that matches the data.
inline void ExpectSoundTable(const std::string& bytes) {
    ASSERT_GE(bytes.size(), 34u);
    const size_t h =
        static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    const size_t r =
        static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
    const uint32_t count = static_cast<unsigned char>(bytes[4]) |
                           (static_cast<unsigned char>(bytes[5]) << 8) |
                           (static_cast<unsigned char>(bytes[6]) << 16) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[7])) << 24);
    ASSERT_GE(bytes.size(), h + 1);
    EXPECT_EQ((bytes.size() - h - 1) % r, 0u) << "torn record";
    EXPECT_EQ(count, (bytes.size() - h - 1) / r) << "header count disagrees with the data";
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes[h - 1], '\x0D');
}
