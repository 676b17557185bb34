#include "ui/MrizkaHodnot.h"

#include <QKeyEvent>
#include <QScrollBar>

MrizkaHodnot::MrizkaHodnot(QWidget* parent) : QTableView(parent) {
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QModelIndex MrizkaHodnot::moveCursor(CursorAction, Qt::KeyboardModifiers) {
    // No cell ever becomes current: not on focus, not by a key.
    return {};
}

void MrizkaHodnot::keyPressEvent(QKeyEvent* e) {
    QScrollBar* s = verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Up:
        s->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        s->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        s->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        s->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        s->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        s->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        // Tab, shortcuts and the rest belong to the window.
        e->ignore();
        return;
    }
    e->accept();
}

void MrizkaHodnot::mousePressEvent(QMouseEvent* e) {
    QTableView::mousePressEvent(e);
    if (selectionModel()) selectionModel()->clearCurrentIndex();
}
