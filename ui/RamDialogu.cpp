/*
 * Lays out the shared dialog frame: the content stretched on the left, the button column on the
 * right held at the top, and the status bar below.
 */
#include "ui/RamDialogu.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QVBoxLayout>

QStatusBar* RamDialogu(QDialog* d, QWidget* obsah, QVBoxLayout* tlacitka, bool rostouci) {
    tlacitka->addStretch(1);
    auto* horni = new QHBoxLayout;
    horni->addWidget(obsah, 1);
    horni->addLayout(tlacitka);
    auto* statusBar = new QStatusBar(d);
    statusBar->setObjectName("StatusBar1");
    statusBar->setSizeGripEnabled(rostouci);
    auto* vse = new QVBoxLayout(d);
    // No bottom margin, so the status bar sits on the dialog's lower edge.
    vse->setContentsMargins(8, 8, 8, 0);
    vse->addLayout(horni, 1);
    vse->addWidget(statusBar);
    return statusBar;
}
