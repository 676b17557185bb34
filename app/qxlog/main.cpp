// qxlog: the headless companion of the desktop program; uses only the core.
#include "Pouziti.h"
#include "app/qxlog/Prikazy.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// One entry per subcommand: the word typed after the options, and the handler that receives the
// parsed arguments and returns the exit code.
struct Command {
    std::string_view name;
    int (*run)(const QxlogArgs&);
};

// Searched in order with exact, case-sensitive matching.
constexpr Command kCommands[] = {
    {"show", CmdShow}, {"read", CmdRead},   {"run", CmdRun},
    {"scan", CmdScan}, {"ports", CmdPorts}, {"web-password", CmdWebPassword},
};

} // namespace

int main(int argc, char** argv) {
    QxlogArgs args;
    std::optional<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // --home is taken anywhere on the line, before or after the command and in either form; a
        // later one replaces an earlier one.
        if (a == "--home") {
            if (i + 1 >= argc) {
                std::fputs("qxlog: --home needs a folder\n", stderr);
                return ExitUsage;
            }
            args.home = argv[++i];
        } else if (a.starts_with("--home=")) {
            args.home = std::string(a.substr(7));
        } else if (!command && (a == "--help" || a == "-h")) {
            std::fputs(kPouziti, stdout);
            return ExitOk;
        } else if (!command && a == "--version") {
            std::puts("qxlog " QX_VERZE);
            return ExitOk;
        } else if (!command) {
            // The first other word is the command, and every word after it goes to the command.
            command = std::string(a);
        } else {
            args.words.emplace_back(a);
        }
    }
    if (!command) {
        std::fputs(kPouziti, stderr);
        return ExitUsage;
    }
    for (const Command& c : kCommands)
        if (c.name == *command) return c.run(args);
    std::fprintf(stderr, "qxlog: unknown command \"%s\"; see qxlog --help\n", command->c_str());
    return ExitUsage;
}
