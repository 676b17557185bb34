#pragma once
// The archive state the archive benchmarks write: one file of scheme 0 with
// every column and n channels of plausible values, some of them failed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/Archiv.h"

// A new folder below `base` for one run, with a trailing "/"; empty (and
// the reason printed) when it cannot be made.
inline std::string NovaSlozkaProMereni(const std::string& base, const std::string& prefix) {
    std::string tmpl = base + "/" + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        return {};
    }
    return std::string(buf.data()) + "/";
}

inline TArchivDat StavArchivuProMereni(const std::string& folder, const std::string& name,
                                       int channels) {
    TCFG cfg = VychoziCFG();
    cfg.TypArchivu = 0;
    cfg.AdresarArchivu = folder;
    cfg.JmenoSouboru = name;
    cfg.PocetKanalu = channels;
    cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    TArchivDat a;
    PripravArchiv(a, cfg);
    for (int k = 0; k < channels; ++k) {
        a.Vzorek.Nazev[k] = "Kanál " + std::to_string(k);
        a.Vzorek.HodnotaS[k] = std::to_string(1000 + k * 37) + ",125";
        a.Vzorek.Desetiny[k] = 3;
        a.Vzorek.Status[k] = k % 17 == 0 ? 4 : 0;
    }
    OznacVzorek(a.Vzorek, CivilTime{2017, 3, 5, 7, 8, 9, 0}, RegionalSettings::Czech());
    return a;
}
