// qxsim: RS-485 measuring modules on a pseudo-terminal, for trying the
// program and its tests without hardware.
//
//   qxsim [--config FILE] [--link PATH] [ITEM...]
//
// Prints the terminal's path on the first line of standard output (point a
// "COM<n>" key of section "Sériové porty" at it, or use --link to make a
// fixed name), then answers until SIGINT or SIGTERM. Lines typed on standard
// input are further configuration items ("clear" starts over). The items are
// described in tools/sim/Simulator.h; for example:
//
//   qxsim module=5,format=float32,value=21.5 module=6,format=uint32,source=counter
//         fault=6,kind=crc,after=2,count=1 line=9600

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

#include <unistd.h>

#include "tools/sim/Konfigurace.h"
#include "tools/sim/Simulator.h"

namespace {

void Usage() {
    std::fputs(
        "Usage: qxsim [--config FILE] [--link PATH] [ITEM...]\n"
        "Items: "
        "module=A[,perif=P][,format=uint32|float32|bool32][,source=const|ramp|sine|counter|bits]\n"
        "              [,value=V][,step=D][,amp=M][,period=T][,decimals=N][,rotate=R][,status=B]\n"
        "       "
        "fault=A|*,kind=silence|garbage|falsestart|crc|truncated|late|error[,n=N][,count=C][,after="
        "S]\n"
        "       line=BAUD   clear\n",
        stderr);
}

} // namespace

int main(int argc, char** argv) {
    std::string text;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        }
        if (a == "--config" || a == "--link") {
            if (i + 1 >= argc) {
                Usage();
                return 1;
            }
            const std::string v = argv[++i];
            if (a == "--link") {
                link = v;
                continue;
            }
            if (!qxsim::AppendConfigFile(v, text)) {
                std::fprintf(stderr, "qxsim: cannot read %s\n", v.c_str());
                return 1;
            }
        } else {
            text += a;
            text += '\n';
        }
    }
    qxsim::Config cfg;
    std::string error;
    if (!qxsim::ParseConfig(text, cfg, &error)) {
        std::fprintf(stderr, "qxsim: %s\n", error.c_str());
        return 1;
    }

    // Signals are taken by sigwait below, in no other thread.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    qxsim::Simulator sim(cfg);
    qxsim::PtyServer server(sim);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "qxsim: %s\n", error.c_str());
        return 1;
    }
    if (!link.empty()) {
        (void)::unlink(link.c_str());
        if (::symlink(server.Path().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "qxsim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", server.Path().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "qxsim: %zu module(s), %zu fault(s) on %s\n", cfg.modules.size(),
                 cfg.faults.size(), server.Path().c_str());

    // Further items from standard input, one line at a time.
    std::thread([&sim] {
        std::string line;
        while (std::getline(std::cin, line)) {
            qxsim::Config c = sim.Configuration();
            std::string err;
            if (qxsim::ParseConfig(line, c, &err)) {
                std::fprintf(stderr, "qxsim: %zu module(s), %zu fault(s)\n", c.modules.size(),
                             c.faults.size());
                sim.Configure(std::move(c));
            } else {
                std::fprintf(stderr, "qxsim: %s\n", err.c_str());
            }
        }
    }).detach();

    int sig = 0;
    sigwait(&stop, &sig);
    server.Stop();
    if (!link.empty()) (void)::unlink(link.c_str());
    std::_Exit(0);
}
