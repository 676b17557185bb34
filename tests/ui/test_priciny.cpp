// The causes the drivers give, as an English window shows them: the core's
// Czech words of a cause are translated wherever they stand in a bus text or
// in a message around one, while the port, the path, the system's reason and
// the numbers stay; and every Czech text the drivers hold has its pattern.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "tests/ui/Pomocnici.h"
#include "ui/TextyJadra.h"

namespace {

const QRegularExpression CeskaPismena(QStringLiteral("[ěščřžýáíéůúňťďĚŠČŘŽÝÁÍÉŮÚŇŤĎ]"));
// Czech words without a diacritic the drivers' texts use: a literal of the
// sources counts as Czech by these as well.
const QRegularExpression CeskaSlova(
    QStringLiteral("\\b(Nelze|nebo|jednotka|registry?|vstupy?|portu|adresa|parita|bity|karet)\\b"));

// The detail of an open that fails, as the dispatcher gives it.
std::string DetailOtevreni(uint8_t druh, TPar par) {
    HNDL h = nullptr;
    TPricina pricina;
    const uint32_t kod = OtevriRozhrani(druh, &h, par, &pricina);
    std::string detail = DetailChyby(druh, kod, &pricina);
    if (h) ZavriRozhrani(druh, &h);
    return detail;
}

TPar Com9(const std::string& cesta) {
    TPar p;
    p.Slot[0] = 9;
    p.Slot[1] = 3;
    p.Zarizeni.ComPorty[9] = cesta;
    return p;
}

struct Pripad {
    std::string cesky;    // as the core builds it
    std::string anglicky; // as the English window shows it
};

void Over(const std::vector<Pripad>& pripady) {
    for (const Pripad& c : pripady) {
        SCOPED_TRACE(c.cesky);
        // Alone (the start's message, a tooltip, Diagnostika) and inside the
        // run's state.
        const QString sam = PrelozJadro(c.cesky);
        EXPECT_EQ(sam.toStdString(), c.anglicky);
        EXPECT_FALSE(sam.contains(CeskaPismena)) << sam.toStdString();
        const QString vBehu = PrelozJadro("Chyba komunikace (" + c.cesky + ")");
        EXPECT_EQ(vBehu.toStdString(), "Communication error (" + c.anglicky + ")");
    }
}

// A stand-in library held open by the test, so that its configuration
// outlives the driver's own loading.
struct Standin {
    void* lib = dlopen(QX_FTD2XX_STANDIN, RTLD_NOW | RTLD_LOCAL);
    ~Standin() {
        if (lib) dlclose(lib);
    }
    bool Nastav(const char* konfigurace) {
        if (!lib) return false;
        auto f = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "qxsim_configure"));
        return f && f(konfigurace) == 0;
    }
};

} // namespace

// The texts the drivers give here and now, for a port, a converter and a
// LAN block that cannot be opened.
TEST(PricinyAnglicky, CausesTheDriversGiveReadInEnglish) {
    Preklad en(Jazyk::Anglictina);
    ASSERT_NE(en.t, nullptr);
    Standin ftdi;
    TPar usb;
    usb.Slot = {};
    usb.Zarizeni.FTD2XX = QX_FTD2XX_STANDIN;
    std::vector<Pripad> pripady = {
        {DetailOtevreni(KodCOM, Com9("/nonexistent/ttyQX")),
         "113 - Cannot open port COM9 (/nonexistent/ttyQX: No such file or directory)"},
        {DetailOtevreni(KodCOM, Com9("/dev/null")),
         "113 - Cannot open port COM9 (/dev/null: Inappropriate ioctl for device)"},
        {DetailOtevreni(KodQX3870U, TPar{}),
         "411 - Input parameters error (the converter's IP address is missing)"},
    };
    ASSERT_TRUE(ftdi.Nastav("ftdi=USB-3870,serial=1,opened=1"));
    pripady.push_back({DetailOtevreni(KodUSB3870, usb),
                       "314 - USB-3870 module not found (another program is using the USB-3870 "
                       "converter)"});
    ASSERT_TRUE(ftdi.Nastav("ftdi=FT232R ftdi=FT230X"));
    pripady.push_back({DetailOtevreni(KodUSB3870, usb),
                       "314 - USB-3870 module not found (none of the FTDI devices (2) is a "
                       "USB-3870 converter)"});
    usb.Zarizeni.FTD2XX = "/nonexistent/libftd2xx.so";
    pripady.push_back({DetailOtevreni(KodUSB3870, usb),
                       "329 - Cannot load library FTD2XX (/nonexistent/libftd2xx.so: cannot open "
                       "shared object file: No such file or directory)"});
    Over(pripady);
}

