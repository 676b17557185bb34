#pragma once
// "Převodníky": the FTDI devices the FTD2XX library sees (through the library
// the USB driver would load), with the USB-3870 converters among them marked,
// their serial numbers and whether another program holds them.

#include <QDialog>
#include <vector>

#include "bus/Porty.h"
#include "task/Zarizeni.h"

class QLabel;
class QTableWidget;

class Prevodniky : public QDialog {
    Q_OBJECT
  public:
    Prevodniky(TZarizeni zarizeni, QWidget* parent = nullptr);

    void Obnov();
    const std::vector<TZarizeniFTDI>& Zarizeni() const { return m_zarizeni; }
    QString Zprava() const;

  private:
    TZarizeni m_nastaveni;
    std::vector<TZarizeniFTDI> m_zarizeni;
    QTableWidget* m_seznam = nullptr;
    QLabel* m_zprava = nullptr;
    QLabel* m_popis = nullptr; // which library lists them
};
