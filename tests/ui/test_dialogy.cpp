// The confirmation, About, channel settings and channel list dialogs.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include "tests/ui/Pomocnici.h"
#include "ui/About.h"
#include "ui/DefiniceKanalu.h"
#include "ui/NastaveniKanalu.h"
#include "ui/Upozorneni.h"
#include "ui/VyhledatModuly.h"

namespace {
// Two locales for the tests. The Czech one shows a decimal comma, as in "0,5". Looping over both
// checks that the inputs accept a point and a comma whichever locale the dialog was built with.
const RegionalSettings kCz = RegionalSettings::Czech();
const RegionalSettings kEn = RegionalSettings::English();
} // namespace

// --- confirmation ------------------------------------------------------------

TEST(Upozorneni, ShortLinesGiveTheMinimumWidthAndCentredButtons) {
    // The dialog is never shown here. PripravZobrazeni is the call that fills the labels and sets
    // the sizes this test then reads.
    Upozorneni d;
    d.PrvniRadka = "A";
    d.DruhaRadka = "B?";
    d.PripravZobrazeni();
    // One-character lines still give a 210-pixel dialog. The next test holds every case to the
    // same floor.
    EXPECT_EQ(d.width(), 210);
    EXPECT_EQ(Najdi<QWidget>(&d, "Panel1")->x(), 23);
    EXPECT_EQ(Najdi<QLabel>(&d, "Label1")->text(), "A");
    EXPECT_EQ(Najdi<QLabel>(&d, "Label2")->text(), "B?");
}

// What the user sees, whatever the lines: both whole inside the window, one
// above the other, and the two buttons centred under them.
TEST(Upozorneni, BothLinesWholeAndTheButtonsCentred) {
    // Sixty 'W' characters make a line far wider than the 210-pixel floor, so the dialog has to
    // grow to hold it.
    const QString dlouhy = "Soubor " + QString(60, 'W') + ".txt již existuje.";
    struct Case {
        const char* nazev;
        QString prvni, druha;
    };
    const Case cases[] = {
        {"short lines", "A", "B?"},
        {"long first line", dlouhy, "Opravdu ho chcete přepsat?"},
        {"long second line", "Kratky", dlouhy},
        // Equal in characters, far apart in pixels: the wider one must fit too.
        {"same length, second wider", QString(40, 'i'), QString(40, 'W')},
        {"same length, first wider", QString(40, 'W'), QString(40, 'i')},
    };
    // Each case gets a new dialog that is shown and has its events processed, so the layout
    // geometry is settled before anything is measured.
    for (const Case& c : cases) {
        Upozorneni d;
        d.PrvniRadka = c.prvni;
        d.DruhaRadka = c.druha;
        d.show();
        QApplication::processEvents();
        const QRect okno = d.rect();
        QLabel* l1 = Najdi<QLabel>(&d, "Label1");
        QLabel* l2 = Najdi<QLabel>(&d, "Label2");
        for (QLabel* l : {l1, l2}) {
            // A label can lie inside the window and still clip its text. The second check compares
            // the label's width with the pixel advance of its text to catch that.
            EXPECT_TRUE(okno.contains(l->geometry()))
                << c.nazev << " " << l->objectName().toStdString();
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                << c.nazev << " " << l->objectName().toStdString();
        }
        // The first line must end no lower than the top of the second line.
        EXPECT_LE(l1->geometry().bottom(), l2->geometry().top()) << c.nazev;
        auto* ano = Tlacitko(&d, "Button1");
        auto* ne = Tlacitko(&d, "Button2");
        // The rectangle runs from Button1's top-left corner to Button2's bottom-right corner, in
        // dialog coordinates. This takes Button1 as the left button of the pair.
        const QRect tlacitka(ano->mapTo(&d, QPoint(0, 0)),
                             ne->mapTo(&d, QPoint(ne->width(), ne->height())));
        EXPECT_TRUE(okno.contains(tlacitka)) << c.nazev;
        EXPECT_GE(tlacitka.top(), l2->geometry().bottom()) << c.nazev;
        // One pixel of slack allows for rounding when the space left over is odd.
        EXPECT_LE(std::abs(tlacitka.center().x() - okno.center().x()), 1) << c.nazev;
        EXPECT_GE(d.width(), 210) << c.nazev;
        // Each case closes its dialog before the next case builds its own.
        d.close();
    }
}

// Both lines hold HTML tags. If the tags were rendered as rich text, the size hint would be
// narrower than the pixel advance of the raw text. The check therefore passes only when the text
// is shown exactly as typed.
TEST(Upozorneni, LinesAreShownAsTyped) {
    Upozorneni d;
    d.PrvniRadka = "Soubor <b>a</b><br>b.txt již existuje.";
    d.DruhaRadka = "Opravdu <i>ho</i> chcete přepsat?";
    d.PripravZobrazeni();
    for (const char* n : {"Label1", "Label2"}) {
        auto* l = Najdi<QLabel>(&d, n);
        EXPECT_GE(l->sizeHint().width(), QFontMetrics(l->font()).horizontalAdvance(l->text())) << n;
    }
}

// Only Button1 makes Potvrd return true. Button2 and the close button both mean refusal.
TEST(Upozorneni, OnlyAnoConsents) {
    struct Case {
        const char* akce;
        bool souhlas;
    };
    // Each case is captured by value. The handler that KdyzSeUkaze holds gets its own copy,
    // whatever happens to the loop variable.
    for (Case c : {Case{"Button1", true}, Case{"Button2", false}, Case{"close", false}}) {
        // The handler is registered before the call that opens the dialog, so it is in place when
        // the dialog appears. It then answers by a click or a close.
        KdyzSeUkaze<Upozorneni>([c](Upozorneni* d) {
            if (QString(c.akce) == "close")
                d->close();
            else
                Tlacitko(d, c.akce)->click();
        });
        EXPECT_EQ(Potvrd(nullptr, "Program bude ukončen.", "Opravdu ho chcete ukončit?"), c.souhlas)
            << c.akce;
    }
}

