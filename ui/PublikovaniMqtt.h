#pragma once
// "Publikování MQTT": edits the task's publishing settings (the [MQTT]
// section of the task file). The password itself is never typed here: the
// task names a file that holds it.

#include <QDialog>

#include "task/Mqtt.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;

class PublikovaniMqtt : public QDialog {
    Q_OBJECT
  public:
    explicit PublikovaniMqtt(QWidget* parent = nullptr);

    // The settings being edited: set before Zobraz, read back after Accepted.
    TMqtt Mqtt;
    // The task file's name: the default topic follows it.
    std::string JmenoUlohy;
    // The folder against which relative file names resolve, where the file
    // dialogs open.
    std::string Slozka;

    // Fills the inputs from Mqtt (once, when the dialog is opened).
    void Zobraz();
    // "Použít": checks the inputs; on success takes them into Mqtt and
    // accepts, otherwise names the fault in the status bar.
    bool Pouzij();

  private:
    void PriZmeneTls(bool tls);
    void PovolPodleVoleb();
    void VyberSoubor(QLineEdit* pole, const QString& nadpis);

    QCheckBox* m_zapnuto;
    QLineEdit* m_server;
    QSpinBox* m_port;
    QLineEdit* m_tema;
    QComboBox* m_qos;
    QLineEdit* m_uzivatel;
    QLineEdit* m_souborHesla;
    QPushButton* m_vybratHeslo;
    QCheckBox* m_tls;
    QLabel* m_lblCa;
    QLineEdit* m_caSoubor;
    QPushButton* m_vybratCa;
    QStatusBar* m_statusBar;
};
