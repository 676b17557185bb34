#pragma once
// The live chart "Průběh měření": chosen channels over the last minutes of
// the running measurement, scrolling as cycles complete, failed reads as
// gaps, the value axis with the channels' decimals. Zooming or dragging
// stops the scroll until "Sledovat" is pressed. The cycles come from the
// engine's TTrend, which collects only while this window is open.

#include <QWidget>
#include <vector>

#include "task/Regional.h"
#include "task/Uloha.h"

class Graf;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class TTrend;

class ZivyGraf : public QWidget {
    Q_OBJECT
  public:
    ZivyGraf(TTrend& trend, const RegionalSettings& rs, QWidget* parent = nullptr);
    ~ZivyGraf() override;

    // The channels of the task: names for the list, decimals for the axis.
    void NastavKanaly(const TPoleKanal& kanaly, int32_t pocet);
    // Shows channel k (adds it to the chosen ones).
    void ZobrazKanal(int k);
    std::vector<int> ZobrazeneKanaly() const;

    // One refresh from the store (the window's timer calls it).
    void Obnov();
    bool Pozastaveno() const { return m_pozastaveno; }
    Graf& Grafu() { return *m_graf; }

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void Pozastav(bool pauza);

    TTrend& m_trend;
    RegionalSettings m_rs;
    Graf* m_graf = nullptr;
    QListWidget* m_seznam = nullptr;
    QSpinBox* m_minut = nullptr;
    QPushButton* m_sledovat = nullptr;
    QLabel* m_stav = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<int> m_desetiny;
    bool m_pozastaveno = false;
    bool m_nastavuji = false;
    bool m_plneni = false;
};
