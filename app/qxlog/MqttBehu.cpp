#include "app/qxlog/MqttBehu.h"

#include <cstdlib>
#include <filesystem>

std::optional<TNastaveniPublikace> NastaveniMqtt(const TMqtt& uloha, const TVolbyMqtt& volby,
                                                 const std::string& slozka, std::string* chyba) {
    TNastaveniPublikace n;
    n.Slozka = slozka;
    if (volby.Adresa) {
        auto m = AdresaMqtt(*volby.Adresa, chyba);
        if (!m) return std::nullopt;
        n.Mqtt = *m;
        // Only from the environment: a password on the command line would
        // show in the process list.
        if (const char* heslo = std::getenv("QX_MQTT_PASSWORD")) n.Heslo = heslo;
    } else {
        n.Mqtt = uloha;
    }
    // A unit that loads the password as the credential "mqtt-heslo"
    // (LoadCredential=) hands it over in a folder of its own; it stands in for
    // the task's "Soubor hesla", whose path then need not name the unit.
    if (!n.Heslo) {
        if (const char* slozka = std::getenv("CREDENTIALS_DIRECTORY")) {
            const std::filesystem::path p = std::filesystem::path(slozka) / kPoverenHesla;
            std::error_code ec;
            if (std::filesystem::exists(p, ec)) n.Mqtt.SouborHesla = p.string();
        }
    }
    if (volby.CA) n.Mqtt.CASoubor = *volby.CA;
    if (volby.Fronta) n.MaxFronta = *volby.Fronta;
    return n;
}

const char* SlovoStavu(SpojeniMqtt s) {
    switch (s) {
    case SpojeniMqtt::Vypnuto:
        return "off";
    case SpojeniMqtt::Pripojovani:
        return "connecting";
    case SpojeniMqtt::Pripojeno:
        return "connected";
    case SpojeniMqtt::Odpojeno:
        return "disconnected";
    case SpojeniMqtt::Ukonceno:
        return "ended";
    }
    return "";
}
