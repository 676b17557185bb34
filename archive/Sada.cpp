/*
 * Finds the files of one archive set by listing a folder and keeping the names that start with the
 * prefix and end with the file type. Between those, a part must be a thirteen-character time stamp
 * or a three-digit cycle number. The folder search collects both kinds and keeps the larger list.
 * The one-file search splits a path into folder, stem and type, then runs the folder search with
 * the stem's stamp or number cut off; if that finds nothing, it falls back to a set of just that
 * file.
 */
#include "archive/Sada.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool Cislice(char c) {
    return c >= '0' && c <= '9';
}

bool JsouCislice(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), Cislice);
}

// "yymmdd_hhnnss" at the end of a name stem.
bool KonciCasem(std::string_view kmen) {
    // Thirteen characters are six digits, an underscore and six more digits.
    if (kmen.size() < 13) return false;
    const std::string_view c = kmen.substr(kmen.size() - 13);
    return JsouCislice(c.substr(0, 6)) && c[6] == '_' && JsouCislice(c.substr(7));
}

// The cycle's three-digit number at the end of a name stem.
bool KonciCislem(std::string_view kmen) {
    return kmen.size() >= 3 && JsouCislice(kmen.substr(kmen.size() - 3));
}

bool JeSoubor(const std::string& cesta) {
    struct stat st {};
    return ::stat(cesta.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> Jmena(const std::string& adresar) {
    std::vector<std::string> jmena;
    // An empty folder means the current one; a folder that cannot be opened yields no names, so no
    // set is found.
    DIR* d = ::opendir(adresar.empty() ? "." : adresar.c_str());
    if (!d) return jmena;
    while (const dirent* e = ::readdir(d))
        jmena.emplace_back(e->d_name);
    ::closedir(d);
    // Sorting here is what puts Soubory in name order; "." and ".." are listed too but are too
    // short to pass either test.
    std::sort(jmena.begin(), jmena.end());
    return jmena;
}

} // namespace

TSadaArchivu NajdiSadu(const std::string& adresar, const std::string& prefix,
                       const std::string& pripona) {
    std::string a = adresar;
    if (!a.empty() && a.back() != '/') a += '/';
    std::vector<std::string> cyklus, podleCasu;
    for (const std::string& j : Jmena(a)) {
        // This guarantees that the prefix and the type do not overlap, so the length of stred
        // below cannot underflow.
        if (j.size() < prefix.size() + pripona.size() || j.compare(0, prefix.size(), prefix) != 0 ||
            j.compare(j.size() - pripona.size(), pripona.size(), pripona) != 0)
            continue;
        const std::string_view stred =
            std::string_view(j).substr(prefix.size(), j.size() - prefix.size() - pripona.size());
        // JeSoubor drops folders whose names happen to have the right form.
        if (stred.size() == 13 && KonciCasem(stred) && JeSoubor(a + j))
            podleCasu.push_back(a + j);
        else if (stred.size() == 3 && JsouCislice(stred) && JeSoubor(a + j))
            cyklus.push_back(a + j);
    }
    TSadaArchivu s;
    s.Adresar = a;
    s.Prefix = prefix;
    s.Pripona = pripona;
    // A tie with files present goes to the time-stamped scheme; with no files of either kind the
    // set stays JedenSoubor with an empty list.
    if (podleCasu.size() >= cyklus.size() && !podleCasu.empty()) {
        s.Schema = SchemaSady::PodleCasu;
        s.Soubory = std::move(podleCasu);
    } else if (!cyklus.empty()) {
        s.Schema = SchemaSady::Cyklus;
        s.Soubory = std::move(cyklus);
    }
    return s;
}

TSadaArchivu NajdiSadu(const std::string& soubor) {
    const size_t lomitko = soubor.rfind('/');
    const std::string adresar =
        lomitko == std::string::npos ? std::string() : soubor.substr(0, lomitko + 1);
    const std::string jmeno = lomitko == std::string::npos ? soubor : soubor.substr(lomitko + 1);
    const size_t tecka = jmeno.rfind('.');
    const std::string kmen = tecka == std::string::npos ? jmeno : jmeno.substr(0, tecka);
    const std::string pripona = tecka == std::string::npos ? std::string() : jmeno.substr(tecka);

    TSadaArchivu s;
    if (KonciCasem(kmen)) {
        // For example, "d/LOG240101_120000.csv" gives the prefix "LOG" and the type ".csv".
        s = NajdiSadu(adresar, kmen.substr(0, kmen.size() - 13), pripona);
        // If the other scheme had more files, the result is dropped, because the given file is not
        // part of the winning list.
        if (s.Schema != SchemaSady::PodleCasu) s = {};
    } else if (KonciCislem(kmen)) {
        s = NajdiSadu(adresar, kmen.substr(0, kmen.size() - 3), pripona);
        if (s.Schema != SchemaSady::Cyklus) s = {};
    }
    // A path that is not a regular file gives an empty list; Prefix stays empty here.
    if (s.Soubory.empty()) {
        s = {};
        s.Adresar = adresar;
        s.Pripona = pripona;
        if (JeSoubor(soubor)) s.Soubory.push_back(soubor);
    }
    return s;
}
