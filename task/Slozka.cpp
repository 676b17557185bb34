#include "task/Slozka.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
std::string Absolute(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

std::string StripSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}
} // namespace

std::string SlozkaSpustitelneho() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return Absolute(".");
    return StripSlash(exe.parent_path().string());
}

std::string SlozkaKnihovenProgramu() {
    const fs::path slozka = fs::path(SlozkaSpustitelneho()) / QX_KNIHOVNY_Z_PROGRAMU;
    return StripSlash(slozka.lexically_normal().string());
}

std::string SlozkaSouboru(const std::string& cesta) {
    fs::path p(Absolute(cesta));
    return StripSlash(p.parent_path().string());
}

std::string SlozkaProgramu(const std::optional<std::string>& home, const std::string& vychozi) {
    if (home && !home->empty()) return StripSlash(Absolute(*home));
    return vychozi;
}

std::optional<std::string> VyjmiHome(std::vector<std::string>& args, bool* missingValue) {
    std::optional<std::string> home;
    if (missingValue) *missingValue = false;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--home") {
            if (i + 1 >= args.size()) {
                if (missingValue) *missingValue = true;
                continue;
            }
            home = args[++i];
        } else if (a.starts_with("--home=")) {
            home = a.substr(7);
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return home;
}

std::string CestaVeSlozce(const std::string& slozka, const std::string& jmeno) {
    if (slozka.empty()) return jmeno;
    if (slozka.back() == '/') return slozka + jmeno;
    return slozka + "/" + jmeno;
}

std::string SlozkaArchivu(const std::string& slozka, const TCFG& cfg) {
    return cfg.AdresarArchivu.empty() ? slozka : cfg.AdresarArchivu;
}
