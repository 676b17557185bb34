#pragma once
// Edits the definition of one channel: name, module address, peripheral,
// data format, scaling, decimals, and for "bool32" the bit mask and shift.

#include <QDialog>

#include "task/Regional.h"
#include "task/Uloha.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStatusBar;

class NastaveniKanalu : public QDialog {
    Q_OBJECT
  public:
    NastaveniKanalu(const RegionalSettings& rs, QWidget* parent = nullptr);

    // The channel being edited: set before showing, read back after Accepted.
    // Only the definition fields change; Funkce and the live fields pass through.
    TKanal JedenKanal;
    // The task's interface kind: a Modbus task's channel has a unit, a
    // function, a register and a word order, and the Modbus formats.
    uint8_t KodRozhrani = 0;

    // Fills the inputs from JedenKanal and applies the enabling rule; runs
    // when the dialog is shown.
    void Zobraz();
    // "Použít": converts and checks the inputs; on success takes them into
    // JedenKanal and accepts, otherwise names the fault in the status bar.
    bool Pouzij();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void PovolPodleFormatu();

    RegionalSettings m_rs;
    QLineEdit* m_nazev;
    QLineEdit* m_adresa;
    QLineEdit* m_perif;
    QComboBox* m_format;
    QComboBox* m_funkce;
    QComboBox* m_poradi;
    QLabel* m_lblAdresa;
    QLabel* m_lblPerif;
    QLabel* m_lblFunkce;
    QLabel* m_lblPoradi;
    QLineEdit* m_konstK;
    QLineEdit* m_konstQ;
    QLineEdit* m_desetiny;
    QLineEdit* m_maska;
    QLineEdit* m_posun;
    QLabel* m_lblK;
    QLabel* m_lblQ;
    QLabel* m_lblDesetiny;
    QLabel* m_lblMaska;
    QLabel* m_lbl0x;
    QLabel* m_lblPosun;
    QStatusBar* m_statusBar;
};

// The mask as the channel dialogs show it: eight upper-case hexadecimal digits.
QString MaskaText(uint32_t maska);
// The mask input read as hexadecimal digits only, at most 32 bits of value.
std::optional<uint32_t> CtiMasku(const QString& text);
