#pragma once
// Publishing a run's samples to an MQTT broker, beside the archive.
//
// The publisher follows a run as a listener (engine/Odber.h). For each sample
// the archive took it only copies the values into a bounded queue and wakes
// its own thread; when the queue is full the oldest sample is dropped and
// counted. The thread owns the broker connection (libmosquitto): it connects,
// sends the queue in order, reconnects with a back-off of 1 s doubling up to
// 30 s when the broker goes away, and resends from the oldest sample not yet
// acknowledged. Nothing it does can slow or stop the measurement or the
// archive: its failures only show in its state.
//
// Topics below the prefix: "sample" for each sample at the task's QoS,
// "ch/<K>" retained with each channel's last value, "status" retained:
// "online" once connected, "stopped" after the run's last sample went out,
// "offline" as the broker's last will for a connection that is lost.
//
// A prefix no broker takes (ChybaTematu) is told at the start and the
// session sends nothing: every sample counts as dropped, refused. A message
// the client refuses on its own drops its sample the same way; neither is
// ever counted as published.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Odber.h"
#include "task/Mqtt.h"
#include "task/Regional.h"

enum class SpojeniMqtt : uint8_t {
    Vypnuto,     // no publishing in this run
    Pripojovani, // a connection is being set up
    Pripojeno,   // connected; the queue goes out
    Odpojeno,    // no connection; the next attempt comes after the back-off
    Ukonceno,    // the run's publishing has ended
};

// Why the last attempt failed, for the front end's own message.
enum class ChybaMqtt : uint8_t {
    Zadna,
    Heslo,         // the broker refused the user name or password
    Odmitnuto,     // the broker refused the connection for another reason
    NeznamyServer, // the server's name cannot be resolved
    Tls,           // TLS set-up or certificate check failed
    Spojeni,       // no connection, or it was lost
    SouborHesla,   // the password file cannot be read
    Tema,          // the topic prefix cannot be published to: every sample is dropped
    Zprava,        // the client refused a message (its topic or size): its sample is dropped
};

struct TStavMqtt {
    SpojeniMqtt Spojeni = SpojeniMqtt::Vypnuto;
    ChybaMqtt Chyba = ChybaMqtt::Zadna;
    // One line for a log, in English, naming the server; never the password.
    std::string Text;
    std::string Server;    // "host:port"
    size_t Fronta = 0;     // samples queued, those awaiting acknowledgement included
    uint64_t Odeslano = 0; // samples the broker took (at QoS 0: that were sent)
    uint64_t Zahozeno = 0; // samples dropped: from a full queue, or refused
    // Of those dropped, the ones the client refused to send (Tema, Zprava),
    // and the last refusal's reason in English.
    uint64_t Odmitnuto = 0;
    std::string Odmitnuti;
};

struct TNastaveniPublikace {
    TMqtt Mqtt;
    // The password when the caller has it (qxlog's QX_MQTT_PASSWORD); when
    // absent, Mqtt.SouborHesla is read at each connection attempt.
    std::optional<std::string> Heslo;
    // Folder against which relative password and CA file names resolve.
    std::string Slozka;
    size_t MaxFronta = 10000;
};

class TPublikaceMqtt : public TOdberMereni {
  public:
    explicit TPublikaceMqtt(RegionalSettings rs);
    // Ends publishing at once (the queue is given up).
    ~TPublikaceMqtt() override;
    TPublikaceMqtt(const TPublikaceMqtt&) = delete;
    TPublikaceMqtt& operator=(const TPublikaceMqtt&) = delete;

    // Settings for the next runs; only between runs. Publishing is off while
    // Mqtt.Zapnuto is false.
    void Nastav(TNastaveniPublikace n);
    // Called on the publisher's thread when the connection state or the
    // reason of a failure changes (not on every retry of the same failure),
    // and when the run's publishing ends. Set between runs; must be quick.
    void NastavHlaseni(std::function<void(const TStavMqtt&)> hlaseni);

    // A snapshot of the current (or last) run's publishing, for the front
    // end; on the front end's thread.
    TStavMqtt Stav() const;

    // After the run: waits at most `limit` for the session to end (its queue
    // sent, or given up); true when it has ended. Gives up nothing.
    bool PockejNaKonec(std::chrono::milliseconds limit);
    // After the run: waits until the queue has gone out and the session has
    // ended, at most `limit`; then gives up what is left. Returns true when
    // everything queued went out. The desktop does not wait: the session
    // ends on its own after the run, or is given up at the next start.
    bool Dokonci(std::chrono::milliseconds limit);

    void ZacatekBehu(const TCFG& cfg, int32_t pocetKanalu) override;
    void PoVzorku(const TArchivDat& a, const std::string& chyba) override;
    void KonecBehu() override;

  private:
    struct Relace;
    void UkonciRelaci();

    RegionalSettings m_rs;
    TNastaveniPublikace m_nastaveni;
    std::function<void(const TStavMqtt&)> m_hlaseni;
    // The current or last run's session; kept after its end for Stav.
    std::unique_ptr<Relace> m_relace;
};
