#pragma once
// What the readers of the three formats share (inside the archive library
// only): a file's bytes, the reading's watcher and memory bound, and the
// columns of one file's reading. The text and CSV reader is in
// archive/CteniText.cpp, the DBF reader in archive/CteniDBF.cpp, the joining
// of a scheme's files in archive/Spojeni.cpp.
//
// What a file can make the reader hold is bounded by the file: a column is
// never longer than the samples the rest of the file has bytes for, and is
// cut to the rows read at the end. Running out of memory (the reading's own
// bound or the machine's) ends the file's reading as too big; it never ends
// the program.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/Cteni.h"
#include "archive/CteniPole.h"
#include "archive/TvarDBF.h"

namespace archiv_cteni {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Large blocks are asked to be backed by huge pages before they are first
// touched: filling tens of megabytes 4 KiB at a time costs more in page
// faults than the parsing does.
void VelkeStranky(void* p, size_t bajtu);

// Tells the watcher how far a file's reading has come, and keeps the
// reading within its memory.
struct THlaseni {
    TPostupCteni* postup = nullptr;
    uint64_t zacatek_B = 0; // the bytes of the files read before this one
    uint64_t drzeno_B = 0;  // what the reading holds besides the columns being sized
    // False when the reading is to stop.
    bool operator()(uint64_t bajtu) const {
        if (!postup) return true;
        postup->Precteno_B.store(zacatek_B + bajtu, std::memory_order_relaxed);
        return !postup->Zrusit.load(std::memory_order_relaxed);
    }
    // Holding `bajtu` more passing the bound ends the reading as a failed
    // allocation would: one way out for both.
    void Pamet(uint64_t bajtu) const;
};

// A file's bytes, read with one large read (not mapped: the logger may cut a
// file back after a failed append while it is being read, and a mapping
// would then fault), with a zero after them.
struct TObsah {
    std::unique_ptr<char[]> data;
    size_t velikost = 0;        // bytes read
    size_t velikostSouboru = 0; // bytes the file had
    int64_t zmeneno_ns = 0;
    bool ok = false;
};

// The file's first `nejvic` bytes (all of it by default).
TObsah Nacti(const std::string& cesta, const THlaseni& hlaseni, size_t nejvic = SIZE_MAX);
// `bajtu` bytes from offset `od` of an open file; fewer when it is shorter.
// False when a read failed.
bool CtiCast(int fd, uint64_t od, size_t bajtu, std::string& cil);

// Closes a descriptor also when the memory runs out on the way.
struct TZavri {
    const int fd;
    explicit TZavri(int f) : fd(f) {}
    TZavri(const TZavri&) = delete;
    TZavri& operator=(const TZavri&) = delete;
    ~TZavri();
};

std::string_view Orez(std::string_view s);
// The extension in lower case with its dot; empty when the name has none.
std::string Pripona(const std::string& cesta);

void PridejVynechani(TDataArchivu& d, DruhVynechani druh, const std::string& soubor, uint64_t radek,
                     uint64_t pocet = 1, uint64_t udaj = 0);

// "Chyba0-31" of the text files, "ERR0_31" of DBF tables.
bool JeChybovySloupec(const std::string& jmeno);

enum class Role : uint8_t { Nic, Index, Datum, Cas, Chyba, Kanal };

struct TSloupec {
    Role role = Role::Nic;
    uint16_t poradi = 0; // Chyba: the group; Kanal: the channel's place among the file's channels
    uint32_t kanal = 0;  // Kanal: the column in TDataArchivu::Kanaly
};

// Everything one file's reading keeps between lines: the layout of the file
// (what each column of a text or field of a DBF record holds) and the
// columns it fills.
class Ctenar {
  public:
    Ctenar(TDataArchivu& d, const RegionalSettings& rs, std::string soubor, const THlaseni& hlaseni)
        : m_d(d), m_tvar(TvarDatumu(rs)), m_soubor(std::move(soubor)), m_hlaseni(hlaseni) {}

    // Room for `radku` rows in every column.
    void Kapacita(size_t radku);

    // Room for the samples the rest of the file can hold in this layout: no
    // more than its lines, and no more than its bytes make lines of this
    // many fields (each field takes at least its separator or line end).
    void Odhadni(size_t radku, size_t bajtu) {
        Kapacita(m_radek + std::min(radku, bajtu / std::max<size_t>(1, m_sloupce.size())));
    }

    // A layout of more channels than a task has: no archive of this program.
    bool Odmitnuto() const { return m_odmitnuto; }

    // The columns from header names (UTF-8, trimmed), in file order. False
    // for a header that would bring the channels over a task's count: the
    // file's first header refuses the file, a later one is a damaged line
    // and the layout stays.
    bool RozlozeniZeJmen(const std::vector<std::string>& jmena);

    // The columns from the archive contents bits and a channel count.
    void RozlozeniZVoleb(uint32_t volby, int kanalu, int prvniKanal = 0);

