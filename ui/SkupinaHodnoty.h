#pragma once
// " Naměřené hodnoty ": the live value grid, the run state, the counters of
// poll cycles and samples, room for tool buttons, and the start/stop button.

#include <QElapsedTimer>
#include <QGroupBox>
#include <QList>
#include <functional>
#include <string>
#include <vector>

#include "task/Uloha.h"

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QVBoxLayout;
class ModelHodnot;
class MrizkaHodnot;

class SkupinaHodnoty : public QGroupBox {
    Q_OBJECT
  public:
    explicit SkupinaHodnoty(QWidget* parent = nullptr);

    // A new set of rows; no cell shown as selected.
    void Init(const TPoleKanal& kanaly, int32_t pocet);
    // The live values after a read, and the run state's panel text.
    // `chyba`: the panel text is the reads' error state ("CHYBA"), shown in
    // the error colour rather than on the running state's green.
    void Obnov(const TPoleKanal& kanaly, int32_t pocet, const QString& panel, bool chyba = false);
    void NastavBeh(bool bezi);
    // One frame of the screen the grid was on when the run started.
    int SnimekMs() const { return m_snimek_ms; }
    void NastavPocetCyklu(uint32_t n);      // Label22, "Odměřeno"
    void NastavPocetVzorku(uint32_t n);     // Label7, "Uloženo": samples written
    void NastavPocetChybZapisu(uint32_t n); // LabelChybyZapisu, "Chyby zápisu"
    // A failed archive write stands: the state panel says so in the error
    // colour, whatever the reads report, until it is called with false.
    void UkazChybuZapisu(bool chyba);
    bool Bezi() const; // what Button2 says: true for "Stop měření"

    // A widget for the right column, under the counters and the cycle time
    // and above the start button (the tool buttons); none by default.
    void PridejDoSloupce(QWidget* w);
    // LabelCyklus, under the counters: the poll cycle achieved, or expected.
    void NastavCyklus(const QString& text, const QString& tip = {});
    // An item of the grid's context menu, run with the channel of the row
    // the menu was opened on.
    void PridejDoNabidky(const QString& text, const char* jmeno,
                         std::function<void(int kanal)> akce);
    // The context menu of channel `kanal`'s row (what a right click opens).
    QMenu* NabidkaKanalu(int kanal);
    ModelHodnot& Model() { return *m_model; }
    MrizkaHodnot* Mrizka() { return m_grid; }
    QPushButton* TlacitkoStart() { return m_button2; }
    QList<QWidget*> PoradiTab() const;

  signals:
    void StartStop(); // Button2
    // Release of a mouse button over grid row R (1 = channel 0) and column C.
    void KlikNaMrizku(int R, int C);

  private:
    // Once a screen frame: the changed rows on screen are repainted.
    void VydejZmeny();
    // The name column as wide as the longest name (within m_nazevMax) and
    // no wider, however wide the grid: values stay beside their names and
    // the room left over stays empty on the right. A narrow grid gives the
    // names less, down to the design width, then scrolls.
    void RozmerNazvu();

    ModelHodnot* m_model;
    QTimer* m_snimek;
    QElapsedTimer m_odVydani; // since the view was last told of changes
    int m_snimek_ms = 16;     // one frame of the screen
    MrizkaHodnot* m_grid;
    int m_nazevMin = 100;   // the design width of the name column
    int m_nazevMax = 100;   // the most the longest name may take
    int m_nazevObsah = 100; // what the longest name of the rows needs
    QLabel* m_panel6;
    QLabel* m_label22;
    QLabel* m_label7;
    QLabel* m_chybyZapisu;
    QLabel* m_popisChyb;
    bool m_chybaZapisu = false;
    bool m_chybaCteni = false;
    QString m_panelCteni; // what the reads last put in the state panel
    QLabel* m_cyklus;
    QPushButton* m_button2;
    struct PolozkaNabidky {
        QString text;
        const char* jmeno;
        std::function<void(int)> akce;
    };
    std::vector<PolozkaNabidky> m_nabidka;
    QMenu* m_menu = nullptr;
    QVBoxLayout* m_sloupec;
    QList<QWidget*> m_pridane;
};
