#pragma once
// " Měřené kanály ": the number of channels and the way to their list.

#include <QGroupBox>
#include <QList>

class QHBoxLayout;
class QLabel;
class QPushButton;

class SkupinaKanaly : public QGroupBox {
    Q_OBJECT
  public:
    explicit SkupinaKanaly(QWidget* parent = nullptr);

    void NastavPocet(int32_t pocet); // Label16
    // Buttons beside "Definice kanálů" (a module scan, say) go here.
    void PridejTlacitko(QPushButton* b);
    QList<QWidget*> PoradiTab() const;

  signals:
    void DefiniceKanalu(); // Button4

  private:
    QLabel* m_pocet;
    QPushButton* m_definice;
    QHBoxLayout* m_tlacitka;
    QList<QWidget*> m_pridana;
};
