#include "ui/MrizkaHodnot.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <algorithm>

MrizkaHodnot::MrizkaHodnot(QWidget* parent) : QTableView(parent) {
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A stop of Tab; the wheel over it changes nothing of the focus.
    setFocusPolicy(Qt::StrongFocus);
}

QModelIndex MrizkaHodnot::moveCursor(CursorAction, Qt::KeyboardModifiers) {
    // No cell ever becomes current: not on focus, not by a key.
    return {};
}

int MrizkaHodnot::RadekKlavesnice() const {
    const int radku = model() ? model()->rowCount() : 0;
    return radku > 0 ? std::clamp(m_radek, 0, radku - 1) : -1;
}

void MrizkaHodnot::PosunRadek(int radek) {
    const int radku = model() ? model()->rowCount() : 0;
    if (radku <= 0) return;
    m_radek = std::clamp(radek, 0, radku - 1);
    scrollTo(model()->index(m_radek, 0));
    viewport()->update();
}

void MrizkaHodnot::NabidkaRadku() {
    const int r = RadekKlavesnice();
    if (r < 0) return;
    const QModelIndex i = model()->index(r, std::min(1, model()->columnCount() - 1));
    scrollTo(i);
    emit customContextMenuRequested(visualRect(i).center());
}

bool MrizkaHodnot::event(QEvent* e) {
    // A context menu asked from the keyboard belongs to the keyboard row,
    // not to the spot the pointer happens to be on.
    if (e->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
        NabidkaRadku();
        return true;
    }
    return QTableView::event(e);
}

void MrizkaHodnot::keyPressEvent(QKeyEvent* e) {
    const int strana =
        std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    const int r = RadekKlavesnice();
    switch (e->key()) {
    case Qt::Key_Up:
        PosunRadek(r - 1);
        break;
    case Qt::Key_Down:
        PosunRadek(r + 1);
        break;
    case Qt::Key_PageUp:
        // A page of the view, the row keeping its place in it.
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        PosunRadek(r - strana);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        PosunRadek(r + strana);
        break;
    case Qt::Key_Home:
        PosunRadek(0);
        break;
    case Qt::Key_End:
        PosunRadek(model() ? model()->rowCount() - 1 : 0);
        break;
    case Qt::Key_Menu:
        NabidkaRadku();
        break;
    case Qt::Key_F10:
        if (e->modifiers() != Qt::ShiftModifier) {
            e->ignore();
            return;
        }
        NabidkaRadku();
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

void MrizkaHodnot::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    // The keyboard row: a focus frame while the grid has the focus, never
    // the look of a selected cell.
    const int r = RadekKlavesnice();
    if (!hasFocus() || r < 0) return;
    QRect radek = visualRect(model()->index(r, 0));
    if (!radek.isValid()) return;
    radek.setLeft(0);
    radek.setRight(viewport()->width() - 1);
    QPainter p(viewport());
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = radek.adjusted(1, 0, -1, -1);
    o.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
}