// The others as the drivers build them (tests/bus checks that they do):
// the Modbus place of a failed read beside an exception of its own, the
// card and converter reasons, several causes in one text.
TEST(PricinyAnglicky, EveryKindOfCauseReadsInEnglish) {
    Preklad en(Jazyk::Anglictina);
    ASSERT_NE(en.t, nullptr);
    Over({
        {"814 - Modbus výjimka 2: neplatná adresa dat (jednotka 1, registr 400)",
         "814 - Modbus exception 2: illegal data address (unit 1, register 400)"},
        {"4 - Timeout - no reply (jednotka 2, registry 0–1)",
         "4 - Timeout - no reply (unit 2, registers 0–1)"},
        {"9 - Reply CRC error (jednotka 17, cívky 8–15)",
         "9 - Reply CRC error (unit 17, coils 8–15)"},
        {"4 - Timeout - no reply (jednotka 3, cívka 5)", "4 - Timeout - no reply (unit 3, coil 5)"},
        {"4 - Timeout - no reply (jednotka 3, vstup 7)",
         "4 - Timeout - no reply (unit 3, input 7)"},
        {"4 - Timeout - no reply (jednotka 3, vstupy 7–9)",
         "4 - Timeout - no reply (unit 3, inputs 7–9)"},
        {"825 - Nelze otevřít port COM3 (/dev/ttyUSB1: Permission denied)",
         "825 - Cannot open port COM3 (/dev/ttyUSB1: Permission denied)"},
        {"925 - Nelze otevřít spojení Modbus (10.0.0.5:502: Connection refused)",
         "925 - Cannot open the Modbus connection (10.0.0.5:502: Connection refused)"},
        {"811 - Input parameters error (port, parita nebo stop bity)",
         "811 - Input parameters error (port, parity or stop bits)"},
        {"911 - Input parameters error (adresa, port nebo timeout)",
         "911 - Input parameters error (address, port or timeout)"},
        {"113 - Nelze zapnout RS-485 na portu COM2 (/dev/ttyS1: Inappropriate ioctl for device)",
         "113 - Cannot switch on RS-485 on port COM2 (/dev/ttyS1: Inappropriate ioctl for device)"},
        {"113 - Nelze zapnout RS-485 na portu COM2 (/dev/ttyS1: ovladač portu režim nepřijal)",
         "113 - Cannot switch on RS-485 on port COM2 (/dev/ttyS1: the port's driver did not take "
         "the mode)"},
        {"105 - Library error (SetCommState) (/dev/pts/4: port nepřijal formát linky)",
         "105 - Library error (SetCommState) (/dev/pts/4: the port did not take the line format)"},
        {"116 - Library error (ReadFile) (/dev/ttyUSB0: zařízení zmizelo)",
         "116 - Library error (ReadFile) (/dev/ttyUSB0: the device vanished)"},
        {"114 - Library error (PurgeComm) (/dev/ttyUSB0: Input/output error)",
         "114 - Library error (PurgeComm) (/dev/ttyUSB0: Input/output error)"},
        {"330 - V knihovně FTD2XX chybí funkce FT_ListDevices (/opt/lib/libftd2xx.so)",
         "330 - Library FTD2XX lacks function FT_ListDevices (/opt/lib/libftd2xx.so)"},
        {"514 - PCI-3870 card not found (knihovna nevidí žádnou kartu)",
         "514 - PCI-3870 card not found (the library sees no card)"},
        {"514 - PCI-3870 card not found (žádná karta PCI-3870 na BUS 2, SLOT 11)",
         "514 - PCI-3870 card not found (no PCI-3870 card on BUS 2, SLOT 11)"},
        {"514 - PCI-3870 card not found (žádná z karet (3) není PCI-3870)",
         "514 - PCI-3870 card not found (none of the cards (3) is a PCI-3870)"},
        {"616 - Selected PCI-3890U card not found (žádná karta PCI-3890U na BUS 0, SLOT 0)",
         "616 - Selected PCI-3890U card not found (no PCI-3890U card on BUS 0, SLOT 0)"},
        {"615 - PCI-3890U card not found (žádná z karet (1) není PCI-3890U)",
         "615 - PCI-3890U card not found (none of the cards (1) is a PCI-3890U)"},
        {"413 - QX-3870 access error (10.1.2.3:4001: bez odpovědi do 200 ms)",
         "413 - QX-3870 access error (10.1.2.3:4001: no reply within 200 ms)"},
        {"313 - USB-3870 access error (bez odpovědi do 1500 ms)",
         "313 - USB-3870 access error (no reply within 1500 ms)"},
        {"314 - USB-3870 module not found (knihovna nevidí žádné zařízení FTDI)",
         "314 - USB-3870 module not found (the library sees no FTDI device)"},
        {"314 - USB-3870 module not found (žádný volný převodník USB-3870 s výrobním číslem "
         "QX12345)",
         "314 - USB-3870 module not found (no free USB-3870 converter with serial number QX12345)"},
        {"314 - USB-3870 module not found (převodník se neohlásil)",
         "314 - USB-3870 module not found (the converter did not announce itself)"},
        {"313 - USB-3870 access error (převodník neodpovídá ani po novém otevření)",
         "313 - USB-3870 access error (the converter does not reply even after it was opened "
         "again)"},
        {"4 - neznámý chybový kód", "4 - unknown error code"},
        {"Neznámý typ rozhraní", "Unknown interface type"},
    });
    // Diagnostika's count of the codes by kind, with an exception among them.
    EXPECT_EQ(PrelozJadro("814 - Modbus výjimka 2: neplatná adresa dat ×3, jiné kódy ×2"),
              "814 - Modbus exception 2: illegal data address ×3, other codes ×2");
}

