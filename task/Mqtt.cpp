/*
 * Maps a task's [MQTT] settings between the task-file profile and TMqtt, derives and checks topic
 * prefixes, parses the command line's broker address and reads the password file. CtiMqtt and
 * ZapisMqtt work on a loaded Profil and treat the section as present when any of the keys they
 * write exists. NactiMqtt and UlozMqtt wrap them around a load and save of the task file.
 * PlatneTema, AdresaMqtt and TemaMqtt share BezLomitek and the character checks of ChybaTematu, so
 * a prefix from the address and the default prefix obey the same rules.
 */
#include "task/Mqtt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "task/Cp1250.h"
#include "task/SouborUlohy.h"

namespace {

// Longest password file read; a password is a line, not a document.
constexpr size_t kNejvetsiSouborHesla = 4096;

int32_t VychoziPort(bool tls) {
    return tls ? PortMqttTls : PortMqtt;
}

int HexCislice(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes of an address part, as browsers and mosquitto_sub write them.
std::optional<std::string> Dekoduj(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // A '%' needs two more characters: "a%2" is refused, while "a%20b" gives "a b". Any byte
        // can result, including '/' or NUL.
        if (i + 2 >= s.size()) return std::nullopt;
        const int a = HexCislice(s[i + 1]), b = HexCislice(s[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        out += char(a * 16 + b);
        i += 2;
    }
    return out;
}

// The keys ZapisMqtt writes; any one of them present makes the section exist for MaSekci.
constexpr std::string_view kKlice[] = {"Zapnuto",  "Server",       "Port", "Téma",     "QoS",
                                       "Uživatel", "Soubor hesla", "TLS",  "CA soubor"};

bool MaSekci(const Profil& p) {
    for (std::string_view klic : kKlice)
        if (p.HasKey(SekceMqtt, klic)) return true;
    return false;
}

std::optional<TMqtt> Chyba(std::string* chyba, std::string text) {
    if (chyba) *chyba = std::move(text);
    return std::nullopt;
}

} // namespace

TMqtt VychoziMqtt() {
    return TMqtt{};
}

namespace {

// Slashes around a prefix say nothing: the topics below it add their own.
std::string_view BezLomitek(std::string_view tema) {
    // "/lab/a/" becomes "lab/a"; a text of slashes only becomes empty.
    while (!tema.empty() && tema.front() == '/')
        tema.remove_prefix(1);
    while (!tema.empty() && tema.back() == '/')
        tema.remove_suffix(1);
    return tema;
}

// Characters MQTT clients refuse in a topic: NUL and the other control
// characters, and the Unicode non-characters.
bool RidiciZnak(char32_t cp) {
    // C0 controls, DEL and the C1 range 0x80..0x9F.
    return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}
bool NeniZnak(char32_t cp) {
    // The 32 code points FDD0..FDEF, and every code point whose low 16 bits are FFFE or FFFF, e.g.
    // U+1FFFE.
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

} // namespace

std::string ChybaTematu(std::string_view tema) {
    if (tema.empty()) return "it is empty";
    if (tema.find_first_of("+#") != std::string_view::npos) return "it holds + or #";
    for (size_t i = 0; i < tema.size();) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(tema, i, cp);
        // Only a one-byte U+FFFD marks a malformed sequence; a real U+FFFD takes three bytes and
        // passes.
        if (cp == 0xFFFD && n == 1) return "it is not valid UTF-8";
        if (RidiciZnak(cp)) return "it holds a control character";
        if (NeniZnak(cp)) return "it holds a Unicode non-character";
        i += n;
    }
    // The length is in bytes and is checked after the characters, so a bad character is reported
    // first.
    if (tema.size() > NejdelsiTemaMqtt)
        return "it is longer than " + std::to_string(NejdelsiTemaMqtt) + " bytes";
    return {};
}

std::optional<std::string> PlatneTema(std::string_view tema, std::string* chyba) {
    // Slashes go first, so "/" alone is reported as empty.
    tema = BezLomitek(tema);
    std::string proc = ChybaTematu(tema);
    if (!proc.empty()) {
        if (chyba) *chyba = std::move(proc);
        return std::nullopt;
    }
    return std::string(tema);
}

bool CtiMqtt(const Profil& p, TMqtt& m) {
    // A value no one types, so that a present section is told from a missing one.
    constexpr std::string_view kChybi = "jkl";
    if (!MaSekci(p)) return false;

    // Missing keys fall back to m's current values, and m changes only in the single assignment at
    // the end.
    TMqtt c = m;
    // Only the value 1 enables; 2 or any other number reads as off.
    c.Zapnuto = p.ReadInteger(SekceMqtt, "Zapnuto", c.Zapnuto ? 1 : 0) == 1;
    c.Server = p.ReadString(SekceMqtt, "Server", c.Server);
    if (c.Server.empty()) c.Server = "localhost";
    // TLS is read before the port because an out-of-range port falls back to the TLS-dependent
    // default.
    c.TLS = p.ReadInteger(SekceMqtt, "TLS", c.TLS ? 1 : 0) == 1;
    // A default of 0 makes a missing key land outside 1..65535 and take that fallback too.
    c.Port = p.ReadInteger(SekceMqtt, "Port", 0);
    if (c.Port < 1 || c.Port > 65535) c.Port = VychoziPort(c.TLS);
    const std::string tema = p.ReadString(SekceMqtt, "Téma", kChybi);
    // Kept as typed even when no broker takes it: publishing then says why
    // instead of sending where no subscriber looks.
    if (tema != kChybi) c.Tema = std::string(BezLomitek(tema));
    c.QoS = p.ReadInteger(SekceMqtt, "QoS", c.QoS);
    // QoS 2, or any other value, becomes 1.
    if (c.QoS != 0 && c.QoS != 1) c.QoS = 1;
    c.Uzivatel = p.ReadString(SekceMqtt, "Uživatel", c.Uzivatel);
    c.SouborHesla = p.ReadString(SekceMqtt, "Soubor hesla", c.SouborHesla);
    c.CASoubor = p.ReadString(SekceMqtt, "CA soubor", c.CASoubor);
    m = std::move(c);
    return true;
}

void ZapisMqtt(Profil& p, const TMqtt& m) {
    // A default setting in a file without the section writes nothing; once the section exists, all
    // nine keys are rewritten, even at their defaults.
    if (m == VychoziMqtt() && !MaSekci(p)) return;
    p.WriteInteger(SekceMqtt, "Zapnuto", m.Zapnuto ? 1 : 0);
    p.WriteString(SekceMqtt, "Server", m.Server);
    p.WriteInteger(SekceMqtt, "Port", m.Port);
    p.WriteString(SekceMqtt, "Téma", m.Tema);
    p.WriteInteger(SekceMqtt, "QoS", m.QoS);
    p.WriteString(SekceMqtt, "Uživatel", m.Uzivatel);
    p.WriteString(SekceMqtt, "Soubor hesla", m.SouborHesla);
    p.WriteInteger(SekceMqtt, "TLS", m.TLS ? 1 : 0);
    p.WriteString(SekceMqtt, "CA soubor", m.CASoubor);
}

bool NactiMqtt(const std::string& slozka, const TCFG& cfg, TMqtt& m) {
    Profil p;
    // False for a missing or unreadable file as well as for a file without the section.
    if (p.Load(CestaUlohy(slozka, cfg)) != Profil::LoadResult::Loaded) return false;
    return CtiMqtt(p, m);
}

std::string UlozMqtt(const std::string& slozka, const TCFG& cfg, const TMqtt& m) {
    const std::string cesta = CestaUlohy(slozka, cfg);
    Profil p;
    std::string chyba;
    // A file that exists but cannot be read is not replaced: its other
    // sections would be lost.
    if (p.Load(cesta, &chyba) == Profil::LoadResult::Unreadable) return chyba;
    ZapisMqtt(p, m);
    return p.Save(cesta);
}

std::string TemaMqtt(const TMqtt& m, const std::string& jmenoUlohy) {
    // A set prefix wins; e.g. Tema "/lab/" gives "lab" whatever the task is named.
    if (const std::string_view t = BezLomitek(m.Tema); !t.empty()) return std::string(t);
    // The file's name as the system keeps it: UTF-8, or Windows-1250 bytes
    // of a task copied from Windows. Whatever a topic cannot hold, and an
    // unassigned byte, becomes '_'.
    constexpr std::string_view kKoren = "qx-datalogger/";
    // E.g. "a+b.qx" yields the stem "a+b" and the prefix "qx-datalogger/a_b".
    const std::string jmeno = AnyToUtf8(std::filesystem::path(jmenoUlohy).stem().string());
    std::string tema(kKoren);
    for (size_t i = 0; i < jmeno.size();) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(jmeno, i, cp);
        // Stops before a character that would cross the limit, so a multibyte character is never
        // split; the one-byte '_' always fits where that character would.
        if (tema.size() + n > NejdelsiTemaMqtt) break;
        if (cp == '+' || cp == '#' || cp == '/' || cp == 0xFFFD || RidiciZnak(cp) || NeniZnak(cp))
            tema += '_';
        else
            tema.append(jmeno, i, n);
        i += n;
    }
    // Nothing was appended, as for an empty stem.
    if (tema.size() == kKoren.size()) tema += "NovaUloha";
    return tema;
}

std::optional<TMqtt> AdresaMqtt(std::string_view url, std::string* chyba) {
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    if (url.starts_with("mqtt://")) {
        url.remove_prefix(7);
    } else if (url.starts_with("mqtts://")) {
        url.remove_prefix(8);
        m.TLS = true;
    } else {
        return Chyba(chyba, "the address must begin with mqtt:// or mqtts://");
    }
    m.Port = VychoziPort(m.TLS);

    // The first '/' ends the authority; everything after it is the topic prefix, so a '/' inside
    // the prefix needs no escape.
    const size_t lomitko = url.find('/');
    std::string_view autorita = url.substr(0, lomitko);
    const std::string_view cesta = lomitko == std::string_view::npos ? "" : url.substr(lomitko + 1);

    // The last '@' separates the user, so "a@b@host" gives the user "a@b".
    const size_t zavinac = autorita.rfind('@');
    if (zavinac != std::string_view::npos) {
        const std::string_view uzivatel = autorita.substr(0, zavinac);
        // A ':' in the user part means user:password and is refused before any decoding.
        if (uzivatel.find(':') != std::string_view::npos)
            return Chyba(chyba, "a password is never given in the address (it would show in the "
                                "process list); set QX_MQTT_PASSWORD instead");
        auto u = Dekoduj(uzivatel);
        if (!u || u->empty()) return Chyba(chyba, "the user name in the address is malformed");
        m.Uzivatel = *u;
        autorita.remove_prefix(zavinac + 1);
    }

    std::string_view server = autorita, port;
    if (autorita.starts_with('[')) {
        const size_t konec = autorita.find(']');
        if (konec == std::string_view::npos) return Chyba(chyba, "an IPv6 address lacks its ']'");
        server = autorita.substr(1, konec - 1);
        const std::string_view zbytek = autorita.substr(konec + 1);
        if (!zbytek.empty()) {
            if (zbytek.front() != ':') return Chyba(chyba, "unexpected text after ']'");
            port = zbytek.substr(1);
        }
    } else if (const size_t dvojtecka = autorita.rfind(':'); dvojtecka != std::string_view::npos) {
        server = autorita.substr(0, dvojtecka);
        port = autorita.substr(dvojtecka + 1);
    }
    if (server.empty()) return Chyba(chyba, "the address names no server");
    m.Server = std::string(server);
    // A trailing ':' with no digits is an error rather than the default port, because p stays 0.
    if (!port.empty() || autorita.ends_with(':')) {
        int32_t p = 0;
        for (char c : port) {
            // Checking p before multiplying keeps it within int32_t: at most 65535 * 10 + 9.
            if (c < '0' || c > '9' || p > 65535) return Chyba(chyba, "the port must be 1 to 65535");
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return Chyba(chyba, "the port must be 1 to 65535");
        m.Port = p;
    }

    // An empty path leaves Tema empty, so TemaMqtt's default applies later.
    auto tema = Dekoduj(cesta);
    if (!tema) return Chyba(chyba, "the topic prefix in the address is malformed");
    if (!tema->empty()) {
        std::string proc;
        auto platne = PlatneTema(*tema, &proc);
        if (!platne) return Chyba(chyba, "the topic prefix cannot be used: " + proc);
        m.Tema = *platne;
    }
    return m;
}

std::optional<std::string> CtiHeslo(const std::string& cesta, std::string* chyba) {
    auto selhani = [&](const std::string& text) -> std::optional<std::string> {
        if (chyba) *chyba = text;
        return std::nullopt;
    };
    // Non-blocking, so that a pipe or a device named by mistake cannot hang
    // the start; only a regular file is read.
    const int fd = ::open(cesta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return selhani("cannot read the password file " + cesta + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return selhani("the password file " + cesta + " is not a regular file");
    }
    // One byte beyond the limit leaves room to tell a file longer than 4096 bytes from one exactly
    // that long.
    std::string obsah(kNejvetsiSouborHesla + 1, '\0');
    size_t mam = 0;
    while (mam < obsah.size()) {
        const ssize_t n = ::read(fd, obsah.data() + mam, obsah.size() - mam);
        // A read interrupted by a signal is retried; a read of 0 ends the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return selhani("cannot read the password file " + cesta + ": " + std::strerror(e));
        }
        if (n == 0) break;
        mam += size_t(n);
    }
    ::close(fd);
    obsah.resize(mam);
    const size_t konec = obsah.find_first_of("\r\n");
    // A line end anywhere in the bytes read is enough, even when the file is longer. Without one,
    // a file of up to 4096 bytes is taken whole, and an empty file gives an empty password.
    if (konec != std::string::npos)
        obsah.resize(konec);
    else if (mam > kNejvetsiSouborHesla)
        return selhani("the password file " + cesta + " holds no line of at most 4096 bytes");
    return obsah;
}
