#pragma once
// The live value grid of the main window: a table that never shows a
// selected or current cell. Tab passes through it like any other control;
// the arrow, page and Home/End keys scroll it.

#include <QTableView>

class MrizkaHodnot : public QTableView {
    Q_OBJECT
  public:
    explicit MrizkaHodnot(QWidget* parent = nullptr);

  protected:
    QModelIndex moveCursor(CursorAction akce, Qt::KeyboardModifiers modifikatory) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};
