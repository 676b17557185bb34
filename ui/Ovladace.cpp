/*
 * Each maker creates a Qt control under the given parent, gives it an object name and the shared
 * settings, and returns it for the caller to lay out. The rest are helpers for shortcuts, hidden
 * widgets, a window's first size and reading a number field into a task field.
 */
#include "ui/Ovladace.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>

#include "ui/Texty.h"

QLabel* Popisek(const QString& text, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    // Plain text, so a channel or device name containing markup characters shows literally.
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(name);
    return l;
}

QLabel* ModryPopisek(QWidget* parent, const char* name, bool tucny) {
    QLabel* l = Popisek(QString(), parent, name);
    l->setStyleSheet(tucny ? "color: blue; font-weight: bold;" : "color: blue;");
    return l;
}

QPushButton* Tlacitko(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without this a dialog's focused button would become its default and take Enter away from the
    // dialog's own default button.
    b->setAutoDefault(false);
    return b;
}

QTableWidget* SeznamDialogu(const char* name, const QStringList& sloupce, QWidget* parent) {
    auto* t = new QTableWidget(0, int(sloupce.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(sloupce);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

QLabel* ZpravaDialogu(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName("LabelZprava");
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

QComboBox* Seznam(const char* name, const QStringList& polozky, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(polozky);
    return c;
}

QLineEdit* Pole(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QLineEdit* CiselnePole(const char* name, QWidget* parent) {
    QLineEdit* e = Pole(name, parent);
    // Eleven zeros in the field's own font plus 12 pixels for the frame and margins.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) + 12);
    return e;
}

void Zkratka(QPushButton* b, const QKeySequence& klavesy) {
    auto* z = new QShortcut(klavesy, b);
    // The shortcut is the button's child and goes away with it; a disabled or hidden button
    // ignores the keys.
    QObject::connect(z, &QShortcut::activated, b, [b] {
        if (b->isEnabled() && b->isVisible()) b->click();
    });
    b->setToolTip(klavesy.toString(QKeySequence::NativeText));
}

void PrvniVelikost(QWidget* okno, QSize velikost) {
    const QWidget* kde = okno->parentWidget() ? okno->parentWidget() : okno;
    // The parent's screen when there is a parent, otherwise the window's own, falling back to the
    // primary screen. Example: 1200x900 on a 1280x720 available area becomes 1152x648.
    if (const QScreen* s = kde->screen() ? kde->screen() : QGuiApplication::primaryScreen())
        velikost = velikost.boundedTo(s->availableGeometry().size() * 0.9);
    // The minimum wins over the screen bound.
    okno->resize(velikost.expandedTo(okno->minimumSize()));
}

void DrzMisto(QWidget* w) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

void CtiCislo(const QLineEdit* e, int32_t& pole, PoleUlohy p, std::vector<PoleUlohy>& nerozebrana) {
    // The field keeps its earlier value, and p is appended once for each failed read.
    if (auto v = CtiCele(e->text()))
        pole = *v;
    else
        nerozebrana.push_back(p);
}
