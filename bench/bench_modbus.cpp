// bench_modbus: the Modbus drivers.
//
// 1. A cycle of 100 channels in consecutive holding registers of one unit
//    over a pseudo-terminal, with a device on the other end that emulates a
//    115200 Bd line (8E1, 11 bits a character, and the 3.5 characters of
//    silence, 1.75 ms above 19200 Bd, that end each frame): the channels
//    batched into one request against one request per channel (target:
//    batched at least 10 x faster), and the batched cycle against the line
//    time of its requests (target: at most 1.1 x).
// 2. Modbus TCP transactions per second, one holding register each, through
//    the dispatcher against a bare libmodbus loop on the same libmodbus
//    server (target: at least 0.9 x).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Kratce.h"
#include "bus/Modbus.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBaud = 115200;
constexpr int kBituNaZnak = 11;
constexpr double kTicho_us = 1750.0; // 3.5 characters above 19200 Bd
constexpr int kKanalu = 100;

double DobaZnaku_us(std::size_t znaku) {
    return double(znaku) * kBituNaZnak * 1e6 / kBaud;
}

// The line time of one read of n registers: the request (8 characters) and
// its silence, the reply (5 + 2n) and its silence.
double DobaLinky_us(int registru) {
    return DobaZnaku_us(8) + kTicho_us + DobaZnaku_us(5 + 2 * std::size_t(registru)) + kTicho_us;
}

void SpiDo(Clock::time_point t) {
    std::this_thread::sleep_until(t);
}

// A Modbus RTU unit 1 on the far end of a pseudo-terminal: holding register n
// holds n. Each reply goes out when the request and the reply would have
// crossed the emulated line.
class ZarizeniNaLince {
  public:
    ZarizeniNaLince() {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) {
            std::perror("bench_modbus: pseudo-terminal");
            std::exit(1);
        }
        m_cesta = ptsname(m_fd);
        m_vlakno = std::thread([this] { Bez(); });
    }
    ~ZarizeniNaLince() {
        m_konec = true;
        m_vlakno.join();
        close(m_fd);
    }
    const std::string& Cesta() const { return m_cesta; }

  private:
    void Bez() {
        uint8_t buf[512];
        std::size_t n = 0;
        while (!m_konec) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t r = read(m_fd, buf + n, sizeof buf - n);
            if (r <= 0) continue;
            const auto prijato = Clock::now();
            n += std::size_t(r);
            while (n >= 8) {
                Odpovez(buf, prijato);
                std::memmove(buf, buf + 8, n - 8);
                n -= 8;
            }
        }
    }
    void Odpovez(const uint8_t* req, Clock::time_point prijato) {
        if (Crc16(req, 8) != 0 || req[0] != 1 || req[1] != 3) return;
        const int start = (req[2] << 8) | req[3], pocet = (req[4] << 8) | req[5];
        uint8_t rsp[300];
        rsp[0] = 1;
        rsp[1] = 3;
        rsp[2] = uint8_t(2 * pocet);
        for (int i = 0; i < pocet; ++i) {
            rsp[3 + 2 * i] = uint8_t((start + i) >> 8);
            rsp[4 + 2 * i] = uint8_t((start + i) & 0xFF);
        }
        const std::size_t delka = 3 + 2 * std::size_t(pocet);
        const uint16_t crc = Crc16(rsp, delka);
        rsp[delka] = uint8_t(crc & 0xFF);
        rsp[delka + 1] = uint8_t(crc >> 8);
        // The request has arrived whole only after its own line time; the
        // reply starts after the silence and is whole after its own time.
        SpiDo(prijato + std::chrono::microseconds(int64_t(DobaLinky_us(pocet) - kTicho_us)));
        if (write(m_fd, rsp, delka + 2) < 0) return;
        SpiDo(Clock::now() + std::chrono::microseconds(int64_t(kTicho_us)));
    }

    int m_fd = -1;
    std::string m_cesta;
    std::atomic<bool> m_konec{false};
    std::thread m_vlakno;
};

