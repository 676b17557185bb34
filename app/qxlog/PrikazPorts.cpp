// qxlog ports [DEVICE]: what "COM n" can mean on this computer and which
// USB-3870 converters are there: the serial devices present (stable by-id
// names first, with the USB maker, product and serial number, their latency
// and whether a program holds them), the COM mapping of the program folder's
// settings file, and the FTDI devices the FTD2XX library sees. The list
// opens no device; DEVICE, one the user names, is asked for its RS-485 mode
// and low-latency flag, read-only.
#include "app/qxlog/Prikazy.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "bus/Porty.h"
#include "task/Nastaveni.h"
#include "task/Slozka.h"

namespace {

const char* Rs485(TStavRs485 s) {
    switch (s) {
    case TStavRs485::Zapnuto:
        return "on";
    case TStavRs485::Vypnuto:
        return "available";
    case TStavRs485::Nepodporuje:
        return "no";
    default:
        return "unknown";
    }
}

std::string Drzeni(const TSeriovyPort& p) {
    switch (p.Drzeni) {
    case TDrzeni::Drzene:
        return "in use by " + p.Drzitel;
    case TDrzeni::Volne:
        return "free";
    default:
        return "in use: unknown";
    }
}

std::string Latence(const TSeriovyPort& p) {
    if (p.Latence_ms >= 0) return std::to_string(p.Latence_ms) + " ms";
    if (p.NizkaLatence == 1) return "low";
    if (p.NizkaLatence == 0) return "normal";
    return "-";
}

} // namespace

int CmdPorts(const QxlogArgs& args) {
    if (args.words.size() > 1 || (!args.words.empty() && args.words[0].starts_with("--"))) {
        std::fputs("Usage: qxlog ports [DEVICE] [--home DIR]\n", stderr);
        return ExitUsage;
    }
    const std::string slozka = SlozkaProgramu(args.home, std::filesystem::current_path().string());
    const TZarizeni zarizeni = NactiZarizeni(slozka);

    std::vector<TSeriovyPort> porty = SeznamPortu();
    auto radek = [](const TSeriovyPort& p, bool rs485) {
        std::printf("%s", p.Cesta.c_str());
        if (p.Zarizeni != p.Cesta) std::printf("\t-> %s", p.Zarizeni.c_str());
        const std::string popis = PopisPortu(p);
        std::printf("\t%s", popis.empty() ? "-" : popis.c_str());
        if (rs485) std::printf("\tRS-485: %s", Rs485(p.Rs485));
        std::printf("\tlatency: %s\t%s", Latence(p).c_str(), Drzeni(p).c_str());
        if (!p.Poznamka.empty()) std::printf("\t(%s)", p.Poznamka.c_str());
        std::printf("\n");
    };
    if (!args.words.empty()) {
        // The one device asked: found in the list by any of its names.
        std::error_code ec;
        const std::string hledane = args.words[0];
        const std::string zarizeni = std::filesystem::canonical(hledane, ec).string();
        for (TSeriovyPort& p : porty)
            if (p.Cesta == hledane || p.Zarizeni == hledane || (!ec && p.Zarizeni == zarizeni)) {
                ZeptejSePortu(p);
                radek(p, true);
                return ExitOk;
            }
        std::fprintf(stderr, "qxlog: %s is not among the serial devices present\n",
                     hledane.c_str());
        return ExitFailed;
    }

    std::printf("Serial ports:\n");
    for (const TSeriovyPort& p : porty)
        radek(p, false);
    if (porty.empty()) std::printf("  none\n");

    std::printf("\nCOM ports of %s:\n", CestaNastaveni(slozka).c_str());
    for (const auto& [n, cesta] : zarizeni.ComPorty) {
        std::printf("COM%d = %s", n, cesta.c_str());
        const TRs485Portu r = zarizeni.Rs485Portu(n);
        if (r.Zapnout)
            std::printf("\tRS-485 mode, RTS %s while sending, delays %u/%u ms",
                        r.RtsPoOdeslani ? "low" : "high", r.ZpozdeniPred_ms, r.ZpozdeniPo_ms);
        std::printf("\n");
    }
    std::printf("any other COMn = /dev/ttyS<n-1>\n");

    std::vector<TZarizeniFTDI> ftdi;
    TPricina pricina;
    std::string knihovna;
    const uint32_t kod = UsbSeznamZarizeni(zarizeni, ftdi, &pricina, &knihovna);
    std::printf("\nFTDI devices through %s:\n",
                kod == 0 ? knihovna.c_str() : zarizeni.FTD2XX.c_str());
    if (kod != 0) {
        std::printf("  %s\n", DetailChyby(KodUSB3870, kod, &pricina).c_str());
    } else {
        for (const TZarizeniFTDI& z : ftdi)
            std::printf("%u\t%s\tserial %s\t%s%s\n", z.Index, z.Popis.c_str(),
                        z.SerioveCislo.empty() ? "-" : z.SerioveCislo.c_str(),
                        z.Obsazeno()             ? "in use"
                        : z.ObsazeniNezjisteno() ? "in use: unknown"
                                                 : "free",
                        z.JePrevodnik() ? "\tUSB-3870 converter" : "");
        if (ftdi.empty()) std::printf("  none\n");
    }
    return ExitOk;
}
