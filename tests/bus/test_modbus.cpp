// The Modbus drivers against a device no one here wrote: pymodbus's server
// (tools/modbus/zarizeni_modbus.py) on loopback TCP, and for RTU the same
// server with its RTU framer behind a pseudo-terminal that socat joins to
// it. A wrong CRC comes from the script's own responder. The known values
// are listed in the script.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "bus/Modbus.h"
#include "bus/Parametry.h"
#include "bus/Rozhrani.h"
#include "bus/Skenovani.h"
#include "engine/Hodnoty.h"
#include "engine/Odber.h"
#include "engine/Vlakna.h"
#include "task/KanalyModulu.h"
#include "tests/common/Proces.h"
#include "tests/engine/ZaznamFrontEnd.h"

namespace {

using namespace std::chrono_literals;

// A child process that the test ends whatever happens.
struct Potomek {
    pid_t pid = -1;
    ~Potomek() { Ukonci(); }
    void Ukonci() {
        if (pid > 0) qxtest::UkonciProces(pid);
        pid = -1;
    }
};

// Starts the device script and returns the port it listens on once it does.
int SpustZarizeni(Potomek& p, std::vector<std::string> volby) {
    std::vector<std::string> argv = {"/usr/bin/python3", QX_ZARIZENI_MODBUS};
    argv.insert(argv.end(), volby.begin(), volby.end());
    const qxtest::ProcesSVystupem s = qxtest::SpustSVystupem(argv, "");
    p.pid = s.pid;
    const std::string radek = qxtest::CtiVystup(s.vystup, true, 30s);
    close(s.vystup);
    const int port = std::atoi(radek.c_str());
    if (port <= 0)
        ADD_FAILURE() << "the Modbus device did not start (python3-pymodbus and "
                         "python3-serial-asyncio: run scripts/setup): "
                      << radek;
    return port;
}

// socat joining a pseudo-terminal at `odkaz` to the TCP port; waits for the
// link to appear.
void SpustSocat(Potomek& p, const std::string& odkaz, int port) {
    p.pid = qxtest::SpustProces(
        {"/usr/bin/socat", "pty,raw,echo=0,link=" + odkaz, "tcp:127.0.0.1:" + std::to_string(port)},
        "/dev/null");
    const auto konec = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(odkaz) && std::chrono::steady_clock::now() < konec)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(std::filesystem::exists(odkaz)) << "socat (run scripts/setup) made no " << odkaz;
}

