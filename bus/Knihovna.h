#pragma once
// A maker's library loaded at run time: the drivers of the FTD2XX converter
// and of the PCI cards open one file, look up each entry point they use by
// name and refuse the library as a whole when any one of them is missing.

#include <cstdint>
#include <string>
#include <type_traits>

// Opens the file (every symbol bound now, none shared with other
// libraries); nullptr when it cannot be loaded. Each file is loaded once and
// stays mapped for the life of the process: a vendor library may run threads
// of its own that outlive any call into it. Safe from any thread.
void* OtevriKnihovnu(const std::string& soubor);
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
template <class F> TVstup<F> Vstup(const char* jmeno, F& cil) { return {jmeno, cil}; }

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

// Opens `soubor` into `knihovna` and fills every entry. Returns 0 when all
// is there, `kod_nenalezena` when the file cannot be loaded and `kod_neuplna`
// when an entry is missing; in both failures the handle is left empty and
// every entry is null.
template <class... F>
uint32_t OtevriSVstupy(void*& knihovna, const std::string& soubor, uint32_t kod_nenalezena,
                      uint32_t kod_neuplna, TVstup<F>... vstupy) {
    knihovna = OtevriKnihovnu(soubor);
    if (knihovna == nullptr) return kod_nenalezena;
    if (NajdiVstupy(knihovna, vstupy...) != nullptr) {
        ((vstupy.Cil = nullptr), ...);
        ZavriKnihovnu(knihovna);
        return kod_neuplna;
    }
    return 0;
}
