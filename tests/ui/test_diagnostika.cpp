// The diagnostics windows on the offscreen platform: the "Diagnostika" window
// over line statistics, the value grid's marking of failing channels, the
// module scan against the simulator, the port chooser against a sysfs tree of
// the test's own, and the converter list through the stand-in FTD2XX library.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bus/Rozhrani.h"
#include "task/Nastaveni.h"
#include "tests/common/FalesnySystem.h"
#include "tests/common/Proces.h"
#include "tests/ui/Pomocnici.h"
#include "tools/sim/Simulator.h"
#include "ui/Diagnostika.h"
#include "ui/ModelDiagnostiky.h"
#include "ui/ModelHodnot.h"
#include "ui/Prevodniky.h"
#include "ui/VyberPortu.h"
#include "ui/VyhledatModuly.h"

namespace fs = std::filesystem;

namespace {

// Czech regional settings for every window here, which is why the expected numbers use a decimal
// comma, as in "2,0 ms".
const RegionalSettings kCz = RegionalSettings::Czech();

// A run of two channels on the USB converter: channel 0 reads 12 twice in
// 2 ms, channel 1 fails once with 314.
struct Beh {
    // The statistics the windows under test read: every figure the tests check comes from the
    // reads fed into it.
    TStatistikaLinky stat;
    TPoleKanal kanaly = VychoziKanaly();
    // Text attached to each failing read. The default is the code 314 message, which the tests
    // expect back verbatim.
    const std::string detail;

