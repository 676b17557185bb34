#pragma once
// qxlog run's publishing: the task's [MQTT] section or the --mqtt options,
// and the words it writes about the publisher's state.

#include <cstddef>
#include <optional>
#include <string>

#include "engine/PublikaceMqtt.h"
#include "task/Mqtt.h"

struct TVolbyMqtt {
    std::optional<std::string> Adresa; // --mqtt mqtt[s]://[user@]host[:port]/prefix
    std::optional<std::string> CA;     // --mqtt-ca FILE
    std::optional<size_t> Fronta;      // --mqtt-queue N
};

// The name of the credential that carries the broker's password to a service.
inline constexpr const char* kPoverenHesla = "mqtt-heslo";

// The publisher's settings for a run of the task whose [MQTT] is `uloha` (its folder
// `slozka`): --mqtt replaces the task's section, with the password from
// QX_MQTT_PASSWORD; the credential kPoverenHesla in $CREDENTIALS_DIRECTORY
// takes the place of the task's password file. Publishing is off (Mqtt.Zapnuto false) when neither
// asks for it. Nothing, with *chyba set, when the address is malformed.
std::optional<TNastaveniPublikace> NastaveniMqtt(const TMqtt& uloha, const TVolbyMqtt& volby,
                                                 const std::string& slozka, std::string* chyba);

// "connected", "disconnected", ...
const char* SlovoStavu(SpojeniMqtt s);
