#pragma once
// Small fixtures for the archive tests: a scratch folder, whole-file reads and
// an archive state with a sample of n channels.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive/Archiv.h"
#include "tests/common/Proces.h"

namespace fs = std::filesystem;

class ScratchDir {
  public:
    // Throws (failing the test) when the folder cannot be made.
    ScratchDir() : m_path(qxtest::NovaDocasnaSlozka("qx_archiv_")) {}
    ~ScratchDir() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The folder with a trailing "/", as the archive state keeps it.
    std::string Folder() const { return m_path + "/"; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    bool Ok() const { return !m_path.empty(); }

  private:
    std::string m_path;
};

inline std::string ReadAll(const std::string& path) {
    // In one piece, not a character at a time: the disk-full tests read
    // their file after every sample, and unoptimised under an emulator that
    // took minutes.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path) {
    return fs::exists(path);
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Splits on CR LF; a missing final CR LF leaves the last piece as a line.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find("\r\n", p);
        if (e == std::string::npos) {
            out.push_back(text.substr(p));
            break;
        }
        out.push_back(text.substr(p, e - p));
        p = e + 2;
    }
    return out;
}

// An archive state for one file of scheme 0 in folder, with n channels named
// after their number and every value "1".
inline TArchivDat StateFor(const std::string& folder, const std::string& name, int n,
                           uint32_t volby) {
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = 0;
    cfg.AdresarArchivu = folder;
    cfg.JmenoSouboru = name;
    cfg.PocetKanalu = n;
    cfg.Volby = static_cast<int32_t>(volby);
    TArchivDat a;
    PripravArchiv(a, cfg);
    for (int k = 0; k < n; ++k) {
        a.Vzorek.Nazev[k] = "K" + std::to_string(k);
        a.Vzorek.HodnotaS[k] = "1";
        a.Vzorek.Desetiny[k] = 0;
    }
    OznacVzorek(a.Vzorek, CivilTime{2017, 3, 5, 7, 8, 9, 0}, RegionalSettings::Czech());
    return a;
}

inline const CivilTime kToday{2017, 3, 5, 12, 0, 0, 0};
