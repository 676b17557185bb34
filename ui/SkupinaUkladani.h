#pragma once
// " Konfigurace ukládání ": the logging period, what a failed read stores,
// and when logging ends (with the record limit row shown only for the limit).

#include <QGroupBox>
#include <QList>
#include <vector>

#include "engine/Kontrola.h"
#include "task/Uloha.h"

class QComboBox;
class QLabel;
class QLineEdit;

class SkupinaUkladani : public QGroupBox {
    Q_OBJECT
  public:
    explicit SkupinaUkladani(QWidget* parent = nullptr);

    void Zapis(const TCFG& cf);
    void Precti(TCFG& cf, std::vector<PoleUlohy>& nerozebrana) const;
    // The record limit row is shown exactly with the second choice.
    void ComboBox5Change();
    QList<QWidget*> PoradiTab() const;

  private:
    void UkazLimit(bool limit);

    QComboBox* m_cb1;
    QComboBox* m_cb4;
    QComboBox* m_cb5;
    QLabel* m_label23;
    QLineEdit* m_edit4;
};
