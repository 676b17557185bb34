#pragma once
// " Aktuální čas ": today's date and the time in the user's formats.

#include <QGroupBox>

#include "task/Regional.h"

class QLabel;

class SkupinaCas : public QGroupBox {
    Q_OBJECT
  public:
    SkupinaCas(const RegionalSettings& rs, QWidget* parent = nullptr);

    void Zobraz(const CivilTime& ted); // Label29, Label30
    void Vymaz();

  private:
    RegionalSettings m_rs;
    QLabel* m_datum;
    QLabel* m_cas;
};
