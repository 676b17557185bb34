#include "bus/Knihovna.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// Every library file loaded so far, by the name it was opened with. A
// vendor library may leave threads of its own running (after a failed open,
// say), so its code must never be unmapped under them: each file is loaded
// once, never to be unloaded, and RTLD_NODELETE keeps it mapped even when
// someone else's dlclose drops the last reference.
std::mutex g_zamek;
std::map<std::string, void*>& Nactene() {
    static auto* nactene = new std::map<std::string, void*>; // never destroyed, like the libraries
    return *nactene;
}

} // namespace

void* OtevriKnihovnu(const std::string& soubor) {
    std::lock_guard<std::mutex> l(g_zamek);
    auto& nactene = Nactene();
    if (auto it = nactene.find(soubor); it != nactene.end()) return it->second;
    void* k = dlopen(soubor.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A file that cannot be loaded now may be there next time.
    if (k != nullptr) nactene.emplace(soubor, k);
    return k;
}

void ZavriKnihovnu(void*& knihovna) {
    // The library stays loaded for the life of the process; the caller only
    // lets go of it.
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
