/*
 * Maps the task record TCFG and the channel table to and from the sections of a Profil. The
 * readers read each key with the current field as its default, then repair values out of range;
 * the writers write only the keys of the chosen interface and the first PocetKanalu channels. The
 * load and save functions wrap them around the file CestaUlohy names, and a save loads the
 * existing file first so the keys it does not write stay. A difference from the file is found by
 * writing both the given task and the file's task into empty profiles and comparing their bytes.
 */
#include "task/SouborUlohy.h"

#include "task/Cisla.h"
#include "task/Slozka.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace {

constexpr std::string_view kPripojeni = "Připojení";
constexpr std::string_view kKonfigurace = "Konfigurace";
// A value no one types, so that a found key is told from a missing one.
constexpr std::string_view kChybi = "jkl";
constexpr std::string_view kKodovani = "Kódování archivu";

std::string SekceKanalu(int k) {
    return "Ch" + std::to_string(k);
}

bool Mezi(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

// The base address of the old single-port card as the task file holds it:
// "300h" (hexadecimal with a trailing h) or a plain number.
int32_t BazovaAdresa(std::string text) {
    // An empty value takes the default "300h". A trailing h or H becomes a leading '$', e.g.
    // "2A0h" becomes "$2A0"; text that does not parse gives 768, the same value as the default.
    if (text.empty()) text = "300h";
    if (text.back() == 'h' || text.back() == 'H') {
        text.pop_back();
        text.insert(text.begin(), '$');
    }
    return ParseInteger(text).value_or(768);
}

// At least four upper-case hexadecimal digits and "h": 768 is 0300h.
std::string BazovaAdresaText(int32_t v) {
    char buf[16];
    // The unsigned cast matches %X; %04X pads to four digits but prints more when needed, and the
    // longest output, eight digits and h, fits the buffer.
    std::snprintf(buf, sizeof buf, "%04Xh", static_cast<unsigned>(v));
    return buf;
}

// The archive code page by its name, letters in any case; anything else is
// the code page every task had before the choice existed.
int32_t KodovaniPodleJmena(std::string_view jmeno) {
    // The four-iterator std::equal also compares lengths, so a prefix of a name does not match.
    auto stejne = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    // The index in NazvyKodovani is the stored code page number.
    for (size_t i = 0; i < NazvyKodovani.size(); ++i)
        if (stejne(jmeno, NazvyKodovani[i])) return static_cast<int32_t>(i);
    return KodovaniArchivuCp1250;
}

bool JeLan(const std::string& r) {
    return r == "QX-3870" || r == "QX-3870U";
}

// Letters A to Z in capitals; other characters as they are.
std::string Velka(std::string t) {
    // Only ASCII letters change; bytes of multi-byte UTF-8 characters pass untouched.
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

} // namespace

std::string CestaUlohy(const std::string& slozka, const TCFG& cfg) {
    // An empty name takes the default without changing cfg.
    return CestaVeSlozce(slozka, cfg.JmenoUlohy.empty() ? VychoziJmenoUlohy : cfg.JmenoUlohy);
}

namespace {
bool MaRozhrani(const Profil& p) {
    // A key exists when ReadString returns anything but the sentinel default.
    return p.ReadString(kPripojeni, "Rozhraní", kChybi) != kChybi;
}
bool MaKanaly(const Profil& p) {
    return p.ReadString("Ch0", "Adresa", kChybi) != kChybi;
}
} // namespace

bool JeSouborUlohy(const Profil& p) {
    return MaRozhrani(p) || MaKanaly(p);
}

bool CtiUlohu(const Profil& p, TCFG& cfg) {
    if (!MaRozhrani(p)) return false;

    // Works on a copy moved into cfg only at the end; keys the file lacks keep cfg's current
    // values as defaults.
    TCFG c = cfg;
    auto cislo = [&](std::string_view sekce, std::string_view klic, int32_t& pole) {
        pole = p.ReadInteger(sekce, klic, pole);
    };
    auto text = [&](std::string_view sekce, std::string_view klic, std::string& pole) {
        pole = p.ReadString(sekce, klic, pole);
    };

    text(kPripojeni, "Rozhraní", c.Rozhrani);
    cislo(kPripojeni, "Číslo portu COMx", c.COMx_Port);
    // Read as raw text because the file holds it with an h suffix; BazovaAdresa parses it among
    // the repairs.
    std::string baze = p.ReadString(kPripojeni, "Bázová adresa", "");
    text(kPripojeni, "IP adresa", c.QX3870U_IP);
    cislo(kPripojeni, "UDP port", c.QX3870U_Port);
    cislo(kPripojeni, "LAN timeout", c.QX3870U_Timeout);
    cislo(kPripojeni, "Výběr", c.PCI3890U_Vyber);
    cislo(kPripojeni, "BUS", c.PCI3890U_BUS);
    cislo(kPripojeni, "SLOT", c.PCI3890U_SLOT);
    cislo(kPripojeni, "EUART", c.PCI3890U_EUART);
    cislo(kPripojeni, "RS-485 rychlost", c.RS485_Baud);
    cislo(kPripojeni, "RS-485 timeout", c.RS485_Timeout);
    cislo(kPripojeni, "RS-485 opakování", c.RS485_Opakovani);
    text(kPripojeni, "Parita", c.Parita);
    cislo(kPripojeni, "Stop bity", c.StopBity);
    cislo(kPripojeni, "TCP port", c.TCP_Port);

    cislo(kKonfigurace, "Perioda měření", c.PeriodaMereni);
    cislo(kKonfigurace, "Počet kanálů", c.PocetKanalu);
    text(kKonfigurace, "Jméno souboru", c.JmenoSouboru);
    cislo(kKonfigurace, "Volby", c.Volby);
    cislo(kKonfigurace, "Chybová hodnota", c.ChybovaHodnota);
    cislo(kKonfigurace, "Počet měření", c.PocetMereni);
    cislo(kKonfigurace, "Typ archivu", c.TypArchivu);
    text(kKonfigurace, "Adresář archivu", c.AdresarArchivu);
    text(kKonfigurace, "Prefix souboru", c.PrefixSouboru);
    cislo(kKonfigurace, "Typ souboru", c.TypSouboru);
    cislo(kKonfigurace, "Počet souborů", c.PocetSouboru);
    cislo(kKonfigurace, "Počet záznamů na soubor", c.PocetZaznamuS);
    // A missing or unknown name gives KodovaniArchivuCp1250, not the value cfg held.
    c.KodovaniArchivu = KodovaniPodleJmena(p.ReadString(kKonfigurace, kKodovani, ""));

    // Repairs, in this order.
    if (std::find(JmenaRozhrani.begin(), JmenaRozhrani.end(), c.Rozhrani) == JmenaRozhrani.end())
        c.Rozhrani = "COMx";
    // Each repair replaces a value out of range with a fixed default instead of the nearest bound,
    // e.g. COMx_Port 300 becomes 1, not 255; PocetKanalu is the one value clamped.
    if (!Mezi(c.COMx_Port, 1, 255)) c.COMx_Port = 1;
    // Always recomputed from the text, so a missing key gives 768 whatever base cfg held.
    c.PCI587_Baze = BazovaAdresa(baze);
    if (c.QX3870U_IP.empty()) c.QX3870U_IP = "192.168.0.99";
    if (!Mezi(c.QX3870U_Port, 0, 65535)) c.QX3870U_Port = 5000;
    if (!Mezi(c.QX3870U_Timeout, 1, 65535)) c.QX3870U_Timeout = 1000;
    if (!Mezi(c.PCI3890U_Vyber, 0, 1)) c.PCI3890U_Vyber = 0;
    if (!Mezi(c.PCI3890U_BUS, 0, 255)) c.PCI3890U_BUS = 0;
    if (!Mezi(c.PCI3890U_SLOT, 0, 255)) c.PCI3890U_SLOT = 0;
    if (!Mezi(c.PCI3890U_EUART, 0, 3)) c.PCI3890U_EUART = 0;
    // Only these rates are kept; any other, e.g. 14400, becomes 9600.
    constexpr int32_t kRychlosti[] = {4800, 9600, 19200, 38400, 57600, 115200};
    if (std::find(std::begin(kRychlosti), std::end(kRychlosti), c.RS485_Baud) ==
        std::end(kRychlosti))
        c.RS485_Baud = 9600;
    if (!Mezi(c.RS485_Timeout, 1, 65535)) c.RS485_Timeout = 100;
    if (!Mezi(c.RS485_Opakovani, 0, 15)) c.RS485_Opakovani = 1;
    if (!Mezi(c.PeriodaMereni, 0, 12)) c.PeriodaMereni = 1;
    // 0 becomes 1, and anything above MaxKanalu becomes MaxKanalu.
    c.PocetKanalu = std::clamp(c.PocetKanalu, 1, MaxKanalu);
    if (c.JmenoSouboru.empty()) c.JmenoSouboru = "QX_datalogger.txt";
    if (c.Volby < 0) c.Volby = 0;
    if (!Mezi(c.ChybovaHodnota, 0, 1)) c.ChybovaHodnota = 0;
    if (!Mezi(c.PocetMereni, 0, 1000000000)) c.PocetMereni = 0;
    if (!Mezi(c.TypArchivu, 0, 4)) c.TypArchivu = 0;
    if (!Mezi(c.TypSouboru, 0, 2)) c.TypSouboru = 0;
    // Only negative counts are repaired; zero passes.
    if (c.PocetSouboru < 0) c.PocetSouboru = 10;
    if (c.PocetZaznamuS < 0) c.PocetZaznamuS = 100;
    // Upper-cased first, so "e" is kept as "E"; any other text becomes "E".
    c.Parita = Velka(c.Parita);
    if (c.Parita != "E" && c.Parita != "N" && c.Parita != "O") c.Parita = "E";
    if (!Mezi(c.StopBity, 1, 2)) c.StopBity = 1;
    if (!Mezi(c.TCP_Port, 1, 65535)) c.TCP_Port = 502;

    cfg = std::move(c);
    return true;
}

bool CtiKanaly(const Profil& p, TPoleKanal& kanaly, const RegionalSettings& rs) {
    if (!MaKanaly(p)) return false;
    // A Modbus task's channels have their own formats and register numbers.
    const bool modbus = JeModbus(p.ReadString(kPripojeni, "Rozhraní", ""));

    // Every one of the MaxKanalu sections is read whatever PocetKanalu says; an entry whose
    // section is missing keeps its values, because each key's default is the entry's current
    // value.
    for (int k = 0; k < MaxKanalu; ++k) {
        const std::string sekce = SekceKanalu(k);
        TKanal& ch = kanaly[static_cast<size_t>(k)];
        auto bajt = [&](std::string_view klic, uint8_t& pole) {
            // Only the low byte of the integer is kept, e.g. 300 is stored as 44.
            pole = static_cast<uint8_t>(p.ReadInteger(sekce, klic, pole) & 0xFF);
        };
        ch.Nazev = p.ReadString(sekce, "Název", ch.Nazev);
        bajt("Adresa", ch.Adresa);
        bajt("Funkce", ch.Funkce);
        const int32_t perif = p.ReadInteger(sekce, "Periferie", ch.Perif);
        // A Modbus register number keeps 16 bits, other interfaces 8: 1000 stays 1000 under Modbus
        // and becomes 232 otherwise.
        ch.Perif = static_cast<uint16_t>(perif & (modbus ? 0xFFFF : 0xFF));
        std::string format = p.ReadString(sekce, "Formát", ch.Format);
        ch.Desetiny = std::clamp(p.ReadInteger(sekce, "Desetinná místa", ch.Desetiny), 0, 7);
        // The constants are read as text here and parsed below with the regional decimal
        // separator.
        std::string textK = p.ReadString(sekce, "Konstanta K", "1.0");
        std::string textQ = p.ReadString(sekce, "Konstanta Q", "0.0");
        ch.Maska =
            static_cast<uint32_t>(p.ReadInteger(sekce, "Maska", static_cast<int32_t>(ch.Maska)));
        ch.Posun = std::clamp(p.ReadInteger(sekce, "Posun", ch.Posun), 0, 31);

        // Lowered to ASCII lower case before the lookup in the format lists.
        for (char& c : format)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (modbus) {
            if (std::find(FormatyModbus.begin(), FormatyModbus.end(), format) ==
                FormatyModbus.end())
                format = "uint16";
            if (ch.Funkce < FunkceCivky || ch.Funkce > FunkceVstupniRegistry)
                ch.Funkce = FunkceRegistry;
            ch.PoradiSlov = Velka(p.ReadString(sekce, "Pořadí slov", ch.PoradiSlov));
            // Upper-cased first, so "cdab" is kept as "CDAB"; anything else becomes "ABCD".
            if (ch.PoradiSlov != "CDAB") ch.PoradiSlov = "ABCD";
        } else if (std::find(FormatyDat.begin(), FormatyDat.end(), format) == FormatyDat.end()) {
            // Outside Modbus the format must be in FormatyDat, with uint32 as the fallback; Modbus
            // uses FormatyModbus and uint16.
            format = "uint32";
        }
        ch.Format = std::move(format);

        // Both constants fall back together: a half-readable pair is no scaling.
        auto konstK = ParseReal(textK, rs);
        auto konstQ = ParseReal(textQ, rs);
        // E.g. under Czech settings K "2,5" parses but Q "x" does not, so the channel gets 1.0 and
        // 0.0.
        if (konstK && konstQ) {
            ch.KonstK = *konstK;
            ch.KonstQ = *konstQ;
        } else {
            ch.KonstK = 1.0;
            ch.KonstQ = 0.0;
        }
    }
    return true;
}

void ZapisUlohu(Profil& p, const TCFG& c) {
    p.WriteString(kPripojeni, "Rozhraní", c.Rozhrani);
    // Keys of the other interfaces are neither written nor removed here, so an existing file keeps
    // any it held before.
    if (c.Rozhrani == "COMx" || c.Rozhrani == "Modbus RTU")
        p.WriteInteger(kPripojeni, "Číslo portu COMx", c.COMx_Port);
    if (c.Rozhrani == "PCI-587")
        p.WriteString(kPripojeni, "Bázová adresa", BazovaAdresaText(c.PCI587_Baze));
    if (JeLan(c.Rozhrani)) {
        p.WriteString(kPripojeni, "IP adresa", c.QX3870U_IP);
        p.WriteInteger(kPripojeni, "UDP port", c.QX3870U_Port);
        p.WriteInteger(kPripojeni, "LAN timeout", c.QX3870U_Timeout);
    }
    if (c.Rozhrani == "PCI-3890U") {
        p.WriteInteger(kPripojeni, "Výběr", c.PCI3890U_Vyber);
        p.WriteInteger(kPripojeni, "BUS", c.PCI3890U_BUS);
        p.WriteInteger(kPripojeni, "SLOT", c.PCI3890U_SLOT);
        p.WriteInteger(kPripojeni, "EUART", c.PCI3890U_EUART);
    }
    if (c.Rozhrani == "Modbus RTU") {
        p.WriteString(kPripojeni, "Parita", c.Parita);
        p.WriteInteger(kPripojeni, "Stop bity", c.StopBity);
    }
    // Modbus TCP uses the QX3870U_IP and QX3870U_Timeout fields under the same keys as the LAN
    // interfaces.
    if (c.Rozhrani == "Modbus TCP") {
        p.WriteString(kPripojeni, "IP adresa", c.QX3870U_IP);
        p.WriteInteger(kPripojeni, "TCP port", c.TCP_Port);
        p.WriteInteger(kPripojeni, "LAN timeout", c.QX3870U_Timeout);
    }
    // The RS-485 keys are written for every interface.
    p.WriteInteger(kPripojeni, "RS-485 rychlost", c.RS485_Baud);
    p.WriteInteger(kPripojeni, "RS-485 timeout", c.RS485_Timeout);
    p.WriteInteger(kPripojeni, "RS-485 opakování", c.RS485_Opakovani);

    p.WriteInteger(kKonfigurace, "Perioda měření", c.PeriodaMereni);
    p.WriteInteger(kKonfigurace, "Počet kanálů", c.PocetKanalu);
    p.WriteString(kKonfigurace, "Jméno souboru", c.JmenoSouboru);
    p.WriteInteger(kKonfigurace, "Volby", c.Volby);
    p.WriteInteger(kKonfigurace, "Chybová hodnota", c.ChybovaHodnota);
    p.WriteInteger(kKonfigurace, "Počet měření", c.PocetMereni);
    p.WriteInteger(kKonfigurace, "Typ archivu", c.TypArchivu);
    p.WriteString(kKonfigurace, "Adresář archivu", c.AdresarArchivu);
    p.WriteString(kKonfigurace, "Prefix souboru", c.PrefixSouboru);
    p.WriteInteger(kKonfigurace, "Typ souboru", c.TypSouboru);
    p.WriteInteger(kKonfigurace, "Počet souborů", c.PocetSouboru);
    p.WriteInteger(kKonfigurace, "Počet záznamů na soubor", c.PocetZaznamuS);
    // Written only once a task leaves the old code page, so that a task
    // saved without touching the choice keeps every byte of its file.
    const int32_t kodovani =
        std::clamp<int32_t>(c.KodovaniArchivu, 0, int32_t(NazvyKodovani.size()) - 1);
    // The clamp keeps an index out of range from reading past NazvyKodovani. The key is also
    // rewritten when the file already has it, so a return to cp1250 replaces the old name instead
    // of leaving it.
    if (kodovani != KodovaniArchivuCp1250 || p.HasKey(kKonfigurace, kKodovani))
        p.WriteString(kKonfigurace, kKodovani, NazvyKodovani[size_t(kodovani)]);
}

void ZapisKanaly(Profil& p, const TCFG& cfg, const TPoleKanal& kanaly, const RegionalSettings& rs) {
    // Only the first PocetKanalu channels are written; sections of higher channels already in the
    // profile are not removed.
    int pocet = std::clamp(cfg.PocetKanalu, 0, MaxKanalu);
    const bool modbus = JeModbus(cfg.Rozhrani);
    for (int k = 0; k < pocet; ++k) {
        const std::string sekce = SekceKanalu(k);
        const TKanal& ch = kanaly[static_cast<size_t>(k)];
        p.WriteString(sekce, "Název", ch.Nazev);
        p.WriteInteger(sekce, "Adresa", ch.Adresa);
        // Funkce is written only for Modbus, so other interfaces read it back from the file or the
        // entry's current value.
        if (modbus) p.WriteInteger(sekce, "Funkce", ch.Funkce);
        p.WriteInteger(sekce, "Periferie", ch.Perif);
        p.WriteString(sekce, "Formát", ch.Format);
        // Word order is written only for register functions whose format takes two registers.
        if (modbus && !FunkceBitova(ch.Funkce) && RegistruFormatu(ch.Format) == 2)
            p.WriteString(sekce, "Pořadí slov", ch.PoradiSlov);
        p.WriteInteger(sekce, "Desetinná místa", ch.Desetiny);
        // Written with the regional decimal separator, the form CtiKanaly parses.
        p.WriteString(sekce, "Konstanta K", FormatReal(ch.KonstK, rs));
        p.WriteString(sekce, "Konstanta Q", FormatReal(ch.KonstQ, rs));
        p.WriteInteger(sekce, "Maska", static_cast<int32_t>(ch.Maska));
        p.WriteInteger(sekce, "Posun", ch.Posun);
    }
}

bool NactiUlohu(const std::string& slozka, TCFG& cfg, const RegionalSettings&) {
    // The default name is set before the load, so it stays in cfg even when the load fails.
    if (cfg.JmenoUlohy.empty()) cfg.JmenoUlohy = VychoziJmenoUlohy;
    Profil p;
    // A file that is missing or unreadable gives false with the rest of cfg unchanged.
    if (p.Load(CestaUlohy(slozka, cfg)) != Profil::LoadResult::Loaded) return false;
    return CtiUlohu(p, cfg);
}

bool NactiKanaly(const std::string& slozka, const TCFG& cfg, TPoleKanal& kanaly,
                 const RegionalSettings& rs) {
    Profil p;
    if (p.Load(CestaUlohy(slozka, cfg)) != Profil::LoadResult::Loaded) return false;
    return CtiKanaly(p, kanaly, rs);
}

namespace {
template <typename Zapis> std::string Uloz(const std::string& cesta, Zapis zapis) {
    Profil p;
    std::string chyba;
    // An existing file that cannot be read is not replaced: what it holds
    // beside the written keys would be lost.
    if (p.Load(cesta, &chyba) == Profil::LoadResult::Unreadable) return chyba;
    // Any other load result, such as a missing file, goes on with what the profile holds, and Save
    // writes it out.
    zapis(p);
    return p.Save(cesta);
}
} // namespace

std::string UlozUlohu(const std::string& slozka, const TCFG& cfg, const RegionalSettings&) {
    return Uloz(CestaUlohy(slozka, cfg), [&](Profil& p) { ZapisUlohu(p, cfg); });
}

std::string UlozKanaly(const std::string& slozka, const TCFG& cfg, const TPoleKanal& kanaly,
                       const RegionalSettings& rs) {
    return Uloz(CestaUlohy(slozka, cfg), [&](Profil& p) { ZapisKanaly(p, cfg, kanaly, rs); });
}

bool LisiSeOdSouboru(const std::string& slozka, const TCFG& cfg, const TPoleKanal& kanaly,
                     const RegionalSettings& rs) {
    return UlohaLisiSeOd(CestaUlohy(slozka, cfg), cfg, kanaly, rs);
}

bool UlohaLisiSeOd(const std::string& cesta, const TCFG& cfg, const TPoleKanal& kanaly,
                   const RegionalSettings& rs) {
    // The file's task is read over the defaults with the name kept, so a missing or unreadable
    // file compares as the defaults, and keys absent from the file take default values.
    TCFG ulozena = VychoziCFG();
    ulozena.JmenoUlohy = cfg.JmenoUlohy;
    TPoleKanal ulozene = VychoziKanaly();
    Profil p;
    // The readers' results are ignored: a file without "Rozhraní" or without "Adresa" in [Ch0]
    // leaves the defaults in that part.
    if (p.Load(cesta) == Profil::LoadResult::Loaded) {
        CtiUlohu(p, ulozena);
        CtiKanaly(p, ulozene, rs);
    }
    // Both sides go through the same writers into empty profiles, so unknown lines of the file and
    // keys the writers skip play no part, and two constants that format to the same text compare
    // equal.
    Profil okno, soubor;
    ZapisUlohu(okno, cfg);
    ZapisKanaly(okno, cfg, kanaly, rs);
    ZapisUlohu(soubor, ulozena);
    ZapisKanaly(soubor, ulozena, ulozene, rs);
    return okno.Bytes() != soubor.Bytes();
}

std::string UlozUlohuAKanaly(const std::string& slozka, const TCFG& cfg, const TPoleKanal& kanaly,
                             const RegionalSettings& rs) {
    // One load and one Save carry both writers, so both parts reach the disk together.
    return Uloz(CestaUlohy(slozka, cfg), [&](Profil& p) {
        ZapisUlohu(p, cfg);
        ZapisKanaly(p, cfg, kanaly, rs);
    });
}
