#pragma once
// The web page's password: kept as one line of a file, a salted hash in the
// form of crypt(3) (yescrypt where the C library has it, else SHA-512), made
// by `qxlog web-password`. The password itself is never stored.

#include <optional>
#include <string>
#include <string_view>

// A new salted hash of `heslo`; empty when the C library cannot make one.
std::string HashHesla(std::string_view heslo);

// Whether `heslo` gives `hash` (compared in constant time).
bool OverHeslo(const std::string& hash, std::string_view heslo);

// The hash from a password file: its first line, which must look like one.
// Nothing and a message naming the file when it cannot be read or holds
// something else.
std::optional<std::string> CtiSouborHesla(const std::string& cesta, std::string& chyba);