// A run that ends without closing its port (killed): a child process opens
// the port as a run does and exits with it open, leaving the terminal as
// libmodbus set it up.
void BehUkoncenySOtevrenymPortem(const std::string& cesta, char parita) {
    const pid_t pid = fork();
    if (pid == 0) {
        TPar par;
        par.Slot[0] = 1;
        par.Slot[1] = uint32_t(parita);
        par.Slot[2] = 1;
        par.Zarizeni.ComPorty[1] = cesta;
        HNDL h = nullptr;
        const bool ok = OtevriRozhrani(KodModbusRTU, &h, par) == KodOK &&
                        NastavRozhrani(KodModbusRTU, h, 115200, 500, 1) == KodOK;
        _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(qxtest::PockejNaProces(pid), 0);
}

TKanal Kanal(uint8_t funkce, uint16_t registr, const char* format, const char* poradi = "ABCD",
             uint8_t jednotka = 1) {
    TKanal k = VychoziKanal(0);
    k.Adresa = jednotka;
    k.Funkce = funkce;
    k.Perif = registr;
    k.Format = format;
    k.PoradiSlov = poradi;
    k.Desetiny = 2;
    return k;
}

struct Ocekavani {
    TKanal Kanal;
    const char* Hodnota;
};

// Every format and word order, coils and discrete inputs; the holding
// registers 0..12 make one request.
std::vector<Ocekavani> VsechnyFormaty() {
    TKanal maska = Kanal(FunkceRegistry, 12, "bool");
    maska.Maska = 0xF0;
    maska.Posun = 4;
    return {
        {Kanal(FunkceRegistry, 0, "uint16"), "1234,00"},
        {Kanal(FunkceRegistry, 1, "int16"), "-123,00"},
        {Kanal(FunkceRegistry, 2, "uint32"), "123456,00"},
        {Kanal(FunkceRegistry, 4, "uint32", "CDAB"), "123456,00"},
        {Kanal(FunkceRegistry, 6, "int32"), "-123456,00"},
        {Kanal(FunkceRegistry, 8, "float32"), "3,50"},
        {Kanal(FunkceRegistry, 10, "float32", "CDAB"), "-1,25"},
        {maska, "15"},
        {Kanal(FunkceVstupniRegistry, 3, "uint16"), "4324,00"},
        {Kanal(FunkceCivky, 0, "bool"), "1"},
        {Kanal(FunkceCivky, 1, "bool"), "0"},
        {Kanal(FunkceVstupy, 0, "bool"), "0"},
        {Kanal(FunkceVstupy, 1, "bool"), "1"},
    };
}

class Modbus : public ::testing::Test {
  protected:
    void TearDown() override {
        if (h != nullptr) ZavriRozhrani(druh, &h);
    }

    void OtevriTcp(int port, uint32_t timeout_ms = 300) {
        druh = KodModbusTCP;
        TPar par;
        par.Adresa = "127.0.0.1";
        par.Slot[1] = uint32_t(port);
        par.Slot[2] = timeout_ms;
        ASSERT_EQ(OtevriRozhrani(druh, &h, par), KodOK);
        ASSERT_EQ(NastavRozhrani(druh, h, 9600, 100, 1), KodOK);
    }

    void OtevriRtu(const std::string& cesta, uint32_t timeout_ms = 200, char parita = 'N') {
        druh = KodModbusRTU;
        TPar par;
        par.Slot[0] = 1;
        par.Slot[1] = uint32_t(parita);
        par.Slot[2] = 1;
        par.Zarizeni.ComPorty[1] = cesta;
        ASSERT_EQ(OtevriRozhrani(druh, &h, par), KodOK);
        ASSERT_EQ(NastavRozhrani(druh, h, 115200, timeout_ms, 1), KodOK);
    }

    // Reads the channels as a run does and checks each value text.
    void OverHodnoty(const std::vector<Ocekavani>& ocekavani, size_t pozadavku) {
        TPoleKanal kanaly = VychoziKanaly();
        for (size_t i = 0; i < ocekavani.size(); ++i)
            kanaly[i] = ocekavani[i].Kanal;
        const std::vector<TDavkaModbus> davky = DavkyModbus(kanaly, int32_t(ocekavani.size()));
        EXPECT_EQ(davky.size(), pozadavku);
        const uint32_t predtim = DiagnostikaRozhrani(druh, h)->Diag_CelkemSend;
        const RegionalSettings rs = RegionalSettings::Czech();
        for (const TDavkaModbus& b : davky) {
            TBuffer reply{};
            TVysledekCteni v;
            ASSERT_EQ(CtiDavkuModbus(druh, h, b, reply.data(), v), KodOK)
                << DetailChybyRozhrani(druh, h, v.Kod);
            for (int32_t i = b.Prvni; i < b.Prvni + b.Pocet; ++i) {
                uint8_t data[4];
                DataKanaluModbus(kanaly[size_t(i)], b, reply.data(), data);
                TZivaHodnota z = ZivaHodnota(kanaly[size_t(i)]);
                DekodujHodnotuModbus(kanaly[size_t(i)], data, rs, z);
                EXPECT_EQ(z.HodnotaS, ocekavani[size_t(i)].Hodnota)
                    << "channel " << i << " " << kanaly[size_t(i)].Format << " at "
                    << kanaly[size_t(i)].Perif;
            }
        }
        EXPECT_EQ(DiagnostikaRozhrani(druh, h)->Diag_CelkemSend - predtim, pozadavku);
    }

    // One read of a channel alone: its code.
    uint32_t Precti(const TKanal& k) {
        TPoleKanal kanaly = VychoziKanaly();
        kanaly[0] = k;
        TBuffer reply{};
        TVysledekCteni v;
        return CtiDavkuModbus(druh, h, DavkyModbus(kanaly, 1).front(), reply.data(), v);
    }

    uint8_t druh = 0;
    HNDL h = nullptr;
};

TEST(ModbusDavky, ConsecutiveRegistersOfOneUnitAndFunctionOnly) {
    struct Pripad {
        const char* popis;
        std::vector<TKanal> kanaly;
        std::vector<std::pair<uint16_t, uint16_t>> davky; // start, length
    };
    std::vector<TKanal> sto;
    for (uint16_t r = 0; r < 130; ++r)
        sto.push_back(Kanal(FunkceRegistry, r, "uint16"));
    const Pripad pripady[] = {
        {"consecutive",
         {Kanal(3, 0, "uint16"), Kanal(3, 1, "uint32"), Kanal(3, 3, "int16")},
         {{0, 4}}},
        {"a gap no one asked for",
         {Kanal(3, 0, "uint16"), Kanal(3, 2, "uint16")},
         {{0, 1}, {2, 1}}},
        {"the same register twice", {Kanal(3, 5, "bool"), Kanal(3, 5, "bool")}, {{5, 1}}},
        {"inside the registers read", {Kanal(3, 4, "uint32"), Kanal(3, 5, "uint16")}, {{4, 2}}},
        {"another unit",
         {Kanal(3, 0, "uint16"), Kanal(3, 1, "uint16", "ABCD", 2)},
         {{0, 1}, {1, 1}}},
        {"another function", {Kanal(3, 0, "uint16"), Kanal(4, 1, "uint16")}, {{0, 1}, {1, 1}}},
        {"backwards", {Kanal(3, 5, "uint16"), Kanal(3, 4, "uint16")}, {{5, 1}, {4, 1}}},
        {"at most 125 registers", sto, {{0, 125}, {125, 5}}},
        {"bits", {Kanal(1, 0, "bool"), Kanal(1, 1, "bool"), Kanal(1, 3, "bool")}, {{0, 2}, {3, 1}}},
    };
    for (const Pripad& p : pripady) {
        TPoleKanal kanaly = VychoziKanaly();
        for (size_t i = 0; i < p.kanaly.size(); ++i)
            kanaly[i] = p.kanaly[i];
        std::vector<std::pair<uint16_t, uint16_t>> davky;
        int32_t kanalu = 0;
        for (const TDavkaModbus& b : DavkyModbus(kanaly, int32_t(p.kanaly.size()))) {
            davky.emplace_back(b.Start, b.Delka);
            EXPECT_EQ(b.Prvni, kanalu) << p.popis;
            kanalu += b.Pocet;
        }
        EXPECT_EQ(kanalu, int32_t(p.kanaly.size())) << p.popis;
        EXPECT_EQ(davky, p.davky) << p.popis;
    }
}

TEST(ModbusKody, ExceptionTextsInTheDriversTables) {
    EXPECT_EQ(TextKoduRozhrani(KodModbusTCP, KodVyjimky(TcpBaze, 2)),
              "Modbus výjimka 2: neplatná adresa dat");
    EXPECT_EQ(TextKoduRozhrani(KodModbusRTU, KodVyjimky(RtuBaze, 11)),
              "Modbus výjimka 11: cílové zařízení brány neodpovídá");
    EXPECT_EQ(KodVyjimky(RtuBaze, 1), 713u);
    EXPECT_EQ(KodVyjimky(TcpBaze, 12), KodVyjimky(TcpBaze, 99));
    EXPECT_EQ(TextChybyRozhrani(KodModbusTCP, KodBezOdpovedi), "Timeout - no reply");
    EXPECT_TRUE(VyjimkaModbus(KodModbusRTU, 714));
    EXPECT_FALSE(VyjimkaModbus(KodModbusRTU, 725));
    EXPECT_FALSE(VyjimkaModbus(KodCOM, 714));
}

TEST_F(Modbus, TcpEveryFormatWordOrderCoilsAndInputs) {
    Potomek server;
    const int port = SpustZarizeni(server, {});
    ASSERT_GT(port, 0);
    OtevriTcp(port);
    // Holding registers 0..12 in one request, the input register, the
    // coils and the discrete inputs in one each.
    OverHodnoty(VsechnyFormaty(), 4);
    // The journal holds the request and the reply as they went.
    const TZprava& z = DiagnostikaRozhrani(druh, h)->Diag_PosledniZ[3];
    EXPECT_EQ(HexBajty(z.Vyslano.data(), 6), "01 03 00 00 00 0D");
    EXPECT_EQ(HexBajty(z.Prijato.data(), 5), "01 03 1A 04 D2");
}

TEST_F(Modbus, TcpExceptionAndSilentUnitNameUnitAndRegister) {
    Potomek server;
    const int port = SpustZarizeni(server, {});
    ASSERT_GT(port, 0);
    OtevriTcp(port);
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 400, "uint16")), KodVyjimky(TcpBaze, 2));
    EXPECT_EQ(DetailChybyRozhrani(druh, h, KodVyjimky(TcpBaze, 2)),
              "814 - Modbus výjimka 2: neplatná adresa dat (jednotka 1, registr 400)");
    const TZprava& z = DiagnostikaRozhrani(druh, h)->Diag_AktualniZ;
    EXPECT_EQ(HexBajty(z.Prijato.data(), 3), "01 83 02");
    EXPECT_EQ(z.Opak, 0u); // an answer is not asked again

    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint32", "ABCD", 2)), KodBezOdpovedi);
    EXPECT_EQ(DetailChybyRozhrani(druh, h, KodBezOdpovedi),
              "4 - Timeout - no reply (jednotka 2, registry 0–1)");
    EXPECT_EQ(DiagnostikaRozhrani(druh, h)->Diag_AktualniZ.Opak, 1u);
    // The unit that answers still does.
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint16")), KodOK);
}

