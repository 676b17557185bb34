#include "engine/Mereni.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "archive/Archiv.h"
#include "archive/Cteni.h"
#include "archive/Nedokoncene.h"
#include "archive/Synchronizace.h"
#include "bus/Kody.h"
#include "bus/Parametry.h"
#include "bus/Rozhrani.h"
#include "engine/Kontrola.h"
#include "engine/Vlakna.h"
#include "task/Slozka.h"

using namespace std::chrono_literals;

namespace {

// Allowance per baud rate for one frame on the line, ms.
int32_t DobaRamce(int32_t baud) {
    switch (baud) {
    case 9600:
        return 13;
    case 19200:
        return 7;
    case 38400:
        return 4;
    case 57600:
        return 3;
    case 115200:
        return 2;
    default:
        return 25;
    }
}

// The file-name part of a name: a task file written on another system may
// carry a folder with either separator.
std::string JmenoBezSlozky(const std::string& jmeno) {
    const size_t p = jmeno.find_last_of("/\\");
    return p == std::string::npos ? jmeno : jmeno.substr(p + 1);
}

// The proof that a file can be created beside `cesta`: a file of a fresh
// name in the same folder, created, closed and deleted. An old archive of
// that name is left alone until the run has really begun. 0, or the errno
// of the step that failed.
int ZkusVytvoritSoubor(const std::string& cesta) {
    const size_t p = cesta.find_last_of('/');
    std::string vzor = cesta.substr(0, p + 1) + "." + cesta.substr(p + 1) + ".XXXXXX";
    const int fd = ::mkostemp(vzor.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    const int zavreno = ::close(fd) == 0 ? 0 : errno;
    if (::unlink(vzor.c_str()) != 0) return errno;
    return zavreno;
}

std::string Uvozovky(const std::string& s) {
    return "\"" + s + "\"";
}

// "Nelze vytvořit soubor "…"" and the like: the fixed text and the name,
// then the system's reason when there is one, as the bus's open errors
// give theirs ("(Permission denied)" for a read-only folder).
std::string NelzeVytvorit(const char* co, const std::string& cesta, int chyba) {
    std::string t = co + Uvozovky(cesta);
    if (chyba != 0) t += " (" + TextSystemoveChyby(chyba) + ")";
    return t;
}

// The archive state a run of the task starts from, for a look at its files.
TArchivDat ArchivUlohy(const TCFG& cfg) {
    TArchivDat a;
    PripravArchiv(a, cfg);
    return a;
}

// The index of the last sample in an archive file that a run appends to, so
// that the file keeps one index sequence; 0 when the file has no index.
// The file was written by a task of this layout: the hint serves a file
// without a header line.
uint32_t PosledniIndexArchivu(const std::string& cesta, const TCFG& cfg,
                              const RegionalSettings& rs) {
    const TNapovedaArchivu napoveda{uint32_t(cfg.Volby), cfg.PocetKanalu};
    const uint64_t index = CtiPosledniIndex(cesta, rs, &napoveda);
    return uint32_t(std::min<uint64_t>(index, UINT32_MAX - 1));
}

} // namespace

std::string TextKonceMereni(uint32_t nezapsanych) {
    if (nezapsanych == 0) return "Měření zastaveno";
    return "Měření zastaveno (nezapsáno vzorků: " + std::to_string(nezapsanych) + ")";
}

std::string Mereni::PosledniChybaZapisu() {
    std::lock_guard<std::mutex> l(m_stav.ZamekChybyZapisu);
    return m_stav.PosledniChybaZapisu;
}

int32_t MaxCekaniUlohy(const TCFG& cfg) {
    return (DobaRamce(cfg.RS485_Baud) + cfg.RS485_Timeout) * (cfg.RS485_Opakovani + 1);
}

Mereni::Mereni(FrontEnd& frontEnd, RegionalSettings regional)
    : m_frontEnd(frontEnd), m_regional(std::move(regional)) {}

Mereni::~Mereni() {
    if (m_bezi) Ukonci(false);
}

VysledekStartu Mereni::Start(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv,
                             const TZarizeni& zarizeni, const std::string& slozkaProgramu) {
    if (m_bezi || m_konci) return VysledekStartu::Chyba;
    m_startSelhalNaRozhrani = false;

    const std::string chybnePole = KontrolaUlohy(cfg);
    if (!chybnePole.empty()) {
        m_frontEnd.ZobrazStav(TextChybyParametru(chybnePole));
        return VysledekStartu::Chyba;
    }
    TPripravaArchivu priprava;
    if (const VysledekStartu v = PripravArchivBehu(cfg, slozkaProgramu, priprava);
        v != VysledekStartu::Spusteno)
        return v;

    m_stav.NovyCyklus.store(false);
    m_stav.PeriodaMs.store(PeriodaMsZKodu(cfg.PeriodaMereni));
    m_frontEnd.ZobrazStav("Probíhá inicializace měření ...");
    if (!OtevriRozhraniBehu(cfg, zarizeni)) return VysledekStartu::Chyba;

    if (!priprava.prepsat.empty() && ::unlink(priprava.prepsat.c_str()) != 0 && errno != ENOENT) {
        const int chyba = errno;
        ZavriRozhraniBehu();
        m_frontEnd.ZobrazStav(NelzeVytvorit("Nelze vytvořit soubor ", priprava.prepsat, chyba));
        return VysledekStartu::Chyba;
    }
    PrevezmiArchiv(cfg, archiv, priprava);
    SpustVlakna(cfg, kanaly, archiv);
    return VysledekStartu::Spusteno;
}

VysledekStartu Mereni::PripravArchivBehu(TCFG& cfg, const std::string& slozkaProgramu,
                                         TPripravaArchivu& priprava) {
    const std::optional<std::string> slozkaArchivu = SlozkaArchivu(slozkaProgramu, cfg);
    if (!slozkaArchivu) {
        std::string jmeno = cfg.AdresarArchivu;
        if (jmeno.back() != '\\' && jmeno.back() != '/') jmeno += '\\';
        m_frontEnd.ZobrazStav("Nelze vytvořit adresář archivu " + Uvozovky(jmeno));
        return VysledekStartu::Chyba;
    }
    cfg.AdresarArchivu = *slozkaArchivu;
    if (cfg.AdresarArchivu.empty() || cfg.AdresarArchivu.back() != '/') cfg.AdresarArchivu += '/';

    {
        std::error_code ec;
        std::filesystem::create_directories(cfg.AdresarArchivu, ec);
        if (ec || !std::filesystem::is_directory(cfg.AdresarArchivu, ec)) {
            const int chyba = ec ? ec.value() : ENOTDIR;
            m_frontEnd.ZobrazStav(
                NelzeVytvorit("Nelze vytvořit adresář archivu ", cfg.AdresarArchivu, chyba));
            return VysledekStartu::Chyba;
        }
    }
    if (cfg.TypArchivu != 0) return VysledekStartu::Spusteno;

    // The single archive file that the user agreed to overwrite goes once
    // the interface is open and set, so that a start that fails leaves every
    // file as it was. One the user appends to stays as it is.
    cfg.JmenoSouboru = JmenoBezSlozky(cfg.JmenoSouboru);
    const std::string cesta = cfg.AdresarArchivu + cfg.JmenoSouboru;
    std::error_code ec;
    const bool existuje = std::filesystem::exists(std::filesystem::symlink_status(cesta, ec));
    auto odpoved = FrontEnd::Odpoved::Prepsat;
    if (existuje) {
        odpoved = m_frontEnd.OtazkaPrepsani("Soubor " + cfg.JmenoSouboru + " již existuje.",
                                            "Opravdu ho chcete přepsat?");
        if (odpoved == FrontEnd::Odpoved::Ne) return VysledekStartu::Zruseno;
    }
    // An empty name part ("dir/"), a folder, a named pipe or a device of
    // that name cannot be an archive file; a link to a file can. A DBF
    // table takes records only of the layout its header gives.
    int chyba = 0;
    bool lze = !cfg.JmenoSouboru.empty();
    if (lze && existuje && !std::filesystem::is_regular_file(cesta, ec)) {
        lze = false;
        if (std::filesystem::is_directory(cesta, ec)) chyba = EISDIR;
    }
    if (lze) {
        chyba = ZkusVytvoritSoubor(cesta);
        lze = chyba == 0;
    }
    if (lze && odpoved == FrontEnd::Odpoved::Pripojit && JmenoTabulkyDBF(cfg.JmenoSouboru) &&
        !PoleDBFOdpovidaji(cesta, ArchivUlohy(cfg)))
        lze = false;
    if (!lze) {
        m_frontEnd.ZobrazStav(NelzeVytvorit("Nelze vytvořit soubor ", cesta, chyba));
        return VysledekStartu::Chyba;
    }
    if (existuje && odpoved == FrontEnd::Odpoved::Prepsat) priprava.prepsat = cesta;
    if (existuje && odpoved == FrontEnd::Odpoved::Pripojit && (cfg.Volby & VolbaIndex))
        priprava.pokracovatOd = PosledniIndexArchivu(cesta, cfg, m_regional);
    return VysledekStartu::Spusteno;
}

bool Mereni::OtevriRozhraniBehu(const TCFG& cfg, const TZarizeni& zarizeni) {
    m_maxCekani = MaxCekaniUlohy(cfg);
    m_kodRozhrani = 99;
    const std::optional<uint8_t> druh = KodRozhraniPodleJmena(cfg.Rozhrani);
    if (!druh) {
        m_frontEnd.ZobrazStav("Neznámý typ rozhraní");
        return false;
    }
    m_kodRozhrani = *druh;
    if (m_kodRozhrani == KodQX3870U) m_maxCekani = std::max(m_maxCekani, cfg.QX3870U_Timeout);
    m_maxCekani += 100;

    HNDL h = nullptr;
    std::string detail;
    try {
        if (OtevriRozhraniUlohy(cfg, zarizeni, m_regional, m_kodRozhrani, h, detail) != KodOK) {
            // The code with the device or library and the system's reason,
            // where the bare code's text would say only "neznámý chybový kód".
            m_frontEnd.ZobrazStav(detail);
            m_startSelhalNaRozhrani = true;
            return false;
        }
    } catch (const std::exception& chyba) {
        // The drivers return codes; should an open still raise, its own text
        // is shown and nothing is started.
        m_frontEnd.ZobrazStav(chyba.what());
        m_startSelhalNaRozhrani = true;
        return false;
    }
    m_hndl = h;
    m_rozhraniOtevreno = true;
    return true;
}

void Mereni::ZavriRozhraniBehu() {
    if (m_rozhraniOtevreno) {
        HNDL z = m_hndl;
        ZavriRozhrani(m_kodRozhrani, &z);
    }
    m_hndl = nullptr;
    m_rozhraniOtevreno = false;
}

void Mereni::PrevezmiArchiv(const TCFG& cfg, TArchivDat& archiv, const TPripravaArchivu& priprava) {
    PripravArchiv(archiv, cfg);
    archiv.Ulozeno = priprava.pokracovatOd;
    // Synced samples a power cut left in a hidden file of this archive: put
    // in place where nothing is in their way, else shown to the user; never
    // removed.
    m_nedokoncene.clear();
    for (const TNedokonceny& n : PrevezmiNedokoncene(archiv, priprava.prepsat)) {
        m_nedokoncene.push_back(n.prejmenovan
                                    ? "Soubor " + Uvozovky(n.cesta) + " obnoven z nedokončeného " +
                                          Uvozovky(n.docasny)
                                    : "Nedokončený soubor " + Uvozovky(n.docasny) +
                                          " obsahuje vzorků: " + std::to_string(n.vzorku));
        m_frontEnd.ZobrazStav(m_nedokoncene.back());
    }
    // Samples reach the disk in groups, one interval at the latest after
    // they were written (the program folder's "Synchronizace").
    m_synchronizace = std::make_unique<TSynchronizace>(m_synchronizace_ms);
    archiv.Synchronizace = m_synchronizace.get();
    m_archiv = &archiv;
}

void Mereni::SpustVlakna(TCFG& cfg, TPoleKanal& kanaly, TArchivDat& archiv) {
    m_stav.PocetVzorku.store(0);
    m_stav.PocetCyklu.store(0);
    m_stav.PocetZapsanych.store(0);
    m_stav.PocetChybZapisu.store(0);
    {
        std::lock_guard<std::mutex> l(m_stav.ZamekChybyZapisu);
        m_stav.PosledniChybaZapisu.clear();
    }
    m_frontEnd.ZobrazZapis(0, 0, "");
    m_frontEnd.ZobrazPocetCyklu(0);

    m_frontEnd.InitOknoMereni(kanaly, cfg.PocetKanalu);

    timeBeginPeriod(1);

    m_cfg = cfg;
    for (TOdberMereni* o : m_stav.Odbery)
        o->ZacatekBehu(m_cfg, m_cfg.PocetKanalu);
    m_komThread =
        std::make_unique<TKomThread>(m_cfg, m_kodRozhrani, m_hndl, kanaly, m_stav, m_frontEnd,
                                     m_regional, m_cteni ? m_cteni : CtiKanalDiag);
    m_fileThread =
        std::make_unique<TFileThread>(m_cfg, kanaly, archiv, m_stav, m_frontEnd, m_regional);
    m_bezi = true;
    m_komThread->Start();
    m_fileThread->Start();

    m_frontEnd.NastavBeh(true);
    m_frontEnd.ProcessEvents();
}

void Mereni::PridejOdber(TOdberMereni* o) {
    if (m_bezi || o == nullptr) return;
    if (std::find(m_stav.Odbery.begin(), m_stav.Odbery.end(), o) == m_stav.Odbery.end())
        m_stav.Odbery.push_back(o);
}

void Mereni::OdeberOdber(TOdberMereni* o) {
    if (m_bezi) return;
    std::erase(m_stav.Odbery, o);
}

void Mereni::Stop() {
    if (!m_bezi || m_konci) return;
    m_frontEnd.ZobrazStav("Probíhá ukončení měření ...");
    Ukonci(true);
}

void Mereni::NecekejNaModul() {
    if (m_konci) m_necekat = true;
}

void Mereni::DokonciArchiv() {
    if (!m_synchronizace) return;
    std::string chyba;
    for (const std::string& pricina : m_synchronizace->Dokonci()) {
        chyba = TextChybyZapisu(std::string(ChybaZapisu), pricina);
        std::lock_guard<std::mutex> l(m_stav.ZamekChybyZapisu);
        m_stav.PosledniChybaZapisu = chyba;
        m_stav.PocetChybZapisu.fetch_add(1);
    }
    if (!chyba.empty())
        m_frontEnd.ZobrazZapis(m_stav.PocetZapsanych.load(), m_stav.PocetChybZapisu.load(), chyba);
    if (m_archiv) m_archiv->Synchronizace = nullptr;
    m_synchronizace.reset();
    m_archiv = nullptr;
}

bool Mereni::CekaPresLimit() const {
    return m_konci && std::chrono::steady_clock::now() - m_zacatekCekani >
                          std::chrono::milliseconds(m_maxCekani);
}

void Mereni::Zavri() {
    m_frontEnd.ZobrazStav("Probíhá ukončení programu ...");
    if (m_bezi && !m_konci) Ukonci(false);
}

bool Mereni::Tik() {
    m_frontEnd.ZobrazPocetCyklu(m_stav.PocetCyklu.load());
    if (m_bezi && !m_konci && m_stav.CyklusDokoncen.load() && m_cfg.PocetMereni != 0 &&
        m_stav.PocetVzorku.load() >= uint32_t(m_cfg.PocetMereni)) {
        Stop();
        return true;
    }
    return false;
}

void Mereni::Ukonci(bool obnovOkno) {
    m_konci = true;
    if (m_komThread) m_komThread->Terminate();
    if (m_fileThread) m_fileThread->Terminate();

    // Wait for the polling thread to leave the bus, serving the front end's
    // events meanwhile: a worker may be waiting for its procedure to run on
    // the front end's thread. The interface is never closed under a
    // transaction: past MaxCekani the wait goes on and says each second how
    // long it has waited. Every driver bounds its transaction, but a legal
    // task can take minutes for one read, so the user may give up waiting
    // (NecekejNaModul).
    m_zacatekCekani = std::chrono::steady_clock::now();
    m_necekat = false;
    int64_t hlasenoSekund = 0;
    auto skoncilo = [](const std::unique_ptr<TKomThread>& t) { return !t || t->Skoncilo(); };
    while (m_stav.MereniBezi.load() || !skoncilo(m_komThread)) {
        std::this_thread::sleep_for(1ms);
        m_frontEnd.ProcessEvents();
        if (m_necekat) break;
        const auto ceka = std::chrono::steady_clock::now() - m_zacatekCekani;
        if (ceka > std::chrono::milliseconds(m_maxCekani)) {
            // whole seconds, rounded up: "1 s" from the first moment on
            const int64_t sekund =
                (std::chrono::duration_cast<std::chrono::milliseconds>(ceka).count() + 999) / 1000;
            if (sekund != hlasenoSekund) {
                m_frontEnd.ZobrazStav("Čekání na dokončení přenosu ... " + std::to_string(sekund) +
                                      " s");
                hlasenoSekund = sekund;
            }
        }
    }
    // The logging thread ends within a millisecond or after the archive
    // write under way; wait for it too, so that no write is cut short and
    // nothing touches the archive state after the run.
    while (m_fileThread && !m_fileThread->Skoncilo()) {
        std::this_thread::sleep_for(1ms);
        m_frontEnd.ProcessEvents();
    }
    if (m_necekat && !(!m_stav.MereniBezi.load() && skoncilo(m_komThread))) {
        // The polling thread is still inside its transaction: leave it, the
        // interface and the run's state as they are; the front end ends the
        // process. Should it return, a later stop finishes the run.
        m_necekat = false;
        m_konci = false;
        DokonciArchiv();
        m_frontEnd.UkonciBezCekani();
        return;
    }
    m_necekat = false;
    if (m_komThread) m_komThread->Join();
    if (m_fileThread) m_fileThread->Join();
    m_komThread.reset();
    m_fileThread.reset();
    DokonciArchiv();

    timeEndPeriod(1);

    ZavriRozhraniBehu();
    m_bezi = false;
    m_konci = false;
    for (TOdberMereni* o : m_stav.Odbery)
        o->KonecBehu();

    if (obnovOkno) {
        m_frontEnd.NastavBeh(false);
        m_frontEnd.ZobrazStav(TextKonceMereni(m_stav.PocetChybZapisu.load()));
    }
}
