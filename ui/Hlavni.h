#pragma once
// The main window: it creates the group boxes that show the task (one class
// each: task, connection, channels, logging, archive files, values, clock)
// and the windows beside them, and connects them. The task is the program's
// one task document (task/Dokument.h; its commands in ui/HlavniUloha.cpp),
// a run is built by the run assembly (engine/Beh.h; ui/HlavniBeh.cpp), and
// what the window asks of the desktop is in ui/DotazyOkna.cpp.

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archiv.h"
#include "bus/Skenovani.h"
#include "engine/FrontEnd.h"
#include "task/Dokument.h"
#include "task/Regional.h"
#include "task/Uloha.h"
#include "ui/SkupinaPripojeni.h"
#include "ui/Upozorneni.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class Mereni;
class PanelMqtt;
class TPublikaceMqtt;
class ModelHodnot;
class FrontEndOkno;
class ProhlizecArchivu;
class Diagnostika;
class TStatistikaLinky;
class TTrend;
class TBeh;
class ZivyGraf;
class SkupinaArchiv;
class SkupinaCas;
class SkupinaHodnoty;
class SkupinaKanaly;
class SkupinaPripojeni;
class SkupinaUkladani;
class SkupinaUloha;

// What the window asks of the desktop: confirmations, file and folder
// choosers, starting the external viewer. Tests replace them.
struct DotazyOkna {
    // Two lines, true only on an explicit yes.
    std::function<bool(const QString& prvni, const QString& druha)> Potvrd;
    // An existing single archive file at a start: overwrite, append or not start.
    std::function<FrontEnd::Odpoved(const QString& prvni, const QString& druha)> PrepsatSoubor;
    // Two lines answered "Ano", "Ne" or "Zrušit" (also the close button).
    std::function<Upozorneni::Vysledek(const QString& prvni, const QString& druha)> Zeptej;
    // Task file to open or to save (empty when cancelled); `navrh` is the proposed name.
    std::function<QString(const QString& navrh)> OtevritUlohu;
    std::function<QString(const QString& navrh)> UlozitUlohu;
    // Archive file: the chosen path and the 1-based filter (1 .txt, 2 .csv, 3 .dbf);
    // `navrh` is the proposed file in the archive folder.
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

    static constexpr const char* Verze = QX_VERZE;
    // The smallest the window can be made; its controls scroll below the
    // size they need.
    static constexpr QSize NejmensiOkno{640, 480};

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
    void Button7Click(); // save task under a name chosen in the dialog
    // Ctrl+S: the task into the file it was opened from or last saved to,
    // asking nothing; a task that never had a file is named as by "Uložit".
    void UlozitDoSouboru();
    void Button8Click();    // archive folder chooser
    void ButtonMqttClick(); // "Publikování MQTT…"
    void ComboBox3Change();
    void ComboBox5Change();
    void ComboBox6Change();
    void Edit3Change();
    void Panel5Click();
    // Release of a mouse button over grid row R (1 = channel 0) and column C:
    // the external viewer named in the settings file for a text archive
    // while idle, otherwise the built-in viewer on the archive and channel.
    void StringGrid1MouseUp(int R, int C);
    // The built-in archive viewer on the current archive, showing `kanal`
    // (all when negative); the live chart, adding `kanal` to its channels.
    void OtevriProhlizec(int kanal);
    void OtevriTrend(int kanal);
    ProhlizecArchivu* Prohlizec() const { return m_prohlizec; }
    ZivyGraf* Trend() const { return m_zivyGraf; }
    // "Diagnostika" beside the run, on `kanal`'s statistics when not
    // negative ("Statistika kanálu" of the grid's menu).
    void OtevriDiagnostiku(int kanal);
    Diagnostika* DiagnostikaOkno() const { return m_diagnostika; }
    TStatistikaLinky& Statistika();
    // "Vyhledat moduly": a scan with the window's task; the modules the user
    // keeps become channels after the task's.
    void VyhledatModulyClick();
    // "Vybrat port…": the serial devices present; the one chosen becomes
    // "COM n" of the program settings file.
    void VybratPortClick();
    // "Převodníky…": the FTDI devices the FTD2XX library sees.
    void PrevodnikyClick();
    // Dialogs of the three tool buttons; tests replace them. Each returns
    // when the user is done; the first with the modules to add and their
    // peripheral, the second true when a port was written.
    std::function<bool(const TCFG& cfg, std::vector<TOdpovedModulu>& moduly, uint8_t& perif)>
        DialogVyhledat;
    std::function<bool(int com, const QString& soucasne)> DialogPort;
    std::function<void()> DialogPrevodniky;
    void Timer1Timer();

    // The engine's refresh after a channel read (runs on this thread).
    void ZobrazMereni(const TPoleKanal& kanaly, int32_t pocet, const std::string& stav,
                      const std::string& panel);
    void NastavBeh(bool bezi);
    // "Uloženo" and "Chyby zápisu" after an archive write; `chyba` is the
    // failure (empty after a write that succeeded), which stays in the
    // status bar and the state panel until a write succeeds.
    void ZobrazZapis(uint32_t zapsanych, uint32_t chybZapisu, const QString& chyba);
    void ZobrazPocetCyklu(uint32_t n);
    void ZobrazStav(const QString& text);
    QString Stav() const;