TEST_F(Modbus, TcpServerStoppedAndStartedAgain) {
    Potomek server;
    const int port = SpustZarizeni(server, {});
    ASSERT_GT(port, 0);
    OtevriTcp(port);
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint16")), KodOK);
    server.Ukonci();
    const uint32_t kod = Precti(Kanal(FunkceRegistry, 0, "uint16"));
    EXPECT_EQ(kod, TcpBaze + PosunSpojeni) << DetailChybyRozhrani(druh, h, kod);
    EXPECT_NE(DetailChybyRozhrani(druh, h, kod).find("127.0.0.1:" + std::to_string(port)),
              std::string::npos);
    Potomek znovu;
    ASSERT_EQ(SpustZarizeni(znovu, {"--port", std::to_string(port)}), port);
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint16")), KodOK)
        << DetailChybyRozhrani(druh, h, TcpBaze + PosunSpojeni);
}

TEST_F(Modbus, TcpRefusedConnectionFailsTheOpenWithItsCause) {
    Potomek server;
    const int port = SpustZarizeni(server, {});
    ASSERT_GT(port, 0);
    server.Ukonci();
    TPar par;
    par.Adresa = "127.0.0.1";
    par.Slot[1] = uint32_t(port);
    par.Slot[2] = 300;
    TPricina pricina;
    HNDL hh = nullptr;
    EXPECT_EQ(OtevriRozhrani(KodModbusTCP, &hh, par, &pricina), TcpBaze + PosunSpojeni);
    EXPECT_EQ(hh, nullptr);
    EXPECT_EQ(DetailChyby(KodModbusTCP, TcpBaze + PosunSpojeni, &pricina),
              "825 - Nelze otevřít spojení Modbus (127.0.0.1:" + std::to_string(port) +
                  ": Connection refused)");
}

