// The program from the keyboard: each Alt+letter of a window reaches one
// control, in Czech and in English, in every window and dialog the program
// has; the value grid is a stop of Tab and opens its menu from the keyboard.
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <set>

#include "engine/Statistika.h"
#include "engine/Trend.h"
#include "tests/ui/Pomocnici.h"
#include "ui/About.h"
#include "ui/DefiniceKanalu.h"
#include "ui/Diagnostika.h"
#include "ui/Hlavni.h"
#include "ui/Jazyk.h"
#include "ui/MrizkaHodnot.h"
#include "ui/NastaveniKanalu.h"
#include "ui/Prevodniky.h"
#include "ui/ProhlizecArchivu.h"
#include "ui/PublikovaniMqtt.h"
#include "ui/SkupinaHodnoty.h"
#include "ui/Upozorneni.h"
#include "ui/VyberPortu.h"
#include "ui/VyhledatModuly.h"
#include "ui/ZivyGraf.h"

namespace {

const RegionalSettings kCz = RegionalSettings::Czech();

// The texts of a window's controls that Qt takes an Alt+letter from, as it
// takes it: buttons and check boxes, group boxes, tabs, the menu bar, and
// labels that hand the focus to a buddy. Only what the user can see counts:
// a hidden control's letter does nothing.
QStringList TextySMnemonikou(QWidget* okno) {
    QStringList texty;
    for (QWidget* w : okno->findChildren<QWidget*>()) {
        if (w->window() != okno || !w->isVisibleTo(okno)) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texty << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texty << g->title();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            texty << l->text();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                texty << t->tabText(i);
        else if (auto* m = qobject_cast<QMenuBar*>(w))
            for (QAction* a : m->actions())
                texty << a->text();
    }
    return texty;
}

// Each letter once among `texty`; a failure names both texts of a letter.
void KontrolujJedinecnost(const QStringList& texty, const std::string& kde) {
    QMap<QString, QString> vzato; // Alt+letter -> the text that has it
    for (const QString& t : texty) {
        const QKeySequence k = QKeySequence::mnemonic(t);
        if (k.isEmpty()) continue;
        const QString klavesa = k.toString(QKeySequence::PortableText);
        if (vzato.contains(klavesa))
            ADD_FAILURE() << kde << ": " << klavesa.toStdString() << " is both \""
                          << vzato[klavesa].toStdString() << "\" and \"" << t.toStdString() << "\"";
        else
            vzato[klavesa] = t;
    }
}

void KontrolujOkno(QWidget* okno, const std::string& kde) {
    QApplication::processEvents();
    KontrolujJedinecnost(TextySMnemonikou(okno), kde);
    // A menu's letters choose among its own items.
    for (QMenu* m : okno->findChildren<QMenu*>()) {
        QStringList texty;
        for (QAction* a : m->actions())
            if (a->isVisible()) texty << a->text();
        KontrolujJedinecnost(texty, kde + ", menu " + m->objectName().toStdString());
    }
}

// One window of the program in the states that change its controls.
struct Okno {
    const char* trida;
    std::function<void(const std::string& jazyk)> kontrola;
};

// The window classes of the program: every QDialog, QMainWindow or plain
// QWidget subclass declared in ui/ is a window of its own.
std::set<std::string> TridyOken() {
    std::set<std::string> tridy;
    const QRegularExpression re(QStringLiteral(
        R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:QDialog|QMainWindow|QWidget)\b)"));
    const QDir ui(QStringLiteral(QX_ZDROJE_UI));
    for (const QString& h : ui.entryList({QStringLiteral("*.h")}, QDir::Files)) {
        QFile f(ui.filePath(h));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << h.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = re.globalMatch(text); m.hasNext();)
            tridy.insert(m.next().captured(1).toStdString());
    }
    return tridy;
}

