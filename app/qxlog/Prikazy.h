#pragma once
// The commands of qxlog. Each gets the words after its name, with "--home DIR"
// already taken out, and returns the process exit status.

#include <optional>
#include <string>
#include <vector>

struct QxlogArgs {
    std::vector<std::string> words;  // after the command name
    std::optional<std::string> home; // --home DIR, anywhere on the line
};

// Exit statuses shared by the commands.
enum : int {
    ExitOk = 0,
    ExitUsage = 1,
    ExitFailed = 2,          // cannot load, cannot open, cannot start
    ExitSomeReadsFailed = 3, // read: some reads failed; scan: no module answered
    ExitWritesFailed = 4,    // run: some samples could not be written to the archive
    // run: the task, its archive folder or file or its settings cannot serve
    // as they are; no restart mends it (EX_CONFIG of sysexits.h, which the
    // unit's RestartPreventExitStatus names).
    ExitConfig = 78,
    ExitBezCekani = 130, // run: a second signal ended it without waiting for the module
};

int CmdShow(const QxlogArgs& args);
int CmdRead(const QxlogArgs& args);
int CmdRun(const QxlogArgs& args);
int CmdScan(const QxlogArgs& args);
int CmdPorts(const QxlogArgs& args);
int CmdWebPassword(const QxlogArgs& args);
