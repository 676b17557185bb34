// What the main window asks of the desktop (DotazyOkna) and its tool
// dialogs: the questions, the file dialogs (the task file to open or save,
// the archive file and folder choosers) and the rules their answers go
// through. Tests put their own answers in place of these.
#include "ui/Hlavni.h"

#include <cstdlib>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>

#include "task/Nastaveni.h"
#include "task/Slozka.h"
#include "ui/About.h"
#include "ui/Jazyk.h"
#include "ui/Prevodniky.h"
#include "ui/SkupinaArchiv.h"
#include "ui/Texty.h"
#include "ui/Upozorneni.h"
#include "ui/VyberPortu.h"
#include "ui/VyhledatModuly.h"

// Makes the name end in the chosen filter's extension: 1 .txt, 2 .csv, 3 .dbf, and any other value
// counts as 1. A known extension is replaced; an unknown one is kept, and the new one is added
// after it. The comparison is case-sensitive. Examples with filter 2: "data" gives "data.csv",
// "data.txt" gives "data.csv", "data.v1" gives "data.v1.csv", "a.b/data" gives "a.b/data.csv", and
// "data.TXT" gives "data.TXT.csv".
QString JmenoSPriponou(const QString& jmeno, int filtr) {
    static const QString pripony[3] = {QStringLiteral(".txt"), QStringLiteral(".csv"),
                                       QStringLiteral(".dbf")};
    const QString& e = pripony[(filtr >= 1 && filtr <= 3) ? filtr - 1 : 0];
    // The extension is what follows the last dot of the name part.
    const int lomitko = int(jmeno.lastIndexOf(u'/'));
    const int tecka = int(jmeno.lastIndexOf(u'.'));
    if (tecka <= lomitko) return jmeno + e;
    const QString pripona = jmeno.mid(tecka);
    if (pripona == e) return jmeno;
    for (const QString& p : pripony)
        if (pripona == p) return jmeno.left(tecka) + e;
    return jmeno + e;
}

// An empty folder falls back to the program folder, and a missing trailing slash is added, e.g.
// "/x" becomes "/x/".
QString AdresarSOddelovacem(const QString& adresar, const QString& slozkaProgramu) {
    QString a = adresar.isEmpty() ? slozkaProgramu : adresar;
    if (!a.endsWith(u'/')) a += u'/';
    return a;
}

// When SlozkaArchivu gives no value, the configured folder is used as written. An empty folder
// gets no slash. Archive type 0 appends the file name, and any other type appends the prefix.
QString ArchivUlohy(const TCFG& cfg, const std::string& slozkaProgramu) {
    // The folder as a run resolves it (empty: the program folder).
    std::string a = SlozkaArchivu(slozkaProgramu, cfg).value_or(cfg.AdresarArchivu);
    if (!a.empty() && a.back() != '/') a += '/';
    const QString adresar = Q(a);
    if (cfg.TypArchivu == 0) return adresar + Q(cfg.JmenoSouboru);
    return adresar + Q(cfg.PrefixSouboru);
}

// Counts the viewer's columns: 1, plus one each for the index, date and time options, plus one per
// started block of 32 channels for error flags, plus R−1. For example, index and date set, error
// flags on 40 channels, and R = 3 give 1+1+1+2+2 = 7.
QStringList ArgumentyProhlizece(const TArchivDat& archiv, int R) {
    const uint32_t v = archiv.Volby;
    int c = 1;
    if (v & VolbaIndex) ++c;
    if (v & VolbaDatum) ++c;
    if (v & VolbaCas) ++c;
    if (v & VolbaChyba) c += (archiv.PocetKanalu + 31) / 32;
    c += R - 1;
    // Each piece of the viewer's command line is its own argument, so no
    // file name can change what the viewer is told.
    return {Q(archiv.JmenoAktualni), QStringLiteral("1"),
            (v & VolbaZahlavi) ? QStringLiteral("1") : QStringLiteral("0"), QString::number(c),
            QStringLiteral("1")};
}