std::vector<Okno> OknaProgramu(TStatistikaLinky& statistika, TTrend& trend) {
    return {
        {"Hlavni",
         [](const std::string& jazyk) {
             QTemporaryDir dir;
             Hlavni okno(kCz, dir.path().toStdString());
             okno.show();
             // Every interface and archive type shows its own controls.
             for (int r = 0; r < 5; ++r)
                 for (int a = 0; a < 5; ++a) {
                     Combo(&okno, "ComboBox3")->setCurrentIndex(r);
                     okno.ComboBox3Change();
                     Combo(&okno, "ComboBox6")->setCurrentIndex(a);
                     okno.ComboBox6Change();
                     KontrolujOkno(&okno, jazyk + ", main window, interface " + std::to_string(r) +
                                              ", archive " + std::to_string(a));
                 }
             auto pismeno = [&okno] {
                 return QKeySequence::mnemonic(Tlacitko(&okno, "Button2")->text()).toString();
             };
             const QString start = pismeno();
             okno.NastavBeh(true);
             KontrolujOkno(&okno, jazyk + ", main window running");
             // One button, one letter: the hand that started the run stops it.
             EXPECT_EQ(pismeno(), start)
                 << jazyk << ": \"" << Tlacitko(&okno, "Button2")->text().toStdString() << "\"";
             okno.NastavBeh(false);
         }},
        {"DefiniceKanalu",
         [](const std::string& jazyk) {
             DefiniceKanalu d(kCz);
             d.Kanal = VychoziKanaly();
             d.PocetKanalu = 3;
             d.show();
             KontrolujOkno(&d, jazyk + ", channel definition");
         }},
        {"NastaveniKanalu",
         [](const std::string& jazyk) {
             NastaveniKanalu d(kCz);
             for (const char* format : {"int32", "bool32"}) {
                 d.JedenKanal = VychoziKanal(0);
                 d.JedenKanal.Format = format;
                 d.show();
                 KontrolujOkno(&d, jazyk + ", channel settings " + format);
                 d.hide();
             }
         }},
        {"PublikovaniMqtt",
         [](const std::string& jazyk) {
             PublikovaniMqtt d;
             d.Mqtt = VychoziMqtt();
             d.JmenoUlohy = "Kotelna.qx";
             d.Zobraz();
             d.show();
             KontrolujOkno(&d, jazyk + ", MQTT publishing");
         }},
        {"VyberPortu",
         [](const std::string& jazyk) {
             VyberPortu d(1, std::string("/nonexistent"), QStringLiteral("/dev/ttyS0"));
             d.show();
             KontrolujOkno(&d, jazyk + ", port chooser");
         }},
        {"Prevodniky",
         [](const std::string& jazyk) {
             TZarizeni z;
             z.FTD2XX = "/nonexistent/libftd2xx.so";
             Prevodniky d(z);
             d.show();
             KontrolujOkno(&d, jazyk + ", converters");
         }},
        {"Diagnostika",
         [&statistika](const std::string& jazyk) {
             Diagnostika d(statistika, kCz);
             d.show();
             KontrolujOkno(&d, jazyk + ", diagnostics");
         }},
        {"ProhlizecArchivu",
         [](const std::string& jazyk) {
             ProhlizecArchivu v(kCz);
             v.show();
             KontrolujOkno(&v, jazyk + ", archive viewer");
         }},
        {"VyhledatModuly",
         [](const std::string& jazyk) {
             VyhledatModuly d(VychoziCFG(), TZarizeni{}, kCz);
             d.show();
             KontrolujOkno(&d, jazyk + ", module scan");
         }},
        {"About",
         [](const std::string& jazyk) {
             About d;
             d.show();
             KontrolujOkno(&d, jazyk + ", about");
         }},
        {"Upozorneni",
         [](const std::string& jazyk) {
             Upozorneni d;
             d.PrvniRadka = QStringLiteral("Soubor demo.csv již existuje.");
             d.DruhaRadka = QStringLiteral("Opravdu ho chcete přepsat?");
             d.show();
             KontrolujOkno(&d, jazyk + ", question");
             d.NabidniPripojeni();
             KontrolujOkno(&d, jazyk + ", question with append");
         }},
        {"ZivyGraf",
         [&trend](const std::string& jazyk) {
             ZivyGraf g(trend, kCz);
             g.NastavKanaly(VychoziKanaly(), 3);
             g.show();
             KontrolujOkno(&g, jazyk + ", trend");
         }},
    };
}

} // namespace

