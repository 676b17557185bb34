// Nothing is cut off at the default font: every caption of the main window
// and the dialogs gets at least the room its text asks for, in every panel
// arrangement the window can show.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

#include "tests/ui/Pomocnici.h"
#include "ui/About.h"
#include "ui/DefiniceKanalu.h"
#include "ui/Hlavni.h"
#include "ui/NastaveniKanalu.h"
#include "ui/PublikovaniMqtt.h"

namespace {

// Checks every visible caption under okno against the width its current font needs, and reports
// failures tagged with kde so the arrangement can be told apart. Labels that wrap are skipped,
// because a wrapping label may rightly be narrower than its text laid out on one line.
void KontrolujTexty(QWidget* okno, const std::string& kde) {
    // Pending layout events are handled first, so the widths measured belong to the arrangement
    // just chosen and not to the one before it.
    QApplication::processEvents();
    for (QLabel* l : okno->findChildren<QLabel*>()) {
        // isVisibleTo(okno) skips widgets that belong to panels hidden in this arrangement, even
        // though okno itself is shown.
        if (!l->isVisibleTo(okno) || l->text().isEmpty() || l->wordWrap()) continue;
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
            << kde << ": " << l->objectName().toStdString() << " \"" << l->text().toStdString()
            << "\"";
    }
    for (QAbstractButton* b : okno->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(okno) || b->text().isEmpty()) continue;
        // The style's minimum button width is a preference; the text is what must fit.
        const int potreba = qobject_cast<QPushButton*>(b)
                                ? QFontMetrics(b->font()).horizontalAdvance(Popis(b)) + 6
                                : b->minimumSizeHint().width();
        // Check boxes and other buttons that are not push buttons keep their own minimumSizeHint,
        // because that hint includes their indicator as well as the text.
        EXPECT_GE(b->width(), potreba) << kde << ": " << b->objectName().toStdString() << " \""
                                       << b->text().toStdString() << "\"";
    }
    for (QComboBox* c : okno->findChildren<QComboBox*>()) {
        if (!c->isVisibleTo(okno)) continue;
        // Every item must fit with 20 pixels of margin, not only the current one, because any item
        // can be the one selected.
        for (int i = 0; i < c->count(); ++i)
            EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->itemText(i)) + 20)
                << kde << ": " << c->objectName().toStdString() << " \""
                << c->itemText(i).toStdString() << "\"";
    }
}

} // namespace

// Walks all 5 × 5 = 25 index pairs of ComboBox3 and ComboBox6. Each index is set and then its
// Change handler is called, so the layout follows the new index before it is checked.
TEST(Vzhled, MainWindowInEveryArrangement) {
    // The window gets a fresh folder that is removed when the test ends.
    QTemporaryDir dir;
    Hlavni okno(RegionalSettings::Czech(), dir.path().toStdString());
    okno.show();
    okno.Timer1Timer(); // the clock shows its texts
    for (int r = 0; r < 5; ++r) {
        for (int a = 0; a < 5; ++a) {
            Combo(&okno, "ComboBox3")->setCurrentIndex(r);
            okno.ComboBox3Change();
            Combo(&okno, "ComboBox6")->setCurrentIndex(a);
            okno.ComboBox6Change();
            // ComboBox5 is set after the other two in each round, so its handler runs on the
            // arrangement just chosen.
            Combo(&okno, "ComboBox5")->setCurrentIndex(1);
            okno.ComboBox5Change();
            KontrolujTexty(&okno,
                           "interface " + std::to_string(r) + " archive " + std::to_string(a));
        }
    }
    // The running state shows other captions, so it is checked once and then switched back off.
    okno.NastavBeh(true);
    KontrolujTexty(&okno, "running");
    okno.NastavBeh(false);
}

// Each dialog is given data before show() so its captions hold real texts. Each is closed before
// the next opens.
TEST(Vzhled, Dialogs) {
    const RegionalSettings rs = RegionalSettings::Czech();
    NastaveniKanalu n(rs);
    n.JedenKanal = VychoziKanal(0);
    n.show();
    KontrolujTexty(&n, "channel settings");
    n.close();
    DefiniceKanalu d(rs);
    d.Kanal = VychoziKanaly();
    d.PocetKanalu = 3;
    d.show();
    KontrolujTexty(&d, "channel list");
    d.close();
    About a;
    a.show();
    KontrolujTexty(&a, "about");
    a.close();
    // Zobraz is called only after Mqtt and JmenoUlohy are set, so whatever it displays comes from
    // them.
    PublikovaniMqtt m;
    m.Mqtt = VychoziMqtt();
    m.JmenoUlohy = "Kotelna.qx";
    m.Zobraz();
    m.show();
    KontrolujTexty(&m, "MQTT publishing");
    m.close();
}