// The question at a start about an existing archive file: "Ano" overwrites,
// "Připojit" appends, "Ne" and the close button refuse; the three buttons
// stay whole and centred under the lines.
TEST(Upozorneni, OverwriteQuestionOffersAppend) {
    struct Case {
        const char* akce;
        FrontEnd::Odpoved odpoved;
    };
    // Button3 gives Pripojit. Button2 and the close button both give Ne, so closing the window can
    // never overwrite.
    for (Case c :
         {Case{"Button1", FrontEnd::Odpoved::Prepsat}, Case{"Button3", FrontEnd::Odpoved::Pripojit},
          Case{"Button2", FrontEnd::Odpoved::Ne}, Case{"close", FrontEnd::Odpoved::Ne}}) {
        KdyzSeUkaze<Upozorneni>([c](Upozorneni* d) {
            auto* pripojit = Tlacitko(d, "Button3");
            // An ASSERT inside the lambda returns only from the lambda, not from the test.
            ASSERT_NE(pripojit, nullptr);
            EXPECT_EQ(Popis(pripojit), "Připojit");
            const QRect okno = d->rect();
            // The span runs from Button1's left edge to Button3's right edge. Button3 is expected
            // to be the rightmost of the three, and the span is checked to be centred.
            const QRect tlacitka(Tlacitko(d, "Button1")->mapTo(d, QPoint(0, 0)),
                                 pripojit->mapTo(d, QPoint(pripojit->width(), pripojit->height())));
            EXPECT_TRUE(okno.contains(tlacitka));
            EXPECT_LE(std::abs(tlacitka.center().x() - okno.center().x()), 1);
            // The Připojit button must be at least as wide as its own text, so the label is not
            // clipped.
            EXPECT_GE(pripojit->width(),
                      pripojit->fontMetrics().horizontalAdvance(pripojit->text()));
            if (QString(c.akce) == "close")
                d->close();
            else
                Tlacitko(d, c.akce)->click();
        });
        EXPECT_EQ(PrepsatNeboPripojit(nullptr, "Soubor a.txt již existuje.",
                                      "Opravdu ho chcete přepsat?"),
                  c.odpoved)
            << c.akce;
    }
    // The other questions keep their two answers.
    Upozorneni d;
    d.PrvniRadka = "A";
    d.DruhaRadka = "B?";
    d.PripravZobrazeni();
    const auto* treti = d.findChild<QPushButton*>("Button3");
    EXPECT_TRUE(treti == nullptr || treti->isHidden());
}

// Return right after the dialog opens gives the answer that has the focus:
// never the one that empties an archive. "Připojit" is reached by Alt+P.
TEST(Upozorneni, ReturnKeepsTheArchive) {
    struct Case {
        const char* otazka;
        int klavesa;
        Qt::KeyboardModifiers modifikator;
        FrontEnd::Odpoved odpoved;
    };
    for (const Case& c :
         {Case{"Return", Qt::Key_Return, Qt::NoModifier, FrontEnd::Odpoved::Pripojit},
          Case{"Enter", Qt::Key_Enter, Qt::KeypadModifier, FrontEnd::Odpoved::Pripojit},
          Case{"Alt+P", Qt::Key_P, Qt::AltModifier, FrontEnd::Odpoved::Pripojit},
          Case{"Alt+N", Qt::Key_N, Qt::AltModifier, FrontEnd::Odpoved::Ne}}) {
        // The name of the focused widget is recorded so that each case can also check which button
        // had focus when the dialog opened.
        QString fokus;
        KdyzSeUkaze<Upozorneni>([&](Upozorneni* d) {
            QWidget* f = d->focusWidget();
            if (f) fokus = f->objectName();
            // If no widget has focus, the key goes to the dialog itself.
            QTest::keyClick(f ? f : static_cast<QWidget*>(d), Qt::Key(c.klavesa), c.modifikator);
        });
        EXPECT_EQ(PrepsatNeboPripojit(nullptr, "Soubor a.txt již existuje.",
                                      "Opravdu ho chcete přepsat?"),
                  c.odpoved)
            << c.otazka;
        // Alt+N also starts with focus on Button3. The Alt shortcuts choose their button by
        // mnemonic, not by focus.
        EXPECT_EQ(fokus, "Button3") << c.otazka;
    }
    // A question without "Připojit" whose "Ano" would destroy: Return says "Ne".
    KdyzSeUkaze<Upozorneni>([](Upozorneni* d) {
        QWidget* f = d->focusWidget();
        EXPECT_EQ(f ? f->objectName() : QString(), "Button2");
        QTest::keyClick(f ? f : static_cast<QWidget*>(d), Qt::Key_Return);
    });
    Upozorneni d;
    d.PrvniRadka = "Soubor a.txt již existuje.";
    d.DruhaRadka = "Opravdu ho chcete přepsat?";
    // Setting Vychozi to Ne puts the default on Button2. Return then makes exec give Ne, where the
    // question would otherwise overwrite.
    d.Vychozi = Upozorneni::Ne;
    EXPECT_EQ(d.exec(), Upozorneni::Ne);
}

// --- About -------------------------------------------------------------------

class ZachytUrl : public QObject {
    Q_OBJECT
  public:
    // The URLs passed to the handler, kept in the order they were opened.
    QList<QUrl> urls;
  public slots:
    // A slot, because QDesktopServices::setUrlHandler calls the method by its name.
    void otevri(const QUrl& u) { urls << u; }
};

