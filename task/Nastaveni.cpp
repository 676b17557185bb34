/*
 * Reads and writes the program settings file through Profil. Each function builds its own Profil,
 * loads the file named by CestaNastaveni, and then either reads keys with defaults or writes keys
 * and saves the whole file. Readers treat a missing or unreadable file as holding no values.
 * Writers refuse only when the file exists but cannot be read. No state is kept between calls.
 */
#include "task/Nastaveni.h"

#include "task/Slozka.h"

#include <climits>

namespace {
constexpr std::string_view kUloha = "Měřicí úloha";
constexpr std::string_view kJmeno = "Jméno";
constexpr std::string_view kPorty = "Sériové porty";
constexpr std::string_view kKnihovny = "Knihovny";
constexpr std::string_view kProgramy = "Programy";
constexpr std::string_view kProhlizec = "Prohlížeč";
constexpr std::string_view kOkno = "Okno";
constexpr std::string_view kMaximalizovano = "Maximalizováno";
constexpr std::string_view kArchiv = "Archiv";
constexpr std::string_view kSynchronizace = "Synchronizace";
// A value no one types, so that a found key is told from a missing one.
constexpr std::string_view kChybi = "j__kkl";
} // namespace

std::string CestaNastaveni(const std::string& slozka) {
    return CestaVeSlozce(slozka, JmenoNastaveni);
}

int NactiNastaveni(const std::string& slozka, TCFG& cfg) {
    Profil p;
    if (p.Load(CestaNastaveni(slozka)) != Profil::LoadResult::Loaded) return 0;
    std::string jmeno = p.ReadString(kUloha, kJmeno, kChybi);
    // A key that is present with an empty value reads as an empty text, not as kChybi, so an empty
    // task name is still taken.
    if (jmeno == kChybi) return 0;
    cfg.JmenoUlohy = std::move(jmeno);
    return 1;
}

int32_t NactiSynchronizaci(const std::string& slozka) {
    Profil p;
    if (p.Load(CestaNastaveni(slozka)) != Profil::LoadResult::Loaded)
        return VychoziSynchronizace_ms;
    const int32_t v = p.ReadInteger(kArchiv, kSynchronizace, VychoziSynchronizace_ms);
    // ReadInteger already gives the default for text that is not a number. This clamps the rest:
    // -5 gives 0, and 5000000 gives 3600000.
    return v < 0 ? 0 : v > MaxSynchronizace_ms ? MaxSynchronizace_ms : v;
}

std::string UlozNastaveni(const std::string& slozka, const TCFG& cfg) {
    std::string cesta = CestaNastaveni(slozka);
    Profil p;
    std::string chyba;
    // An existing file that cannot be read is not replaced: its other
    // settings would be lost.
    if (p.Load(cesta, &chyba) == Profil::LoadResult::Unreadable) return chyba;
    // After a Missing load the profile is empty and in new-file form, so Save creates a
    // Windows-1250 file with CR LF.
    p.WriteString(kUloha, kJmeno, cfg.JmenoUlohy);
    return p.Save(cesta);
}

TZarizeni CtiZarizeni(const Profil& p, const std::string& slozka_knihoven) {
    TZarizeni z;
    // Keys COM1 to COM255 map to port numbers 1 to 255. An empty or missing value is skipped, so
    // that port keeps the default of TZarizeni.
    for (int n = 1; n <= 255; ++n) {
        std::string cesta = p.ReadString(kPorty, "COM" + std::to_string(n), "");
        if (!cesta.empty()) z.ComPorty[n] = std::move(cesta);
    }
    // True only when the key gives a non-empty text; otherwise the field keeps its default.
    auto knihovna = [&](std::string_view klic, std::string& pole) {
        std::string v = p.ReadString(kKnihovny, klic, "");
        if (v.empty()) return false;
        pole = std::move(v);
        return true;
    };
    // A file the user names is the one wanted: no second try behind it.
    if (!knihovna("FTD2XX", z.FTD2XX) && !slozka_knihoven.empty())
        z.FTD2XXJadro = CestaVeSlozce(slozka_knihoven, KnihovnaFtdiJadra);
    knihovna("OX9162", z.OX9162);
    knihovna("OX952", z.OX952);
    return z;
}

TZarizeni NactiZarizeni(const std::string& slozka) {
    Profil p;
    // The load result is ignored: on Missing or Unreadable the profile is empty, so CtiZarizeni
    // returns only defaults.
    p.Load(CestaNastaveni(slozka));
    return CtiZarizeni(p, SlozkaKnihovenProgramu());
}

std::string NactiProhlizec(const std::string& slozka) {
    Profil p;
    p.Load(CestaNastaveni(slozka));
    const std::string program = p.ReadString(kProgramy, kProhlizec, "");
    // A value starting with '/' is returned as it is. Any other value, such as "bin/view", goes
    // through CestaVeSlozce with the program folder.
    if (program.empty() || program.front() == '/') return program;
    return CestaVeSlozce(slozka, program);
}

std::optional<TOkno> NactiOkno(const std::string& slozka) {
    Profil p;
    if (p.Load(CestaNastaveni(slozka)) != Profil::LoadResult::Loaded) return std::nullopt;
    // ReadInteger returns this on a missing or invalid key, which marks an absent X or Y. The size
    // check <= 0 also catches it for width and height.
    constexpr int32_t kNic = INT32_MIN;
    TOkno o;
    o.X = p.ReadInteger(kOkno, "X", kNic);
    o.Y = p.ReadInteger(kOkno, "Y", kNic);
    o.Sirka = p.ReadInteger(kOkno, "Šířka", kNic);
    o.Vyska = p.ReadInteger(kOkno, "Výška", kNic);
    if (o.X == kNic || o.Y == kNic || o.Sirka <= 0 || o.Vyska <= 0) return std::nullopt;
    // Read only once the place is complete; a missing key means not maximized.
    o.Maximalizovano = p.ReadInteger(kOkno, kMaximalizovano, 0) != 0;
    return o;
}

std::string UlozOkno(const std::string& slozka, const TOkno& okno, bool jenStav) {
    const std::string cesta = CestaNastaveni(slozka);
    Profil p;
    std::string chyba;
    if (p.Load(cesta, &chyba) == Profil::LoadResult::Unreadable) return chyba;
    // With jenStav the four place keys are left as written, so a maximized window keeps the place
    // it will come back to.
    if (!jenStav) {
        p.WriteInteger(kOkno, "X", okno.X);
        p.WriteInteger(kOkno, "Y", okno.Y);
        p.WriteInteger(kOkno, "Šířka", okno.Sirka);
        p.WriteInteger(kOkno, "Výška", okno.Vyska);
    }
    p.WriteInteger(kOkno, kMaximalizovano, okno.Maximalizovano ? 1 : 0);
    return p.Save(cesta);
}
