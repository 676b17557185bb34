// qx_fuzz_osivo: writes the fuzz targets' seed corpus, made with the
// program's own writers and simulators, so each fuzzer starts from inputs
// that reach deep: a Windows-1250 task file, a DBF table, real replies of the
// modules and both converters. The corpus is committed under tests/fuzz/osivo;
// run this after a change of a format to refresh it:
//
//   qx_fuzz_osivo tests/fuzz/osivo
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/Archiv.h"
#include "bus/Ramec.h"
#include "bus/Uqx3870u.h"
#include "bus/Uusb3870.h"
#include "task/Profil.h"
#include "task/SouborUlohy.h"
#include "tools/lan/LanPrevodnik.h"
#include "tools/sim/Simulator.h"

namespace fs = std::filesystem;

namespace {

fs::path g_koren;

void Zapis(const std::string& cil, const std::string& jmeno, const std::string& bajty) {
    const fs::path slozka = g_koren / cil;
    fs::create_directories(slozka);
    std::ofstream f(slozka / jmeno, std::ios::binary | std::ios::trunc);
    f.write(bajty.data(), std::streamsize(bajty.size()));
    if (!f) {
        std::fprintf(stderr, "qx_fuzz_osivo: cannot write %s\n", (slozka / jmeno).c_str());
        std::exit(1);
    }
}

std::string Bajty(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A task of three channels in the three formats, with Czech names.
void Ulohy() {
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Kotelna.qx";
    cfg.Rozhrani = "QX-3870U";
    cfg.QX3870U_IP = "192.168.1.20";
    cfg.PocetKanalu = 3;
    cfg.PocetMereni = 500;
    cfg.TypArchivu = 1;
    cfg.AdresarArchivu = "archiv\\kotelna\\";
    cfg.PrefixSouboru = "Kotel_";
    TPoleKanal k = VychoziKanaly();
    k[0].Nazev = "Teplota výstupní vody [°C]";
    k[0].KonstK = 0.1;
    k[0].KonstQ = -273.15;
    k[1].Nazev = "Počet cyklů čerpadla";
    k[1].Format = "uint32";
    k[1].Desetiny = 0;
    k[2].Nazev = "Poruchy hořáku";
    k[2].Format = "bool32";
    k[2].Maska = 0xF0;
    k[2].Posun = 4;
    for (bool cesky : {true, false}) {
        const RegionalSettings rs = cesky ? RegionalSettings::Czech() : RegionalSettings::English();
        Profil p; // a new file: Windows-1250 with CR LF, as Windows writes it
        ZapisUlohu(p, cfg);
        ZapisKanaly(p, cfg, k, rs);
        // The first byte picks the regional settings.
        Zapis("ulohy", cesky ? "kotelna_cp1250_cs.qx" : "kotelna_cp1250_en.qx",
              std::string(1, cesky ? '\1' : '\0') + p.Bytes());
    }
}

// A DBF table of two samples of three channels, as the writer leaves it.
void Archivy() {
    const fs::path soubor =
        fs::temp_directory_path() / ("qx_fuzz_osivo_" + std::to_string(::getpid()) + ".dbf");
    TArchivDat a;
    a.JmenoAktualni = soubor.string();
    a.PocetKanalu = 3;
    a.Volby = VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    const RegionalSettings rs = RegionalSettings::Czech();
    fs::remove(soubor);
    for (int i = 1; i <= 2; ++i) {
        a.Ulozeno = uint32_t(i);
        OznacVzorek(a.Vzorek, CivilTime{2017, 3, 5, 7, 8, 9 + i, 250}, rs);
        a.Vzorek.HodnotaS[0] = "21,50";
        a.Vzorek.HodnotaS[1] = std::to_string(1000 + i);
        a.Vzorek.HodnotaS[2] = "15";
        a.Vzorek.Status[1] = uint8_t(i == 2 ? 4 : 0);
        if (!ZapisDBF(a, CivilTime{2017, 3, 5}).empty()) {
            std::fprintf(stderr, "qx_fuzz_osivo: the DBF writer failed\n");
            std::exit(1);
        }
    }
    std::ifstream f(soubor, std::ios::binary);
    const std::string tabulka((std::istreambuf_iterator<char>(f)), {});
    fs::remove(soubor);
    // First byte: channels - 1 and the contents bits, as the target reads them.
    const char prvni = char((a.PocetKanalu - 1) | (a.Volby << 3));
    // Even second byte: the rest is the whole file.
    Zapis("archiv", "tabulka_2_zaznamy.dbf", std::string(1, prvni) + '\0' + tabulka);
    // Odd second byte: the target writes the header itself; the records follow.
    const std::string zaznam = ZaznamDBF(a);
    Zapis("archiv", "zaznamy_za_hlavickou.bin",
          std::string(1, prvni) + '\1' + '\2' + zaznam + zaznam + '\x1A');
    // The reader's target; the first byte picks the type: 0 a table, 1 CSV,
    // 2 text (with 4: the hint of a task with index, date and time).
    Zapis("cteni", "tabulka.dbf.bin", std::string(1, '\0') + tabulka);
    Zapis("cteni", "archiv.csv.bin",
          std::string(1, '\1') + "Index;Datum;\xC8"
                                 "as;Chyba 1-32;Teplota;Tlak\r\n"
                                 "1;5.3.2017;07:00:00.000;0;21,50;-1,25\r\n"
                                 "2;5.3.2017;07:00:01.000;2;21,75;0,00\r\n"
                                 "3;5.3.2017;07:00:02");
    Zapis("cteni", "bez_zahlavi.txt.bin",
          std::string(1, char(2 | 4 | ((VolbaIndex | VolbaDatum | VolbaCas) << 2))) +
              "1\t05.03.2017\t07:00:00.000\t21,50\r\n2\t05.03.2017\t07:00:01.000\t21,75\r\n");
}

// Requests of a channel read, basic and long, and the modules' real replies.
void Odpovedi() {
    qxsim::Simulator sim;
    if (!sim.Configure(
            "module=1,format=float32,value=21.5 module=2,format=uint32,source=counter,value=1000 "
            "module=3,format=bool32,value=0xF0 module=4,perif=2,format=float32,value=-3.25")) {
        std::fprintf(stderr, "qx_fuzz_osivo: simulator configuration refused\n");
        std::exit(1);
    }
    sim.SetClock([] { return 1.5; });
    struct Dotaz {
        const char* jmeno;
        uint8_t adresa, funkce, perif;
    };
    const Dotaz dotazy[] = {{"float32", 1, 0, 0},
                            {"uint32", 2, 0, 0},
                            {"bool32", 3, 0, 0},
                            {"perif2", 4, 0, 2},
                            {"dlouha_ca", 1, FunkceCteni16, 0}};
    for (const Dotaz& d : dotazy) {
        uint8_t request[MaxDelkaRamce]{d.adresa, d.funkce, d.perif};
        uint8_t ramec[MaxDelkaRamce];
        const size_t n = SestavPozadavek(request, ramec);
        const qxsim::RawReply r = sim.AnswerFrame(std::span<const uint8_t>(ramec, n));
        if (r.bytes.empty()) continue;
        const std::string odpoved = Bajty(r.bytes.data(), r.bytes.size());
        // The reply hunter: the request's head, then the bytes off the line
        // (once clean, once after line noise and a false start).
        Zapis("lovec", std::string("odpoved_") + d.jmeno, Bajty(request, 3) + odpoved);
        Zapis("lovec", std::string("sum_") + d.jmeno,
              Bajty(request, 3) + std::string("\xFF\x00", 2) + Bajty(request, 2) + "\x7F" +
                  odpoved);

        // The USB converter's answer to the same read as a bus order.
        const qxsim::Delegated t = sim.Transact(request, 115200, 100, 1);
        std::vector<uint8_t> platba = {uint8_t(t.code),
                                       uint8_t(t.line_ms),
                                       uint8_t(t.line_ms >> 8),
                                       uint8_t(t.repeats),
                                       0,
                                       0,
                                       0,
                                       0,
                                       t.status};
        platba.insert(platba.end(), t.data.begin(), t.data.end());
        const uint16_t cislo = 0x0123;
        uint8_t zprava[UsbDelkaZpravy(UsbMaxPayload)];
        const size_t m = UsbSestavZpravu(10, cislo, platba.data(), platba.size(), zprava);
        Zapis("usb", std::string("odpoved_") + d.jmeno,
              std::string(1, char(cislo & 0xFF)) + char(cislo >> 8) + Bajty(zprava, m));

        // The LAN converter's reply line to the target's own request line
        // (message 0x01020304, 9600 Bd, 200 ms, 2 repeats, module 5
        // peripheral 2): the target supplies the echoed first 16 characters.
        if (d.adresa == 1 && d.funkce == 0) {
            static const uint8_t lanDotaz[8] = {5, 0, 2, 0, 0, 0, 0, 0};
            qxsim::Simulator lanSim;
            lanSim.Configure("module=5,perif=2,format=float32,value=12.5");
            std::vector<qxsim::LanFault> zadne;
            const std::string radek = LanRadekPozadavku(0x01020304, 9600, 200, 2, lanDotaz);
            for (const std::string& datagram : qxsim::AnswerLine(lanSim, zadne, LanDatagram(radek)))
                if (datagram.size() > 16)
                    Zapis("lan", "odpoved_aibus2", std::string(1, '\1') + datagram.substr(16));
            for (const char* ident : {"[TYP]", "[VERZE]"})
                for (const std::string& datagram :
                     qxsim::AnswerLine(lanSim, zadne, LanDatagram(ident)))
                    Zapis("lan", std::string("odpoved_") + (ident[1] == 'T' ? "typ" : "verze"),
                          std::string(1, '\0') + datagram);
        }

        // The simulator's configuration parser: configuration text and frame of equal length.
        std::string konfigurace =
            "module=" + std::to_string(d.adresa) + ",perif=" + std::to_string(d.perif);
        const std::string ramecText = Bajty(ramec, n);
        konfigurace.resize(std::max(konfigurace.size(), ramecText.size()), ' ');
        std::string ramecDoplneny = ramecText;
        ramecDoplneny.resize(konfigurace.size(), '\0');
        Zapis("simconfig", std::string("modul_") + d.jmeno, konfigurace + ramecDoplneny);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: qx_fuzz_osivo FOLDER\n", stderr);
        return 1;
    }
    g_koren = argv[1];
    Ulohy();
    Archivy();
    Odpovedi();
    return 0;
}
