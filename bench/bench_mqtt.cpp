// MQTT publishing of 256-channel samples through a Mosquitto broker started
// on a free loopback port:
//  - the logging thread's cost to hand one sample to the publisher (limit
//    50 us), against the least any hand-over does: copying the value texts;
//  - samples through the broker at QoS 1 with none lost, against a bare
//    libmosquitto loop publishing the very messages the publisher sent, to
//    the same broker in the same run (the publisher should reach 0.8 of it).
// QX_BENCH_SHORT=1 runs a few hundred samples.
#include <mosquitto.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "archive/Archiv.h"
#include "bench/Kratce.h"
#include "engine/Hodnoty.h"
#include "engine/PublikaceMqtt.h"
#include "tests/common/Broker.h"

namespace {

using Hodiny = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kKanalu = 256;
constexpr const char* kPrefix = "bench/linka";

struct Zprava {
    std::string Tema, Obsah;
};

// Records what the broker hands out and counts the sample messages.
class Zaznamnik {
  public:
    explicit Zaznamnik(int port) {
        m_mosq = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void*, int rc) {
            if (rc == 0) mosquitto_subscribe(m, nullptr, "bench/#", 1);
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* o, int, int, const int*) {
            static_cast<Zaznamnik*>(o)->m_prihlasen = true;
        });
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* o, const mosquitto_message* z) {
            auto* self = static_cast<Zaznamnik*>(o);
            const bool vzorek = std::string_view(z->topic).ends_with("/sample");
            if (vzorek) ++self->m_vzorku;
            if (self->m_zaznamenat) {
                std::lock_guard<std::mutex> l(self->m_m);
                self->m_zpravy.push_back(
                    {z->topic,
                     std::string(static_cast<const char*>(z->payload), size_t(z->payloadlen))});
            }
        });
        mosquitto_connect(m_mosq, "127.0.0.1", port, 60);
        mosquitto_loop_start(m_mosq);
        const auto limit = Hodiny::now() + 20s;
        while (!m_prihlasen && Hodiny::now() < limit)
            std::this_thread::sleep_for(1ms);
    }
    ~Zaznamnik() {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }
    void Zaznamenavat(bool ano) { m_zaznamenat = ano; }
    void Vynuluj() { m_vzorku = 0; }
    uint64_t Vzorku() const { return m_vzorku; }
    bool Pockej(uint64_t vzorku, std::chrono::seconds limit) const {
        const auto konec = Hodiny::now() + limit;
        while (m_vzorku < vzorku && Hodiny::now() < konec)
            std::this_thread::sleep_for(1ms);
        return m_vzorku >= vzorku;
    }
    std::vector<Zprava> Vezmi() {
        std::lock_guard<std::mutex> l(m_m);
        return std::move(m_zpravy);
    }

  private:
    mosquitto* m_mosq = nullptr;
    std::atomic<bool> m_prihlasen{false}, m_zaznamenat{false};
    std::atomic<uint64_t> m_vzorku{0};
    std::mutex m_m;
    std::vector<Zprava> m_zpravy;
};

// Value texts of a few different samples, formed before anything is timed:
// forming them is the polling thread's work, not the publisher's.
using Hodnoty = std::array<std::string, kKanalu>;
std::vector<Hodnoty> VzoroveHodnoty(const RegionalSettings& rs) {
    std::vector<Hodnoty> h(16);
    for (size_t i = 0; i < h.size(); ++i)
        for (int k = 0; k < kKanalu; ++k)
            h[i][size_t(k)] = TextHodnoty(20.0 + k * 0.01 + double(i) * 0.001, 3, rs);
    return h;
}

// One sample as the logging thread leaves it in the archive state.
void Vzorek(TArchivDat& a, uint32_t index, const std::vector<Hodnoty>& hodnoty) {
    a.PocetKanalu = kKanalu;
    a.Ulozeno = index;
    a.Vzorek.DatumCas = {2026, 12, 15, 9, 7, uint16_t(index / 2 % 60), uint16_t(index % 2 * 500)};
    const Hodnoty& h = hodnoty[index % hodnoty.size()];
    for (int k = 0; k < kKanalu; ++k) {
        a.Vzorek.HodnotaS[size_t(k)] = h[size_t(k)];
        a.Vzorek.Status[size_t(k)] = uint8_t(k % 50 == 7 ? 4 : 0);
    }
}

struct Rozdeleni {
    double prumer, median, p99, max;
};

Rozdeleni Spocti(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {std::accumulate(us.begin(), us.end(), 0.0) / double(us.size()), us[us.size() / 2],
            us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back()};
}

// CPU time of the calling thread: the hand-over's own cost, without the
// moments the machine gave the thread's core to another.
double CpuUs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Beh {
    double vzorku_s = 0;         // samples acknowledged per second
    std::vector<double> predani; // each hand-over, microseconds of wall time
    double cpu_us = 0;           // the thread's CPU time per hand-over
    std::vector<double> tempem;  // wall time, one sample a millisecond
    std::vector<Zprava> zpravy;  // what the broker passed on
    bool uplny = false;          // every sample arrived
};

