#pragma once
// Small makers of the controls the windows share, so every label, button and
// list of the program is set up alike (plain-text labels, buttons that do not
// take Enter for themselves, number fields as wide as their numbers).

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "engine/Kontrola.h"

class QComboBox;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// A label that shows its text as typed, never as markup.
QLabel* Popisek(const QString& text, QWidget* parent, const char* name = nullptr);
// A label in the blue of the program's live values; bold when asked.
QLabel* ModryPopisek(QWidget* parent, const char* name, bool tucny = false);
QPushButton* Tlacitko(const char* name, const QString& text, QWidget* parent);
QComboBox* Seznam(const char* name, const QStringList& polozky, QWidget* parent);
QLineEdit* Pole(const char* name, QWidget* parent);
// A number field: as wide as an eleven-digit number, not as a text field.
QLineEdit* CiselnePole(const char* name, QWidget* parent);
// The list of a dialog: read-only, no row numbers, the last column taking
// the room; no rows yet.
QTableWidget* SeznamDialogu(const char* name, const QStringList& sloupce, QWidget* parent);
// A dialog's line telling how things went ("LabelZprava"): plain text, wrapped.
QLabel* ZpravaDialogu(QWidget* parent);
// A widget that keeps its room in the layout while hidden, so showing and
// hiding a panel never moves the controls around it.
void DrzMisto(QWidget* w);

// A window's first size: `velikost`, or less on a screen without the room
// for it, and never less than the window's minimum.
void PrvniVelikost(QWidget* okno, QSize velikost);

// A keyboard shortcut that presses the button, while the button can be
// pressed; the button's tooltip names it.
void Zkratka(QPushButton* b, const QKeySequence& klavesy);

// A number field read into a task field: on a parse failure the field keeps
// its value and the rule's field is noted for the read-back's report.
void CtiCislo(const QLineEdit* e, int32_t& pole, PoleUlohy p, std::vector<PoleUlohy>& nerozebrana);
