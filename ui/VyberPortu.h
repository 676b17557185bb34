#pragma once
// The port chooser: the serial devices present (by-id names first, with the
// USB maker, product and serial number, whether the port's driver takes the
// RS-485 mode, its latency), one of which becomes "COM n" by writing
// COM<n>= in "Sériové porty" of the program settings file.

#include <QDialog>
#include <string>
#include <vector>

#include "bus/Porty.h"

class QLabel;
class QTableWidget;

// The words of the list: "zapnuto", "k dispozici", "ne", "nezjištěno"; the
// latency "16 ms", "1 ms (nízká)", "nízká", "běžná" or nothing.
QString TextRs485(TStavRs485 s);
QString TextLatence(const TSeriovyPort& p);

class VyberPortu : public QDialog {
    Q_OBJECT
  public:
    // com: the port number the choice is for; soucasna: the device it means now.
    VyberPortu(int com, std::string slozkaProgramu, const QString& soucasna,
               QWidget* parent = nullptr, TKorenySystemu koreny = {},
               const TIoctlPortu* io = nullptr);

    // Lists the devices again.
    void Obnov();
    // The device of the selected row; empty when none is selected.
    QString Vybrana() const;
    void Vyber(int radek);
    // "Použít": writes the choice into the settings file and closes; a
    // failed write stays on the screen.
    bool Pouzij();
    const std::vector<TSeriovyPort>& Porty() const { return m_porty; }
    QString Zprava() const;

  private:
    int m_com;
    std::string m_slozka;
    QString m_soucasna;
    TKorenySystemu m_koreny;
    const TIoctlPortu& m_io;
    std::vector<TSeriovyPort> m_porty;
    QTableWidget* m_seznam = nullptr;
    QLabel* m_zprava = nullptr;
};