    // The program's one task document.
    TDokument& Dokument() { return m_dok; }
    TCFG& Uloha() { return m_dok.Uloha; }
    TPoleKanal& Kanaly() { return m_dok.Kanaly; }
    TArchivDat& Archiv() { return *m_archiv; }
    Mereni& Beh();
    // The run assembly (engine/Beh.h) the window starts its runs through.
    TBeh& Sestava() { return *m_beh; }
    // The engine's door into this window (what the run's threads call).
    FrontEnd& Dvere();
    // The task's publishing settings ([MQTT] of the task file) and the
    // publisher that follows the runs.
    TMqtt& Mqtt() { return m_dok.Mqtt; }
    TPublikaceMqtt& Publikace();
    ModelHodnot& Model();
    const std::string& SlozkaProgramu() const { return m_slozka; }
    DotazyOkna& Dotazy() { return m_dotazy; }

    // The groups, for the windows and buttons that other parts add to them.
    SkupinaUloha& SkupinaUlohy() { return *m_uloha; }
    SkupinaPripojeni& Pripojeni() { return *m_pripojeni; }
    SkupinaKanaly& SkupinaKanalu() { return *m_skupinaKanalu; }
    SkupinaUkladani& Ukladani() { return *m_ukladani; }
    SkupinaArchiv& ArchivniSoubory() { return *m_archivniSoubory; }
    SkupinaHodnoty& Hodnoty() { return *m_hodnoty; }
    // Shows the window where it was last closed, maximized if it was.
    void Ukaz();
    // Sets Tab to follow the screen: the left column top to bottom, then the
    // right; to be called again after a group gained controls.
    void NastavPoradiTab();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void Vytvor();
    void VytvorPanelLoga(QWidget* central);
    void Rozvrhni(QWidget* central);
    void VytvorStavovyRadek();
    void PridejTlacitkaDat(QWidget* central);
    void Propoj();
    // The desktop's answers to DotazyOkna and the tool dialogs (ui/DotazyOkna.cpp).
    void NastavDotazy();
    void NastavDialogySouboru();
    // Start-up: the task the settings file remembers; a missing file leaves
    // the defaults under its name. Why a remembered file was refused, else
    // empty.
    QString NactiPamatovanouUlohu();
    // The document's task into the window, with the counters at 0.
    void UkazUlohu();
    // Why the task file `jmeno` of the program folder cannot be taken (it
    // is no task, or cannot be read), naming it; empty when it is a task or
    // no file at all (a new task under that name).
    QString NelzeOtevritUlohu(const std::string& jmeno) const;
    void NulujPocty();
    // Before the window's task is replaced or the program ends: when it
    // differs from its file, asks whether to save it first. False when the
    // user went back, or the save failed (the status bar says why);
    // *zahozeno true when the user chose not to save.
    bool VyresZmeny(bool* zahozeno = nullptr);
    // The remembered place (section "Okno" of the settings file), or the
    // centre of the screen at the first start.
    void UmistiOkno();
    void ZmerVychoziVelikost();
    void ZapamatujOkno();
    // The archive folder the window's field names, absolute: an empty field
    // means the program folder, a relative one lies in it.
    QString SlozkaArchivuOkna() const;

    RegionalSettings m_rs;
    std::string m_slozka;
    TDokument m_dok;
    std::unique_ptr<TArchivDat> m_archiv;
    std::unique_ptr<FrontEndOkno> m_frontEnd;
    std::unique_ptr<TBeh> m_beh;
    DotazyOkna m_dotazy;
    bool m_konci = false;
    // "Konec" has settled the task's edits: the close that follows asks no more.
    bool m_zmenyVyreseny = false;
    QSize m_vychoziVelikost;
    bool m_maximalizovat = false;
    // The last status text from the engine and its translation: most
    // refreshes repeat it.
    std::string m_stavJadra, m_panelJadra;
    QString m_stavPrelozeny, m_panelPrelozeny;
    // The archive write failure that stands (empty when the last write
    // succeeded): the refreshes after reads leave it in the status bar.
    QString m_chybaZapisu;

    QTimer* m_timer = nullptr;
    QLabel* m_stavPanel = nullptr; // the status bar's one panel
    PanelMqtt* m_panelMqtt = nullptr;
    SkupinaUloha* m_uloha = nullptr;
    SkupinaPripojeni* m_pripojeni = nullptr;
    SkupinaKanaly* m_skupinaKanalu = nullptr;
    SkupinaUkladani* m_ukladani = nullptr;
    SkupinaArchiv* m_archivniSoubory = nullptr;
    SkupinaHodnoty* m_hodnoty = nullptr;
    SkupinaCas* m_cas = nullptr;
    QWidget* m_panel5 = nullptr;
    QPushButton* m_konec = nullptr;
    ProhlizecArchivu* m_prohlizec = nullptr;
    ZivyGraf* m_zivyGraf = nullptr;
    Diagnostika* m_diagnostika = nullptr;
    int m_tikuOdhadu = 0;

    void UkazZarizeniPortu();
    void UkazCyklus();
};

// Pure rules of the window, kept apart so they can be checked by table.

// The archive file name after the save dialog: the filter's extension
// (1 ".txt", 2 ".csv", 3 ".dbf") appended or put in place of another of the three.
QString JmenoSPriponou(const QString& jmeno, int filtr);
// A folder text with the trailing separator; the program folder when empty.
QString AdresarSOddelovacem(const QString& adresar, const QString& slozkaProgramu);
// The archive a task writes: its file, or the folder and prefix of its
// numbered or time-stamped files (the viewer finds them).
QString ArchivUlohy(const TCFG& cfg, const std::string& slozkaProgramu);
// Arguments of the external viewer for grid row R (1 = channel 0).
QStringList ArgumentyProhlizece(const TArchivDat& archiv, int R);