// A new cause in a driver cannot go unseen: every Czech text in the sources
// of bus/ (but bus/Kody.cpp's code texts, translated whole) is a part of a
// text the window translates.
TEST(PricinyAnglicky, EveryCzechTextOfTheDriversHasItsPattern) {
    std::vector<QString> vzory;
    for (const char* t : TextyJadraKPrekladu())
        vzory.push_back(QString::fromUtf8(t));
    const QDir bus(QStringLiteral(QX_ZDROJE_BUS));
    int ceskych = 0;
    for (const QString& jmeno :
         bus.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
        if (jmeno == QLatin1String("Kody.cpp")) continue;
        QFile f(bus.filePath(jmeno));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << jmeno.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        // The string literals, past comments, character literals and #include lines.
        QStringList literaly;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (text.mid(i, 2) == QLatin1String("//") ||
                text.mid(i, 8) == QLatin1String("#include")) {
                i = text.indexOf(QLatin1Char('\n'), i);
                if (i < 0) break;
            } else if (text.mid(i, 2) == QLatin1String("/*")) {
                i = text.indexOf(QLatin1String("*/"), i + 2) + 1;
                if (i <= 0) break;
            } else if (c == QLatin1Char('"') ||
                       // a character literal, not a digit separator (1'000)
                       (c == QLatin1Char('\'') && i > 0 && !text[i - 1].isLetterOrNumber())) {
                QString l;
                for (++i; i < text.size() && text[i] != c; ++i) {
                    if (text[i] == QLatin1Char('\\')) ++i;
                    l += text[i];
                }
                if (c == QLatin1Char('"')) literaly << l;
            }
        }
        for (const QString& l : literaly) {
            if (!l.contains(CeskaPismena) && !l.contains(CeskaSlova)) continue;
            ++ceskych;
            bool ma = false;
            for (const QString& v : vzory)
                ma = ma || v.contains(l);
            EXPECT_TRUE(ma) << "bus/" << jmeno.toStdString() << ": \"" << l.toStdString()
                            << "\" is in no pattern of ui/TextyJadra.cpp";
        }
    }
    EXPECT_GE(ceskych, 30) << "the literals are read from " << QX_ZDROJE_BUS;
}