TEST_F(Modbus, RtuEveryFormatOverAPseudoTerminal) {
    qxtest::SlozkaTestu slozka("qx_modbus_");
    Potomek server, socat;
    const int port = SpustZarizeni(server, {"--rtu"});
    ASSERT_GT(port, 0);
    const std::string pty = (slozka / "pty").string();
    SpustSocat(socat, pty, port);
    // Even parity, as a task has it by default: a pseudo-terminal cannot
    // hold it, and the port opens without.
    OtevriRtu(pty, 500, 'E');
    OverHodnoty(VsechnyFormaty(), 4);
    const TZprava& z = DiagnostikaRozhrani(druh, h)->Diag_PosledniZ[3];
    // The RTU frame with its CRC.
    EXPECT_EQ(HexBajty(z.Vyslano.data(), 8), "01 03 00 00 00 0D 84 0F");
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 400, "uint16")), KodVyjimky(RtuBaze, 2));
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint16", "ABCD", 3)), KodBezOdpovedi);
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint16")), KodOK);
    // A run killed before it closed the port leaves the terminal set up
    // (without the parity it could not hold); the next run asks for the
    // same again, which a pseudo-terminal refuses.
    ZavriRozhrani(druh, &h);
    BehUkoncenySOtevrenymPortem(pty, 'E');
    OtevriRtu(pty, 500, 'E');
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 0, "uint16")), KodOK);
}

TEST_F(Modbus, RtuBadCrcIsTheCheckCode) {
    qxtest::SlozkaTestu slozka("qx_modbus_");
    Potomek server, socat;
    const int port = SpustZarizeni(server, {"--vadne-crc"});
    ASSERT_GT(port, 0);
    const std::string pty = (slozka / "pty").string();
    SpustSocat(socat, pty, port);
    OtevriRtu(pty, 300);
    EXPECT_EQ(Precti(Kanal(FunkceRegistry, 40, "uint16")), KodChybaCRC);
    EXPECT_EQ(DetailChybyRozhrani(druh, h, KodChybaCRC),
              "9 - Reply CRC error (jednotka 1, registr 40)");
}