// One cycle over the channels: each batch read, each channel decoded.
double Cyklus_us(HNDL h, const TPoleKanal& kanaly, const std::vector<TDavkaModbus>& davky,
                 std::size_t& chyb) {
    const RegionalSettings rs = RegionalSettings::Czech();
    TBuffer reply{};
    const auto t0 = Clock::now();
    for (const TDavkaModbus& b : davky) {
        TVysledekCteni v;
        if (CtiDavkuModbus(KodModbusRTU, h, b, reply.data(), v) != KodOK) ++chyb;
        for (int32_t i = b.Prvni; i < b.Prvni + b.Pocet; ++i) {
            uint8_t data[4];
            DataKanaluModbus(kanaly[size_t(i)], b, reply.data(), data);
            TZivaHodnota z;
            DekodujHodnotuModbus(kanaly[size_t(i)], data, rs, z);
        }
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void DavkyAJednotlive() {
    ZarizeniNaLince zarizeni;
    TPar par;
    par.Slot[0] = 1;
    par.Slot[1] = 'N';
    par.Slot[2] = 1;
    par.Zarizeni.ComPorty[1] = zarizeni.Cesta();
    HNDL h = nullptr;
    if (OtevriRozhrani(KodModbusRTU, &h, par) != KodOK ||
        NastavRozhrani(KodModbusRTU, h, kBaud, 500, 0) != KodOK) {
        std::fprintf(stderr, "bench_modbus: the Modbus RTU port did not open\n");
        std::exit(1);
    }
    TPoleKanal kanaly = VychoziKanaly();
    for (int i = 0; i < kKanalu; ++i) {
        kanaly[size_t(i)].Funkce = FunkceRegistry;
        kanaly[size_t(i)].Perif = uint16_t(i);
        kanaly[size_t(i)].Format = "uint16";
    }
    const std::vector<TDavkaModbus> davky = DavkyModbus(kanaly, kKanalu);
    std::vector<TDavkaModbus> jednotlive;
    for (int i = 0; i < kKanalu; ++i) {
        TDavkaModbus b;
        b.Prvni = i;
        b.Pocet = 1;
        b.Jednotka = 1;
        b.Start = uint16_t(i);
        b.Delka = 1;
        jednotlive.push_back(b);
    }
    double linka_us = 0;
    for (const TDavkaModbus& b : davky)
        linka_us += DobaLinky_us(b.Delka);

    const int kol = PodleBehu(15, 3);
    std::vector<double> davkou, poJednom, pomer;
    std::size_t chyb = 0;
    for (int k = 0; k < kol; ++k) {
        const double a = Cyklus_us(h, kanaly, davky, chyb);
        const double b = Cyklus_us(h, kanaly, jednotlive, chyb);
        davkou.push_back(a);
        poJednom.push_back(b);
        pomer.push_back(b / a);
    }
    ZavriRozhrani(KodModbusRTU, &h);
    const double mDavkou = Median(davkou), mPoJednom = Median(poJednom);
    std::printf(
        "100 channels, 115200 Bd emulated: batched %zu request(s) %.1f ms a cycle, one request "
        "per channel %.1f ms, %.1f x (median of the rounds' ratios; %zu failed reads)\n",
        davky.size(), mDavkou / 1000, mPoJednom / 1000, Median(pomer), chyb);
    std::printf("line time of the batched requests %.1f ms; batched cycle / line time %.3f x\n",
                linka_us / 1000, mDavkou / linka_us);
    HlasCilCislo("Modbus batched vs one request per channel", Median(pomer), 10, true, " x");
    HlasCilCislo("Modbus batched cycle vs its line time", mDavkou / linka_us, 1.1, false, " x");
}

// A libmodbus TCP server for one client at a time: holding registers 0..9.
class ServerTcp {
  public:
    ServerTcp() {
        m_mapa = modbus_mapping_new(0, 0, 10, 0);
        m_ctx = modbus_new_tcp("127.0.0.1", 0);
        m_soket = modbus_tcp_listen(m_ctx, 1);
        sockaddr_in a{};
        socklen_t l = sizeof a;
        if (m_soket < 0 || getsockname(m_soket, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
            std::perror("bench_modbus: TCP server");
            std::exit(1);
        }
        m_port = ntohs(a.sin_port);
        m_vlakno = std::thread([this] { Bez(); });
    }
    ~ServerTcp() {
        m_konec = true;
        m_vlakno.join();
        close(m_soket);
        modbus_free(m_ctx);
        modbus_mapping_free(m_mapa);
    }
    int Port() const { return m_port; }

  private:
    void Bez() {
        while (!m_konec) {
            pollfd p{m_soket, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int s = m_soket;
            if (modbus_tcp_accept(m_ctx, &s) < 0) continue;
            uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
            for (;;) {
                const int n = modbus_receive(m_ctx, q);
                if (n < 0) break;
                if (n > 0) modbus_reply(m_ctx, q, n, m_mapa);
            }
            modbus_close(m_ctx);
        }
    }

    modbus_mapping_t* m_mapa = nullptr;
    modbus_t* m_ctx = nullptr;
    int m_soket = -1;
    int m_port = 0;
    std::atomic<bool> m_konec{false};
    std::thread m_vlakno;
};

double TransakciZa(double sekund, const std::function<bool()>& tx, std::size_t& chyb) {
    std::size_t n = 0;
    const auto t0 = Clock::now();
    const auto konec = t0 + std::chrono::duration<double>(sekund);
    auto ted = t0;
    while (ted < konec) {
        if (!tx()) ++chyb;
        ++n;
        ted = Clock::now();
    }
    return double(n) / std::chrono::duration<double>(ted - t0).count();
}

void Tcp() {
    ServerTcp server;
    const double sekund = PodleBehu(1.0, 0.2);
    const int kol = PodleBehu(9, 3);
    std::vector<double> ovladac, holy, pomer;
    std::size_t chyb = 0;
    for (int k = 0; k < kol; ++k) {
        // The bare loop: one context, one read after another.
        modbus_t* c = modbus_new_tcp("127.0.0.1", server.Port());
        modbus_set_slave(c, 1);
        if (modbus_connect(c) != 0) {
            std::fprintf(stderr, "bench_modbus: libmodbus connect: %s\n", modbus_strerror(errno));
            std::exit(1);
        }
        uint16_t r[1];
        const double b = TransakciZa(
            sekund, [&] { return modbus_read_registers(c, 0, 1, r) == 1; }, chyb);
        modbus_close(c);
        modbus_free(c);

        TPar par;
        par.Adresa = "127.0.0.1";
        par.Slot[1] = uint32_t(server.Port());
        par.Slot[2] = 1000;
        HNDL h = nullptr;
        if (OtevriRozhrani(KodModbusTCP, &h, par) != KodOK ||
            NastavRozhrani(KodModbusTCP, h, 9600, 100, 0) != KodOK) {
            std::fprintf(stderr, "bench_modbus: the Modbus TCP driver did not connect\n");
            std::exit(1);
        }
        TDavkaModbus davka;
        davka.Jednotka = 1;
        davka.Delka = 1;
        TBuffer reply{};
        const double a = TransakciZa(
            sekund,
            [&] {
                TVysledekCteni v;
                return CtiDavkuModbus(KodModbusTCP, h, davka, reply.data(), v) == KodOK;
            },
            chyb);
        ZavriRozhrani(KodModbusTCP, &h);
        ovladac.push_back(a);
        holy.push_back(b);
        pomer.push_back(a / b);
    }
    std::printf(
        "Modbus TCP, 1 holding register: driver %.0f tx/s, bare libmodbus loop %.0f tx/s, %.2f x "
        "(medians of %d rounds, %zu failed)\n",
        Median(ovladac), Median(holy), Median(pomer), kol, chyb);
    HlasCilCislo("Modbus TCP driver vs bare libmodbus loop", Median(pomer), 0.9, true, " x");
}

} // namespace

int main() {
    DavkyAJednotlive();
    Tcp();
    return 0;
}