Beh Publikace(int port, uint32_t n, Zaznamnik& z, const RegionalSettings& rs,
              const std::vector<Hodnoty>& hodnoty) {
    Beh b;
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "linka.qx";
    TNastaveniPublikace nast;
    nast.Mqtt.Zapnuto = true;
    nast.Mqtt.Server = "127.0.0.1";
    nast.Mqtt.Port = port;
    nast.Mqtt.Tema = kPrefix;
    nast.Mqtt.QoS = 1;
    TPublikaceMqtt p(rs);
    p.Nastav(nast);
    auto a = std::make_unique<TArchivDat>();
    for (int k = 0; k < kKanalu; ++k)
        a->Vzorek.Nazev[size_t(k)] = "Teplota pece č. " + std::to_string(k);

    z.Vynuluj();
    z.Zaznamenavat(true);
    p.ZacatekBehu(cfg, kKanalu);
    // Let the connection stand, as it does in a run that has gone on a while.
    const auto limit = Hodiny::now() + 20s;
    while (p.Stav().Spojeni != SpojeniMqtt::Pripojeno && Hodiny::now() < limit)
        std::this_thread::sleep_for(1ms);

    // The loop's CPU time without the hand-overs, to take off below.
    std::vector<double> stranou;
    stranou.reserve(n);
    const double c0 = CpuUs();
    for (uint32_t i = 1; i <= n; ++i) {
        Vzorek(*a, i, hodnoty);
        const auto s = Hodiny::now();
        stranou.push_back(std::chrono::duration<double, std::micro>(Hodiny::now() - s).count());
    }
    const double bezPredani = CpuUs() - c0;

    b.predani.reserve(n);
    const auto t0 = Hodiny::now();
    const double c1 = CpuUs();
    for (uint32_t i = 1; i <= n; ++i) {
        Vzorek(*a, i, hodnoty);
        const auto s = Hodiny::now();
        p.PoVzorku(*a, "");
        b.predani.push_back(std::chrono::duration<double, std::micro>(Hodiny::now() - s).count());
    }
    b.cpu_us = (CpuUs() - c1 - bezPredani) / n;
    while (p.Stav().Odeslano < n && Hodiny::now() - t0 < 600s)
        std::this_thread::sleep_for(100us);
    b.vzorku_s = n / std::chrono::duration<double>(Hodiny::now() - t0).count();
    // What the burst made the broker pass on is what the bare loop sends.
    b.uplny = z.Pockej(n, 60s);
    z.Zaznamenavat(false);
    b.zpravy = z.Vezmi();

    // As in a run: one sample now and then, the publisher idle between them
    // (each hand-over then wakes it).
    for (uint32_t i = n + 1; i <= n + n / 10; ++i) {
        Vzorek(*a, i, hodnoty);
        const auto s = Hodiny::now();
        p.PoVzorku(*a, "");
        b.tempem.push_back(std::chrono::duration<double, std::micro>(Hodiny::now() - s).count());
        std::this_thread::sleep_for(1ms);
    }
    p.KonecBehu();
    p.Dokonci(60s);
    b.uplny = b.uplny && z.Pockej(n + n / 10, 60s) && p.Stav().Zahozeno == 0;
    return b;
}

// The bare loop: the same messages, QoS 1, the same window of messages in
// flight, libmosquitto's own network thread, until every one is acknowledged.
double HolaSmycka(int port, const std::vector<Zprava>& zpravy, uint32_t n, Zaznamnik& z,
                  bool& uplny) {
    struct Stav {
        std::atomic<uint64_t> potvrzeno{0};
        std::atomic<bool> pripojen{false};
    } st;
    mosquitto* m = mosquitto_new(nullptr, true, &st);
    mosquitto_int_option(m, MOSQ_OPT_SEND_MAXIMUM, 512);
    mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m, [](mosquitto*, void* o, int rc) {
        if (rc == 0) static_cast<Stav*>(o)->pripojen = true;
    });
    mosquitto_publish_callback_set(
        m, [](mosquitto*, void* o, int) { ++static_cast<Stav*>(o)->potvrzeno; });
    mosquitto_connect(m, "127.0.0.1", port, 60);
    mosquitto_loop_start(m);
    const auto limit = Hodiny::now() + 20s;
    while (!st.pripojen && Hodiny::now() < limit)
        std::this_thread::sleep_for(1ms);

    // The subscriber records here too, so that both sides meet the same load.
    z.Vynuluj();
    z.Zaznamenavat(true);
    const auto t0 = Hodiny::now();
    // A subscriber gets retained messages with the flag cleared; the topic tells.
    for (const Zprava& zp : zpravy)
        mosquitto_publish(m, nullptr, zp.Tema.c_str(), int(zp.Obsah.size()), zp.Obsah.data(), 1,
                          !zp.Tema.ends_with("/sample"));
    while (st.potvrzeno < zpravy.size() && Hodiny::now() - t0 < 600s)
        std::this_thread::sleep_for(100us);
    const double vzorku_s = n / std::chrono::duration<double>(Hodiny::now() - t0).count();
    uplny = z.Pockej(n, 60s);
    z.Zaznamenavat(false);
    z.Vezmi();
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    return vzorku_s;
}

} // namespace

