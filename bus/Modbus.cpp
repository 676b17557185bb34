#include "bus/Modbus.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// The port or the connection as the cause names it: "Nelze otevřít port
// COM3 (/dev/ttyS2: ...)", "Nelze otevřít spojení Modbus (10.0.0.5:502: ...)".
void ZapamatujSpojeni(TDataModbus& d, int err) {
    if (d.Tcp)
        d.Pricina.Zapamatuj(d.Baze + PosunSpojeni, {}, d.Popis, err);
    else
        d.Pricina.Zapamatuj(d.Baze + PosunSpojeni, "Nelze otevřít port " + d.Popis, d.Cesta, err);
}

bool JePseudoterminal(const std::string& cesta) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(cesta, ec);
    return !ec && p.string().starts_with("/dev/pts/");
}

// The code of a failed libmodbus call by its errno, and whether the link is
// gone (the next transaction opens it again).
uint32_t KodChyby(const TDataModbus& d, int err, bool& linka) {
    linka = false;
    if (err > MODBUS_ENOBASE && err <= EMBXGTAR)
        return KodVyjimky(d.Baze, uint32_t(err - MODBUS_ENOBASE));
    switch (err) {
    case EMBBADEXC:
    case EMBUNKEXC:
        return d.Baze + PosunJineVyjimky;
    case ETIMEDOUT:
        return KodBezOdpovedi;
    case EMBBADCRC:
        return KodChybaCRC;
    case EMBBADSLAVE:
    case EMBBADDATA:
        return KodNespravnaOdpoved;
    case EMBMDATA:
    case EINVAL:
        return d.Baze + PosunParametru;
    default:
        // The port or the connection failed under us (reset, closed, device
        // gone): the transaction did not get through.
        linka = true;
        return d.Baze + PosunSpojeni;
    }
}

// The frame as it went on the line: RTU with its CRC, TCP as unit and PDU
// (the MBAP header's transaction number stays inside libmodbus).
std::size_t Ramec(const TDataModbus& d, const uint8_t* pdu, std::size_t n, TPole16& ramec) {
    ramec.fill(0);
    uint8_t b[MaxDelkaRamce]{};
    std::memcpy(b, pdu, std::min(n, sizeof b - 2));
    if (!d.Tcp) {
        const uint16_t crc = Crc16(b, n);
        b[n++] = uint8_t(crc & 0xFF);
        b[n++] = uint8_t(crc >> 8);
    }
    std::memcpy(ramec.data(), b, std::min(n, ramec.size()));
    return n;
}

// One request, no repeats. The reply's data bytes go to reply; rsp gets the
// reply frame for the journal, rebuilt from what libmodbus took out of it
// (unit, function, byte count, data, CRC: the bytes of a good reply on the
// line; an exception as unit, function | 0x80, code). libmodbus keeps the
// raw frame to itself.
uint32_t Jednou(TDataModbus& d, const uint8_t* request, uint8_t* reply, TPole16& rsp) {
    rsp.fill(0);
    const uint32_t spojeni = PripojModbus(d);
    if (spojeni != KodOK) return spojeni;
    const uint8_t jednotka = request[0];
    const uint8_t funkce = request[1];
    const int start = (request[2] << 8) | request[3];
    const int pocet = (request[4] << 8) | request[5];
    if (modbus_set_slave(d.Ctx, jednotka) != 0) return d.Baze + PosunParametru;
    int rc = -1;
    uint16_t registry[MaxRegistruModbus]{};
    switch (funkce) {
    case FunkceCivky:
        rc = modbus_read_bits(d.Ctx, start, pocet, reply);
        break;
    case FunkceVstupy:
        rc = modbus_read_input_bits(d.Ctx, start, pocet, reply);
        break;
    case FunkceRegistry:
        rc = modbus_read_registers(d.Ctx, start, pocet, registry);
        break;
    case FunkceVstupniRegistry:
        rc = modbus_read_input_registers(d.Ctx, start, pocet, registry);
        break;
    default:
        return d.Baze + PosunParametru;
    }
    const int err = errno;
    uint8_t ramec[MaxDelkaRamce]{};
    ramec[0] = jednotka;
    if (rc < 0) {
        bool linka = false;
        const uint32_t kod = KodChyby(d, err, linka);
        const std::string misto = MistoModbus(jednotka, funkce, uint16_t(start), uint16_t(pocet));
        if (linka) {
            ZapamatujSpojeni(d, err);
            UvolniModbus(d);
        } else {
            d.Pricina.Zapamatuj(kod, {}, misto, 0);
        }
        if (err > MODBUS_ENOBASE && err <= EMBXGTAR) {
            ramec[1] = uint8_t(funkce | 0x80);
            ramec[2] = uint8_t(err - MODBUS_ENOBASE);
            Ramec(d, ramec, 3, rsp);
        }
        return kod;
    }
    std::size_t n = 0;
    ramec[1] = funkce;
    if (FunkceBitova(funkce)) {
        // The reply packs eight bits a byte, the first one lowest.
        const int bajtu = (pocet + 7) / 8;
        ramec[2] = uint8_t(bajtu);
        for (int i = 0; i < pocet; ++i)
            if (reply[i]) ramec[3 + i / 8] |= uint8_t(1u << (i % 8));
        n = 3 + std::size_t(bajtu);
    } else {
        ramec[2] = uint8_t(2 * pocet);
        for (int i = 0; i < pocet; ++i) {
            reply[2 * i] = uint8_t(registry[i] >> 8);
            reply[2 * i + 1] = uint8_t(registry[i] & 0xFF);
        }
        std::memcpy(ramec + 3, reply, std::size_t(2 * pocet));
        n = 3 + std::size_t(2 * pocet);
    }
    Ramec(d, ramec, n, rsp);
    return KodOK;
}

} // namespace

