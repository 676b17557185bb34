#pragma once
// The archive viewer "Prohlížeč archivu": a whole archive (every file of
// its scheme) on one time axis, channels chosen in a list, zoom and pan,
// a cursor read-out, export of the view as PNG or PDF and of the visible
// range as CSV, and a line that says what a damaged file lost.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "archive/Cteni.h"
#include "archive/Sada.h"
#include "task/Regional.h"

class Graf;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

class ProhlizecArchivu : public QWidget {
    Q_OBJECT
  public:
    explicit ProhlizecArchivu(const RegionalSettings& rs, QWidget* parent = nullptr);
    ~ProhlizecArchivu() override;

    // Reads the files and shows them. One file stands for its whole set
    // (the other numbered or time-stamped files of its scheme); several are
    // read as given. A folder and prefix ("data/QX_") that name no file
    // stand for the numbered or time-stamped files they begin. `kanaly` are the channels shown (the
    // first ones when empty). `napoveda` tells the columns of files without a header. False when
    // nothing could be read.
    bool Otevri(const QStringList& soubory, const std::vector<int>& kanaly = {},
                const TNapovedaArchivu* napoveda = nullptr);
    // The same for the user: an archive larger than PrahPozadi_B is read on
    // a thread of its own while the window stays usable, with its progress
    // and "Zrušit" in the window; what is shown stays until it is read.
    // Nacteno tells the end (also of a small one, read at once).
    void OtevriNaPozadi(const QStringList& soubory, const std::vector<int>& kanaly = {},
                        const TNapovedaArchivu* napoveda = nullptr);
    bool Nacita() const { return m_vlakno != nullptr; }
    void ZrusNacitani();
    uint64_t PrahPozadi_B = uint64_t(8) << 20;
    // The most a reading may hold; one that needs more shows "Soubor je
    // příliš velký" and the window goes on. 0: half the machine's memory.
    uint64_t MezPameti_B = 0;

    // "Otevřít složku…": the archives of a folder; one is opened at once,
    // of several the user picks one.
    void OtevriSlozku(const QString& slozka);
    // The dialogs; tests replace them. VyberSlozky gives an empty text when
    // cancelled, VyberSady the set's place in the list or -1.
    std::function<QString()> VyberSlozky;
    std::function<int(const QStringList& sady)> VyberSady;

    // The chart in view into a PNG or PDF file (by the extension), w x h
    // pixels (a PDF: an A4 landscape page, the chart scaled to it), with
    // Titulek above and without the cursor; the window need not be shown.
    bool UlozObrazek(const QString& cesta, int sirka, int vyska);
    // The archive's file (the first, "…" for more) and the time range in view.
    QString Titulek() const;
    // The name the save dialogs propose: the archive's folder and name with
    // the range in view ("QX_000_20170305-070000_20170305-080000.png";
    // rows for an archive without time), `pripona` without the dot.
    QString NavrhJmena(const QString& pripona) const;
    // The visible time range of the shown channels as a UTF-8 CSV file.
    bool UlozCsv(const QString& cesta);

    Graf& Grafu() { return *m_graf; }
    const TDataArchivu* Data() const;
    // What reading skipped, one sentence per line; empty when nothing.
    QString TextVynechani() const;

  signals:
    void Nacteno(bool data);

  private:
    std::vector<std::string> Cesty(const QStringList& soubory) const;
    bool Zobraz(std::shared_ptr<TDataArchivu> data, const std::vector<int>& kanaly);
    void NacitaniSkoncilo();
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
    // The reading in the background, while it runs.
    QThread* m_vlakno = nullptr;
    std::shared_ptr<TPostupCteni> m_postup;
    std::shared_ptr<TDataArchivu> m_nacitane;
    std::vector<int> m_nacitaneKanaly;
    QProgressBar* m_prubeh = nullptr;
    QPushButton* m_zrusit = nullptr;
    QTimer* m_casovacPrubehu = nullptr;
};

// An archive set as the folder's list names it.
QString PopisSady(const TSadaArchivu& s);

// One sentence for the user about what reading left out.
QString TextVynechani(const TVynechano& v);