    size_t PocetSloupcu() const { return m_sloupce.size(); }
    // Fields right-aligned in a fixed width (DBF): where each column's field
    // starts in a record and how wide it is, in the order of the layout.
    void PevnaPole(std::vector<std::pair<size_t, size_t>> pole);
    const std::vector<std::string>& JmenaHlavicky() const { return m_jmenaHlavicky; }
    bool MaRozlozeni() const { return !m_sloupce.empty(); }

    // One sample from its `pocetPoli` fields; false (and nothing kept) when
    // the fields do not fit the layout.
    bool Radek(size_t pocetPoli, const std::string_view* pole);

    // One record of fixed-width fields in the writers' own forms, read where
    // the fields stand; a record with any field in another form (a comma, an
    // exponent, INF, a stray character) takes the general way above.
    bool RadekPevny(const char* z);

    // Ends the file: the columns cut to the rows read, the axis repaired.
    void Konec();

    size_t Radku() const { return m_radek; }

  private:
    void Pridej(int64_t dny, double cas, uint64_t index);
    void Cile();
    void Rychle();
    void Hotovo();
    uint32_t Kanal(const std::string& jmeno, int vyskyt);
    bool DatumPevne(const char* p, size_t delka, int64_t& dny);
    bool Datum(std::string_view p, int64_t& dny);

    TDataArchivu& m_d;
    TTvarDatumu m_tvar;
    std::string m_soubor;
    THlaseni m_hlaseni;
    bool m_odmitnuto = false;
    std::vector<TSloupec> m_sloupce;
    std::vector<std::string> m_jmenaHlavicky;
    std::map<std::pair<std::string, int>, uint32_t> m_kanaly;
    std::vector<uint32_t> m_slova;
    size_t m_radek = 0;
    size_t m_kapacita = 0;
    bool m_maIndex = false, m_maDatum = false, m_maCas = false;
    bool m_osaUrcena = false;
    bool m_osaPorusena = false;
    bool m_vpravo = false;
    std::vector<std::pair<size_t, size_t>> m_pevna; // fixed-width fields: start, width
    std::vector<std::string_view> m_polePevna;      // their views, for the general way
    bool m_rychle = false;
    std::vector<TTvarCisla> m_tvary; // the shape of each fixed-width field's last number
    size_t m_bezDesetin = 0;         // channels of the layout whose decimals are not known yet
    uint64_t m_datumSlova[2] = {0, 0};
    bool m_datumSlovy = false, m_datumSlovyOk = false;
    int64_t m_datumSlovyDny = 0;
    size_t m_skupin = 0;               // error-word columns of the layout
    std::vector<uint32_t> m_kanalPole; // the column of each channel field, in file order
    std::vector<double*> m_cile;       // each column's values, by column
    std::vector<double*> m_cilePoli;   // the fixed-width way: by channel field
    std::vector<uint32_t> m_mimo;      // columns the layout has no field for
    double m_posunIndexu = 0;
    std::string m_posledniDatum;
    int64_t m_posledniDny = 0;
    bool m_posledniDatumOk = false;
};

// The readers of each format; false when the file is refused (not of the
// format, or more channels than a task has).
bool CtiText(TDataArchivu& d, const TObsah& o, const std::string& cesta, const RegionalSettings& rs,
             const TNapovedaArchivu* napoveda, const THlaseni& hlaseni);
// `hlava` holds the table's first bytes, its whole header among them; the
// records are read from the file as they go.
bool CtiDBF(TDataArchivu& d, const TObsah& hlava, const std::string& cesta,
            const RegionalSettings& rs, const THlaseni& hlaseni);
bool VypadaJakoDBF(const TObsah& o);

// The index of the last sample (TDataArchivu::PosledniIndex) read from the
// file's head and its end only, in blocks of kBlokKonce_B; the DBF form gives
// nothing when the file is no table, the text form 0 when it is refused.
// `hlava` as for the readers above.
inline constexpr size_t kBlokKonce_B = tvar_dbf::Blok_B;
uint64_t PosledniIndexTextu(const TObsah& hlava, const std::string& cesta,
                            const RegionalSettings& rs, const TNapovedaArchivu* napoveda);
std::optional<uint64_t> PosledniIndexDBF(const TObsah& hlava, const std::string& cesta,
                                         const RegionalSettings& rs);

// Rows put in the order of their X (a clock set back, a file of another
// day appended); stable, so equal times keep their order.
void SeradRadky(TDataArchivu& d);

// The record of a file that gave nothing, and why.
TDataArchivu Nic(const std::string& cesta, DruhVynechani proc);

// One file read whole; a reading that ran out of memory gives Nic(...,
// PrilisVelky), having let go whatever of the file was read.
TDataArchivu CtiJeden(const std::string& cesta, const RegionalSettings& rs,
                      const TNapovedaArchivu* napoveda, int64_t* zmeneno_ns,
                      const THlaseni& hlaseni);

uint64_t VelikostSouboru(const std::string& cesta);

} // namespace archiv_cteni
