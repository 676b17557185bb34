/*
 * Makes and checks crypt(3) password hashes and reads a stored hash from a password file.
 * HashHesla tries yescrypt, then SHA-512 salts. OverHeslo rehashes with the stored hash as the
 * setting and compares every byte. CtiSouborHesla accepts the file's first line only when it looks
 * like such a hash.
 */
#include "web/Heslo.h"

#include <crypt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

std::string HashHesla(std::string_view heslo) {
    const std::string h(heslo);
    // crypt_data is large, so it goes on the heap; it is zeroed before each crypt_r.
    auto data = std::make_unique<crypt_data>();
    // The salt from the system's random source (a null `rbytes`).
    for (const char* druh : {"$y$", "$6$"}) {
        char sul[CRYPT_GENSALT_OUTPUT_SIZE];
        // A cost of 0 asks for the method's default; a prefix the library cannot salt moves on to
        // the next method.
        if (crypt_gensalt_rn(druh, 0, nullptr, 0, sul, sizeof sul) == nullptr) continue;
        std::memset(data.get(), 0, sizeof(crypt_data));
        const char* vysledek = crypt_r(h.c_str(), sul, data.get());
        // Only a result starting with '$' counts as a hash; anything else is taken as failure.
        if (vysledek && vysledek[0] == '$') return vysledek;
    }
    return {};
}

bool OverHeslo(const std::string& hash, std::string_view heslo) {
    if (hash.empty() || hash[0] != '$') return false;
    const std::string h(heslo);
    auto data = std::make_unique<crypt_data>();
    // The stored hash serves as the setting, so its method, parameters and salt are reused for the
    // check.
    const char* vysledek = crypt_r(h.c_str(), hash.c_str(), data.get());
    if (vysledek == nullptr || vysledek[0] != '$') return false;
    const size_t n = std::strlen(vysledek);
    if (n != hash.size()) return false;
    unsigned char rozdil = 0;
    // Every byte is XORed into one accumulator with no early exit, so the time does not depend on
    // where a difference lies.
    for (size_t i = 0; i < n; ++i)
        rozdil |= static_cast<unsigned char>(vysledek[i] ^ hash[i]);
    return rozdil == 0;
}

std::optional<std::string> CtiSouborHesla(const std::string& cesta, std::string& chyba) {
    std::ifstream f(cesta);
    if (!f) {
        chyba = "cannot read the password file " + cesta + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string radek;
    std::getline(f, radek);
    // Trailing carriage returns and spaces are trimmed, so a file saved with CRLF line ends still
    // reads.
    while (!radek.empty() && (radek.back() == '\r' || radek.back() == ' '))
        radek.pop_back();
    // "$id$[params$]salt$hash" with no spaces: the form crypt(3) gives.
    const bool tvar = radek.size() > 10 && radek[0] == '$' &&
                      radek.find_first_of(" \t") == std::string::npos &&
                      std::count(radek.begin(), radek.end(), '$') >= 3;
    // Example: "$6$salt$hashtext" passes (over 10 characters, three '$', no blanks); a plain
    // password or an empty file fails.
    if (!tvar) {
        chyba = "the password file " + cesta +
                " holds no password hash; make it with: qxlog web-password > " + cesta;
        return std::nullopt;
    }
    return radek;
}