TEST(Klavesnice, EveryWindowHasItsTableEntry) {
    TStatistikaLinky statistika;
    TTrend trend(10);
    std::set<std::string> vTabulce;
    for (const Okno& o : OknaProgramu(statistika, trend))
        vTabulce.insert(o.trida);
    const std::set<std::string> tridy = TridyOken();
    EXPECT_GE(tridy.size(), 10u) << "the window classes are read from " << QX_ZDROJE_UI;
    for (const std::string& t : tridy)
        EXPECT_TRUE(vTabulce.count(t)) << "window " << t << " is not in the table of OknaProgramu";
    for (const std::string& t : vTabulce)
        EXPECT_TRUE(tridy.count(t)) << "no window class " << t << " in ui/";
}

TEST(Klavesnice, MnemonicsAreUniqueInEveryWindowInBothLanguages) {
    TStatistikaLinky statistika;
    TTrend trend(10);
    for (Jazyk j : {Jazyk::Cestina, Jazyk::Anglictina}) {
        Preklad preklad(j);
        ASSERT_NE(preklad.t, nullptr);
        const std::string jazyk = j == Jazyk::Cestina ? "Czech" : "English";
        // The windows are made anew in the language, as the program makes them.
        for (const Okno& o : OknaProgramu(statistika, trend))
            o.kontrola(jazyk);
    }
}

// The value grid from the keyboard: Tab from the window's first control
// reaches it and the next Tab leaves it; the arrows move its keyboard row
// without making a cell current; the Menu key, Shift+F10 and a context menu
// the platform asks from the keyboard open the menu of that row's channel.
TEST(Klavesnice, ValueGridIsAStopOfTabAndOpensItsMenuFromTheKeyboard) {
    QTemporaryDir dir;
    Hlavni okno(kCz, dir.path().toStdString());
    okno.InitOknoMereni(okno.Kanaly(), 20);
    int kanal = -1;
    okno.Hodnoty().PridejDoNabidky(QStringLiteral("Zkouška"), "AkceZkouska",
                                   [&kanal](int k) { kanal = k; });
    okno.show();
    okno.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&okno));
    auto* g = Najdi<MrizkaHodnot>(&okno, "StringGrid1");
    ASSERT_NE(g, nullptr);

    Tlacitko(&okno, "Button5")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 60 && QApplication::focusWidget() != g; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), g) << "Tab from the first control reaches the grid";

    // The menu the keyboard opens, and the channel its item acts on.
    auto otevrena = [&](const std::function<void()>& klavesa) -> int {
        kanal = -1;
        klavesa();
        QMenu* menu = okno.findChild<QMenu*>(QStringLiteral("NabidkaKanalu"));
        if (!menu || !CekejNa([menu] { return menu->isVisible(); }, 5000)) return -2;
        QAction* a = menu->findChild<QAction*>(QStringLiteral("AkceZkouska"));
        if (!a) return -3;
        menu->hide();
        a->trigger();
        return kanal;
    };
    EXPECT_EQ(otevrena([g] { QTest::keyClick(g, Qt::Key_Menu); }), 0);
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->RadekKlavesnice(), 2);
    EXPECT_FALSE(g->currentIndex().isValid()) << "the grid shows no current cell";
    EXPECT_EQ(otevrena([g] { QTest::keyClick(g, Qt::Key_Menu); }), 2);
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(otevrena([g] { QTest::keyClick(g, Qt::Key_F10, Qt::ShiftModifier); }), 1);
    // The last rows are reached too, the grid scrolling with the row.
    QTest::keyClick(g, Qt::Key_End);
    EXPECT_GT(g->verticalScrollBar()->value(), 0);
    EXPECT_EQ(otevrena([g] {
                  QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                      g->mapToGlobal(QPoint(0, 0)));
                  QApplication::sendEvent(g, &e);
              }),
              19);
    QTest::keyClick(g, Qt::Key_Home);
    EXPECT_EQ(g->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(g->currentIndex().isValid());

    g->setFocus(Qt::TabFocusReason);
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), g) << "Tab leaves the grid";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), g) << "Shift+Tab comes back to it";
}
