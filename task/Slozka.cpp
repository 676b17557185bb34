/*
 * Resolves the folders the programs work in: the executable's folder from the /proc/self/exe link,
 * the library and data folders relative to it, the desktop program's folder and a task's archive
 * folder. Folder results pass through StripSlash, so none ends in a separator except the root "/".
 * Beside these sit a helper that takes a valued option out of an argument list and one that
 * refreshes a file copy through a temporary renamed over the target.
 */
#include "task/Slozka.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// On an error from fs::absolute the path comes back as given; otherwise lexically_normal folds "."
// and ".." parts, e.g. "/a/./b/../c" becomes "/a/c".
std::string Absolute(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

// The size check keeps the root: "/" stays "/", while "/a/b//" becomes "/a/b".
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
    // lexically_normal resolves any ".." in the appended part on paper only, so the result need
    // not exist.
    const fs::path slozka = fs::path(SlozkaSpustitelneho()) / QX_KNIHOVNY_Z_PROGRAMU;
    return StripSlash(slozka.lexically_normal().string());
}

std::string SlozkaDatProgramu() {
    const fs::path slozka = fs::path(SlozkaSpustitelneho()) / QX_DATA_Z_PROGRAMU;
    return StripSlash(slozka.lexically_normal().string());
}

bool ObnovKopii(const std::string& zdroj, const std::string& cil) {
    std::error_code ec;
    // A missing source counts as success. An existing target of equal size and not older is
    // current and is left alone.
    if (!fs::is_regular_file(zdroj, ec)) return true;
    if (fs::is_regular_file(cil, ec) && fs::file_size(cil, ec) == fs::file_size(zdroj, ec) &&
        fs::last_write_time(cil, ec) >= fs::last_write_time(zdroj, ec))
        return true;
    // Beside the target first, then renamed over it: a reader never sees half a file.
    const std::string docasny = cil + ".novy";
    // overwrite_existing replaces a ".novy" left over from an earlier failed run.
    if (!fs::copy_file(zdroj, docasny, fs::copy_options::overwrite_existing, ec)) return false;
    fs::rename(docasny, cil, ec);
    if (!ec) return true;
    // After a failed rename the temporary is removed; the old target is untouched.
    fs::remove(docasny, ec);
    return false;
}

std::string SlozkaSouboru(const std::string& cesta) {
    fs::path p(Absolute(cesta));
    return StripSlash(p.parent_path().string());
}

std::string SlozkaProgramu(const std::optional<std::string>& home, const std::string& vychozi) {
    // An empty --home value counts as absent, and the fallback is used.
    if (home && !home->empty()) return StripSlash(Absolute(*home));
    return vychozi;
}

// Rebuilds the list without every occurrence of the option and its value; each later occurrence
// overwrites hodnota. E.g. {"a","--home","x","--home=y","b"} leaves {"a","b"} and returns "y".
std::optional<std::string> VyjmiVolbu(std::vector<std::string>& args, const std::string& volba,
                                      bool* missingValue) {
    std::optional<std::string> hodnota;
    if (missingValue) *missingValue = false;
    const std::string sRovnitkem = volba + "=";
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == volba) {
            // A bare option as the last argument is dropped and flags the missing value, but any
            // earlier value is kept.
            if (i + 1 >= args.size()) {
                if (missingValue) *missingValue = true;
                continue;
            }
            // The next argument is the value whatever it looks like, even another option; the
            // pre-increment skips it.
            hodnota = args[++i];
        } else if (a.starts_with(sRovnitkem)) {
            hodnota = a.substr(sRovnitkem.size());
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return hodnota;
}

std::optional<std::string> VyjmiHome(std::vector<std::string>& args, bool* missingValue) {
    return VyjmiVolbu(args, "--home", missingValue);
}

std::string CestaVeSlozce(const std::string& slozka, const std::string& jmeno) {
    // An empty folder gives the bare name.
    if (slozka.empty()) return jmeno;
    if (slozka.back() == '/') return slozka + jmeno;
    return slozka + "/" + jmeno;
}

std::optional<std::string> SlozkaArchivu(const std::string& slozka, const TCFG& cfg) {
    const std::string& a = cfg.AdresarArchivu;
    if (a.empty()) return slozka;
    const bool disk = a.size() >= 2 && a[1] == ':' &&
                      ((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z'));
    const bool sit = a.starts_with("\\\\");
    if (disk || sit) return std::nullopt;
    std::string s = a;
    for (char& c : s)
        if (c == '\\') c = '/';
    // Backslashes are now slashes, e.g. "arch\den" becomes "arch/den". s is not empty here, so
    // front() is valid.
    if (s.front() == '/') return s;
    return CestaVeSlozce(slozka, s);
}

namespace {
// Whether `cesta` is `slozka` or lies inside it, after resolving links.
bool Uvnitr(const std::string& cesta, const std::string& slozka) {
    // weakly_canonical resolves links and ".." in the existing part of each path. Every folder
    // component must equal the path's component at the same place, so "/b/x/bin" lies inside
    // "/b/x" but "/b/xy" does not.
    if (slozka.empty()) return false;
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(cesta, ec);
    const fs::path s = fs::weakly_canonical(slozka, ec);
    auto ci = c.begin();
    for (auto si = s.begin(); si != s.end(); ++si, ++ci) {
        if (si->empty()) continue; // a trailing separator
        if (ci == c.end() || *ci != *si) return false;
    }
    return true;
}
} // namespace

TSlozkaProgramu SlozkaProgramuDesktopu(const std::optional<std::string>& home,
                                       const std::string& slozkaSpustitelneho,
                                       const std::string& slozkaSestaveni, const char* xdgDataHome,
                                       const char* domov) {
    // Precedence: --home, a settings file beside the executable, the build tree, then the XDG data
    // folder.
    if (home && !home->empty()) return {SlozkaProgramu(home, {}), DruhSlozky::Home};
    std::error_code ec;
    if (fs::exists(CestaVeSlozce(slozkaSpustitelneho, "QX_datalogger.ini"), ec))
        return {slozkaSpustitelneho, DruhSlozky::Prenosna};
    if (Uvnitr(slozkaSpustitelneho, slozkaSestaveni))
        return {slozkaSpustitelneho, DruhSlozky::Sestaveni};
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    std::string data;
    if (xdgDataHome && *xdgDataHome == '/')
        data = xdgDataHome;
    else
        data = std::string(domov && *domov ? domov : ".") + "/.local/share";
    // A trailing separator of the environment value is dropped, so "/d/" joins as
    // "/d/qx-datalogger".
    return {StripSlash(data) + "/qx-datalogger", DruhSlozky::Instalace};
}

const char* PopisDruhuSlozky(DruhSlozky d) {
    switch (d) {
    case DruhSlozky::Home:
        return "--home";
    case DruhSlozky::Prenosna:
        return "portable: QX_datalogger.ini beside the executable";
    case DruhSlozky::Sestaveni:
        return "build tree";
    case DruhSlozky::Instalace:
        return "installed";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "";
}
