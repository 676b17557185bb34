#pragma once
// The value grid's model: one row per channel with its number, name, value
// text and error code. The polling thread refreshes it after every channel
// read while it waits for the window, so the refresh copies the live texts
// into the model's own rows (painting happens later, when the thread may be
// writing the table again). The refresh only notes which rows changed; the
// view is told once a screen frame (VydejZmeny), and only of the rows it
// shows: a read costs no paint of its own.

#include <QAbstractTableModel>
#include <QColor>
#include <string>
#include <vector>

#include "task/Uloha.h"

class ModelHodnot : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Sloupec { SloupecKanal = 0, SloupecNazev, SloupecHodnota, SloupecChyba, PocetSloupcu };

    explicit ModelHodnot(QObject* parent = nullptr);

    // A new set of rows: numbers from 0, names, "0" in both value columns.
    void Init(const TPoleKanal& kanaly, int32_t pocet);
    // Value texts and statuses of every channel; returns true when a cell
    // changed. The changed rows wait for VydejZmeny.
    bool Obnov(const TPoleKanal& kanaly, int32_t pocet);
    // Tells the view of the rows changed since the last call that lie in
    // rows prvni..posledni (those on screen), as one range; the others are
    // read afresh when they are scrolled into view. False when nothing was
    // told.
    bool VydejZmeny(int prvni, int posledni);
    bool MaZmeny() const { return m_zmenaDo >= 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a cell shows, for tests and the screenshot.
    QString Text(int row, int col) const;

  private:
    struct Radek {
        QString nazev;
        std::string hodnota = "0";
        uint8_t status = 0;
    };
    std::vector<Radek> m_radky;
    // Rows changed and not yet told to the view; m_zmenaDo < 0 when none.
    int m_zmenaOd = 0;
    int m_zmenaDo = -1;
};
