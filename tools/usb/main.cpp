// qxsim-usb: the USB-3870 converter with modules behind it, on a
// pseudo-terminal, as the kernel's FTDI driver shows a real one.
//
//   qxsim-usb [--config FILE] [--link PATH] [--tree DIR] [--serial S] [ITEM...]
//
// Prints the terminal's path on the first line of its output and answers
// until SIGINT or SIGTERM. --link keeps a link at PATH pointing at the
// terminal (also after a replug fault). --tree builds DIR/sys and DIR/dev
// with the converter as ttyUSB0 (serial number S, default QX000001): run a
// program with QX_SYSFS=DIR/sys QX_DEV=DIR/dev and the library on the
// kernel's FTDI driver finds it there. Items: the module simulator's (see
// qxsim) and usbfault=... (tools/usb/UsbPrevodnik.h).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>

#include <unistd.h>

#include "tools/sim/Konfigurace.h"
#include "tools/usb/UsbPrevodnik.h"
#include "tools/usb/UsbStrom.h"

namespace {

void Usage() {
    std::fputs(
        "usage: qxsim-usb [--config FILE] [--link PATH] [--tree DIR] [--serial S] [ITEM ...]\n"
        "  module=A,...   a module (as qxsim)\n"
        "  fault=A,...    a module fault (as qxsim)\n"
        "  line=BAUD      line time emulation (as qxsim)\n"
        "  usbfault=KIND[,on=ident|order|any][,n=N][,count=C][,after=S]\n"
        "                 silent short slow number header payload replug stale tail\n",
        stderr);
}

bool Relink(const std::string& link, const std::string& terminal) {
    (void)::unlink(link.c_str());
    return ::symlink(terminal.c_str(), link.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string text, link, tree_root, serial = "QX000001";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        }
        if (a == "--config" || a == "--link" || a == "--tree" || a == "--serial") {
            if (i + 1 >= argc) {
                Usage();
                return 1;
            }
            const std::string v = argv[++i];
            if (a == "--link") {
                link = v;
            } else if (a == "--tree") {
                tree_root = v;
            } else if (a == "--serial") {
                serial = v;
            } else if (!qxsim::AppendConfigFile(v, text)) {
                std::fprintf(stderr, "qxsim-usb: cannot read %s\n", v.c_str());
                return 1;
            }
        } else {
            text += a;
            text += '\n';
        }
    }
    qxsim::Config modules;
    std::vector<qxsim::UsbFault> faults;
    std::string error;
    if (!qxsim::ParseUsbConfig(text, modules, faults, {}, &error)) {
        std::fprintf(stderr, "qxsim-usb: %s\n", error.c_str());
        return 1;
    }

    // Signals are taken by sigwait below, in no other thread.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    qxsim::Simulator sim(modules);
    qxsim::UsbPtyConverter converter(sim, faults);
    std::unique_ptr<qxsim::UsbTree> tree;
    if (!tree_root.empty()) tree = std::make_unique<qxsim::UsbTree>(tree_root);
    // A replugged converter comes back on a new terminal.
    converter.OnReplug([&](const std::string& terminal) {
        if (!link.empty()) (void)Relink(link, terminal);
        if (tree) (void)tree->Relink(0, terminal);
    });
    if (!converter.Plug(&error)) {
        std::fprintf(stderr, "qxsim-usb: %s\n", error.c_str());
        return 1;
    }
    const std::string path = converter.Path();
    if (!link.empty() && !Relink(link, path)) {
        std::fprintf(stderr, "qxsim-usb: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }
    if (tree) {
        qxsim::UsbSerialDevice device;
        device.serial = serial;
        if (!tree->Plug(0, device, path, &error)) {
            std::fprintf(stderr, "qxsim-usb: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "qxsim-usb: QX_SYSFS=%s QX_DEV=%s\n", tree->Sysfs().c_str(),
                     tree->Dev().c_str());
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "qxsim-usb: USB-3870 with %zu module(s), %zu fault(s) on %s\n",
                 modules.modules.size(), modules.faults.size() + faults.size(), path.c_str());

    int sig = 0;
    sigwait(&stop, &sig);
    converter.Unplug();
    if (tree) tree->Unplug(0);
    if (!link.empty()) (void)::unlink(link.c_str());
    return 0;
}
