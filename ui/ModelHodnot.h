#pragma once
// The value grid's model: one row per channel with its number, name, value
// text and error code. The polling thread refreshes it after every channel
// read while it waits for the window, so the refresh copies the live texts
// into the model's own rows (painting happens later, when the thread may be
// writing the table again). The refresh only notes which rows changed; the
// view is told once a screen frame (VydejZmeny), and only of the rows it
// shows: a read costs no paint of its own. A channel whose last read failed
// has its row marked; its "Chyba" cell keeps the status byte and tells the
// full code and its text as a tooltip.

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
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
    // The interface kind whose codes the tooltips name (set at a run's start).
    void NastavDruhRozhrani(uint8_t druh) { m_druh = druh; }
    // Where the tooltip finds what explains a channel's failure (the line
    // statistics keep the driver's detail of each channel's last failure):
    // the detail of code `kod`, or empty when it is not known.
    void NastavDetailChyby(std::function<std::string(int kanal, uint32_t kod)> f) {
        m_detail = std::move(f);
    }
    // The tooltip of the "Chyba" cell of a row: "314 - USB-3870 module not
    // found", with the device and the system's reason where the driver
    // knows them; empty for a channel whose last read succeeded.
    QString TextChyby(int row) const;
    bool Selhava(int row) const;
    // Tells the view of the rows changed since the last call that lie in
    // rows prvni..posledni (those on screen), as one range; the others are
    // read afresh when they are scrolled into view. False when nothing was
    // told.
    bool VydejZmeny(int prvni, int posledni);
    bool MaZmeny() const { return m_zmena.po >= 0 || m_barva.po >= 0; }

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
    std::function<std::string(int, uint32_t)> m_detail;
    // Rows changed (values; failing state) and not yet told to the view;
    // po < 0 when none.
    struct Rozsah {
        int od = 0;
        int po = -1;
    };
    static void Pridej(Rozsah& r, int prvni, int posledni);
    Rozsah m_zmena, m_barva;
};
