#pragma once
// The value grid's model: one row per channel with its number, name, value
// text and error code. The polling thread refreshes it after every channel
// read while it waits for the window, so the refresh copies the live texts
// into the model's own rows (painting happens later, when the thread may be
// writing the table again) and tells the view which cells changed. A channel
// whose last read failed has its row marked; its "Chyba" cell keeps the
// status byte and tells the full code and its text as a tooltip.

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
    // Value texts and statuses of every channel; returns true when a cell changed.
    bool Obnov(const TPoleKanal& kanaly, int32_t pocet);
    // The interface kind whose codes the tooltips name (set at a run's start).
    void NastavDruhRozhrani(uint8_t druh) { m_druh = druh; }
    // The tooltip of the "Chyba" cell of a row: "314 - USB-3870 module not
    // found"; empty for a channel whose last read succeeded.
    QString TextChyby(int row) const;
    bool Selhava(int row) const;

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
        uint32_t kod = 0;
    };
    std::vector<Radek> m_radky;
    uint8_t m_druh = 0xFF;
};
