#pragma once
// Publishing of a task's samples to an MQTT broker: the settings a task keeps
// in its own section [MQTT] of the task file, and the address form of
// qxlog's command line. The section stands beside the others and changes
// none of them; a task without it publishes nothing.
//
// The password is never part of the task: the task names a file that holds
// it, and qxlog's command line takes it from the environment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "task/Profil.h"
#include "task/Uloha.h"

inline constexpr std::string_view SekceMqtt = "MQTT";
inline constexpr int32_t PortMqtt = 1883;
inline constexpr int32_t PortMqttTls = 8883;

struct TMqtt {
    bool Zapnuto = false;
    std::string Server = "localhost";
    int32_t Port = PortMqtt; // 1..65535
    std::string Tema;        // topic prefix; empty: TemaMqtt's default
    int32_t QoS = 1;         // 0 or 1
    std::string Uzivatel;    // empty: no user name
    std::string SouborHesla; // file holding the password; empty: none
    bool TLS = false;
    std::string CASoubor; // CA certificate file; empty: the system's store

    bool operator==(const TMqtt&) const = default;
};

TMqtt VychoziMqtt();

// Reads [MQTT] over m, repairing what is out of range: a missing or invalid
// port becomes the default of the TLS setting, QoS outside 0..1 becomes 1.
// The topic prefix is kept as written (slashes around it dropped), even one
// that cannot be published to: the publisher refuses it with its reason
// rather than sending elsewhere. False, with m unchanged, when the file has
// no such section.
bool CtiMqtt(const Profil& p, TMqtt& m);
// Writes [MQTT] when the file has the section already or m is not the
// default, so that a task that never published keeps its bytes.
void ZapisMqtt(Profil& p, const TMqtt& m);

// The same on the task file of cfg in the program folder. The save keeps
// every other line of the file; empty text on success, else a message.
bool NactiMqtt(const std::string& slozka, const TCFG& cfg, TMqtt& m);
std::string UlozMqtt(const std::string& slozka, const TCFG& cfg, const TMqtt& m);

// The longest prefix: the topics below it ("/sample", "/status", "/ch/255")
// add at most 7 bytes to MQTT's 65535.
inline constexpr size_t NejdelsiTemaMqtt = 65535 - 7;

// The topic prefix in use, never ending with "/": Tema as it is, or
// "qx-datalogger/" + the task file's name without its extension, in UTF-8
// (a Windows-1250 name decoded), with '_' for "+", "#", "/", control
// characters and undecodable bytes, so that the default is always valid.
std::string TemaMqtt(const TMqtt& m, const std::string& jmenoUlohy);

// Why a broker cannot take `tema` as a topic prefix, in English ("it holds
// + or #"); empty when it can: UTF-8 without control characters or
// non-characters, no wildcard, at most NejdelsiTemaMqtt bytes.
std::string ChybaTematu(std::string_view tema);

// A topic prefix as the task may keep it: slashes around it dropped, then
// valid by ChybaTematu. Nothing, with *chyba set to the reason, when it
// cannot be a prefix.
std::optional<std::string> PlatneTema(std::string_view tema, std::string* chyba = nullptr);

// "mqtt://[user@]host[:port]/prefix" or "mqtts://…" (TLS): an enabled
// setting with the scheme's default port and QoS 1; an IPv6 address goes in
// brackets. A password in the address is refused (it would show in the
// process list): *chyba then says where it goes instead. Nothing, with
// *chyba set, for any other malformed address.
std::optional<TMqtt> AdresaMqtt(std::string_view url, std::string* chyba = nullptr);

// The first line of a password file, without its line end. Nothing, with
// *chyba set, when the file cannot be read. The text of the password never
// appears in *chyba.
std::optional<std::string> CtiHeslo(const std::string& cesta, std::string* chyba = nullptr);
