/*
 * Installs one event filter on a scroll area and its viewport, and the filter swallows every wheel
 * event they receive.
 */
#include "ui/PohltitKolecko.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QObject>
#include <QScrollBar>

namespace {
class Pohlcovac : public QObject {
  public:
    using QObject::QObject;
    // Returning true stops the event, so neither the view nor its viewport scrolls.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Wheel; }
};
} // namespace

void PohltitKolecko(QAbstractScrollArea* view) {
    // A child of the view, so it is deleted together with it.
    auto* f = new Pohlcovac(view);
    view->viewport()->installEventFilter(f);
    view->installEventFilter(f);
}
