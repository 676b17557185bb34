#include "archive/Nedokoncene.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "archive/Archiv.h"
#include "archive/Synchronizace.h"
#include "archive/TvarDBF.h"
#include "task/Soubory.h"

namespace {

std::string CtiSoubor(const std::string& cesta) {
    std::ifstream f(cesta, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Whole samples in a leftover, and whether it may be put in place as it is.
uint32_t VzorkuNedokonceneho(const std::string& cesta, const TArchivDat& a, bool dbf, bool* cely) {
    const std::string b = CtiSoubor(cesta);
    *cely = false;
    if (dbf) {
        if (b.size() < tvar_dbf::DelkaHlavy || !PoleDBFOdpovidaji(cesta, a)) return 0;
        auto le = [&b](size_t od, size_t n) { return tvar_dbf::CtiLe(b.data() + od, n); };
        const size_t hlavicka = le(tvar_dbf::PolohaDelkyHlavicky, 2),
                     delka = le(tvar_dbf::PolohaDelkyZaznamu, 2);
        if (delka == 0 || b.size() < hlavicka) return 0;
        // The header counts synced records; whole ones only.
        const uint32_t vzorku = std::min<uint32_t>(
            le(tvar_dbf::PolohaPoctu, 4), static_cast<uint32_t>((b.size() - hlavicka) / delka));
        *cely = vzorku > 0;
        return vzorku;
    }
    // Lines up to the first zero byte (a write a power cut never completed).
    const size_t nula = b.find('\0');
    uint32_t radku = 0;
    for (size_t p = b.find("\r\n"); p != std::string::npos && p < nula; p = b.find("\r\n", p + 2))
        ++radku;
    if ((a.Volby & VolbaZahlavi) && radku > 0) --radku;
    *cely = radku > 0 && nula == std::string::npos;
    return radku;
}

} // namespace

std::vector<TNedokonceny> PrevezmiNedokoncene(const TArchivDat& a, const std::string& prepsany) {
    std::vector<TNedokonceny> vysledek;
    const std::string slozka = a.AdresarArchivu.empty() ? std::string("./") : a.AdresarArchivu;
    DIR* d = ::opendir(slozka.c_str());
    if (d == nullptr) return vysledek;
    std::vector<std::pair<std::string, std::string>> nalezene; // leftover, its file
    while (const dirent* e = ::readdir(d)) {
        std::string cil;
        long pid = 0;
        const std::string jmeno = e->d_name;
        if (!RozeberDocasne(jmeno, &cil, &pid)) continue;
        // Of this archive: its one file, or a file of its scheme's names.
        const bool nase =
            a.TypArchivu >= 1 && a.TypArchivu <= 4
                ? cil.starts_with(a.PrefixSouboru) &&
                      cil.ends_with(PriponySouboru[size_t(std::clamp(a.TypSouboru, 0, 2))])
                : cil == a.JmenoSouboru;
        if (!nase) continue;
        // A program still writing it (another run on the same folder).
        if (pid != ::getpid() && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            continue;
        nalezene.emplace_back(slozka + jmeno, slozka + cil);
    }
    ::closedir(d);
    std::sort(nalezene.begin(), nalezene.end());
    bool prejmenovano = false;
    for (const auto& [docasny, cesta] : nalezene) {
        TNedokonceny n;
        n.docasny = docasny;
        n.cesta = cesta;
        bool cely = false;
        const std::string jmeno = cesta.substr(cesta.find_last_of('/') + 1);
        n.vzorku = VzorkuNedokonceneho(docasny, a, JmenoTabulkyDBF(jmeno), &cely);
        // Never over a file: the rename leaves one that exists alone.
        if (cely && cesta != prepsany &&
            VolaniSouboru().rename_noreplace(docasny.c_str(), cesta.c_str()) == 0) {
            n.prejmenovan = true;
            prejmenovano = true;
        }
        vysledek.push_back(std::move(n));
    }
    if (prejmenovano) {
        const int fd = VolaniSouboru().open(slozka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd >= 0) {
            while (VolaniSouboru().fsync(fd) != 0 && errno == EINTR) {
            }
            VolaniSouboru().close(fd);
        }
    }
    return vysledek;
}