    explicit Beh(std::string detail_ = "314 - USB-3870 module not found")
        : detail(std::move(detail_)) {
        TCFG cfg = VychoziCFG();
        cfg.Rozhrani = "USB-3870";
        cfg.PeriodaMereni = 2;
        // An estimate of 40'000 µs, which the interface text shows as "Odhad cyklu před startem:
        // 40 ms".
        stat.NastavOdhad(40'000);
        stat.ZacatekBehu(cfg, 2);
        kanaly[0].Format = "uint32";
        kanaly[0].Hodnota_uint32 = 12;
        // One decimal makes channel 0's maximum read "12,0" in the channel table.
        kanaly[0].Desetiny = 1;
        // Two good reads on channel 0 and one failure on channel 1 make 3 transfers with 1 failed.
        // The line's failure rate is therefore 1/3 = 33,33 %, and channel 1's is 100,00 %.
        Cti(0, 0);
        Cti(0, 0);
        Cti(1, 314);
        // Closes a cycle of 1'520'000 µs. The interface text compares that 1520 ms with the
        // archive period and warns.
        stat.PoCyklu(kanaly, 2, 1, 1'520'000);
    }
    void Cti(int32_t k, uint32_t kod) {
        TCteni c;
        c.Kod = kod;
        // The status keeps only the low byte of the code: 314 = 0x13A gives 0x3A = 58.
        c.Status = uint8_t(kod);
        // 2000 µs per read makes channel 0's two reads average 2,0 ms. Channel 1, whose only read
        // failed, is expected to show no minimum.
        c.Doba_us = 2000;
        // Only failing reads carry a detail text; good ones pass null.
        c.Detail = kod ? &detail : nullptr;
        stat.PoCteni(k, kanaly[size_t(k)], c);
    }
};

TEST(Diagnostika, ShowsChannelsJournalsAndTheInterface) {
    Beh b;
    Diagnostika okno(b.stat, kCz);
    ModelKanaluDiag& k = okno.ModelKanalu();
    // One row per channel of the run, in channel order.
    ASSERT_EQ(k.rowCount(), 2);
    EXPECT_EQ(k.Text(0, ModelKanaluDiag::SloupecNazev), "Kanál 0");
    EXPECT_EQ(k.Text(0, ModelKanaluDiag::SloupecCteni), "2");
    EXPECT_EQ(k.Text(0, ModelKanaluDiag::SloupecOdezvaPrumer), "2,0 ms");
    EXPECT_EQ(k.Text(0, ModelKanaluDiag::SloupecHodnotaMax), "12,0") << "the channel's decimals";
    EXPECT_EQ(k.Text(1, ModelKanaluDiag::SloupecChybovost), "100,00");
    EXPECT_EQ(k.Text(1, ModelKanaluDiag::SloupecPodleKodu), "314 - USB-3870 module not found ×1");
    EXPECT_EQ(k.Text(1, ModelKanaluDiag::SloupecPosledniChyba), "314 - USB-3870 module not found");
    EXPECT_EQ(k.Text(1, ModelKanaluDiag::SloupecOdezvaMin), "");
    // The failing channel's row is marked, the good one is not.
    EXPECT_TRUE(k.data(k.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(k.data(k.index(0, 0), Qt::BackgroundRole).isValid());

    // The journal of latest reads holds all three reads; the journal of failures holds only the
    // one with code 314.
    ASSERT_EQ(okno.ModelPoslednich().rowCount(), 3);
    ASSERT_EQ(okno.ModelChybnych().rowCount(), 1);
    EXPECT_EQ(okno.ModelChybnych().Text(0, ModelZurnalu::SloupecKod),
              "314 - USB-3870 module not found");
    EXPECT_EQ(okno.ModelPoslednich().Text(0, ModelZurnalu::SloupecKanal), "1"); // newest first
    // Row 2 is the oldest entry: channel 0's first good read, shown with the text of code 0.
    EXPECT_EQ(okno.ModelPoslednich().Text(2, ModelZurnalu::SloupecKod), "0 - OK");

    // The summary gathers the run's totals, the 40 ms estimate and a warning. The warning appears
    // because the 1520 ms cycle is longer than the period that setting 2 is expected to show as
    // 1000 ms.
    const QString r = okno.TextRozhrani();
    EXPECT_TRUE(r.contains("Rozhraní: USB-3870")) << r.toStdString();
    EXPECT_TRUE(r.contains("Přenosů: 3, chybných: 1, chybovost 33,33 %")) << r.toStdString();
    EXPECT_TRUE(r.contains("Odhad cyklu před startem: 40 ms")) << r.toStdString();
    EXPECT_TRUE(r.contains("Pozor: cyklus 1520 ms je delší než perioda archivace 1000 ms"))
        << r.toStdString();
    // The run is still going here, because KonecBehu has not been called yet.
    EXPECT_TRUE(r.contains("Probíhá měření.")) << r.toStdString();
}

// An English window shows a driver's cause in English: the channel's last
// failure, its tooltip and the journal of failures.
TEST(Diagnostika, TheCauseOfAFailureReadsInEnglish) {
    // Installs the English translation for this test only; its destructor returns to Czech.
    Preklad en(Jazyk::Anglictina);
    // A Czech cause in parentheses follows the driver's text. Each place checked below is expected
    // to show it in English, with the code and driver text unchanged.
    Beh b("314 - USB-3870 module not found (převodník USB-3870 používá jiný program)");
    Diagnostika okno(b.stat, kCz);
    const QString anglicky =
        "314 - USB-3870 module not found (another program is using the USB-3870 converter)";
    ModelKanaluDiag& k = okno.ModelKanalu();
    EXPECT_EQ(k.Text(1, ModelKanaluDiag::SloupecPosledniChyba), anglicky);
    // The cell's tooltip repeats the full text, translated as well.
    EXPECT_EQ(k.data(k.index(1, ModelKanaluDiag::SloupecPosledniChyba), Qt::ToolTipRole).toString(),
              anglicky);
    ASSERT_EQ(okno.ModelChybnych().rowCount(), 1);
    EXPECT_EQ(okno.ModelChybnych().Text(0, ModelZurnalu::SloupecKod), anglicky);
}

TEST(Diagnostika, RefreshesWhileShownAndShowsAChannel) {
    Beh b;
    Diagnostika okno(b.stat, kCz);
    okno.show();
    // A third read on channel 0 arrives after the window is shown. CekejNa serves events until the
    // count column reads 3, and gives up after its default 20 s; no Obnov is called.
    b.Cti(0, 0);
    ASSERT_TRUE(
        CekejNa([&] { return okno.ModelKanalu().Text(0, ModelKanaluDiag::SloupecCteni) == "3"; }));
    // Picks channel 1, whose row becomes the single selected row of the visible channel table.
    okno.UkazKanal(1);
    auto* tabulka = Najdi<QTableView>(&okno, "TabulkaKanalu");
    ASSERT_TRUE(tabulka->isVisible());
    ASSERT_EQ(tabulka->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tabulka->selectionModel()->selectedRows().front().row(), 1);
    // The run ends: the window says so and keeps the figures.
    b.stat.KonecBehu();
    // Once the run has ended, an explicit Obnov updates the text, while the rows stay.
    okno.Obnov();
    EXPECT_TRUE(okno.TextRozhrani().contains("Měření skončilo."));
    EXPECT_EQ(okno.ModelKanalu().rowCount(), 2);
}

TEST(Diagnostika, ExportsCsv) {
    Beh b;
    Diagnostika okno(b.stat, kCz);
    const qxtest::SlozkaTestu slozka("qx_diag_");
    const QString cesta = QString::fromStdString((slozka / "diag.csv").string());
    // Replaces the file dialog: it receives the proposed name and returns the path to write.
    okno.VyberSouboru = [&](const QString& navrh) {
        EXPECT_EQ(navrh, "diagnostika.csv");
        return cesta;
    };
    Tlacitko(&okno, "ButtonExport")->click();
    const std::string obsah = qxtest::Precti(slozka / "diag.csv");
    ASSERT_GE(obsah.size(), 3u);
    // The file begins with the UTF-8 byte order mark, and its fields are separated by semicolons,
    // as in "Rozhraní;USB-3870".
    EXPECT_EQ(obsah.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(obsah.find("Rozhraní;USB-3870\n"), std::string::npos);
    EXPECT_NE(obsah.find("314 - USB-3870 module not found"), std::string::npos);
    EXPECT_TRUE(Najdi<QLabel>(&okno, "LabelZprava")->text().startsWith("Uloženo do "));
    // A folder that does not exist: the window says so.
    okno.VyberSouboru = [&](const QString&) {
        return QString::fromStdString((slozka / "chybi" / "d.csv").string());
    };
    okno.Exportuj();
    EXPECT_TRUE(Najdi<QLabel>(&okno, "LabelZprava")->text().startsWith("Nelze uložit "));
}

TEST(Diagnostika, CycleLabelText) {
    // No-break spaces between a number and its unit: a wrapped label
    // leaves no lone "ms" on a line.
    EXPECT_EQ(TextCyklu(142'000, 140'400, 0, kCz), "Cyklus: 142\u00a0ms (průměr 140\u00a0ms)");
    // Smaller cycles keep one decimal: 8'500 µs shows as "8,5" and 8'000 as "8,0".
    EXPECT_EQ(TextCyklu(8'500, 8'000, 0, kCz), "Cyklus: 8,5\u00a0ms (průměr 8,0\u00a0ms)");
    // With no measured cycle only the estimate is shown; with neither, the text is empty.
    EXPECT_EQ(TextCyklu(0, 0, 138'000, kCz), "Odhad cyklu: 138\u00a0ms");
    EXPECT_EQ(TextCyklu(0, 0, 0, kCz), "");
}

// The grid: a failing channel's row is marked and its "Chyba" cell, which
// keeps the status byte, tells the full code with its text.
TEST(ModelHodnotChyby, FailingRowsAndTheCodeTooltip) {
    TPoleKanal k = VychoziKanaly();
    ModelHodnot m;
    // The interface kind is set before Init, and with it code 314 reads as the USB-3870 text in
    // the tooltip.
    m.NastavDruhRozhrani(KodUSB3870);
    m.Init(k, 2);
    // Status holds the low byte, 314 & 0xFF = 58, while KodChyby holds the full code.
    k[1].Status = 314 & 0xFF;
    k[1].KodChyby = 314;
    // Obnov is expected to report true after a channel's state has changed.
    EXPECT_TRUE(m.Obnov(k, 2));
    // The Chyba cell shows only the status byte 58; the full code appears in its tooltip.
    EXPECT_EQ(m.Text(1, ModelHodnot::SloupecChyba), "58");
    EXPECT_EQ(m.data(m.index(1, ModelHodnot::SloupecChyba), Qt::ToolTipRole).toString(),
              "314 - USB-3870 module not found");
    EXPECT_TRUE(m.Selhava(1));
    EXPECT_TRUE(m.data(m.index(1, ModelHodnot::SloupecNazev), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(0, ModelHodnot::SloupecNazev), Qt::BackgroundRole).isValid());
    // A good channel's Chyba cell has no tooltip at all.
    EXPECT_FALSE(m.data(m.index(0, ModelHodnot::SloupecChyba), Qt::ToolTipRole).isValid());
    // The channel reads again: the mark goes.
    k[1].Status = 0;
    k[1].KodChyby = 0;
    EXPECT_TRUE(m.Obnov(k, 2));
    EXPECT_FALSE(m.Selhava(1));
    EXPECT_FALSE(m.data(m.index(1, ModelHodnot::SloupecChyba), Qt::ToolTipRole).isValid());
}

// The tooltip of an English window tells the driver's cause in English.
TEST(ModelHodnotChyby, TheCauseInTheTooltipReadsInEnglish) {
    Preklad en(Jazyk::Anglictina);
    TPoleKanal k = VychoziKanaly();
    ModelHodnot m;
    m.NastavDruhRozhrani(KodCOM);
    // The callback receives a channel and a code and returns the detail with a Czech cause. The
    // tooltip is expected to show that cause in English.
    m.NastavDetailChyby([](int, uint32_t kod) {
        return std::to_string(kod) + " - Library error (ReadFile) (/dev/ttyUSB0: zařízení zmizelo)";
    });
    m.Init(k, 2);
    // 116 fits in a byte, so status and code are the same number.
    k[1].Status = 116;
    k[1].KodChyby = 116;
    EXPECT_TRUE(m.Obnov(k, 2));
    EXPECT_EQ(m.data(m.index(1, ModelHodnot::SloupecChyba), Qt::ToolTipRole).toString(),
              "116 - Library error (ReadFile) (/dev/ttyUSB0: the device vanished)");
}

// ---------------------------------------------------------------------------
// Module scan

class VyhledatModulyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Modules 3 and 9 answer with uint32 values 5 and 1, and module 9's replies carry a CRC
        // fault.
        ASSERT_TRUE(sim.Configure(
            "module=3,format=uint32,value=5 module=9,format=uint32,value=1 fault=9,kind=crc"));
        std::string chyba;
        // Serves the simulator on a pseudo-terminal, whose path becomes COM4's device below.
        ASSERT_TRUE(pty.Start(&chyba)) << chyba;
        cfg = VychoziCFG();
        cfg.Rozhrani = "COMx";
        cfg.COMx_Port = 4;
        cfg.RS485_Baud = 115200;
        // A 100 ms timeout keeps each silent address of the range short.
        cfg.RS485_Timeout = 100;
        cfg.RS485_Opakovani = 0;
        zarizeni.ComPorty[4] = pty.Path();
    }
    // Sets the scanned range through the dialog's two spin boxes, as a user would.
    void Rozsah(VyhledatModuly& d, int od, int po) {
        Najdi<QSpinBox>(&d, "SpinOd")->setValue(od);
        Najdi<QSpinBox>(&d, "SpinDo")->setValue(po);
    }
    qxsim::Simulator sim;
    qxsim::PtyServer pty{sim};
    TCFG cfg;
    TZarizeni zarizeni;
};

TEST_F(VyhledatModulyTest, FindsModulesWithProgressAndOffersThem) {
    VyhledatModuly d(cfg, zarizeni, kCz);
    Rozsah(d, 1, 10);
    Tlacitko(&d, "ButtonHledat")->click();
    // The scan runs while events are served. It is over once Bezi is false and the search button
    // is enabled again.
    ASSERT_TRUE(CekejNa([&] { return !d.Bezi() && Tlacitko(&d, "ButtonHledat")->isEnabled(); }));
    // Both modules count as found, module 9 with the CRC error code instead of a value.
    ASSERT_EQ(d.Nalezene().size(), 2u);
    EXPECT_EQ(d.Nalezene()[0].Adresa, 3);
    EXPECT_EQ(d.Nalezene()[1].Kod, KodChybaCRC);
    auto* seznam = Najdi<QTableWidget>(&d, "SeznamModulu");
    ASSERT_EQ(seznam->rowCount(), 2);
    // Module 3's uint32 value 5 is shown as four bytes, low byte first.
    EXPECT_EQ(seznam->item(0, 2)->text(), "05 00 00 00");
    EXPECT_EQ(seznam->item(1, 3)->text(), "9 - Reply CRC error");
    // Addresses 1 to 10 make ten searched, which is the progress bar's final value.
    EXPECT_EQ(Najdi<QProgressBar>(&d, "ProgressBar1")->value(), 10);
    EXPECT_EQ(d.Zprava(), "Odpovědělo modulů: 2.");
    EXPECT_TRUE(Tlacitko(&d, "ButtonPridat")->isEnabled());
    // Unticked rows are not added.
    seznam->item(1, 0)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(d.Vybrane().size(), 1u);
    EXPECT_EQ(d.Vybrane()[0].Adresa, 3);
}

// The task reads module 3 already (channel "Teplota"): its row says so, is
// greyed and unticked and cannot be ticked; only module 9 is offered.
TEST_F(VyhledatModulyTest, ModulesOfTheTaskAreMarkedAndNotOffered) {
    VyhledatModuly d(cfg, zarizeni, kCz);
    TPoleKanal k = VychoziKanaly();
    k[1].Adresa = 3;
    k[1].Nazev = "Teplota";
    k[2].Adresa = 9; // beyond the task's two channels
    // Only the first two channels count as the task's, so module 3 is in it and module 9 is not.
    d.NastavKanaly(k, 2);
    Rozsah(d, 1, 10);
    Tlacitko(&d, "ButtonHledat")->click();
    ASSERT_TRUE(CekejNa([&] { return !d.Bezi() && Tlacitko(&d, "ButtonHledat")->isEnabled(); }));
    auto* seznam = Najdi<QTableWidget>(&d, "SeznamModulu");
    ASSERT_EQ(seznam->rowCount(), 2);
    // Module 3's row names the channel that reads it, and it cannot be ticked.
    EXPECT_EQ(seznam->item(0, 4)->text(), "již v úloze: Teplota");
    EXPECT_EQ(seznam->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(seznam->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(seznam->item(1, 4)->text(), "");
    EXPECT_EQ(seznam->item(1, 0)->checkState(), Qt::Checked);
    // The message counts both the modules found and those already in the task.
    EXPECT_EQ(d.Zprava(), "Odpovědělo modulů: 2. Již v úloze: 1.");
    ASSERT_EQ(d.Vybrane().size(), 1u);
    EXPECT_EQ(d.Vybrane()[0].Adresa, 9);
    EXPECT_TRUE(Tlacitko(&d, "ButtonPridat")->isEnabled());

    // Every module found is the task's: nothing to add.
    k[2].Adresa = 9;
    // Three channels bring module 9 into the task as well. A new scan then offers nothing, and
    // adding is disabled.
    d.NastavKanaly(k, 3);
    Tlacitko(&d, "ButtonHledat")->click();
    ASSERT_TRUE(CekejNa([&] { return !d.Bezi() && Tlacitko(&d, "ButtonHledat")->isEnabled(); }));
    EXPECT_TRUE(d.Vybrane().empty());
    EXPECT_FALSE(Tlacitko(&d, "ButtonPridat")->isEnabled());
}

// Where the cancel lands depends on how fast the window reacts: the scan
// ends on the address it was at, says how many it searched, and offers what
// those held (module 3, and module 9 only when the scan got that far).
TEST_F(VyhledatModulyTest, CancelEndsTheScanSoon) {
    // 300 ms per silent address makes the scan slow enough to be cancelled midway.
    cfg.RS485_Timeout = 300;
    VyhledatModuly d(cfg, zarizeni, kCz);
    Tlacitko(&d, "ButtonHledat")->click();
    // The cancel comes only after at least five addresses were searched.
    ASSERT_TRUE(CekejNa([&] { return Najdi<QProgressBar>(&d, "ProgressBar1")->value() >= 5; }));
    Tlacitko(&d, "ButtonZrusit")->click();
    ASSERT_TRUE(CekejNa([&] { return !d.Bezi() && Tlacitko(&d, "ButtonHledat")->isEnabled(); }));
    const int prohledano = Najdi<QProgressBar>(&d, "ProgressBar1")->value();
    EXPECT_GE(prohledano, 5);
    EXPECT_LT(prohledano, 256);
    EXPECT_TRUE(d.Zprava().startsWith(QString("Hledání zrušeno po %1 adresách").arg(prohledano)))
        << d.Zprava().toStdString();
    // A progress of N covers addresses 0 to N-1, so module 9 is included only when N is at least
    // 10. For example, N = 7 finds module 3 alone.
    ASSERT_EQ(d.Nalezene().size(), prohledano > 9 ? 2u : 1u); // from address 0 on
    EXPECT_EQ(d.Nalezene()[0].Adresa, 3);
}

TEST_F(VyhledatModulyTest, InterfaceThatCannotBeOpened) {
    // A device path that does not exist makes opening the interface fail with code 113.
    zarizeni.ComPorty[4] = "/nonexistent/tty";
    VyhledatModuly d(cfg, zarizeni, kCz);
    Tlacitko(&d, "ButtonHledat")->click();
    ASSERT_TRUE(CekejNa([&] { return !d.Bezi() && Tlacitko(&d, "ButtonHledat")->isEnabled(); }));
    EXPECT_TRUE(d.Zprava().startsWith("Rozhraní nelze otevřít: 113 - "))
        << d.Zprava().toStdString();
    EXPECT_FALSE(Tlacitko(&d, "ButtonPridat")->isEnabled());
    // In English with the cause's words too.
    Preklad en(Jazyk::Anglictina);
    VyhledatModuly e(cfg, zarizeni, kCz);
    Tlacitko(&e, "ButtonHledat")->click();
    ASSERT_TRUE(CekejNa([&] { return !e.Bezi() && Tlacitko(&e, "ButtonHledat")->isEnabled(); }));
    // The cause carries the system's error text for the missing path.
    EXPECT_EQ(e.Zprava(), "The interface cannot be opened: 113 - Cannot open port COM4 "
                          "(/nonexistent/tty: No such file or directory)");
}

// ---------------------------------------------------------------------------
// Port chooser

TEST(VyberPortuTest, ListsTheDevicesAndWritesTheChoice) {
    const qxtest::SlozkaTestu koren("qx_vyber_");
    // Builds a device tree under the test folder: a USB adapter ttyUSB0 with a 16 ms latency, a
    // UART ttyS0 and a by-id link to the adapter.
    qxtest::FalesnySystem s(koren / "strom");
    s.UsbAdapter("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "USB-RS485 Cable", "A10K5Z", 16);
    s.Uart("ttyS0", 4);
    s.OdkazById("usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0", "ttyUSB0");
    // Answers the port queries for the dialog and counts RS-485 mode writes.
    qxtest::HraneJadro j;
    j.porty["ttyS0"] = {true, false, true, false};
    const std::string program = (koren / "program").string();
    fs::create_directories(program);
    const QString ttyS0 = QString::fromStdString((s.Dev() / "ttyS0").string());

    // COM5 of a program folder whose current device is ttyS0, with the device tree and the kernel
    // supplied by the test.
    VyberPortu d(5, program, ttyS0, nullptr, s.Koreny(), &j);
    auto* seznam = Najdi<QTableWidget>(&d, "SeznamPortu");
    ASSERT_EQ(seznam->rowCount(), 2);
    // The adapter is listed under its by-id name.
    EXPECT_TRUE(seznam->item(0, 0)->text().contains("usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0"));
    EXPECT_EQ(seznam->item(0, 1)->text(), "FTDI USB-RS485 Cable, s/n A10K5Z, 0403:6001, ftdi_sio");
    // The 16 ms latency given to the adapter above.
    EXPECT_EQ(seznam->item(0, 3)->text(), "16 ms");
    if (geteuid() == 0) {
        EXPECT_EQ(seznam->item(0, 4)->text(), "volný");
    }
    // The device COM5 means now is chosen to start with, but no port is
    // asked for its RS-485 mode (asking opens it) until the user picks it.
    EXPECT_EQ(d.Vybrana(), ttyS0);
    EXPECT_EQ(seznam->item(0, 2)->text(), "");
    EXPECT_EQ(seznam->item(1, 2)->text(), "");
    // Picking row 0 asks that port only: ttyUSB0 reads "ne", and ttyS0 stays unasked.
    d.Vyber(0);
    EXPECT_EQ(seznam->item(0, 2)->text(), "ne");
    EXPECT_EQ(seznam->item(1, 2)->text(), "");
    d.Vyber(1);
    EXPECT_EQ(seznam->item(1, 2)->text(), "k dispozici");
    // None of these queries wrote an RS-485 mode.
    EXPECT_EQ(j.zapisuRs485, 0);
    d.Vyber(0);
    // Stores the choice for COM5 in the program folder. Reading it back gives the adapter's by-id
    // path rather than ttyUSB0.
    ASSERT_TRUE(d.Pouzij());
    EXPECT_EQ(NactiZarizeni(program).CestaPortu(5),
              (s.Dev() / "serial/by-id/usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0").string());
}

TEST(VyberPortuTest, NothingChosenOrASettingsFileThatCannotBeWritten) {
    const qxtest::SlozkaTestu koren("qx_vyber_");
    qxtest::FalesnySystem s(koren / "strom");
    s.Uart("ttyS0", 4);
    qxtest::HraneJadro j;
    // The current device /dev/ttyS9 is not in the tree, and the program folder "chybi" is never
    // created.
    VyberPortu d(1, (koren / "chybi").string(), "/dev/ttyS9", nullptr, s.Koreny(), &j);
    // No row matches the current device, so nothing is chosen and Pouzij refuses with a prompt.
    EXPECT_EQ(d.Vybrana(), "");
    EXPECT_FALSE(d.Pouzij());
    EXPECT_EQ(d.Zprava(), "Vyberte zařízení ze seznamu.");
    d.Vyber(0);
    // With a row chosen, saving fails on the missing folder.
    EXPECT_FALSE(d.Pouzij());
    EXPECT_TRUE(d.Zprava().startsWith("Nastavení nelze uložit: ")) << d.Zprava().toStdString();
}

// ---------------------------------------------------------------------------
// Converters

TEST(PrevodnikyTest, FtdiDevicesWithTheConvertersMarked) {
    // Loads the library at QX_FTD2XX_STANDIN and keeps it open. The dialogs load the same path, so
    // the devices set through qxsim_configure stay in effect.
    void* lib = dlopen(QX_FTD2XX_STANDIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto configure = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "qxsim_configure"));
    ASSERT_NE(configure, nullptr);
    // Three FTDI devices: two USB-3870 devices, one of them opened by another program, and an
    // FT232R.
    ASSERT_EQ(
        configure(
            "ftdi=USB-3870,serial=12345678 ftdi=FT232R,serial=A1 ftdi=USB-3870,serial=7,opened=1"),
        0);
    TZarizeni z;
    z.FTD2XX = QX_FTD2XX_STANDIN;
    Prevodniky d(z);
    auto* seznam = Najdi<QTableWidget>(&d, "SeznamPrevodniku");
    ASSERT_EQ(seznam->rowCount(), 3);
    EXPECT_EQ(seznam->item(0, 2)->text(), "12345678");
    EXPECT_EQ(seznam->item(0, 3)->text(), "volný");
    EXPECT_EQ(seznam->item(1, 3)->text(), "není USB-3870");
    EXPECT_EQ(seznam->item(2, 3)->text(), "používá jiný program");
    // Both USB-3870 devices count, including the one in use.
    EXPECT_EQ(d.Zprava(), "Převodníků USB-3870: 2");
    EXPECT_EQ(Najdi<QLabel>(&d, "LabelKnihovna")->text(),
              QString("Zařízení FTDI, která vidí knihovna %1:").arg(QX_FTD2XX_STANDIN));
    // Without the vendor's library the kernel driver's is loaded: the
    // dialog names the one in use.
    z.FTD2XX = "/nonexistent/libftd2xx.so";
    z.FTD2XXJadro = QX_FTD2XX_STANDIN;
    Prevodniky jadro(z);
    EXPECT_EQ(Najdi<QTableWidget>(&jadro, "SeznamPrevodniku")->rowCount(), 3);
    EXPECT_EQ(Najdi<QLabel>(&jadro, "LabelKnihovna")->text(),
              QString("Zařízení FTDI, která vidí knihovna %1:").arg(QX_FTD2XX_STANDIN));
    z.FTD2XXJadro.clear();
    // With FTD2XXJadro cleared and the handle closed, no library can be loaded below.
    dlclose(lib);

    z.FTD2XX = "/nonexistent/libftd2xx.so";
    Prevodniky bez(z);
    EXPECT_EQ(Najdi<QTableWidget>(&bez, "SeznamPrevodniku")->rowCount(), 0);
    // A failed load gives code 329 and an empty list.
    EXPECT_TRUE(bez.Zprava().startsWith("329 - ")) << bez.Zprava().toStdString();
    Preklad en(Jazyk::Anglictina);
    Prevodniky anglicky(z);
    // The English message ends with the dynamic loader's text for the missing file.
    EXPECT_EQ(anglicky.Zprava(),
              "329 - Cannot load library FTD2XX (/nonexistent/libftd2xx.so: cannot open shared "
              "object file: No such file or directory)");
}

} // namespace
