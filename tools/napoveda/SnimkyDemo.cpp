/*
 * Helpers that drive the archive viewer for screenshots. Cekej keeps the Qt event loop running for
 * a set time, UkazDenDemo opens and shows the demo day, and PriblizKZastavce narrows the view to
 * the stop.
 */
#include "tools/napoveda/SnimkyDemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>

#include "archive/Cteni.h"
#include "ui/Graf.h"
#include "ui/ProhlizecArchivu.h"

void Cekej(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool UkazDenDemo(ProhlizecArchivu& v, const std::string& den) {
    const bool ok = v.Otevri({QString::fromStdString(den)});
    v.resize(1100, 620);
    v.show();
    // The wait lets layout and the axis range settle before the time is mapped to a pixel.
    Cekej(500);
    Graf& g = v.Grafu();
    const QPointF bod(g.xAxis->coordToPixel(XZCasu({2017, 3, 5, 14, 15, 0, 0})),
                      g.axisRect()->center().y());
    QMouseEvent pohyb(QEvent::MouseMove, bod, g.mapToGlobal(bod), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&g, &pohyb);
    Cekej(300);
    return ok;
}

void PriblizKZastavce(ProhlizecArchivu& v) {
    auto* seznam = v.findChild<QListWidget*>(QStringLiteral("SeznamKanalu"));
    // Items from index 2 on are unchecked, leaving only the first two channels.
    for (int i = 2; i < seznam->count(); ++i)
        seznam->item(i)->setCheckState(Qt::Unchecked);
    v.Grafu().NastavRozsah(XZCasu({2017, 3, 5, 11, 0, 0, 0}), XZCasu({2017, 3, 5, 13, 0, 0, 0}));
    Cekej(500);
}
