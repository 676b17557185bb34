#pragma once
// Archive files of a measurement run: the run's archive state, the sample of
// all channels, the choice and rotation of the file each sample goes to, and
// the three writers (fixed-width text, CSV, dBASE III).
//
// Texts inside the program are UTF-8; the text and CSV writers store them in
// the task's archive code page (Windows-1250, or UTF-8 with a byte-order mark
// at the start of a CSV file), the DBF writer stores one byte per character
// in Windows-1250 always. Every writer opens and closes its file for each
// record, and a failed append leaves the file exactly as it was before the
// call.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "task/Regional.h"
#include "task/Uloha.h"

class TSynchronizace;

// The one error text of every archive writer.
inline constexpr std::string_view ChybaZapisu = "Chyba zápisu do souboru";

// One sample of all channels; entry k belongs to channel k, only entries
// 0..PocetKanalu-1 are filled and used.
struct TVzorek {
    // year (four digits), month, day, hour, minute, second, millisecond
    std::array<uint16_t, 7> DatumCas{};
    std::string Datum; // short date of the user's regional settings
    std::string Cas;   // "hh:nn:ss.zzz" with the regional time separator
    std::array<std::string, MaxKanalu + 1> Nazev;
    // reserved: no operation fills or reads them
    std::array<int32_t, MaxKanalu + 1> TypHodnoty{};
    std::array<uint32_t, MaxKanalu + 1> HodnotaI{};
    std::array<uint32_t, MaxKanalu + 1> HodnotaC{};
    std::array<double, MaxKanalu + 1> HodnotaR{};
    // value texts as the polling thread formed them
    std::array<std::string, MaxKanalu + 1> HodnotaS;
    std::array<uint8_t, MaxKanalu + 1> Desetiny{};
    std::array<uint8_t, MaxKanalu + 1> Status{};
};

// Indexes into TVzorek::DatumCas.
enum : int {
    DC_Rok = 0,
    DC_Mesic = 1,
    DC_Den = 2,
    DC_Hodina = 3,
    DC_Minuta = 4,
    DC_Sekunda = 5,
    DC_Milisekunda = 6,
};

// The archive state of a run.
struct TArchivDat {
    int32_t TypArchivu = 0;      // scheme 0..4: one file, cycle, hourly, daily, monthly
    std::string AdresarArchivu;  // folder, ending with "/"
    std::string JmenoSouboru;    // file name of scheme 0, without folder
    std::string JmenoAktualni;   // full path of the file the current sample goes to
    std::string PrefixSouboru;   // first part of the names of schemes 1..4
    int32_t TypSouboru = 0;      // schemes 1..4: 0 ".txt", 1 ".csv", 2 ".dbf"
    int32_t PocetSouboru = 0;    // files in the cycle of scheme 1
    int32_t PocetZaznamuS = 0;   // records per file in scheme 1
    int32_t CisloAktualni = 0;   // scheme 1: file number; 2..4: hour, day or month of the file
    int32_t ZaznamAktualni = 0;  // scheme 1: records already in the file in use
    uint32_t Volby = 0;          // archive contents bits (VolbaZahlavi ...)
    int32_t PocetKanalu = 0;     // channels in each sample
    int32_t KodovaniArchivu = 0; // text and CSV files: KodovaniArchivuCp1250 or ...Utf8
    uint32_t Ulozeno = 0;        // samples handed over in this run, the current one included
    TVzorek Vzorek;              // the sample being written
    // After a failed write: the file and the cause ("path: reason"), for a
    // report beside the one error text; empty after a write that succeeded.
    std::string PricinaChyby;
    // The run's way to the disk (archive/Synchronizace.h), set by the run
    // control for the run; without it nothing is synced (tests, benchmarks).
    TSynchronizace* Synchronizace = nullptr;
};

// Arms the state for a new run from the task's archive fields. The caller has
// made sure that AdresarArchivu ends with "/" and exists. Vzorek is kept.
void PripravArchiv(TArchivDat& a, const TCFG& cfg);

// Routes Vzorek to its file (rotating and deleting as the scheme asks) and
// appends it with the writer chosen by the file's extension. Returns an empty
// text on success, ChybaZapisu when the writer failed (PricinaChyby then
// says which file and why); a sync of the archive that failed since the last
// sample is reported the same way (it is tried again). The DBF header's date
// is today's local date; the second form takes it from the caller.
std::string ArchivujVzorek(TArchivDat& a);
std::string ArchivujVzorek(TArchivDat& a, const CivilTime& dnes);

// PrefixSouboru + "yymmdd_hhnnss" of the sample's DatumCas, e.g. QX_170305_070809.
std::string JmenoPodleCasu(const TArchivDat& a);

// Fills the sample's time stamp: DatumCas from t, Datum in the user's short
// date form, Cas as "hh:nn:ss.zzz" with the user's time separator.
void OznacVzorek(TVzorek& v, const CivilTime& t, const RegionalSettings& rs);

// The writers append Vzorek to JmenoAktualni; empty text on success,
// ChybaZapisu on any failure (the file is then left as it was).
std::string ZapisTXT(const TArchivDat& a);
std::string ZapisCSV(const TArchivDat& a);
std::string ZapisDBF(const TArchivDat& a);
std::string ZapisDBF(const TArchivDat& a, const CivilTime& dnes);

// The line layouts, without the CR LF, in the archive code page; used by the writers
// and by the benchmark that compares them with a plain append.
std::string RadekZahlaviTXT(const TArchivDat& a);
std::string RadekVzorkuTXT(const TArchivDat& a);
std::string RadekZahlaviCSV(const TArchivDat& a);
std::string RadekVzorkuCSV(const TArchivDat& a);

// Error word of the group of 32 channels starting at channel b: bit j is set
// when channel b+j exists and its Status is nonzero.
uint32_t ChyboveSlovo(const TArchivDat& a, int b);

// The single file of scheme 0 goes to the DBF writer: its name ends with
// ".dbf" in any case.
bool JmenoTabulkyDBF(std::string_view jmeno);
// An existing DBF table that a run of the task may append to: a dBASE III
// table whose fields are those the task gives (names, types, lengths and
// places; the decimals of a channel may differ, the values read the same).
// False for anything else, an unreadable file included.
bool PoleDBFOdpovidaji(const std::string& path, const TArchivDat& a);

// The DBF table of the current task: the header with its field descriptors
// and the 0x0D end mark (no records), and one record with its deletion flag.
std::string HlavickaDBF(const TArchivDat& a, const CivilTime& dnes, uint32_t pocetZaznamu);
std::string ZaznamDBF(const TArchivDat& a);
