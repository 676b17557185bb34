#pragma once
// The main window: it holds the program's one task, channel table and archive
// state, moves the task between its controls and the record, creates, opens
// and saves task files, hosts the start and stop of a measurement, and shows
// the live values, the counters and the clock.

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "archive/Archiv.h"
#include "task/Regional.h"
#include "task/Uloha.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;
class QWidget;
class Mereni;
class ModelHodnot;
class FrontEndOkno;

// What the window asks of the desktop: confirmations, file and folder
// choosers, starting the external viewer. Tests replace them.
struct DotazyOkna {
    // Two lines, true only on an explicit yes.
    std::function<bool(const QString& prvni, const QString& druha)> Potvrd;
    // Task file to open or to save (empty when cancelled); `navrh` is the proposed name.
    std::function<QString(const QString& navrh)> OtevritUlohu;
    std::function<QString(const QString& navrh)> UlozitUlohu;
    // Archive file: the chosen path and the 1-based filter (1 .txt, 2 .csv, 3 .dbf).
    std::function<QString(const QString& navrh, int* filtr)> SouborArchivu;
    // Archive folder; empty when cancelled.
    std::function<QString(const QString& start)> AdresarArchivu;
    // Starts a program with an argument list; never through a shell.
    std::function<void(const QString& program, const QStringList& argumenty)> Spust;
    // The About box.
    std::function<void()> OProgramu;
    // Ends the process at once, without destructors: the user chose not to
    // wait for a module that holds the bus.
    std::function<void()> UkoncitProces;
};

class Hlavni : public QMainWindow {
    Q_OBJECT
  public:
    Hlavni(const RegionalSettings& rs, std::string slozkaProgramu, QWidget* parent = nullptr);
    ~Hlavni() override;

    static constexpr const char* Verze = "1.10";
    static constexpr const char* Prohlizec = "Grafon_8ch_txt.exe";

    // Window into task, rule by rule; false with the text of the last failing rule.
    bool PrectiOkno(TCFG& CF, std::string& TextChyby);
    // Task into window.
    void ZapisOkno(const TCFG& CF);
    // Prepares the value grid for `PocetK` channels.
    void InitOknoMereni(const TPoleKanal& K, int32_t PocetK);

    // Event handlers of the controls.
    void Button1Click(); // archive file chooser
    void Button2Click(); // start / stop
    void Button3Click(); // "Konec"
    void Button4Click(); // channel definitions
    void Button5Click(); // new task
    void Button6Click(); // open task
    void Button7Click(); // save task
    void Button8Click(); // archive folder chooser
    void ComboBox3Change();
    void ComboBox5Change();
    void ComboBox6Change();
    void Edit3Change();
    void Panel5Click();
    // Release of a mouse button over grid row R (1 = channel 0) and column C.
    void StringGrid1MouseUp(int R, int C);
    void Timer1Timer();

    // The engine's refresh after a channel read (runs on this thread).
    void ZobrazMereni(const TPoleKanal& kanaly, int32_t pocet, const std::string& stav,
                      const std::string& panel);
    void NastavBeh(bool bezi);
    void ZobrazPocetVzorku(uint32_t n);
    void ZobrazPocetCyklu(uint32_t n);
    void ZobrazStav(const QString& text);
    QString Stav() const;

    TCFG& Uloha() { return m_cfg; }
    TPoleKanal& Kanaly() { return m_kanaly; }
    TArchivDat& Archiv() { return *m_archiv; }
    Mereni& Beh() { return *m_mereni; }
    ModelHodnot& Model() { return *m_model; }
    const std::string& SlozkaProgramu() const { return m_slozka; }
    DotazyOkna& Dotazy() { return m_dotazy; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void Vytvor();
    void NactiUlohuZeSouboru();
    void PanelyRozhrani(int item);
    void PanelyArchivu(int item);

    RegionalSettings m_rs;
    std::string m_slozka;
    TCFG m_cfg;
    TPoleKanal m_kanaly;
    std::unique_ptr<TArchivDat> m_archiv;
    std::unique_ptr<FrontEndOkno> m_frontEnd;
    std::unique_ptr<Mereni> m_mereni;
    DotazyOkna m_dotazy;
    bool m_konci = false;

    ModelHodnot* m_model = nullptr;
    QTimer* m_timer = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_stavPanel = nullptr; // the status bar's one panel
    QGroupBox* m_gb1 = nullptr;
    QGroupBox* m_gb2 = nullptr;
    QGroupBox* m_gb5 = nullptr;
    QGroupBox* m_gb6 = nullptr;
    QGroupBox* m_gb7 = nullptr;
    QLabel* m_label18 = nullptr;
    QLabel* m_label16 = nullptr;
    QLabel* m_label23 = nullptr;
    QLabel* m_label26 = nullptr;
    QLabel* m_label27 = nullptr;
    QLabel* m_label7 = nullptr;
    QLabel* m_label22 = nullptr;
    QLabel* m_label29 = nullptr;
    QLabel* m_label30 = nullptr;
    QLabel* m_panel6 = nullptr;
    QWidget* m_panel1 = nullptr;
    QWidget* m_panel2 = nullptr;
    QWidget* m_panel3 = nullptr;
    QWidget* m_panel7 = nullptr;
    QWidget* m_panel8 = nullptr;
    QWidget* m_panel9 = nullptr;
    QComboBox* m_cb1 = nullptr;
    QComboBox* m_cb2 = nullptr;
    QComboBox* m_cb3 = nullptr;
    QComboBox* m_cb4 = nullptr;
    QComboBox* m_cb5 = nullptr;
    QComboBox* m_cb6 = nullptr;
    QComboBox* m_cb7 = nullptr;
    QComboBox* m_cb8 = nullptr;
    QComboBox* m_cb9 = nullptr;
    QLineEdit* m_edit[16] = {}; // Edit1 .. Edit15 at their numbers
    QCheckBox* m_check[6] = {}; // CheckBox1 .. CheckBox5 at their numbers
    QPushButton* m_button2 = nullptr;
    QTableView* m_grid = nullptr;
};

// Pure rules of the window, kept apart so they can be checked by table.

// "COMx" -> 0 ... "PCI-3890U" -> 4 ("QX-3870" -> 2); -1 for any other text.
int PolozkaRozhrani(const std::string& rozhrani);
int BaudNaIndex(int32_t baud);
int32_t IndexNaBaud(int index);
// The base address as the window shows it: "300h".
QString TextBaze(int32_t baze);
// The base address field read back; nothing when it is not a number.
std::optional<int32_t> CtiBazi(const QString& text);
// The archive file name after the save dialog: the filter's extension
// (1 ".txt", 2 ".csv", 3 ".dbf") appended or put in place of another of the three.
QString JmenoSPriponou(const QString& jmeno, int filtr);
// A folder text with the trailing separator; the program folder when empty.
QString AdresarSOddelovacem(const QString& adresar, const QString& slozkaProgramu);
// Arguments of the external viewer for grid row R (1 = channel 0).
QStringList ArgumentyProhlizece(const TArchivDat& archiv, int R);
