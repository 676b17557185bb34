#pragma once
// " Měřicí úloha ": the task file's name and the buttons that create, open
// and save task files.

#include <QGroupBox>
#include <QList>

class QLabel;
class QPushButton;

class SkupinaUloha : public QGroupBox {
    Q_OBJECT
  public:
    explicit SkupinaUloha(QWidget* parent = nullptr);

    void NastavJmeno(const QString& jmeno); // Label18
    QString Jmeno() const;
    // Its controls in the order Tab visits them.
    QList<QWidget*> PoradiTab() const;

  signals:
    void NovaUloha(); // Button5
    void Otevrit();   // Button6
    void Ulozit();    // Button7, "Uložit jako…" (Ctrl+Shift+S)
    // Ctrl+S: the task into its own file.
    void UlozitDoSouboru();

  private:
    QLabel* m_jmeno;
    QPushButton* m_nova;
    QPushButton* m_otevrit;
    QPushButton* m_ulozit;
};