// Installs the desktop versions of each question and tool dialog; the file dialogs come from
// NastavDialogySouboru at the end.
void Hlavni::NastavDotazy() {
    m_dotazy.Potvrd = [this](const QString& a, const QString& b) { return ::Potvrd(this, a, b); };
    m_dotazy.PrepsatSoubor = [this](const QString& a, const QString& b) {
        return PrepsatNeboPripojit(this, a, b);
    };
    m_dotazy.Zeptej = [this](const QString& a, const QString& b) { return ::Zeptej(this, a, b); };
    m_dotazy.Spust = [](const QString& program, const QStringList& argumenty) {
        QProcess::startDetached(program, argumenty);
    };
    m_dotazy.OProgramu = [this] {
        About dlg(this, Q(CestaVeSlozce(m_slozka, JmenoNapovedy(AktualniJazyk()))));
        dlg.exec();
    };
    // std::_Exit ends the process at once, without destructors or exit handlers.
    m_dotazy.UkoncitProces = [] { std::_Exit(0); };
    // Returns false on cancel and leaves moduly and perif untouched; only on accept does it fill
    // both.
    DialogVyhledat = [this](const TCFG& cfg, std::vector<TOdpovedModulu>& moduly, uint8_t& perif) {
        VyhledatModuly d(cfg, NactiZarizeni(m_slozka), m_rs, this);
        d.NastavKanaly(m_dok.Kanaly, cfg.PocetKanalu);
        if (d.exec() != QDialog::Accepted) return false;
        moduly = d.Vybrane();
        perif = d.Perif();
        return true;
    };
    // Reports only whether the user accepted; the dialog itself applies the choice.
    DialogPort = [this](int com, const QString& soucasne) {
        VyberPortu d(com, m_slozka, soucasne, this);
        return d.exec() == QDialog::Accepted;
    };
    DialogPrevodniky = [this] {
        Prevodniky d(NactiZarizeni(m_slozka), this);
        d.exec();
    };
    NastavDialogySouboru();
}

// The task file and the archive's file and folder.
void Hlavni::NastavDialogySouboru() {
    const QString filtrUloh =
        tr("Měřicí úlohy (*.qx)") + QStringLiteral(";;") + tr("Všechny soubory (*)");
    // Both task dialogs start in the program folder with the suggested name preselected, and "qx"
    // is added to a name typed without a suffix. Cancel or an empty selection gives an empty
    // string.
    m_dotazy.OtevritUlohu = [this, filtrUloh](const QString& navrh) {
        QFileDialog d(this, QString(), Q(m_slozka), filtrUloh);
        d.setObjectName("OpenDialog1");
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix("qx");
        d.selectFile(navrh);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    m_dotazy.UlozitUlohu = [this, filtrUloh](const QString& navrh) {
        QFileDialog d(this, QString(), Q(m_slozka), filtrUloh);
        d.setObjectName("SaveDialog2");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("qx");
        d.selectFile(navrh);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    // Starts in the suggested path's folder, with no overwrite confirmation. filtr is written only
    // on accept: the chosen filter's index plus one, so 1 to 3, or 0 if the filter is not found,
    // which JmenoSPriponou treats as .txt.
    m_dotazy.SouborArchivu = [this](const QString& navrh, int* filtr) {
        const QStringList filtry = {tr("Datové soubory (*.txt)"), tr("Datové soubory (*.csv)"),
                                    tr("Datové soubory (*.dbf)")};
        QFileDialog d(this, QString(), QFileInfo(navrh).path(), filtry.join(QStringLiteral(";;")));
        d.setObjectName("SaveDialog1");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setOption(QFileDialog::DontConfirmOverwrite);
        d.setDefaultSuffix("txt");
        d.selectFile(navrh);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
        *filtr = int(filtry.indexOf(d.selectedNameFilter())) + 1;
        return d.selectedFiles().first();
    };
    m_dotazy.AdresarArchivu = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::ShowDirsOnly);
    };
}

// Resolves the folder in the archive field as a run would, taking relative paths against the
// program folder. No value from SlozkaArchivu means the program folder. cleanPath drops ".." and
// doubled slashes.
QString Hlavni::SlozkaArchivuOkna() const {
    TCFG cf;
    cf.AdresarArchivu = S(m_archivniSoubory->Adresar());
    return QDir::cleanPath(
        QDir(Q(m_slozka)).absoluteFilePath(Q(SlozkaArchivu(m_slozka, cf).value_or(m_slozka))));
}

// Suggests the current file name inside the resolved folder. filtr starts at 1 and the chooser
// overwrites it. Cancel changes nothing.
void Hlavni::Button1Click() {
    int filtr = 1;
    const QString slozka = SlozkaArchivuOkna();
    const QString vyber = m_dotazy.SouborArchivu(
        QDir(slozka).filePath(QFileInfo(m_archivniSoubory->Soubor()).fileName()), &filtr);
    if (vyber.isEmpty()) return;
    const QFileInfo zvoleny(JmenoSPriponou(vyber, filtr));
    m_archivniSoubory->NastavSoubor(zvoleny.fileName());
    // A file picked in another folder moves the archive there.
    const QString kam = QDir::cleanPath(zvoleny.absolutePath());
    if (kam != slozka) m_archivniSoubory->NastavAdresar(AdresarSOddelovacem(kam, Q(m_slozka)));
    ZobrazStav(QString());
}

void Hlavni::Button8Click() {
    const QString slozka = Q(m_slozka);
    const QString start = AdresarSOddelovacem(m_archivniSoubory->Adresar(), slozka);
    const QString vyber = m_dotazy.AdresarArchivu(start);
    // On cancel the start folder is stored again, so the field is still normalised, with the
    // program folder when empty and a trailing slash.
    m_archivniSoubory->NastavAdresar(AdresarSOddelovacem(vyber.isEmpty() ? start : vyber, slozka));
}
