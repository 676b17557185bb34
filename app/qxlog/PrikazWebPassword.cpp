// qxlog web-password: the line a --web-password-file holds. The password is
// read from the terminal (twice, without echo) or from standard input, never
// from the command line, where other users and the shell's history see it.
#include "app/qxlog/Prikazy.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "app/qxlog/Systemd.h"
#include "web/Heslo.h"

namespace {

// Reads one line into `radek`, false at end of input. Off a terminal it is a plain getline with no
// prompt. On a terminal the prompt goes to stderr, so stdout holds only the hash. Echo is turned
// off with TCSAFLUSH, which also drops pending typed input, and the old settings come back even
// when the read fails. The newline is printed because the Enter was not echoed.
bool CtiRadek(std::string& radek, bool terminal, const char* vyzva) {
    if (!terminal) return static_cast<bool>(std::getline(std::cin, radek));
    std::fputs(vyzva, stderr);
    termios puvodni{};
    tcgetattr(STDIN_FILENO, &puvodni);
    termios bez = puvodni;
    bez.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &bez);
    const bool ok = static_cast<bool>(std::getline(std::cin, radek));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &puvodni);
    std::fputs("\n", stderr);
    return ok;
}

} // namespace

int CmdWebPassword(const QxlogArgs& args) {
    if (!args.words.empty()) {
        std::fprintf(stderr,
                     "%sUsage: qxlog web-password > FILE   (the password from the terminal or "
                     "standard input)\n",
                     Predpona(Priorita::Chyba));
        return ExitUsage;
    }
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::string heslo, znovu;
    if (!CtiRadek(heslo, terminal, "Password: ")) {
        std::fprintf(stderr, "%sqxlog: no password given\n", Predpona(Priorita::Chyba));
        return ExitUsage;
    }
    // A CRLF line, as from a file made on Windows, would otherwise keep the CR in the password.
    if (!heslo.empty() && heslo.back() == '\r') heslo.pop_back();
    // Piped input is read once; on a terminal an end of input at "Again: " counts as differing.
    if (terminal && (!CtiRadek(znovu, true, "Again: ") || znovu != heslo)) {
        std::fprintf(stderr, "%sqxlog: the passwords differ\n", Predpona(Priorita::Chyba));
        return ExitUsage;
    }
    // size() counts bytes, so four two-byte UTF-8 characters pass.
    if (heslo.size() < 8) {
        std::fprintf(stderr, "%sqxlog: a password of at least 8 characters, please\n",
                     Predpona(Priorita::Chyba));
        return ExitUsage;
    }
    const std::string hash = HashHesla(heslo);
    if (hash.empty()) {
        std::fprintf(stderr, "%sqxlog: the C library made no password hash\n",
                     Predpona(Priorita::Chyba));
        return ExitFailed;
    }
    // The hash alone goes to stdout, so "> FILE" holds just that line.
    std::printf("%s\n", hash.c_str());
    return ExitOk;
}