int main() {
    const bool kratce = KratkyBeh();
    const uint32_t n = PodleBehu<uint32_t>(10000, 300);
    const int kol = PodleBehu(2, 1);
    if (!qxtest::MaBroker()) {
        std::fprintf(stderr,
                     "bench_mqtt: mosquitto is not installed (scripts/setup installs it)\n");
        return 1;
    }
    char vzor[] = "/tmp/qx_bench_mqtt_XXXXXX";
    if (!::mkdtemp(vzor)) return 1;
    mosquitto_lib_init();
    const RegionalSettings rs = RegionalSettings::Czech();
    int vysledek = 0;
    {
        qxtest::Broker broker(vzor);
        if (!broker.Spust()) {
            std::fprintf(stderr, "bench_mqtt: the broker did not start:\n%s", broker.Log().c_str());
            return 1;
        }
        Zaznamnik z(broker.Port());
        const std::vector<Hodnoty> hodnoty = VzoroveHodnoty(rs);

        // The least a hand-over does: the value texts copied out.
        auto a = std::make_unique<TArchivDat>();
        std::vector<double> kopie;
        std::vector<std::string> cil(kKanalu);
        for (uint32_t i = 1; i <= n; ++i) {
            Vzorek(*a, i, hodnoty);
            const auto s = Hodiny::now();
            for (int k = 0; k < kKanalu; ++k)
                cil[size_t(k)] = a->Vzorek.HodnotaS[size_t(k)];
            kopie.push_back(std::chrono::duration<double, std::micro>(Hodiny::now() - s).count());
        }

        // Alternating rounds, so that a busy moment of the machine does not
        // fall on one side only.
        std::vector<double> nase, hole, predani, cpu, tempem; // cpu: per round
        bool uplne = true;
        size_t zprav = 0;
        for (int kolo = 0; kolo < kol; ++kolo) {
            Beh b = Publikace(broker.Port(), n, z, rs, hodnoty);
            uplne = uplne && b.uplny;
            nase.push_back(b.vzorku_s);
            predani.insert(predani.end(), b.predani.begin(), b.predani.end());
            cpu.push_back(b.cpu_us);
            tempem.insert(tempem.end(), b.tempem.begin(), b.tempem.end());
            zprav = b.zpravy.size();
            bool holyUplny = false;
            hole.push_back(HolaSmycka(broker.Port(), b.zpravy, n, z, holyUplny));
            uplne = uplne && holyUplny;
        }
        const Rozdeleni p = Spocti(predani), t = Spocti(tempem), k = Spocti(kopie);
        const double cpuUs = std::accumulate(cpu.begin(), cpu.end(), 0.0) / double(cpu.size());
        std::sort(nase.begin(), nase.end());
        std::sort(hole.begin(), hole.end());
        const double nas = nase[nase.size() / 2], holy = hole[hole.size() / 2];
        std::printf(
            "MQTT publishing, %d channels, %u samples a round, %d round(s), QoS 1, local broker\n",
            kKanalu, n, kol);
        std::printf("  hand-over on the logging thread: %.2f us of the thread's CPU time each\n",
                    cpuUs);
        std::printf("  the same, wall time while the publisher sends the burst: mean %.2f us, "
                    "median %.2f us,"
                    " p99 %.2f us, max %.1f us\n",
                    p.prumer, p.median, p.p99, p.max);
        std::printf(
            "  wall time, one sample a millisecond (the publisher woken each time): mean %.2f us,"
            " median %.2f us, p99 %.2f us, max %.1f us\n",
            t.prumer, t.median, t.p99, t.max);
        std::printf("  baseline, the value texts copied: mean %.2f us, median %.2f us; hand-over / "
                    "copy %.2f\n",
                    k.prumer, k.median, cpuUs / k.prumer);
        std::printf(
            "  through the broker: publisher %.0f samples/s, bare libmosquitto loop %.0f samples/s"
            " (%zu messages a round); ratio %.2f\n",
            nas, holy, zprav, nas / holy);
        std::printf("  every sample arrived: %s\n", uplne ? "yes" : "NO");
        if (!uplne) vysledek = 1;
        broker.Zastav();
        if (kratce) std::printf("  (short run: the figures are noisy)\n");
        HlasCilCislo("hand-over on the logging thread, CPU per sample", cpuUs, 50, false, " us");
        HlasCilCislo("samples per second through the broker against the bare loop", nas / holy,
                     0.80, true, "x");
    }
    std::filesystem::remove_all(vzor);
    return vysledek;
}
