#include "app/qxlog/Prikazy.h"

#include <cstdio>

int CmdRead(const QxlogArgs&) {
    std::fputs("qxlog: the read command is not built yet\n", stderr);
    return ExitFailed;
}
