#pragma once
// " Archivní soubory ": the archive scheme with the panel of its names, the
// archive folder, the code page of text and CSV files and what each record
// holds.

#include <QGroupBox>
#include <QList>
#include <vector>

#include "engine/Kontrola.h"
#include "task/Uloha.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class SkupinaArchiv : public QGroupBox {
    Q_OBJECT
  public:
    explicit SkupinaArchiv(QWidget* parent = nullptr);

    void Zapis(const TCFG& cf);
    void Precti(TCFG& cf, std::vector<PoleUlohy>& nerozebrana) const;
    // The panels of the chosen scheme; no change for an item beyond the list.
    void PanelyArchivu(int item);
    void ComboBox6Change();
    // "Záhlaví" is offered unless the archive file is a DBF table.
    void Edit3Change();
    // Shows both scheme panels at once, so a layout can measure the larger.
    void UkazVsechnyPanely();

    QString Adresar() const; // Edit10
    void NastavAdresar(const QString& text);
    QString Soubor() const; // Edit3
    void NastavSoubor(const QString& text);

    // Buttons of the archive's further options (publishing, say) go here,
    // one row each under the file names.
    void PridejTlacitko(QPushButton* b);
    QList<QWidget*> PoradiTab() const;

  signals:
    void VyberSoubor();  // Button1, "..." beside the file name
    void VyberAdresar(); // Button8, "..." beside the folder

  private:
    QComboBox* m_cb6;
    QComboBox* m_cb7;
    QComboBox* m_kodovani; // ComboBoxKodovani, "Kódování archivu"
    QLineEdit* m_edit3;
    QLineEdit* m_edit10;
    QLineEdit* m_edit11;
    QLineEdit* m_edit12;
    QLineEdit* m_edit13;
    QLabel* m_label26;
    QLabel* m_label27;
    QPushButton* m_button1;
    QPushButton* m_button8;
    QWidget* m_panel7;
    QWidget* m_panel8;
    QCheckBox* m_check[6] = {}; // CheckBox1 .. CheckBox5 at their numbers
    QGridLayout* m_moznosti;
    QList<QWidget*> m_pridana;
};
