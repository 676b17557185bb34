#pragma once
// The "Vyhledat moduly" dialog: reads every address of a range once with the
// task's interface and line settings, on a thread of its own, with a
// progress bar and a cancel; lists the modules that answered and offers to
// add the chosen ones as channels. Only while no measurement runs: the scan
// opens the interface itself.

#include <QDialog>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/Skenovani.h"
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
    // Cancels a scan under way and waits for its thread.
    ~VyhledatModuly() override;

    // "Hledat": starts a scan of the range in the fields.
    void Hledej();
    // "Zrušit" during a scan: it ends after the address under way.
    void Zrus();
    bool Bezi() const { return m_vlakno.joinable() && !m_hotovo.load(); }

    // The modules found by the last scan, and those ticked in the list.
    const std::vector<TOdpovedModulu>& Nalezene() const { return m_nalezene; }
    std::vector<TOdpovedModulu> Vybrane() const;
    uint8_t Perif() const { return m_perif; }
    QString Zprava() const;

  signals:
    void Dokonceno();

  protected:
    void reject() override;

  private:
    void Prevezmi(); // on the window's timer: progress and new finds
    void Zobraz(const TOdpovedModulu& m);
    void Skonci();

    TCFG m_cfg;
    TZarizeni m_zarizeni;
    RegionalSettings m_rs;
    std::atomic<uint8_t> m_druh{0xFF}; // the kind opened, for the texts of codes
    uint8_t m_perif = 0;

    // Shared with the scan's thread.
    std::thread m_vlakno;
    std::atomic<bool> m_zrusit{false};
    std::atomic<bool> m_hotovo{false};
    std::atomic<uint32_t> m_prubeh{0};
    std::atomic<uint32_t> m_celkem{0};
    std::mutex m_zamek;
    std::vector<TOdpovedModulu> m_nove; // found, not yet shown
    std::string m_chyba;                // the open's failure, whole

    std::vector<TOdpovedModulu> m_nalezene;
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
