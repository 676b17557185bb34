#pragma once
// A maker's library loaded at run time: the drivers of the FTD2XX converter
// and of the PCI cards open one file, look up each entry point they use by
// name and refuse the library as a whole when any one of them is missing.

#include <cstdint>
#include <string>
#include <type_traits>

#include "bus/Kody.h"

// Opens the file (every symbol bound now, none shared with other
// libraries); nullptr when it cannot be loaded, with the loader's reason in
// *chyba when given. Each file is loaded once and stays mapped for the life
// of the process: a vendor library may run threads of its own that outlive
// any call into it. Safe from any thread.
void* OtevriKnihovnu(const std::string& soubor, std::string* chyba = nullptr);
// The caller is done with the library: the handle is left empty, the
// library itself stays loaded.
void ZavriKnihovnu(void*& knihovna);
// Address of one entry point; nullptr when the library does not have it.
void* AdresaVKnihovne(void* knihovna, const char* jmeno);

// One entry point to look up: its name and the pointer that receives it.
template <class F> struct TVstup {
    const char* Jmeno;
    F& Cil;
};
template <class F> TVstup<F> Vstup(const char* jmeno, F& cil) {
    return {jmeno, cil};
}

// Looks up every entry (also those after a missing one); a missing entry's
// pointer is left null. Returns the name of the first missing one, nullptr
// when all were found.
template <class... F> const char* NajdiVstupy(void* knihovna, TVstup<F>... vstupy) {
    const char* chybi = nullptr;
    auto najdi = [&](auto& v) {
        void* p = AdresaVKnihovne(knihovna, v.Jmeno);
        v.Cil = reinterpret_cast<std::remove_reference_t<decltype(v.Cil)>>(p);
        if (p == nullptr && chybi == nullptr) chybi = v.Jmeno;
    };
    (najdi(vstupy), ...);
    return chybi;
}

// One library as a driver loads it: its codes for a file that cannot be
// loaded and for a missing entry point, the name the settings file gives it
// ("FTD2XX") and where the cause of a failure goes (may be nullptr).
struct TKnihovna {
    uint32_t KodNenalezena;
    uint32_t KodNeuplna;
    const char* Nazev;
    TPricina* Pricina;
};

// "Nelze načíst knihovnu FTD2XX" with the loader's reason, and "V knihovně
// FTD2XX chybí funkce FT_ListDevices" with the file.
void PricinaNenalezene(const TKnihovna& k, const std::string& duvod);
void PricinaNeuplne(const TKnihovna& k, const std::string& soubor, const char* funkce);

// Opens `soubor` into `knihovna` and fills every entry. Returns 0 when all
// is there, KodNenalezena when the file cannot be loaded and KodNeuplna when
// an entry is missing; in both failures the handle is left empty, every
// entry is null and the cause is kept.
template <class... F>
uint32_t OtevriSVstupy(void*& knihovna, const std::string& soubor, const TKnihovna& k,
                       TVstup<F>... vstupy) {
    std::string chyba;
    knihovna = OtevriKnihovnu(soubor, &chyba);
    if (knihovna == nullptr) {
        PricinaNenalezene(k, chyba);
        return k.KodNenalezena;
    }
    if (const char* chybi = NajdiVstupy(knihovna, vstupy...)) {
        PricinaNeuplne(k, soubor, chybi);
        ((vstupy.Cil = nullptr), ...);
        ZavriKnihovnu(knihovna);
        return k.KodNeuplna;
    }
    return 0;
}
