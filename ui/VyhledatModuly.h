#pragma once
// The "Vyhledat moduly" dialog: shows the module scan job (engine/
// HledaniModulu.h) over a range with the task's interface and line settings,
// its progress bar and a cancel; lists the modules that answered, marks
// those the task already reads, and offers to add the chosen new ones as
// channels. Only while no measurement runs: the scan opens the interface.

#include <QDialog>
#include <vector>

#include "engine/HledaniModulu.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "task/Zarizeni.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

class VyhledatModuly : public QDialog {
    Q_OBJECT
  public:
    VyhledatModuly(const TCFG& cfg, const TZarizeni& zarizeni, RegionalSettings rs,
                   QWidget* parent = nullptr);
    // Cancels a scan under way and waits for it (one address at most).
    ~VyhledatModuly() override;

    // The task's channels: the modules they read are shown as the task's
    // and are not offered again. Before the scan.
    void NastavKanaly(const TPoleKanal& kanaly, int32_t pocet);

    // "Hledat": starts a scan of the range in the fields.
    void Hledej();
    // "Zrušit" during a scan: it ends after the address under way.
    void Zrus();
    bool Bezi() const { return m_hledani.Bezi(); }

    // The modules found by the last scan, and those ticked in the list.
    const std::vector<TNalezenyModul>& Nalezene() const { return m_nalezene; }
    std::vector<TOdpovedModulu> Vybrane() const;
    uint8_t Perif() const { return m_perif; }
    QString Zprava() const;

  signals:
    void Dokonceno();

  protected:
    void reject() override;

  private:
    void Prevezmi(); // on the window's timer
    void Ukaz(const TPrubehHledani& p);
    void Zobraz(const TNalezenyModul& m);
    void Skonci(const TPrubehHledani& p);

    TCFG m_cfg;
    TZarizeni m_zarizeni;
    RegionalSettings m_rs;
    TPoleKanal m_kanaly{};
    int32_t m_pocetKanalu = 0;
    uint8_t m_perif = 0;
    THledaniModulu m_hledani;

    std::vector<TNalezenyModul> m_nalezene;
    int m_vUloze = 0; // of m_nalezene, those the task reads
    QSpinBox* m_od = nullptr;
    QSpinBox* m_do = nullptr;
    QSpinBox* m_perifPole = nullptr;
    QProgressBar* m_progres = nullptr;
    QTableWidget* m_seznam = nullptr;
    QLabel* m_zprava = nullptr;
    QPushButton* m_hledat = nullptr;
    QPushButton* m_tlacitkoZrusit = nullptr;
    QPushButton* m_pridat = nullptr;
    QTimer* m_timer = nullptr;
};
