#include "bus/Knihovna.h"

#include <dlfcn.h>

void* OtevriKnihovnu(const std::string& soubor, std::string* chyba) {
    void* k = dlopen(soubor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (k == nullptr && chyba != nullptr) {
        const char* e = dlerror();
        *chyba = e ? e : soubor;
    }
    return k;
}

void PricinaNenalezene(const TKnihovna& k, const std::string& duvod) {
    if (k.Pricina == nullptr) return;
    // The loader's text names the file itself.
    k.Pricina->Zapamatuj(k.KodNenalezena, std::string("Nelze načíst knihovnu ") + k.Nazev, {}, 0,
                         duvod);
}

void PricinaNeuplne(const TKnihovna& k, const std::string& soubor, const char* funkce) {
    if (k.Pricina == nullptr) return;
    k.Pricina->Zapamatuj(
        k.KodNeuplna, std::string("V knihovně ") + k.Nazev + " chybí funkce " + funkce, soubor, 0);
}

void ZavriKnihovnu(void*& knihovna) {
    if (knihovna != nullptr) dlclose(knihovna);
    knihovna = nullptr;
}

void* AdresaVKnihovne(void* knihovna, const char* jmeno) {
    // A symbol may have the address 0; only dlerror tells that apart from
    // a missing one, and either way there is nothing to call.
    dlerror();
    void* p = dlsym(knihovna, jmeno);
    if (dlerror() != nullptr) return nullptr;
    return p;
}
