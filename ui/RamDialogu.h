#pragma once
// The frame the program's editing dialogs share: their content on the left,
// a column of buttons on the right, kept at the top, and a status bar of the
// dialog's own along the bottom for its messages.

class QDialog;
class QStatusBar;
class QVBoxLayout;
class QWidget;

// Lays out `obsah` and the buttons of `tlacitka` in `d`; returns the status
// bar (object name "StatusBar1"), with a size grip only for a dialog that
// `rostouci` (grows with its window).
QStatusBar* RamDialogu(QDialog* d, QWidget* obsah, QVBoxLayout* tlacitka, bool rostouci = false);
