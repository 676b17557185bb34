#pragma once
// The archive's way to the disk during a run: group commit on a sync thread
// of its own, so that the logging thread never waits for a slow disk (an SD
// card on a small board); a slow disk delays syncs, never samples.
//
// What a power cut may cost, and what it never leaves behind:
// - A new file appears under its name only with its first sample on the
//   disk: it is written under a hidden temporary name in the same folder,
//   synced, renamed into place, and the folder is synced. That round comes
//   at once, not after the interval, so a reader finds the file moments
//   after its first sample.
// - Samples appended to a file reach the disk at the latest one interval
//   after they were written; several samples share one sync.
// - A DBF record appended in place starts with the end mark until its data
//   is synced; then the sync thread writes its deletion flag, and the
//   header's count once the flags are synced. A header never counts, and a
//   reader that reads to the end mark never meets, a record not wholly on
//   the disk.
// - A sync that fails may have cost every byte written to that file since
//   its last good sync, although a later sync returns 0 (Linux may mark the
//   pages clean and drop them). The table keeps those bytes (at most an
//   interval's) and writes them again before the file's next sync; it never
//   renames a temporary file or raises a DBF count over them. When they
//   cannot be written again the file is reported damaged, with the samples
//   lost, every round until the run ends.
// - A rename into place never replaces a file that appeared meanwhile, and a
//   folder sync that fails is tried again in the next round.
// The writers' file steps (archive/Soubor.*) hand every file they touch to
// this table; between runs nothing is left in it.
//
// Threads: the logging thread calls the file steps; the sync thread does the
// syncs, renames, DBF flags and counts. One lock guards the table and is
// never held across a sync. What a failed sync cost is written again by the
// sync thread, or by the logging thread before its next append to that
// file, never by both at once; an append may wait for such a write, never
// for a sync. What an append hands over is copied into a block the sync
// thread touched beforehand and that is reused after each good sync, so an
// append costs no fresh page; it is written again from there, not copied.
// Dokonci is for the run control once the logging thread has ended.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TSynchronizace {
  public:
    // `interval_ms`: the longest a written sample waits for its sync; 0 syncs
    // at once after each sample (still several samples per sync when the disk
    // is slower than the samples). Without `vlastniVlakno` nothing happens on
    // its own: the owner calls Kolo (tests that need every step in order).
    explicit TSynchronizace(int32_t interval_ms, bool vlastniVlakno = true);
    // Syncs what is left (Dokonci) and ends the thread.
    ~TSynchronizace();
    TSynchronizace(const TSynchronizace&) = delete;
    TSynchronizace& operator=(const TSynchronizace&) = delete;

    int32_t Interval_ms() const { return m_interval_ms; }

    // --- the file steps, on the logging thread ----------------------------

    // What this run knows of a file it has written: it needs no check for a
    // torn end; a DBF table holds `zaznamu` records.
    struct TZnamy {
        bool znamy = false;
        uint32_t zaznamu = 0;
        long long konec = -1; // the file's length as this run left it
        // DBF: where its records start and how long each is (0: not known)
        long long delkaHlavicky = 0, delkaZaznamu = 0;
    };
    // Opens an archive file for an append: a file of this run that is not
    // yet in place is opened through its temporary name. -1 with errno as
    // archiv_detail::OtevriSoubor gives it (ENOENT: no such file).
    int Otevri(const std::string& cesta, int flags, TZnamy& znamy);
    // A new file with its first contents, put in place by the sync thread.
    // False when it could not be written (nothing is left behind then);
    // *existuje when a file of that name exists already.
    bool Vytvor(const std::string& cesta, std::string_view obsah, bool dbf, uint32_t zaznamu,
                const std::array<char, 3>& datum, bool* existuje);
    // After an append through `fd` (opened by Otevri): the table takes the
    // descriptor (and closes it when done). `data` went to offset `od` and
    // ends the file. For a DBF table the records it now holds and the date
    // of the append, for its header.
    void PoZapisu(const std::string& cesta, int fd, long long od, std::string_view data, bool dbf,
                  uint32_t zaznamu, const std::array<char, 3>& datum);
    // After an append through a descriptor of Otevri that failed (the file
    // is as it was; the caller closes the descriptor).
    void BezZapisu(const std::string& cesta);
    // Removes a file (the oldest of a cycle), also one not yet in place.
    // False with errno when the removal failed.
    bool Smaz(const std::string& cesta);
    // The syncs that failed since the last look: "path: reason" each. They
    // are tried again in the next round; a file whose data could not be
    // written again is reported in every round.
    std::vector<std::string> VezmiChyby();

    // --- the run control, and tests --------------------------------------

    // One round: every file with unsynced data or an unwritten count.
    void Kolo();
    // Rounds until everything is on the disk and in place (or the disk
    // keeps failing); the failures, as VezmiChyby gives them.
    std::vector<std::string> Dokonci();
    // Files in the table (tests).
    size_t Souboru();

    // Appends a failed sync may have cost, beyond which the table no longer
    // keeps the bytes to write again (a disk that fails for long).
    static constexpr size_t LimitPrepisu = 64u << 20;
    // The kept bytes are held in blocks of this size.
    static constexpr size_t kBlok = 2u << 20;

  private:
    struct TSoubor;
    struct TPrace;
    void Vlakno();
    void Chyba(const std::string& cesta, const char* krok, int chyba);
    void Chyba(const std::string& cesta, const std::string& text);
    // Writes again what a failed sync may have cost; false when it could not
    // (the file is then damaged), or when the logging thread is on the file
    // (*pozdeji: the next round does it). `zeZapisu`: called by the logging
    // thread before its append.
    bool Prepis(TSoubor& s, bool* pozdeji, bool zeZapisu = false);
    bool SynchronizujDocasny(TPrace& p, std::vector<std::string>& slozky);
    // Under m_zamek: a block for kept bytes (null without memory), and one
    // given back for reuse.
    char* VezmiBlok();
    void VratBlok(char* b);
    void SynchronizujNaMiste(TPrace& p);

    const int32_t m_interval_ms;
    std::mutex m_zamek; // the table, the errors and the wake-up
    std::mutex m_kolo;  // one round at a time
    std::condition_variable m_probud;
    // The file the logging thread appends to (between Otevri and PoZapisu
    // or BezZapisu), and the file the sync thread writes again: never the
    // same one at once.
    std::string m_pise, m_prepisovany;
    std::condition_variable m_prepsano;
    std::map<std::string, std::shared_ptr<TSoubor>> m_soubory; // by final path
    // Files of this run that left the table wholly on the disk: their ends
    // need no look again.
    std::map<std::string, TZnamy> m_zname;
    std::vector<std::string> m_chyby;
    bool m_prace = false; // written since the last round began
    bool m_novy = false;  // a new file waits to be put in place
    std::chrono::steady_clock::time_point m_prvniZapis;
    bool m_konec = false;
    uint64_t m_poradi = 0; // names of temporary files
    // Spare blocks for the kept bytes, touched by the sync thread; it readies
    // the next one when the logging thread took the last (m_dalsiBlok).
    static constexpr size_t kNahradnichBloku = 2;
    std::vector<char*> m_bloky;
    bool m_dalsiBlok = false;
    std::thread m_vlakno;
};

// From a temporary file's name (no folder): the file it was to become, and
// the process that wrote it. False for any other name.
bool RozeberDocasne(const std::string& jmeno, std::string* cil, long* pid);
