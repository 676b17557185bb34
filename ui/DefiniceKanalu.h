#pragma once
// The channel list of a task: add, insert, change and delete channels on a
// working copy, handed back only on "Použít".

#include <QDialog>
#include <functional>

#include "task/Regional.h"
#include "task/Uloha.h"

class QStatusBar;
class QLabel;
class QTableWidget;

class DefiniceKanalu : public QDialog {
    Q_OBJECT
  public:
    DefiniceKanalu(const RegionalSettings& rs, QWidget* parent = nullptr);

    // Template of the next new channel.
    TKanal PosledniKanal;
    // The working copy and its channel count; set before showing, read back after Accepted.
    TPoleKanal Kanal;
    uint32_t PocetKanalu = 0;
    // The task's interface kind, for the channel settings dialog.
    uint8_t KodRozhrani = 0;

    // Edits one channel; true with the edited record when the user applied.
    // By default the channel settings dialog, shown modally.
    std::function<bool(TKanal&)> UpravKanal;
    // Asked before changes are dropped ("Zrušit", Escape, the close button);
    // true lets them go. By default the confirmation dialog.
    std::function<bool(const QString& prvni, const QString& druha)> ZahoditZmeny;

    // Whether the list differs from the one the dialog was opened with.
    bool Zmeneno() const;
    // "Zrušit", Escape and the close button: asks first when there are changes.
    void reject() override;

    // Prepares the grid and the template; runs when the dialog is shown.
    void Zobraz();
    // Fills the grid from Kanal and PocetKanalu.
    void ZapisOkno();

    void Novy();
    void Vlozit();
    void Zmenit();
    void Smazat();

    // The built-in template of a first channel.
    static TKanal VzorKanalu();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    // Selected grid row counted as the list shows it: 1 is the first channel.
    int VybranyRadek() const;
    void VyberRadek(int r);
    void PrizpusobSloupce();

    RegionalSettings m_rs;
    // The list as the dialog was opened with it.
    TPoleKanal m_puvodni;
    uint32_t m_puvodniPocet = 0;
    QTableWidget* m_grid;
    QLabel* m_pocet;
    QStatusBar* m_statusBar;
};
