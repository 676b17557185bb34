#pragma once
// The "Diagnostika" window: what the line statistics of the current (or the
// last) run say, refreshed twice a second while the window is shown; usable
// during a run. The interface's identification and counters with the cycle
// time, a table of the channels, the last 200 transactions and the last 200
// failed ones, and the export of all of it as CSV.

#include <QDialog>
#include <functional>
#include <memory>

#include "engine/Statistika.h"
#include "task/Regional.h"

class QLabel;
class QTabWidget;
class QTableView;
class QTimer;
class ModelKanaluDiag;
class ModelZurnalu;

class Diagnostika : public QDialog {
    Q_OBJECT
  public:
    Diagnostika(const TStatistikaLinky& statistika, RegionalSettings rs, QWidget* parent = nullptr);

    // Takes a snapshot and shows it.
    void Obnov();
    // The channel table with channel k's row selected ("Statistika kanálu").
    void UkazKanal(int k);
    // Writes the snapshot shown as CSV (UTF-8); false with the reason.
    bool UlozCsv(const QString& cesta, QString* chyba = nullptr);
    // "Exportovat CSV…": asks for the file, writes it, says how it went.
    void Exportuj();

    // The file chooser of the export; tests replace it.
    std::function<QString(const QString& navrh)> VyberSouboru;

    const TSnimekLinky& Snimek() const { return *m_snimek; }
    ModelKanaluDiag& ModelKanalu() { return *m_kanaly; }
    ModelZurnalu& ModelPoslednich() { return *m_posledni; }
    ModelZurnalu& ModelChybnych() { return *m_chybne; }
    QString TextRozhrani() const;

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    const TStatistikaLinky& m_statistika;
    RegionalSettings m_rs;
    std::shared_ptr<const TSnimekLinky> m_snimek;
    QTimer* m_timer = nullptr;
    QTabWidget* m_zalozky = nullptr;
    QLabel* m_rozhrani = nullptr;
    QLabel* m_zprava = nullptr;
    QTableView* m_tabulkaKanalu = nullptr;
    QTableView* m_tabulkaPoslednich = nullptr;
    QTableView* m_tabulkaChybnych = nullptr;
    ModelKanaluDiag* m_kanaly = nullptr;
    ModelZurnalu* m_posledni = nullptr;
    ModelZurnalu* m_chybne = nullptr;
};

// "Cyklus: 142 ms (průměr 140 ms)" during and after a run; before the first
// cycle "Odhad cyklu: 142 ms"; empty when there is nothing to say.
QString TextCyklu(int64_t posledni_us, int64_t prumer_us, int64_t odhad_us,
                  const RegionalSettings& rs);
