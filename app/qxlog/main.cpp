// qxlog: the headless companion of the desktop program; uses only the core.
#include "app/qxlog/Prikazy.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: qxlog COMMAND [options] [--home DIR]\n"
    "\n"
    "Commands:\n"
    "  show TASK                 print the task as the program loads it\n"
    "  read TASK [--channel K] [--repeat N] [--journal]\n"
    "                            read the task's channels once and show each reply;\n"
    "                            --journal adds the interface's journal\n"
    "  run TASK [--samples N] [--seconds S] [--yes|--append] [--data DIR]\n"
    "           [--mqtt mqtt[s]://[user@]host[:port]/prefix] [--mqtt-ca FILE] [--mqtt-queue N]\n"
    "           [--web [ADDRESS:]PORT [--web-cert FILE --web-key FILE --web-password-file FILE]]\n"
    "                            run a measurement with archiving until it ends;\n"
    "                            an existing archive file is overwritten with --yes,\n"
    "                            continued with --append (a DBF only when its fields\n"
    "                            match);\n"
    "                            --mqtt publishes the samples (password from\n"
    "                            QX_MQTT_PASSWORD) instead of the task's [MQTT];\n"
    "                            --web serves a read-only page of the run (PORT alone:\n"
    "                            127.0.0.1; any other address needs TLS and a password)\n"
    "  scan TASK [--from A] [--to B] [--perif P]\n"
    "                            read every address A..B (0..255) once at peripheral P\n"
    "                            (0) and list those that answered: address, status\n"
    "                            and data bytes\n"
    "  ports [DEVICE]            the serial devices present, the COM mapping of the\n"
    "                            settings file and the FTDI devices of the FTD2XX\n"
    "                            library, opening none; DEVICE: its RS-485 mode\n"
    "  web-password              read a password (standard input or the terminal) and\n"
    "                            print the salted hash --web-password-file takes\n"
    "  --help                    this text\n"
    "  --version                 the program version\n"
    "\n"
    "--home DIR sets the program folder (settings file, task files, default archive\n"
    "folder); without it, the folder of TASK is used.\n"
    "\n"
    "Exit status:\n"
    "  0   done (read: every read succeeded; run: every sample was written)\n"
    "  1   wrong command line\n"
    "  2   the task could not be loaded or the interface opened (run: the interface\n"
    "      could not be opened or set; it may come back; or the page could not be\n"
    "      served as asked)\n"
    "  3   read: some reads failed; scan: no module answered\n"
    "  4   run: some samples could not be written to the archive\n"
    "  78  run: the task, its archive folder or file or its settings cannot serve as\n"
    "      they are (a restart does not mend it)\n"
    "  130 run: a second Ctrl+C, SIGTERM or SIGHUP ended it without waiting for a\n"
    "      module that held the bus (after the archive write under way)\n";

struct Command {
    std::string_view name;
    int (*run)(const QxlogArgs&);
};

constexpr Command kCommands[] = {
    {"show", CmdShow},
    {"read", CmdRead},
    {"run", CmdRun},
    {"scan", CmdScan},
    {"ports", CmdPorts},
    {"web-password", CmdWebPassword},
};

} // namespace

int main(int argc, char** argv) {
    QxlogArgs args;
    std::optional<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--home") {
            if (i + 1 >= argc) {
                std::fputs("qxlog: --home needs a folder\n", stderr);
                return ExitUsage;
            }
            args.home = argv[++i];
        } else if (a.starts_with("--home=")) {
            args.home = std::string(a.substr(7));
        } else if (!command && (a == "--help" || a == "-h")) {
            std::fputs(kUsage, stdout);
            return ExitOk;
        } else if (!command && a == "--version") {
            std::puts("qxlog " QX_VERZE);
            return ExitOk;
        } else if (!command) {
            command = std::string(a);
        } else {
            args.words.emplace_back(a);
        }
    }
    if (!command) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    for (const Command& c : kCommands)
        if (c.name == *command) return c.run(args);
    std::fprintf(stderr, "qxlog: unknown command \"%s\"; see qxlog --help\n", command->c_str());
    return ExitUsage;
}