TEST(About, ShowsNameAndVersionAndOpensHelpAndTheLink) {
    // The help document of the program folder, wherever the program was started from.
    QTemporaryDir slozka;
    const QString pdf = slozka.filePath("QX_datalogger_Napoveda.pdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A one-line PDF header is enough to make the help file exist on disk.
    f.write("%PDF-1.4\n");
    f.close();
    // The dialog gets the path of the guide directly, so the test does not depend on where the
    // program was started.
    About d(nullptr, pdf);
    EXPECT_EQ(d.windowTitle(), " O programu");
    EXPECT_EQ(Najdi<QLabel>(&d, "Label1")->text(), "QX_datalogger");
    // String literal concatenation with the QX_VERZE macro. There are two spaces after "Verze".
    EXPECT_EQ(Najdi<QLabel>(&d, "Label2")->text(), "Verze  " QX_VERZE);
    ZachytUrl z;
    // Both schemes go to z, so opening the guide or the web link records a URL and launches
    // nothing.
    QDesktopServices::setUrlHandler("file", &z, "otevri");
    QDesktopServices::setUrlHandler("https", &z, "otevri");
    // The file exists at this point, so this first click records the file URL as urls[0].
    // OtevriWeb then records urls[1].
    Tlacitko(&d, "Button2")->click();
    d.OtevriWeb();
    // A guide that is not there is told, not handed to a viewer.
    QFile::remove(pdf);
    QString zprava;
    KdyzSeUkaze<QMessageBox>([&](QMessageBox* m) {
        zprava = m->text();
        m->accept();
    });
    Tlacitko(&d, "Button2")->click();
    // The handlers are removed before any ASSERT that could end the test. This keeps them from
    // staying active for later tests, such as the no-viewer test below.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(z.urls.size(), 2);
    EXPECT_EQ(z.urls[0], QUrl::fromLocalFile(pdf));
    EXPECT_TRUE(zprava.contains(QDir::toNativeSeparators(pdf))) << zprava.toStdString();
    // Without a web address in the build, the link is the installed guide.
    EXPECT_EQ(z.urls[1], About::Odkaz());
    // The path suffix is checked only when the link is a local file. A web link is covered by the
    // equality check above.
    if (z.urls[1].isLocalFile()) {
        EXPECT_TRUE(
            z.urls[1].toLocalFile().endsWith("share/qx-datalogger/QX_datalogger_Napoveda.pdf"))
            << z.urls[1].toString().toStdString();
    }
}

// A desktop without a PDF viewer: "Nápověda" says where the guide is
// rather than doing nothing visible.
TEST(About, WithoutAViewerHelpTellsWhereTheGuideIs) {
    QTemporaryDir slozka;
    const QString pdf = slozka.filePath("QX_datalogger_Napoveda.pdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    About d(nullptr, pdf);
    // The offscreen platform has no program for documents, as a desktop
    // without a PDF viewer.
    ASSERT_FALSE(QDesktopServices::openUrl(QUrl::fromLocalFile(pdf)));
    QString zprava;
    KdyzSeUkaze<QMessageBox>([&](QMessageBox* m) {
        zprava = m->text();
        m->accept();
    });
    Tlacitko(&d, "Button2")->click();
    EXPECT_TRUE(zprava.contains(QDir::toNativeSeparators(pdf))) << zprava.toStdString();
    // The message must both begin with its fixed text and name the guide's path in native form.
    EXPECT_TRUE(zprava.startsWith("Nápovědu se nepodařilo otevřít")) << zprava.toStdString();
}

// --- channel settings ---------------------------------------------------------

namespace {
// Every default is valid input. Each case overrides only the fields it names through designated
// initialisers, so a failure points at that one field.
struct Vstupy {
    const char* adresa = "1";
    const char* perif = "0";
    const char* desetiny = "2";
    const char* k = "1";
    const char* q = "0";
    const char* maska = "FFFFFFFF";
    const char* posun = "0";
    // The index into ComboBox1. Index 2 is bool32, and for a non-Modbus channel index 1 is
    // float32.
    int format = 0;
};

// Fills the dialog's inputs and presses "Použít".
bool Pouzij(NastaveniKanalu& d, const Vstupy& v) {
    // Zobraz comes first, because it fills the inputs from JedenKanal. The values below then
    // overwrite those inputs. Edit6, the name, is left as Zobraz filled it.
    d.Zobraz();
    // The format is set before the texts, so the fields it enables or disables are already settled
    // when they are filled.
    Combo(&d, "ComboBox1")->setCurrentIndex(v.format);
    Edit(&d, "Edit1")->setText(v.adresa);
    Edit(&d, "Edit2")->setText(v.perif);
    Edit(&d, "Edit3")->setText(v.desetiny);
    Edit(&d, "Edit4")->setText(QString::fromUtf8(v.k));
    Edit(&d, "Edit5")->setText(QString::fromUtf8(v.q));
    Edit(&d, "Edit7")->setText(v.maska);
    Edit(&d, "Edit8")->setText(v.posun);
    return d.Pouzij();
}
} // namespace

TEST(NastaveniKanalu, ShowsTheChannel) {
    NastaveniKanalu d(kCz);
    d.JedenKanal = VychoziKanal(3);
    d.JedenKanal.KonstK = 0.5;
    d.JedenKanal.Maska = 0xF0;
    d.Zobraz();
    EXPECT_EQ(d.windowTitle(), " Nastavení kanálu");
    EXPECT_EQ(Edit(&d, "Edit6")->text(), "Kanál 3");
    // K is shown with the Czech comma. The mask is shown as eight uppercase hex digits, so 0xF0
    // becomes 000000F0.
    EXPECT_EQ(Edit(&d, "Edit4")->text(), "0,5");
    EXPECT_EQ(Edit(&d, "Edit5")->text(), "0");
    EXPECT_EQ(Edit(&d, "Edit7")->text(), "000000F0");
    EXPECT_EQ(Combo(&d, "ComboBox1")->currentText(), "float32");
}

TEST(NastaveniKanalu, ConversionsAndChecks) {
    // A value that is no number of its kind names its field as one out of range does.
    const char* maska = "Chyba zadaných parametrů (Bitová maska)";
    struct Case {
        const char* nazev;
        Vstupy v;
        const char* zprava; // nullptr: accepted
    };
    const Case cases[] = {
        {"K with a point", {.k = "0.5"}, nullptr},
        {"K with a comma", {.k = "0,5"}, nullptr},
        {"mask FF", {.maska = "FF"}, nullptr},
        {"mask 0xFF", {.maska = "0xFF"}, maska},
        {"mask above 32 bits", {.maska = "1FFFFFFFF"}, maska},
        {"mask empty", {.maska = ""}, maska},
        {"address 255", {.adresa = "255"}, "Chyba zadaných parametrů (Adresa modulu)"},
        {"address 254 peripheral 256",
         {.adresa = "254", .perif = "256"},
         "Chyba zadaných parametrů (Periferie EDx)"},
        {"decimals 8", {.desetiny = "8"}, "Chyba zadaných parametrů (Desetinná místa)"},
        {"shift 32", {.posun = "32"}, "Chyba zadaných parametrů (Bitový posun)"},
        {"several wrong: the first reported",
         {.adresa = "300", .desetiny = "9", .posun = "40"},
         "Chyba zadaných parametrů (Adresa modulu)"},
        {"address abc before any range",
         {.adresa = "abc", .perif = "999"},
         "Chyba zadaných parametrů (Adresa modulu)"},
        {"K invalid while bool32 disables it",
         {.k = "x1", .format = 2},
         "Chyba zadaných parametrů (Konstanta K)"},
        {"Q invalid", {.q = "1e"}, "Chyba zadaných parametrů (Konstanta Q)"},
        {"shift abc", {.posun = "abc"}, "Chyba zadaných parametrů (Bitový posun)"},
        {"negative address", {.adresa = "-1"}, "Chyba zadaných parametrů (Adresa modulu)"},
        {"negative decimals", {.desetiny = "-2"}, "Chyba zadaných parametrů (Desetinná místa)"},
        {"negative shift", {.posun = "-1"}, "Chyba zadaných parametrů (Bitový posun)"},
    };
    // Every case runs under both locales. In both, K with a point and K with a comma are accepted.
    for (const RegionalSettings& rs : {kCz, kEn}) {
        for (const Case& c : cases) {
            NastaveniKanalu d(rs);
            d.JedenKanal = VychoziKanal(0);
            // Funkce is not an input of this dialog. Setting it to 7 lets the accepted cases check
            // that Pouzij leaves it alone.
            d.JedenKanal.Funkce = 7;
            // A snapshot of the channel before the attempt. A rejected attempt must leave the
            // channel equal to it in every field.
            const TKanal pred = d.JedenKanal;
            const bool ok = Pouzij(d, c.v);
            EXPECT_EQ(ok, c.zprava == nullptr) << c.nazev;
            if (c.zprava) {
                EXPECT_EQ(Zprava(&d), QString::fromUtf8(c.zprava)) << c.nazev;
                EXPECT_EQ(d.JedenKanal, pred) << c.nazev << ": nothing changes until all is valid";
                EXPECT_NE(d.result(), QDialog::Accepted);
            } else {
                EXPECT_EQ(d.result(), QDialog::Accepted) << c.nazev;
                EXPECT_EQ(d.JedenKanal.Funkce, 7) << c.nazev;
            }
        }
    }
}

TEST(NastaveniKanalu, AcceptedValuesReachTheChannel) {
    for (const RegionalSettings& rs : {kCz, kEn}) {
        NastaveniKanalu d(rs);
        d.JedenKanal = VychoziKanal(0);
        // These are the highest accepted values, one below the values that ConversionsAndChecks
        // rejects: 255, 256, 8 and 32. K is given with a point and Q with a comma. The mask is in
        // lowercase hex.
        ASSERT_TRUE(Pouzij(d, {.adresa = "254",
                               .perif = "255",
                               .desetiny = "7",
                               .k = "0.5",
                               .q = "-1,25",
                               .maska = "ffffffff",
                               .posun = "31",
                               .format = 2}));
        const TKanal& k = d.JedenKanal;
        EXPECT_EQ(k.Adresa, 254);
        EXPECT_EQ(k.Perif, 255);
        EXPECT_EQ(k.Desetiny, 7);
        EXPECT_EQ(k.KonstK, 0.5);
        EXPECT_EQ(k.KonstQ, -1.25);
        EXPECT_EQ(k.Maska, 0xFFFFFFFFu);
        EXPECT_EQ(k.Posun, 31);
        EXPECT_EQ(k.Format, "bool32");
        // The inputs now show the locale's separator.
        const QString sep(QChar(rs.decimalSeparator));
        EXPECT_EQ(Edit(&d, "Edit4")->text(), "0" + sep + "5");
        EXPECT_EQ(Edit(&d, "Edit5")->text(), "-1" + sep + "25");
    }
}

// A Modbus task's channel: unit, function, register and word order, with
// their range checks; the module's own checks for a task of another kind.
TEST(NastaveniKanalu, ModbusChannel) {
    struct Pripad {
        uint8_t druh;
        Vstupy v;
        const char* zprava; // nullptr: accepted
    };
    // RTU accepts unit addresses 1 to 247, TCP accepts 0 to 255, and the register is 0 to 65535. A
    // COM channel keeps the module's peripheral limit of 255.
    const Pripad pripady[] = {
        {KodModbusRTU, {.adresa = "247", .perif = "65535"}, nullptr},
        {KodModbusRTU, {.adresa = "0"}, "Chyba zadaných parametrů (Adresa jednotky)"},
        {KodModbusRTU, {.adresa = "248"}, "Chyba zadaných parametrů (Adresa jednotky)"},
        {KodModbusTCP, {.adresa = "0"}, nullptr},
        {KodModbusTCP, {.adresa = "255", .perif = "40001"}, nullptr},
        {KodModbusTCP, {.adresa = "256"}, "Chyba zadaných parametrů (Adresa jednotky)"},
        {KodModbusTCP, {.perif = "65536"}, "Chyba zadaných parametrů (Registr)"},
        {KodModbusTCP, {.perif = "-1"}, "Chyba zadaných parametrů (Registr)"},
        {KodCOM, {.perif = "256"}, "Chyba zadaných parametrů (Periferie EDx)"},
    };
    for (const Pripad& p : pripady) {
        NastaveniKanalu d(kCz);
        d.KodRozhrani = p.druh;
        d.JedenKanal = VychoziKanal(0);
        // FunkceVstupniRegistry is expected to show as index 3 of the function combo.
        d.JedenKanal.Funkce = FunkceVstupniRegistry;
        d.JedenKanal.PoradiSlov = "CDAB";
        d.Zobraz();
        const bool modbus = JeModbus(p.druh);
        // The function and word-order combos appear only for Modbus channels. A Modbus channel
        // also takes its format list from FormatyModbus.
        EXPECT_EQ(Combo(&d, "ComboBoxFunkce")->isVisibleTo(&d), modbus);
        if (modbus) {
            EXPECT_EQ(Combo(&d, "ComboBoxFunkce")->currentIndex(), 3);
            EXPECT_EQ(Combo(&d, "ComboBoxPoradi")->currentText(), "CDAB");
            EXPECT_EQ(Combo(&d, "ComboBox1")->count(), int(FormatyModbus.size()));
        }
        Vstupy v = p.v;
        // float32 sits at a different index in the two format lists: 4 in the Modbus list and 1 in
        // the other.
        v.format = modbus ? 4 : 1; // float32 either way
        const bool ok = Pouzij(d, v);
        EXPECT_EQ(ok, p.zprava == nullptr) << p.v.adresa << " " << p.v.perif;
        if (p.zprava) {
            EXPECT_EQ(Zprava(&d), QString::fromUtf8(p.zprava)) << p.v.adresa << " " << p.v.perif;
        } else {
            // The register is kept as typed. For example, "40001" gives 40001 and "65535" still
            // fits in uint16_t.
            EXPECT_EQ(d.JedenKanal.Perif, uint16_t(std::atoi(p.v.perif)));
            EXPECT_EQ(d.JedenKanal.Funkce, FunkceVstupniRegistry);
            EXPECT_EQ(d.JedenKanal.PoradiSlov, "CDAB");
            EXPECT_EQ(d.JedenKanal.Format, "float32");
        }
    }
}

TEST(NastaveniKanalu, UnknownFormatOpensAndSavesAsUint32) {
    NastaveniKanalu d(kCz);
    d.JedenKanal = VychoziKanal(0);
    // int16 is not in the list. The dialog shows uint32 instead and saves the channel as uint32.
    d.JedenKanal.Format = "int16";
    d.Zobraz();
    EXPECT_EQ(Combo(&d, "ComboBox1")->currentText(), "uint32");
    EXPECT_TRUE(d.Pouzij());
    EXPECT_EQ(d.JedenKanal.Format, "uint32");
}

TEST(NastaveniKanalu, EnablingFollowsTheFormat) {
    NastaveniKanalu d(kCz);
    d.JedenKanal = VychoziKanal(0);
    d.Zobraz();
    const char* analog[] = {"Edit3", "Edit4", "Edit5", "Label4", "Label5", "Label6"};
    const char* bity[] = {"Edit7", "Edit8", "Label8", "Label9", "Label10"};
    // The sequence ends by going back from bool32 to index 0. This checks that the analog fields
    // are enabled again and the bit fields disabled again.
    for (int f : {0, 1, 2, 0}) {
        Combo(&d, "ComboBox1")->setCurrentIndex(f);
        for (const char* n : analog)
            EXPECT_EQ(Najdi<QWidget>(&d, n)->isEnabled(), f != 2) << n << f;
        for (const char* n : bity)
            EXPECT_EQ(Najdi<QWidget>(&d, n)->isEnabled(), f == 2) << n << f;
    }
    // Disabled inputs keep their texts.
    EXPECT_EQ(Edit(&d, "Edit7")->text(), "FFFFFFFF");
}

// A window manager's restore from minimized sends show events of its own;
// they must not refill what the user has typed or selected.
TEST(NastaveniKanalu, FilledOnceWhenOpenedNotOnRestore) {
    NastaveniKanalu d(kCz);
    d.JedenKanal = VychoziKanal(2);
    // show() without Zobraz. The first show fills the inputs, as the channel name in Edit6
    // confirms.
    d.show();
    EXPECT_EQ(Edit(&d, "Edit6")->text(), "Kanál 2");
    Edit(&d, "Edit6")->setText("rozepsany");
    Edit(&d, "Edit1")->setText("17");
    // Minimize and restore send show events of their own. The texts typed above must survive them.
    d.setWindowState(Qt::WindowMinimized);
    d.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(Edit(&d, "Edit6")->text(), "rozepsany");
    EXPECT_EQ(Edit(&d, "Edit1")->text(), "17");
}

TEST(NastaveniKanalu, CancelLeavesTheChannel) {
    NastaveniKanalu d(kCz);
    d.JedenKanal = VychoziKanal(5);
    const TKanal pred = d.JedenKanal;
    d.Zobraz();
    Edit(&d, "Edit6")->setText("jiny");
    // Button2 is the cancel button. The name typed into Edit6 must not reach JedenKanal.
    Tlacitko(&d, "Button2")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.JedenKanal, pred);
}

// --- channel list --------------------------------------------------------------

namespace {
// A channel list with n default channels whose edits are scripted: each
// call of the settings dialog takes the next answer (nullopt = cancelled).
struct Seznam {
    DefiniceKanalu d{kCz};
    // Each channel the scripted editor is given, in the order it was given, including cancelled
    // edits.
    std::vector<TKanal> nabidnuto; // what the settings dialog was given
    // The queued answers, used in order. A nullopt entry stands for a cancelled edit.
    std::vector<std::optional<TKanal>> odpovedi;

    explicit Seznam(int n) {
        d.Kanal = VychoziKanaly();
        d.PocetKanalu = uint32_t(n);
        // The scripted editor records each offer. An empty queue or a nullopt at the front means
        // cancel: it returns false and uses up the nullopt. Otherwise it writes the answer into k
        // and returns true.
        d.UpravKanal = [this](TKanal& k) {
            nabidnuto.push_back(k);
            if (odpovedi.empty() || !odpovedi.front()) {
                if (!odpovedi.empty()) odpovedi.erase(odpovedi.begin());
                return false;
            }
            k = *odpovedi.front();
            odpovedi.erase(odpovedi.begin());
            return true;
        };
        // Zobraz is called only after the channels and their count are set, so the table shows
        // them.
        d.Zobraz();
    }
    QTableWidget* grid() { return Najdi<QTableWidget>(&d, "StringGrid1"); }
    // The row is 1-based and the column 0-based. A missing item reads as an empty string.
    QString bunka(int radek, int sloupec) {
        auto* it = grid()->item(radek - 1, sloupec);
        return it ? it->text() : QString();
    }
    // The current row, 1-based. When there is no current row, currentRow is -1 and this returns 0.
    int vybrany() { return grid()->currentRow() + 1; }
};

TKanal Pojmenovany(const char* nazev) {
    TKanal k = DefiniceKanalu::VzorKanalu();
    k.Nazev = nazev;
    return k;
}
} // namespace

TEST(DefiniceKanalu, NewStartsFromTheLastChannelThenFromTheOneJustAdded) {
    Seznam s(3);
    // Kanal changed after the constructor's Zobraz, so Zobraz runs again before Novy.
    s.d.Kanal[2].KonstK = 2.5;
    s.d.Zobraz();
    s.odpovedi = {std::nullopt};
    s.d.Novy(); // cancelled
    ASSERT_EQ(s.nabidnuto.size(), 1u);
    // With three channels the template is index 2, "Kanál 2", and it carries the changed K.
    EXPECT_EQ(s.nabidnuto[0].Nazev, "Kanál 2");
    EXPECT_EQ(s.nabidnuto[0].KonstK, 2.5);
    EXPECT_EQ(s.d.PocetKanalu, 3u);

    // The confirmed answer is exactly the channel that was offered, so the new channel is a copy
    // of channel 2.
    s.odpovedi = {s.nabidnuto[0]};
    s.d.Novy(); // confirmed unchanged: a copy of channel 2
    EXPECT_EQ(s.d.PocetKanalu, 4u);
    EXPECT_EQ(s.d.Kanal[3].Nazev, "Kanál 2");
    EXPECT_EQ(s.vybrany(), 4);
    // Label2 shows the channel count.
    EXPECT_EQ(Najdi<QLabel>(&s.d, "Label2")->text(), "4");

    s.odpovedi = {Pojmenovany("vlozeny")};
    // Vlozit uses up the only answer. The Novy after it finds the queue empty, so it cancels, but
    // its offer is still recorded.
    s.d.Vlozit();
    s.d.Novy(); // offered the inserted channel, not the table's last
    EXPECT_EQ(s.nabidnuto.back().Nazev, "vlozeny");
}

TEST(DefiniceKanalu, EmptyListOffersTheBuiltInTemplate) {
    Seznam s(0);
    // Even an empty list shows one blank row.
    EXPECT_EQ(s.grid()->rowCount(), 1);
    s.d.Novy();
    ASSERT_EQ(s.nabidnuto.size(), 1u);
    const TKanal& t = s.nabidnuto[0];
    EXPECT_EQ(t.Nazev, "Kanál 0");
    EXPECT_EQ(t.Adresa, 1);
    EXPECT_EQ(t.Format, "uint32");
    EXPECT_EQ(t.Desetiny, 0);
    EXPECT_EQ(t.KonstK, 1.0);
    EXPECT_EQ(t.KonstQ, 0.0);
    EXPECT_EQ(t.Maska, 0xFFFFFFFFu);
    EXPECT_EQ(t.Posun, 0);
    // Changing with no channel names the reason.
    s.d.Zmenit();
    EXPECT_EQ(Zprava(&s.d), "Není zadán žádný kanál");
}

TEST(DefiniceKanalu, InsertBeforeTheSelectedRow) {
    Seznam s(3);
    // selectRow counts from 0, so Vlozit inserts before index 1.
    s.grid()->selectRow(1); // grid row 2: channel 1
    s.odpovedi = {Pojmenovany("novy")};
    s.d.Vlozit();
    EXPECT_EQ(s.d.PocetKanalu, 4u);
    EXPECT_EQ(s.d.Kanal[1].Nazev, "novy");
    EXPECT_EQ(s.d.Kanal[2].Nazev, "Kanál 1");
    EXPECT_EQ(s.d.Kanal[3].Nazev, "Kanál 2");
    EXPECT_EQ(s.vybrany(), 2);
    EXPECT_EQ(s.bunka(2, 1), "novy");
    // Column 0 is numbered by position, not by name. Row 3 holds "Kanál 1" but shows 2.
    EXPECT_EQ(s.bunka(3, 0), "2");
}

TEST(DefiniceKanalu, ChangeKeepsFunkceAndTheTemplate) {
    Seznam s(2);
    // The answer comes from VzorKanalu and carries its own Funkce. Zmenit must still keep the
    // channel's 9.
    s.d.Kanal[1].Funkce = 9;
    s.grid()->selectRow(1);
    s.odpovedi = {Pojmenovany("zmeneny")};
    s.d.Zmenit();
    EXPECT_EQ(s.nabidnuto[0].Nazev, "Kanál 1");
    EXPECT_EQ(s.d.Kanal[1].Nazev, "zmeneny");
    EXPECT_EQ(s.d.Kanal[1].Funkce, 9);
    // Zmenit does not move the template. Novy still offers the last row's name as it was shown,
    // not "zmeneny".
    s.d.Novy(); // the template is still the last channel of the table as shown
    EXPECT_EQ(s.nabidnuto.back().Nazev, "Kanál 1");
}

TEST(DefiniceKanalu, DeleteTheOnlyChannelLeavesOneBlankRow) {
    Seznam s(1);
    // No row was selected. The one channel is still deleted, and the table keeps a single blank
    // row of ten empty cells.
    s.d.Smazat();
    EXPECT_EQ(s.d.PocetKanalu, 0u);
    EXPECT_EQ(s.grid()->rowCount(), 1);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(s.bunka(1, c), "") << c;
    EXPECT_EQ(Najdi<QLabel>(&s.d, "Label2")->text(), "0");
    s.d.Smazat(); // nothing left: nothing happens
    EXPECT_EQ(s.d.PocetKanalu, 0u);
}

TEST(DefiniceKanalu, FullTableRefusesNewAndInsertButDeletes) {
    Seznam s(256);
    // Index 256 is past the count of 256 channels. It marks a spare entry so the test can see
    // whether it moves.
    s.d.Kanal[256].Nazev = "rezerva";
    // Both actions are called through member-function pointers. Each must refuse with the same
    // message before the editor is ever called.
    for (auto akce : {&DefiniceKanalu::Novy, &DefiniceKanalu::Vlozit}) {
        (s.d.*akce)();
        EXPECT_EQ(Zprava(&s.d), "Nelze přidat další kanál (max. 256 kanálů)");
        EXPECT_EQ(s.d.PocetKanalu, 256u);
        EXPECT_TRUE(s.nabidnuto.empty());
    }
    s.grid()->selectRow(0);
    s.d.Smazat();
    EXPECT_EQ(s.d.PocetKanalu, 255u);
    EXPECT_EQ(s.d.Kanal[0].Nazev, "Kanál 1");
    EXPECT_EQ(s.d.Kanal[254].Nazev, "Kanál 255");
    // Deleting index 0 shifts every entry down, including the spare beyond the count, which lands
    // at index 255.
    EXPECT_EQ(s.d.Kanal[255].Nazev, "rezerva"); // the spare entry moved down
    EXPECT_EQ(Zprava(&s.d), "");
}

TEST(DefiniceKanalu, GridShowsScalingOrMaskByFormat) {
    Seznam s(2);
    s.d.Kanal[0].KonstK = 0.5;
    s.d.Kanal[1].Format = "bool32";
    s.d.Kanal[1].Maska = 0xF0;
    s.d.Kanal[1].Posun = 4;
    s.d.ZapisOkno();
    // For a non-bool channel, columns 5 to 7 show K, Q and decimals, and the mask and shift
    // columns stay blank. For bool32 it is the other way round: the mask is shown as 0x plus eight
    // hex digits, and the shift is shown.
    EXPECT_EQ(s.bunka(1, 5), "0,5");
    EXPECT_EQ(s.bunka(1, 6), "0");
    EXPECT_EQ(s.bunka(1, 7), "3");
    EXPECT_EQ(s.bunka(1, 8), "");
    EXPECT_EQ(s.bunka(1, 9), "");
    EXPECT_EQ(s.bunka(2, 5), "");
    EXPECT_EQ(s.bunka(2, 7), "");
    EXPECT_EQ(s.bunka(2, 8), "0x000000F0");
    EXPECT_EQ(s.bunka(2, 9), "4");
}

TEST(DefiniceKanalu, EveryColumnIsAsWideAsItsWidestText) {
    Seznam s(3);
    // A long name and numbers with many digits make several columns wider than their headers.
    s.d.Kanal[0].Nazev = "Teplota spalin za výměníkem";
    s.d.Kanal[0].KonstK = -12345.678901;
    s.d.Kanal[0].KonstQ = 0.000123456789;
    s.d.Kanal[1].Format = "bool32";
    s.d.Kanal[1].Maska = 0xABCDEFAB;
    s.d.Kanal[1].Posun = 31;
    // ZapisOkno runs after show, so the widths are measured on the visible table.
    s.d.show();
    s.d.ZapisOkno();
    QApplication::processEvents();
    QTableWidget* g = s.grid();
    for (int c = 0; c < g->columnCount(); ++c) {
        const QString hlavicka = g->horizontalHeaderItem(c)->text();
        // What the style needs to draw the header and every cell unclipped.
        EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c))
            << hlavicka.toStdString();
        // A cell's text gets the style's text margin on both sides.
        const int okraj =
            2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        for (int r = 0; r < g->rowCount(); ++r) {
            if (auto* it = g->item(r, c)) {
                EXPECT_GE(g->columnWidth(c), g->fontMetrics().horizontalAdvance(it->text()) + okraj)
                    << hlavicka.toStdString() << " \"" << it->text().toStdString() << "\"";
            }
        }
    }
}

