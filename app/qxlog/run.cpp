#include "app/qxlog/Prikazy.h"

#include <cstdio>

int CmdRun(const QxlogArgs&) {
    std::fputs("qxlog: the run command is not built yet\n", stderr);
    return ExitFailed;
}
