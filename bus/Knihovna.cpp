#include "bus/Knihovna.h"

#include <dlfcn.h>

void* OtevriKnihovnu(const std::string& soubor) {
    return dlopen(soubor.c_str(), RTLD_NOW | RTLD_LOCAL);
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