TEST(DefiniceKanalu, FilledOnceWhenOpenedNotOnRestore) {
    DefiniceKanalu d(kCz);
    d.Kanal = VychoziKanaly();
    d.PocetKanalu = 5;
    d.show();
    // The real dialog is used here instead of Seznam, so the first show alone fills five rows and
    // selects row 0.
    auto* g = Najdi<QTableWidget>(&d, "StringGrid1");
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_EQ(g->currentRow(), 0);
    g->selectRow(3);
    d.setWindowState(Qt::WindowMinimized);
    d.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(g->currentRow(), 3) << "a following Smazat must delete the row the user chose";
    d.Smazat();
    EXPECT_EQ(d.PocetKanalu, 4u);
    // Index 3 held "Kanál 3". After the delete, "Kanál 4" moves into index 3 and index 0 is
    // untouched.
    EXPECT_EQ(d.Kanal[3].Nazev, "Kanál 4");
    EXPECT_EQ(d.Kanal[0].Nazev, "Kanál 0");
}

TEST(DefiniceKanalu, WheelScrollsTheListButLeavesTheSelection) {
    Seznam s(100);
    s.d.show();
    QTableWidget* g = s.grid();
    g->selectRow(0);
    // An angle delta of -240 is two wheel notches downward, at 120 units per notch. It must scroll
    // the list without moving the current row.
    QWheelEvent e(QPointF(20, 20), g->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                  QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &e);
    EXPECT_GT(g->verticalScrollBar()->value(), 0);
    EXPECT_EQ(g->currentRow(), 0);
}

