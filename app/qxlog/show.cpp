/*
 * Implements show only as an error message and a failure exit.
 */
#include "app/qxlog/Prikazy.h"

#include <cstdio>

int CmdShow(const QxlogArgs&) {
    std::fputs("qxlog: the show command is not built yet\n", stderr);
    return ExitFailed;
}
