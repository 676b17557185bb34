#pragma once
// The live value grid of the main window: a table that never shows a
// selected or current cell. Tab passes through it like any other control;
// the arrow, page and Home/End keys move its keyboard row (a focus frame,
// not a selection) and scroll it with the row; the Menu key and Shift+F10
// open the row's context menu.

#include <QTableView>

class MrizkaHodnot : public QTableView {
    Q_OBJECT
  public:
    explicit MrizkaHodnot(QWidget* parent = nullptr);

    // The row the keyboard is on (0 = channel 0), -1 with no rows.
    int RadekKlavesnice() const;

  protected:
    QModelIndex moveCursor(CursorAction akce, Qt::KeyboardModifiers modifikatory) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void PosunRadek(int radek);
    // customContextMenuRequested at the keyboard row, as a right click there.
    void NabidkaRadku();

    int m_radek = 0;
};