TEST(DefiniceKanalu, TheListGrowsWithTheDialog) {
    Seznam s(100);
    s.d.show();
    QApplication::processEvents();
    EXPECT_GE(s.d.width(), 874);
    EXPECT_GE(s.d.height(), 346);
    const QSize pred = s.grid()->size();
    // The dialog grows by 300 by 250 pixels. The table must take at least 250 by 200 pixels of
    // that growth.
    s.d.resize(s.d.width() + 300, s.d.height() + 250);
    QApplication::processEvents();
    EXPECT_GE(s.grid()->width(), pred.width() + 250);
    EXPECT_GE(s.grid()->height(), pred.height() + 200);
}

// Both list dialogs open with room for a screenful of rows, on the
// screen, and the scan's number fields stay as wide as their numbers.
TEST(DefiniceKanalu, ListDialogsOpenWithRoomForTheirRows) {
    const QRect obrazovka = QGuiApplication::primaryScreen()->availableGeometry();
    Seznam s(100);
    s.d.show();
    QApplication::processEvents();
    QTableWidget* g = s.grid();
    // The number of whole rows that fit is the viewport height divided by the row height, and it
    // must be at least 12.
    EXPECT_GE(g->viewport()->height() / g->verticalHeader()->defaultSectionSize(), 12);
    EXPECT_LE(s.d.height(), obrazovka.height());
    // The width may exceed the screen only when the dialog's own minimum width is larger than the
    // screen.
    EXPECT_LE(s.d.width(), std::max(obrazovka.width(), s.d.minimumWidth()));

    VyhledatModuly v(VychoziCFG(), TZarizeni{}, RegionalSettings::Czech());
    v.show();
    QApplication::processEvents();
    auto* seznam = Najdi<QTableWidget>(&v, "SeznamModulu");
    // max(1, ...) keeps the division safe if the default row height is 0.
    EXPECT_GE(seznam->viewport()->height() /
                  std::max(1, seznam->verticalHeader()->defaultSectionSize()),
              12);
    EXPECT_GE(v.minimumWidth(), 560);
    EXPECT_LE(v.height(), obrazovka.height());
    // The SpinOd field must stay narrower than a third of the dialog, so it does not stretch far
    // beyond its numbers.
    EXPECT_LT(Najdi<QWidget>(&v, "SpinOd")->width(), v.width() / 3);
}

