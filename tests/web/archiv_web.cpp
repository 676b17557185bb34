// qx_web_archiv PATH ROWS: an archive shaped like a plant's (tests/web/ArchivWeb.h)
// for the browser test's archive chart.
#include <cstdio>
#include <cstdlib>

#include "tests/web/ArchivWeb.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: qx_web_archiv PATH ROWS\n", stderr);
        return 1;
    }
    return qxtest::UlozArchivWeb(argv[1], size_t(std::strtoull(argv[2], nullptr, 10))) ? 0 : 1;
}
