#pragma once
// The port chooser: the serial devices present (by-id names first, with the
// USB maker, product and serial number, its latency, whether a program holds
// it), one of which becomes "COM n" by writing COM<n>= in "Sériové porty" of
// the program settings file. The list opens no device; the RS-485 mode is
// read (never set) of the one port the user picks.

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
// "používá minicom (1234)", "volný", "nezjištěno".
QString TextDrzeni(const TSeriovyPort& p);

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
    // The row's RS-485 mode and latency, asked of its port now that the
    // user picked it.
    void ZeptejSe(int radek);
    void ZobrazRadek(int radek);

    int m_com;
    std::string m_slozka;
    QString m_soucasna;
    TKorenySystemu m_koreny;
    const TIoctlPortu& m_io;
    std::vector<TSeriovyPort> m_porty;
    std::vector<bool> m_zeptano; // by row: its port was asked
    QTableWidget* m_seznam = nullptr;
    QLabel* m_zprava = nullptr;
};
