#pragma once
// " Připojení modulů ": the interface kind with the panel of its settings,
// and the RS-485 line settings.

#include <QGroupBox>
#include <QList>
#include <string>
#include <vector>

#include "engine/Kontrola.h"
#include "task/Uloha.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SkupinaPripojeni : public QGroupBox {
    Q_OBJECT
  public:
    explicit SkupinaPripojeni(QWidget* parent = nullptr);

    // The task's interface and line fields into the controls; an interface
    // name the list does not know leaves the list and the panels as they are.
    void Zapis(const TCFG& cf);
    // The controls into the task; the fields that do not parse keep the
    // task's value and are named in `nerozebrana`.
    void Precti(TCFG& cf, std::vector<PoleUlohy>& nerozebrana) const;
    // The panel of the chosen interface shown, all others hidden.
    void PanelyRozhrani(int item);
    void ComboBox3Change();
    // Shows every panel at once, so a layout can measure the largest.
    void UkazVsechnyPanely();
    QList<QWidget*> PoradiTab() const;

    // The serial port number of the field; nothing when it is not a number.
    std::optional<int32_t> CisloPortu() const;
    // The device that "COM n" means, beside the number.
    void NastavZarizeniPortu(const QString& zarizeni);
    QString ZarizeniPortu() const;

  signals:
    void VybratPort();        // "Vybrat port…" beside the COM number
    void Prevodniky();        // "Převodníky…" of the USB converter
    void CisloPortuZmeneno(); // the COM number was edited

  private:
    QComboBox* m_cb3;
    QComboBox* m_cb2;
    QComboBox* m_cb8;
    QComboBox* m_cb9;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QLineEdit* m_edit5;
    QLineEdit* m_edit6;
    QLineEdit* m_edit7;
    QLineEdit* m_edit8;
    QLineEdit* m_edit9;
    QLineEdit* m_edit14;
    QLineEdit* m_edit15;
    QWidget* m_panel1;
    QWidget* m_panel2;
    QWidget* m_panel3;
    QWidget* m_panel9;
    QWidget* m_panelUsb;
    // Modbus RTU: parity and stop bits under the COM port; Modbus TCP: the
    // TCP port in the LAN panel in place of the UDP port.
    QWidget* m_panelRtu;
    QComboBox* m_cbParita;
    QComboBox* m_cbStopBity;
    QLabel* m_lblPort;
    QLineEdit* m_editTcpPort;
    QLabel* m_zarizeniPortu;
    QPushButton* m_vybratPort;
    QPushButton* m_prevodniky;
};

// "COMx" -> 0 ... "PCI-3890U" -> 4 ("QX-3870" -> 2), "Modbus RTU" -> 5,
// "Modbus TCP" -> 6; -1 for any other text.
int PolozkaRozhrani(const std::string& rozhrani);
int BaudNaIndex(int32_t baud);
int32_t IndexNaBaud(int index);
// The base address as the window shows it: "300h".
QString TextBaze(int32_t baze);
// The base address field read back; nothing when it is not a number.
std::optional<int32_t> CtiBazi(const QString& text);
