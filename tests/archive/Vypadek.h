#pragma once
// Power cuts at any instant: a recorder of the core's file calls and a model
// that builds, from the record, the states a file system may be left in.
//
// The recorder takes the place of the core's table of file calls
// (task/Soubory.h) and notes every step that changes a file below one
// folder: creations, writes with their offsets, truncations, syncs of files
// and folders, renames and deletions, each after the system has carried it
// out.
//
// The model follows ext4 in its default ordered mode, as POSIX allows it:
// - A file's contents at its last completed sync (fsync, fdatasync) are on
//   the disk. Of its later writes any subset may be, each cut at a 512-byte
//   boundary (a sector); writes over its existing bytes land or not, sector
//   by sector, in any combination. Beyond the file's synced size the file
//   either ends at the first byte never written (ext4), or a later write
//   persists while an earlier one does not and the gap reads as zeros
//   (holes, as XFS and f2fs allow).
// - A sync that fails (the recorder fails the syncs of files while told to,
//   as a full or worn disk does) may have dropped every write since the
//   file's last good sync: they read as zeros from then on, and a later sync
//   that returns 0 puts those zeros on the disk. The recorder zeroes them in
//   the real file too, so the program sees what Linux would show it.
// - Creations, renames and deletions reach the disk in the order they were
//   made (the journal), all of them up to the last sync of any file or
//   folder, and any number after it; independently of the data of the
//   files they name, so a rename may be on the disk before its data.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "task/Soubory.h"

namespace vypadek {

struct TUdalost {
    enum Druh {
        Vytvoreni,
        Zapis,
        Zkraceni,
        Synchronizace,
        SynchronizaceSlozky,
        Prejmenovani,
        Smazani,
        SelhanaSynchronizace
    };
    Druh druh;
    int inode = -1; // Vytvoreni, Zapis, Zkraceni, Synchronizace, SelhanaSynchronizace
    std::string cesta{},
        cil{};             // Vytvoreni, Prejmenovani (cesta -> cil), Smazani, SynchronizaceSlozky
    uint64_t offset = 0;   // Zapis
    std::string data{};    // Zapis
    uint64_t velikost = 0; // Zkraceni
};

// A state of the folder: every file's path (below the folder) and contents.
using TStav = std::map<std::string, std::string>;

// Records the core's file calls below `koren` while it lives. One at a time.
class Zaznamnik {
  public:
    explicit Zaznamnik(const std::string& koren);
    ~Zaznamnik();
    Zaznamnik(const Zaznamnik&) = delete;
    Zaznamnik& operator=(const Zaznamnik&) = delete;

    // The folder's files when recording began (all of them on the disk).
    const TStav& Pocatek() const { return m_pocatek; }
    const std::map<std::string, int>& PocatecniInody() const { return m_pocatecniInody; }
    std::vector<TUdalost> Udalosti() const {
        std::lock_guard<std::mutex> l(m_zamek);
        return m_udalosti;
    }
    // Marks the moment (the number of events so far), for the scenario's own use.
    size_t Pocet() const {
        std::lock_guard<std::mutex> l(m_zamek);
        return m_udalosti.size();
    }
    // While set, every sync of a file fails with EIO and drops the file's
    // writes since its last good sync; syncs of folders still succeed.
    void SelhatSynchronizace(bool selhat) {
        std::lock_guard<std::mutex> l(m_zamek);
        m_selhat = selhat;
    }

  private:
    struct TPopisovac {
        int inode = -1;         // -1: a folder
        std::string slozka;     // for a folder
        bool pripojeni = false; // O_APPEND
    };
    static int Open(const char* path, int flags, mode_t mode);
    static int Mkostemp(char* vzor, int flags);
    static int Close(int fd);
    static ssize_t Write(int fd, const void* data, size_t size);
    static ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset);
    static int Ftruncate(int fd, off_t size);
    static int Fsync(int fd);
    static int Fdatasync(int fd);
    static int Rename(const char* from, const char* to);
    static int RenameNoreplace(const char* from, const char* to);
    int Prejmenuj(int r, const char* from, const char* to);
    static int Unlink(const char* path);

    // Path below the folder, or empty when outside it.
    std::string Relativni(const std::string& cesta) const;
    int NovyInode(const struct stat& st);
    void Pridej(TUdalost u);
    void SyncFd(int fd);
    int Synchronizuj(int fd, int (*volani)(int));

    std::string m_koren;
    TStav m_pocatek;
    std::map<std::string, int> m_pocatecniInody;
    mutable std::mutex m_zamek;
    std::vector<TUdalost> m_udalosti;
    std::map<int, TPopisovac> m_fd;
    std::map<std::pair<dev_t, ino_t>, int> m_inody;
    int m_dalsiInode = 0;
    bool m_selhat = false;
    // Per inode: the ranges written since its last good sync.
    std::map<int, std::vector<std::pair<uint64_t, uint64_t>>> m_nesynchronizovano;
    TVolaniSouboru m_tabulka{};
    static Zaznamnik* s_aktivni;
};

// The crash states of a record.
class Model {
  public:
    Model(const TStav& pocatek, const std::map<std::string, int>& inody,
          std::vector<TUdalost> udalosti);

    // The states a power cut after the first `n` events may leave; each
    // distinct state once. Large families are sampled (with `rng`); at most
    // about `limit` states for one instant.
    void Stavy(size_t n, std::mt19937& rng, size_t limit,
               const std::function<void(const TStav&)>& stav) const;

    // The contents of every file after the first `n` events, as the program
    // saw them (nothing lost).
    TStav Uplny(size_t n) const;
    // The contents of every file at its last completed sync before the
    // first `n` events (what no power cut after them can take).
    TStav Trvaly(size_t n) const;

  private:
    struct TUsek { // one piece of a pending change, within one sector
        bool zkraceni = false;
        uint64_t offset = 0;
        std::string data;
        uint64_t velikost = 0; // zkraceni
    };
    struct TInode {
        std::string soucasny, trvaly; // now, and as last synced
        std::vector<TUsek> useky;     // pending since the last sync, in order
    };
    struct TPrehrani {
        std::map<int, TInode> inody;
        std::map<std::string, int> jmena;    // now
        std::vector<TUdalost> jmenneOperace; // creations, renames, deletions so far
        size_t trvalychJmennych = 0;         // how many of them are on the disk for sure
    };
    TPrehrani Prehraj(size_t n) const;
    // The possible contents of one file.
    std::vector<std::string> Varianty(const TInode& i, std::mt19937& rng, size_t limit) const;
    static std::string Obsah(const TInode& i, const std::vector<bool>& vybrane, bool diry);

    TStav m_pocatek;
    std::map<std::string, int> m_inody;
    std::vector<TUdalost> m_udalosti;
};

} // namespace vypadek