// The scan reads holding register 0 (or the one asked for) of each unit; an
// exception is an answer too.
TEST_F(Modbus, ScanFindsTheUnitThatAnswersAlsoWithAnException) {
    Potomek server;
    const int port = SpustZarizeni(server, {});
    ASSERT_GT(port, 0);
    OtevriTcp(port, 150);
    std::vector<TOdpovedModulu> nalezene = VyhledejModuly(druh, h, 1, 3, 0);
    ASSERT_EQ(nalezene.size(), 1u);
    EXPECT_EQ(nalezene[0].Adresa, 1);
    EXPECT_EQ(nalezene[0].Kod, KodOK);
    EXPECT_EQ(nalezene[0].Data[0], 0x04); // 1234, high byte first
    EXPECT_EQ(nalezene[0].Data[1], 0xD2);
    // The device has no register 255: unit 1 answers with exception 2.
    nalezene = VyhledejModuly(druh, h, 0, 2, 255);
    ASSERT_EQ(nalezene.size(), 1u);
    EXPECT_EQ(nalezene[0].Adresa, 1);
    EXPECT_EQ(nalezene[0].Kod, KodVyjimky(TcpBaze, 2));
    TPoleKanal kanaly = VychoziKanaly();
    const uint8_t adresy[] = {nalezene[0].Adresa};
    EXPECT_EQ(PridejModuly(kanaly, 0, adresy, 255, true), 1);
    EXPECT_EQ(kanaly[0].Nazev, "Jednotka 1");
    EXPECT_EQ(kanaly[0].Funkce, FunkceRegistry);
    EXPECT_EQ(kanaly[0].Format, "uint16");
}

// Counts the reads each channel got, as the grid, archive and MQTT see them.
struct PocitadloCteni : TOdberMereni {
    std::mutex m;
    std::map<int32_t, int> cteni;
    void PoCteni(int32_t kanal, const TKanal&, const TCteni&) override {
        std::lock_guard<std::mutex> l(m);
        ++cteni[kanal];
    }
};

TEST_F(Modbus, PollingThreadReadsABatchOnceAndEveryChannelAsItsOwnRead) {
    Potomek server;
    const int port = SpustZarizeni(server, {});
    ASSERT_GT(port, 0);
    OtevriTcp(port);
    TCFG cfg = VychoziCFG();
    cfg.Rozhrani = "Modbus TCP";
    cfg.PocetKanalu = 4;
    TPoleKanal kanaly = VychoziKanaly();
    kanaly[0] = Kanal(FunkceRegistry, 100, "uint16");
    kanaly[1] = Kanal(FunkceRegistry, 101, "uint16");
    kanaly[2] = Kanal(FunkceRegistry, 102, "uint32");
    kanaly[3] = Kanal(FunkceRegistry, 400, "int16"); // the device has no register 400
    TStavMereni stav;
    ZaznamFrontEnd fe;
    PocitadloCteni pocitadlo;
    stav.Odbery.push_back(&pocitadlo);
    const uint32_t predtim = DiagnostikaRozhrani(druh, h)->Diag_CelkemSend;
    {
        TKomThread vlakno(cfg, druh, h, kanaly, stav, fe, RegionalSettings::Czech());
        vlakno.Start();
        ASSERT_TRUE(Pockej([&] { return stav.PocetCyklu.load() >= 3; }));
        vlakno.Terminate();
        vlakno.Join();
    }
    const uint32_t cyklu = stav.PocetCyklu.load();
    const uint32_t pozadavku = DiagnostikaRozhrani(druh, h)->Diag_CelkemSend - predtim;
    // Two requests a cycle (registers 100..103, and 400), the last perhaps
    // cut short by the stop.
    EXPECT_GE(pozadavku, 2 * cyklu);
    EXPECT_LE(pozadavku, 2 * cyklu + 2);
    EXPECT_EQ(kanaly[0].HodnotaS, "1000,00");
    EXPECT_EQ(kanaly[1].HodnotaS, "1001,00");
    EXPECT_EQ(kanaly[2].HodnotaS, "65668075,00"); // 1002 << 16 | 1003
    EXPECT_EQ(kanaly[3].Status, uint8_t(KodVyjimky(TcpBaze, 2) & 0xFF));
    EXPECT_EQ(kanaly[3].KodChyby, KodVyjimky(TcpBaze, 2));
    EXPECT_EQ(kanaly[3].HodnotaS, "0");
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_GE(pocitadlo.cteni[i], int(cyklu)) << i;
}

} // namespace
