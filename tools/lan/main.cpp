// qxsim-lan: the QX-3870U LAN converter emulator with modules behind it.
//
//   qxsim-lan [--config FILE] [ITEM ...]
//
// Items as in the module simulator, plus lanfault=... and port=P (see
// LanPrevodnik.h). Binds 127.0.0.1, prints "port N" on the first line of its
// output and answers until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include <unistd.h>

#include "tools/lan/LanPrevodnik.h"
#include "tools/sim/Konfigurace.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::puts("usage: qxsim-lan [--config FILE] [ITEM ...]\n"
                      "  module=A,...   a module (as qxsim)\n"
                      "  fault=A,...    a module fault (as qxsim)\n"
                      "  lanfault=KIND[,module=A][,n=N][,count=C][,after=S]\n"
                      "                 silence previous check lowercase nonhex code noident\n"
                      "  port=P         UDP port on 127.0.0.1 (default 0: any free)");
            return 0;
        }
        if (a == "--config") {
            if (i + 1 >= argc) {
                std::fputs("qxsim-lan: --config needs a file\n", stderr);
                return 1;
            }
            if (!qxsim::AppendConfigFile(argv[++i], text)) {
                std::fprintf(stderr, "qxsim-lan: cannot read %s\n", argv[i]);
                return 1;
            }
        } else {
            text += a;
            text += '\n';
        }
    }
    qxsim::LanConfig cfg;
    std::string error;
    if (!qxsim::ParseLanConfig(text, cfg, &error)) {
        std::fprintf(stderr, "qxsim-lan: %s\n", error.c_str());
        return 1;
    }
    qxsim::Simulator sim(cfg.modules);
    qxsim::LanConverter converter(sim);
    converter.SetFaults(cfg.faults);
    if (!converter.Start(cfg.port, &error)) {
        std::fprintf(stderr, "qxsim-lan: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("port %u\n", static_cast<unsigned>(converter.Port()));
    std::fflush(stdout);
    while (!g_stop)
        pause();
    converter.Stop();
    return 0;
}