uint32_t PripojModbus(TDataModbus& d) {
    if (d.Pripojeno) return KodOK;
    if (d.Ctx == nullptr) {
        d.Ctx = d.Tcp ? modbus_new_tcp(d.Cesta.c_str(), int(d.Port))
                      : modbus_new_rtu(d.Cesta.c_str(), int(d.Baud), d.Parita, 8, d.StopBity);
        if (d.Ctx == nullptr) {
            ZapamatujSpojeni(d, errno);
            return d.Baze + PosunSpojeni;
        }
        // A reply must start within the timeout; libmodbus's own wait
        // between the bytes of one reply stays as it is.
        modbus_set_response_timeout(d.Ctx, d.TimeoutOdpovedi_ms / 1000,
                                    d.TimeoutOdpovedi_ms % 1000 * 1000);
        modbus_set_error_recovery(d.Ctx, MODBUS_ERROR_RECOVERY_PROTOCOL);
    }
    if (modbus_connect(d.Ctx) != 0) {
        const int err = errno;
        // A pseudo-terminal cannot hold parity: it drops it from the first
        // set-up and refuses a later one that asks for it again (EINVAL),
        // though everything it can hold is in place. Such a line is taken
        // without parity, as it already runs.
        if (!d.Tcp && err == EINVAL && d.Parita != 'N' && JePseudoterminal(d.Cesta)) {
            modbus_free(d.Ctx);
            d.Ctx = nullptr;
            const char parita = d.Parita;
            d.Parita = 'N';
            const uint32_t kod = PripojModbus(d);
            d.Parita = parita;
            return kod;
        }
        ZapamatujSpojeni(d, err);
        return d.Baze + PosunSpojeni;
    }
    d.Pripojeno = true;
    return KodOK;
}

void UvolniModbus(TDataModbus& d) {
    if (d.Ctx != nullptr) {
        if (d.Pripojeno) modbus_close(d.Ctx);
        modbus_free(d.Ctx);
    }
    d.Ctx = nullptr;
    d.Pripojeno = false;
}

uint32_t PrenosModbus(TDataModbus& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                      uint32_t* kod) {
    uint8_t pozadavek[8];
    std::memcpy(pozadavek, request, 8);
    Ramec(d, pozadavek, 6, d.Diag_AktualniZ.Vyslano);
    const int pocet = (pozadavek[4] << 8) | pozadavek[5];
    const int nejvic = FunkceBitova(pozadavek[1]) ? MaxBituModbus : MaxRegistruModbus;
    const std::size_t dat =
        FunkceBitova(pozadavek[1]) ? std::size_t(pocet) : std::size_t(2 * pocet);
    std::memset(reply, 0, std::min<std::size_t>(VelikostBufferu, std::max<std::size_t>(dat, 16)));
    *status = 0;
    TPole16 rsp{};
    uint32_t k = KodOK;
    uint32_t pokusu = 0;
    if (pocet < 1 || pocet > nejvic) {
        k = d.Baze + PosunParametru;
    } else {
        // An exception is the device's answer: asking again changes nothing.
        do {
            k = Jednou(d, pozadavek, reply, rsp);
            ++pokusu;
        } while (DalsiPokus(k, pokusu, d.Opakovani) &&
                 (k < d.Baze + PosunVlastni || k == d.Baze + PosunSpojeni));
    }
    if (k != KodOK)
        std::memset(reply, 0,
                    std::min<std::size_t>(VelikostBufferu, std::max<std::size_t>(dat, 16)));
    const uint32_t doba = DobaOdZacatku(d);
    ZurnalUkonci(d, k, 0, pokusu > 0 ? pokusu - 1 : 0, doba, doba, rsp.data());
    *kod = k;
    return k;
}
