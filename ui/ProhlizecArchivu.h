#pragma once
// The archive viewer "Prohlížeč archivu": a whole archive (every file of
// its scheme) on one time axis, channels chosen in a list, zoom and pan,
// a cursor read-out, export of the view as PNG or PDF and of the visible
// range as CSV, and a line that says what a damaged file lost.

#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "archive/Cteni.h"
#include "task/Regional.h"

class Graf;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

class ProhlizecArchivu : public QWidget {
    Q_OBJECT
  public:
    explicit ProhlizecArchivu(const RegionalSettings& rs, QWidget* parent = nullptr);
    ~ProhlizecArchivu() override;

    // Reads the files and shows them. One file stands for its whole set
    // (the other numbered or time-stamped files of its scheme); several are
    // read as given. A folder and prefix ("data/QX_") that name no file
    // stand for the numbered or time-stamped files they begin. `kanaly` are the channels shown (the first ones when
    // empty). `napoveda` tells the columns of files without a header.
    // False when nothing could be read.
    bool Otevri(const QStringList& soubory, const std::vector<int>& kanaly = {},
                const TNapovedaArchivu* napoveda = nullptr);

    // The chart in view into a PNG or PDF file (by the extension), w x h
    // pixels; the window need not be shown.
    bool UlozObrazek(const QString& cesta, int sirka, int vyska);
    // The visible time range of the shown channels as a UTF-8 CSV file.
    bool UlozCsv(const QString& cesta);

    Graf& Grafu() { return *m_graf; }
    const TDataArchivu* Data() const;
    // What reading skipped, one sentence per line; empty when nothing.
    QString TextVynechani() const;

  private:
    void NaplnSeznam();
    void ExportObrazku();
    void ExportCsv();
    void OtevritSoubor();

    RegionalSettings m_rs;
    std::shared_ptr<TDataArchivu> m_data;
    Graf* m_graf = nullptr;
    QListWidget* m_seznam = nullptr;
    QCheckBox* m_vlastniOsy = nullptr;
    QLabel* m_kurzor = nullptr;
    QLabel* m_vynechano = nullptr;
    QLabel* m_soubory = nullptr;
    bool m_plneni = false;
};

// One sentence for the user about what reading left out.
QString TextVynechani(const TVynechano& v);