TEST(DefiniceKanalu, ChangesAreDroppedOnlyAfterAsking) {
    struct Case {
        const char* nazev;
        bool zmena;
        const char* jak; // "Zrušit", Escape or the close button
        bool zahodit;    // the answer to the question
        bool zavreno;
    };
    const Case cases[] = {
        {"no change, Zrušit", false, "zrusit", false, true},
        {"no change, Escape", false, "escape", false, true},
        {"change, Zrušit, keep", true, "zrusit", false, false},
        {"change, Zrušit, drop", true, "zrusit", true, true},
        {"change, Escape, keep", true, "escape", false, false},
        {"change, close button, drop", true, "close", true, true},
    };
    for (const Case& c : cases) {
        Seznam s(3);
        QStringList otazky;
        // This replaces the question with a recorder. The recorder keeps each pair of lines and
        // gives the case's scripted answer.
        s.d.ZahoditZmeny = [&](const QString& a, const QString& b) {
            otazky << a + " | " + b;
            return c.zahodit;
        };
        s.d.show();
        QApplication::processEvents();
        if (c.zmena) {
            s.grid()->selectRow(0);
            // Deleting a row is the unsaved change that must trigger the question.
            s.d.Smazat();
        }
        const QString jak = c.jak;
        if (jak == "zrusit")
            Tlacitko(&s.d, "Button5")->click();
        else if (jak == "escape")
            QTest::keyClick(&s.d, Qt::Key_Escape);
        else
            s.d.close();
        QApplication::processEvents();
        // The question is asked exactly once after a change, and never when nothing changed.
        EXPECT_EQ(otazky.size(), c.zmena ? 1 : 0) << c.nazev;
        if (c.zmena && !otazky.isEmpty()) {
            EXPECT_EQ(otazky[0],
                      "Seznam kanálů obsahuje neuložené změny. | Opravdu je chcete zahodit?");
        }
        // Answering "keep" leaves the dialog open. Every other combination closes it.
        EXPECT_EQ(!s.d.isVisible(), c.zavreno) << c.nazev;
    }
}

TEST(DefiniceKanalu, RealSettingsDialogEditsAChannel) {
    DefiniceKanalu d(kCz);
    d.Kanal = VychoziKanaly();
    d.PocetKanalu = 1;
    d.Zobraz();
    // The real settings dialog is answered through its inputs. Button1 applies them, so Zmenit
    // gets the new name and address back.
    KdyzSeUkaze<NastaveniKanalu>([](NastaveniKanalu* n) {
        Edit(n, "Edit6")->setText("Teplota");
        Edit(n, "Edit1")->setText("12");
        Tlacitko(n, "Button1")->click();
    });
    d.Zmenit();
    EXPECT_EQ(d.Kanal[0].Nazev, "Teplota");
    EXPECT_EQ(d.Kanal[0].Adresa, 12);
}

#include "test_dialogy.moc"
