#include "archive/Synchronizace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "archive/Soubor.h"
#include "archive/TvarDBF.h"
#include "task/Soubory.h"

using namespace std::chrono_literals;

// One file of this run that may still need the disk.
struct TSynchronizace::TSoubor {
    std::string cesta;   // its name
    std::string docasna; // its temporary name until it is in place
    int fd = -1;         // read and write; closed with the entry
    bool dbf = false;
    uint32_t zaznamu = 0;        // DBF: records written
    std::array<char, 3> datum{}; // DBF: date of the last append
    uint32_t vHlavicce = 0;      // DBF: records the header was last given
    bool hlavickaNaDisku = true; // that count has been synced
    // DBF: where records start and how long each is; the records below
    // `oznaceno` have their deletion flags on the disk, those below
    // `oznacenoZapsano` have them written.
    long long delkaHlavicky = 0, delkaZaznamu = 0;
    uint32_t oznaceno = 0, oznacenoZapsano = 0;
    uint64_t verze = 0;           // appends so far
    uint64_t synchronizovano = 0; // appends covered by the last sync
    long long konec = -1;         // the file's length as this run left it
    // What was written since the last good sync, in order, each piece ending
    // the file: a failed sync may have cost any of it. The bytes lie one
    // after another in `bloky`, from `hlava` in the first; the blocks are the
    // table's spare ones, touched before the logging thread needs them and
    // reused after each sync: a fresh page costs a fault per 4 KiB, which on
    // some machines is more than the sample's write.
    struct TKus {
        uint64_t verze;
        long long od;
        size_t delka;
    };
    std::vector<TKus> kusy;
    std::deque<char*> bloky;
    size_t hlava = 0;          // where the first piece starts in bloky.front()
    size_t bajtu = 0;          // in kusy
    uint64_t chybiDo = 0;      // pieces of appends up to this one were not kept
    bool prepsat = false;      // a sync failed: kusy go to the disk again first
    bool slozkaNaDisku = true; // put in place; the folder's sync is still due
    std::string poskozeni;     // why the bytes could not be written again

    ~TSoubor() {
        if (fd >= 0) VolaniSouboru().close(fd);
        for (char* b : bloky)
            std::free(b);
    }
    bool Hotovo() const {
        return docasna.empty() && synchronizovano == verze && hlavickaNaDisku && slozkaNaDisku &&
               !prepsat;
    }
    // Under the table's lock, like the two after it.
    void Pridej(long long od, std::string_view data, TSynchronizace& t) {
        konec = od + static_cast<long long>(data.size());
        // Too much for memory while the disk keeps failing (or no memory
        // at all): what a failed sync cost can no longer be written again.
        if (bajtu + data.size() > LimitPrepisu || !Uloz(data, t)) {
            chybiDo = verze;
            Zahod(t);
            return;
        }
        kusy.push_back({verze, od, data.size()});
        bajtu += data.size();
    }
    // After a good sync that covered the appends up to `v`.
    void Synchronizovano(uint64_t v, TSynchronizace& t) {
        synchronizovano = v;
        size_t k = 0, pryc = 0;
        while (k < kusy.size() && kusy[k].verze <= v)
            pryc += kusy[k++].delka;
        kusy.erase(kusy.begin(), kusy.begin() + static_cast<long>(k));
        bajtu -= pryc;
        hlava = bajtu == 0 ? bloky.size() * kBlok : hlava + pryc;
        for (; hlava >= kBlok && !bloky.empty(); hlava -= kBlok) {
            t.VratBlok(bloky.front());
            bloky.pop_front();
        }
        if (bajtu == 0) hlava = 0;
    }
    void Zahod(TSynchronizace& t) {
        for (char* b : bloky)
            t.VratBlok(b);
        bloky.clear();
        kusy.clear();
        hlava = bajtu = 0;
    }
    // Outside the lock, by the one thread that writes this file again
    // (nothing else changes kusy meanwhile): each piece where it went.
    bool ZapisZnovu(int f) const {
        size_t kde = hlava;
        for (const TKus& k : kusy)
            for (size_t i = 0; i < k.delka;) {
                const size_t o = kde % kBlok;
                const size_t n = std::min(k.delka - i, kBlok - o);
                if (!archiv_detail::ZapisVseNa(f, bloky[kde / kBlok] + o, n,
                                               k.od + static_cast<long long>(i)))
                    return false;
                i += n;
                kde += n;
            }
        return true;
    }

  private:
    bool Uloz(std::string_view data, TSynchronizace& t) {
        size_t kde = hlava + bajtu;
        for (size_t i = 0; i < data.size();) {
            if (kde / kBlok == bloky.size()) {
                char* b = t.VezmiBlok();
                if (b == nullptr) return false;
                bloky.push_back(b);
            }
            const size_t o = kde % kBlok;
            const size_t n = std::min(data.size() - i, kBlok - o);
            std::memcpy(bloky[kde / kBlok] + o, data.data() + i, n);
            i += n;
            kde += n;
        }
        return true;
    }
};

// A block for kept bytes, on a boundary of its size so that it can be one
// huge page (one fault where there would be 512), touched whole: whoever
// takes it copies without a fault. Null without memory.
static char* NovyBlok() {
    char* b = static_cast<char*>(std::aligned_alloc(TSynchronizace::kBlok, TSynchronizace::kBlok));
    if (b == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
    ::madvise(b, TSynchronizace::kBlok, MADV_HUGEPAGE);
#endif
    for (size_t i = 0; i < TSynchronizace::kBlok; i += 4096)
        b[i] = 0;
    return b;
}

char* TSynchronizace::VezmiBlok() {
    char* b;
    if (!m_bloky.empty()) {
        b = m_bloky.back();
        m_bloky.pop_back();
    } else {
        b = NovyBlok(); // none ready: made here, once
    }
    // The sync thread readies the next one before it is needed.
    if (m_bloky.empty()) m_dalsiBlok = true;
    return b;
}

void TSynchronizace::VratBlok(char* b) {
    m_bloky.push_back(b);
}

namespace {
// A record this program writes is in use: its deletion flag is a space.
constexpr char kZnackaZaznamu = tvar_dbf::Platny;
} // namespace

// DBF: the deletion flags of records [od, do_), written once the records'
// data is on the disk (or with it, in a file not yet in place). False with
// errno when a write failed.
static bool OznacZaznamy(int fd, long long delkaHlavicky, long long delkaZaznamu, uint32_t od,
                         uint32_t do_) {
    for (uint32_t k = od; k < do_; ++k)
        if (!archiv_detail::ZapisVseNa(fd, &kZnackaZaznamu, 1,
                                       delkaHlavicky + static_cast<long long>(k) * delkaZaznamu))
            return false;
    return true;
}

// DBF: the header's date and count.
static bool Spocitej(int fd, const std::array<char, 3>& datum, uint32_t pocet) {
    const auto b = archiv_detail::DatumAPocetDBF(datum, pocet);
    return archiv_detail::ZapisVseNa(fd, b.data(), b.size(), 1);
}

struct TSynchronizace::TPrace {
    std::shared_ptr<TSoubor> s;
    uint64_t verze;
    uint32_t zaznamu;
    std::array<char, 3> datum;
    bool docasna;
};

namespace {

// Retries a call interrupted by a signal.
template <class F> int BezPreruseni(F f) {
    int r;
    do {
        r = f();
    } while (r != 0 && errno == EINTR);
    return r;
}

std::string Slozka(const std::string& cesta) {
    const size_t p = cesta.find_last_of('/');
    return p == std::string::npos ? std::string(".") : cesta.substr(0, p + 1);
}

// The hidden name a new file is written under until it is in place.
constexpr std::string_view kNovy = ".novy";
std::string JmenoDocasne(const std::string& cesta, uint64_t n) {
    const size_t lomitko = cesta.find_last_of('/');
    return cesta.substr(0, lomitko + 1) + "." + cesta.substr(lomitko + 1) + std::string(kNovy) +
           std::to_string(::getpid()) + "-" + std::to_string(n);
}

} // namespace

bool RozeberDocasne(const std::string& jmeno, std::string* cil, long* pid) {
    const size_t p = jmeno.rfind(kNovy);
    if (jmeno.size() < 2 || jmeno[0] != '.' || p == std::string::npos || p < 2) return false;
    const std::string zbytek = jmeno.substr(p + kNovy.size());
    const size_t pomlcka = zbytek.find('-');
    if (pomlcka == 0 || pomlcka == std::string::npos || pomlcka + 1 == zbytek.size() ||
        zbytek.find_first_not_of("0123456789-") != std::string::npos ||
        zbytek.find('-', pomlcka + 1) != std::string::npos)
        return false;
    *cil = jmeno.substr(1, p - 1);
    *pid = std::strtol(zbytek.c_str(), nullptr, 10);
    return true;
}

TSynchronizace::TSynchronizace(int32_t interval_ms, bool vlastniVlakno)
    : m_interval_ms(interval_ms < 0 ? 0 : interval_ms) {
    // The thread readies the first block for the first file.
    m_dalsiBlok = vlastniVlakno;
    if (vlastniVlakno) m_vlakno = std::thread([this] { Vlakno(); });
}

TSynchronizace::~TSynchronizace() {
    Dokonci();
    {
        std::lock_guard<std::mutex> l(m_zamek);
        m_konec = true;
    }
    m_probud.notify_all();
    if (m_vlakno.joinable()) m_vlakno.join();
    for (char* b : m_bloky)
        std::free(b);
}

int TSynchronizace::Otevri(const std::string& cesta, int flags, TZnamy& znamy) {
    // The file is opened outside the lock, so that a sync round never holds
    // up a sample; a temporary name the sync thread renamed meanwhile is
    // looked up again (it is then in place under its own name).
    for (int pokus = 0;; ++pokus) {
        znamy = {};
        std::string jmeno = cesta;
        std::shared_ptr<TSoubor> prepsat;
        {
            // While the sync thread writes the file again, the append waits
            // for that write (never for a sync).
            std::unique_lock<std::mutex> l(m_zamek);
            m_prepsano.wait(l, [&] { return m_prepisovany != cesta; });
            m_pise = cesta;
            auto it = m_soubory.find(cesta);
            if (it != m_soubory.end()) {
                znamy = {true, it->second->zaznamu, it->second->konec, it->second->delkaHlavicky,
                         it->second->delkaZaznamu};
                if (!it->second->docasna.empty()) jmeno = it->second->docasna;
                if (it->second->prepsat) prepsat = it->second;
            } else if (auto z = m_zname.find(cesta); z != m_zname.end()) {
                znamy = z->second;
            }
        }
        // A sync of this file failed since its last append: what it may
        // have cost goes back first, so that this append finds the file
        // whole (a DBF header read back as zeros would refuse it). Failing
        // that, the sync thread tells it.
        if (prepsat) {
            bool pozdeji;
            Prepis(*prepsat, &pozdeji, true);
            prepsat.reset();
        }
        int fd = archiv_detail::OtevriSoubor(jmeno, flags);
        // Renamed into place between the look-up and the open: the sync
        // thread clears the temporary name only after the rename, so a
        // second look-up may still give it; the file is under its own name.
        if (fd < 0 && errno == ENOENT && jmeno != cesta)
            fd = archiv_detail::OtevriSoubor(cesta, flags);
        if (fd >= 0 || errno != ENOENT || jmeno == cesta || pokus > 0) {
            if (fd < 0) {
                const int e = errno;
                BezZapisu(cesta);
                errno = e;
            }
            return fd;
        }
    }
}

void TSynchronizace::BezZapisu(const std::string& cesta) {
    std::lock_guard<std::mutex> l(m_zamek);
    if (m_pise == cesta) m_pise.clear();
}

bool TSynchronizace::Vytvor(const std::string& cesta, std::string_view obsah, bool dbf,
                            uint32_t zaznamu, const std::array<char, 3>& datum, bool* existuje) {
    if (existuje) *existuje = false;
    if (::access(cesta.c_str(), F_OK) == 0) {
        if (existuje) *existuje = true;
        archiv_detail::ZapamatujChybu(EEXIST);
        return false;
    }
    // A hidden name beside the file: made new, with the permissions a new
    // file of that name would get.
    std::string docasna;
    int fd = -1;
    for (int pokus = 0; fd < 0 && pokus < 100; ++pokus) {
        uint64_t n;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            n = ++m_poradi;
        }
        docasna = JmenoDocasne(cesta, n);
        do {
            fd = VolaniSouboru().open(docasna.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        archiv_detail::ZapamatujChybu(errno);
        return false;
    }
    if (!archiv_detail::ZapisVse(fd, obsah.data(), obsah.size())) {
        VolaniSouboru().close(fd);
        VolaniSouboru().unlink(docasna.c_str());
        return false;
    }
    auto s = std::make_shared<TSoubor>();
    s->cesta = cesta;
    s->docasna = docasna;
    s->fd = fd;
    s->dbf = dbf;
    s->zaznamu = zaznamu;
    s->datum = datum;
    s->vHlavicce = zaznamu; // the contents carry their count and flags
    s->oznaceno = s->oznacenoZapsano = zaznamu;
    if (dbf && obsah.size() >= 12) {
        auto le16 = [&](size_t i) {
            return static_cast<long long>(static_cast<unsigned char>(obsah[i]) |
                                          (static_cast<unsigned char>(obsah[i + 1]) << 8));
        };
        s->delkaHlavicky = le16(8);
        s->delkaZaznamu = le16(10);
    }
    s->verze = 1;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        s->Pridej(0, obsah, *this);
        m_soubory[cesta] = std::move(s);
        m_zname.erase(cesta);
        if (!m_prace) m_prvniZapis = std::chrono::steady_clock::now();
        m_prace = true;
        // A reader looks for the file under its name (the built-in viewer
        // during the run): it is put in place without waiting the interval.
        m_novy = true;
    }
    m_probud.notify_all();
    return true;
}

void TSynchronizace::PoZapisu(const std::string& cesta, int fd, long long od, std::string_view data,
                              bool dbf, uint32_t zaznamu, const std::array<char, 3>& datum) {
    int zavrit = -1;
    bool probudit = false;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        if (m_pise == cesta) m_pise.clear();
        auto& s = m_soubory[cesta];
        if (!s) {
            m_zname.erase(cesta);
            s = std::make_shared<TSoubor>();
            s->cesta = cesta;
            s->dbf = dbf;
            // An existing table's header: counts the records found before
            // this append at most, which the first round checks.
            s->vHlavicce = zaznamu > 0 ? zaznamu - 1 : 0;
            s->oznaceno = s->oznacenoZapsano = s->vHlavicce;
        }
        // Set once: a table keeps its layout, and the sync thread reads it
        // without the lock.
        if (dbf && s->delkaZaznamu == 0 && !data.empty() && zaznamu > 0) {
            s->delkaZaznamu = static_cast<long long>(data.size()) - 1;
            s->delkaHlavicky = od - static_cast<long long>(zaznamu - 1) * s->delkaZaznamu;
        }
        if (s->fd < 0)
            s->fd = fd;
        else
            zavrit = fd;
        s->zaznamu = zaznamu;
        s->datum = datum;
        ++s->verze;
        const bool blokPripraven = !m_dalsiBlok;
        s->Pridej(od, data, *this);
        // The thread hears of the first sample since its round (the interval
        // counts from it), and of the last spare block taken.
        probudit = !m_prace || (blokPripraven && m_dalsiBlok);
        if (!m_prace) m_prvniZapis = std::chrono::steady_clock::now();
        m_prace = true;
    }
    if (zavrit >= 0) VolaniSouboru().close(zavrit);
    if (probudit) m_probud.notify_all();
}

bool TSynchronizace::Smaz(const std::string& cesta) {
    std::shared_ptr<TSoubor> s;
    bool docasna = false;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        m_zname.erase(cesta);
        auto it = m_soubory.find(cesta);
        if (it != m_soubory.end()) {
            s = std::move(it->second);
            m_soubory.erase(it);
            // Never to be put in place: its temporary goes with it (a rename
            // under way then finds nothing to rename).
            docasna = !s->docasna.empty();
            if (docasna) VolaniSouboru().unlink(s->docasna.c_str());
        }
    }
    if (VolaniSouboru().unlink(cesta.c_str()) == 0) return true;
    return errno == ENOENT && docasna;
}

std::vector<std::string> TSynchronizace::VezmiChyby() {
    std::lock_guard<std::mutex> l(m_zamek);
    std::vector<std::string> v;
    v.swap(m_chyby);
    return v;
}

size_t TSynchronizace::Souboru() {
    std::lock_guard<std::mutex> l(m_zamek);
    return m_soubory.size();
}

void TSynchronizace::Chyba(const std::string& cesta, const char* krok, int chyba) {
    Chyba(cesta,
          std::string(krok) + ": " + std::error_code(chyba, std::generic_category()).message());
}

void TSynchronizace::Chyba(const std::string& cesta, const std::string& text) {
    std::lock_guard<std::mutex> l(m_zamek);
    // A failure that lasts is told once until somebody looks.
    std::string c = cesta + ": " + text;
    if (std::find(m_chyby.begin(), m_chyby.end(), c) == m_chyby.end())
        m_chyby.push_back(std::move(c));
}

bool TSynchronizace::Prepis(TSoubor& s, bool* pozdeji, bool zeZapisu) {
    *pozdeji = false;
    std::string jmeno;
    long long konec;
    uint32_t oznacenoOd = 0, oznacenoDo = 0, pocet = 0;
    std::array<char, 3> datum{};
    {
        std::lock_guard<std::mutex> l(m_zamek);
        if (s.chybiDo > s.synchronizovano) {
            s.poskozeni = "the data kept for writing again outgrew memory";
            return false;
        }
        // An append under way ends before the next round; the sync waits.
        // The logging thread itself, before its append, holds the file.
        if (!zeZapisu && m_pise == s.cesta) {
            *pozdeji = true;
            return false;
        }
        if (!zeZapisu) m_prepisovany = s.cesta;
        jmeno = s.docasna.empty() ? s.cesta : s.docasna;
        konec = s.konec;
        // The flags and count last written cover synced records only.
        oznacenoOd = s.oznaceno;
        oznacenoDo = s.oznacenoZapsano;
        pocet = s.vHlavicce;
        datum = s.datum;
    }
    bool ok = true;
    int chyba = 0;
    const int fd = archiv_detail::OtevriSoubor(jmeno, O_RDWR);
    if (fd < 0) {
        ok = false;
        chyba = errno;
    }
    // The kept bytes are not copied: while this thread writes the file
    // again, neither an append nor a sync changes them.
    if (ok && !s.ZapisZnovu(fd)) {
        ok = false;
        chyba = errno;
    }
    // A cut the lost writes made (a torn end cut off) is made again.
    if (ok && konec >= 0) {
        int r;
        do {
            r = VolaniSouboru().ftruncate(fd, static_cast<off_t>(konec));
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            ok = false;
            chyba = errno;
        }
    }
    if (ok && s.dbf &&
        (!OznacZaznamy(fd, s.delkaHlavicky, s.delkaZaznamu, oznacenoOd, oznacenoDo) ||
         !Spocitej(fd, datum, pocet))) {
        ok = false;
        chyba = errno;
    }
    if (fd >= 0) VolaniSouboru().close(fd);
    {
        std::lock_guard<std::mutex> l(m_zamek);
        if (!zeZapisu) m_prepisovany.clear();
        if (ok) {
            s.prepsat = false;
            s.poskozeni.clear();
            s.hlavickaNaDisku = false;
        } else {
            s.poskozeni = std::error_code(chyba, std::generic_category()).message();
        }
    }
    m_prepsano.notify_all();
    return ok;
}

// A new file under its temporary name: synced, then put in place.
bool TSynchronizace::SynchronizujDocasny(TPrace& p, std::vector<std::string>& slozky) {
    const TVolaniSouboru& os = VolaniSouboru();
    TSoubor& s = *p.s;
    // Not yet visible: its header may count the records written so far
    // before the sync, which makes data and count durable together.
    if (s.dbf && p.zaznamu != s.vHlavicce) {
        if (!OznacZaznamy(s.fd, s.delkaHlavicky, s.delkaZaznamu, s.oznacenoZapsano, p.zaznamu) ||
            !Spocitej(s.fd, p.datum, p.zaznamu)) {
            Chyba(s.cesta, "header", errno);
            return false;
        }
        std::lock_guard<std::mutex> l(m_zamek);
        s.vHlavicce = s.oznacenoZapsano = p.zaznamu;
    }
    if (BezPreruseni([&] { return os.fdatasync(s.fd); }) != 0) {
        const int e = errno;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            s.prepsat = true;
        }
        Chyba(s.cesta, "sync", e);
        return false;
    }
    std::string docasna;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        auto it = m_soubory.find(s.cesta);
        // Removed meanwhile (a cycle came round): it stays away.
        if (it == m_soubory.end() || it->second != p.s) return false;
        s.Synchronizovano(p.verze, *this);
        s.oznaceno = s.oznacenoZapsano;
        docasna = s.docasna;
    }
    // Outside the lock: the logging thread opens the file meanwhile by
    // either name. A removal racing the rename removes both names. A file
    // of that name that appeared meanwhile is someone else's: it stays, and
    // the samples go on into the temporary file.
    if (os.rename_noreplace(docasna.c_str(), s.cesta.c_str()) != 0) {
        if (errno == EEXIST)
            Chyba(s.cesta,
                  "a file of this name appeared meanwhile; the samples are kept in " + docasna);
        else if (errno != ENOENT)
            Chyba(s.cesta, "rename", errno);
        return false;
    }
    {
        std::lock_guard<std::mutex> l(m_zamek);
        s.docasna.clear();
        s.hlavickaNaDisku = true;
        s.slozkaNaDisku = false;
    }
    slozky.push_back(Slozka(s.cesta));
    return true;
}

// A file in place: its appends synced, then the DBF count for them.
void TSynchronizace::SynchronizujNaMiste(TPrace& p) {
    const TVolaniSouboru& os = VolaniSouboru();
    TSoubor& s = *p.s;
    if (BezPreruseni([&] { return os.fdatasync(s.fd); }) != 0) {
        const int e = errno;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            s.prepsat = true;
        }
        Chyba(s.cesta, "sync", e);
        return;
    }
    {
        // The flags written before this sync are on the disk.
        std::lock_guard<std::mutex> l(m_zamek);
        s.oznaceno = s.oznacenoZapsano;
    }
    // The flags follow the records onto the disk, and the count follows the
    // flags: each written after the sync of what it stands for, each on the
    // disk with the next round's sync.
    bool hlavickaNaDisku = true;
    if (s.dbf && s.oznaceno != s.vHlavicce) {
        if (!Spocitej(s.fd, p.datum, s.oznaceno)) {
            Chyba(s.cesta, "header", errno);
            return; // the data counts as unsynced: the count is tried again
        }
        std::lock_guard<std::mutex> l(m_zamek);
        s.vHlavicce = s.oznaceno;
        hlavickaNaDisku = false;
    }
    if (s.dbf && p.zaznamu > s.oznacenoZapsano) {
        if (!OznacZaznamy(s.fd, s.delkaHlavicky, s.delkaZaznamu, s.oznacenoZapsano, p.zaznamu)) {
            Chyba(s.cesta, "header", errno);
            return;
        }
        std::lock_guard<std::mutex> l(m_zamek);
        s.oznacenoZapsano = p.zaznamu;
        hlavickaNaDisku = false;
    }
    std::lock_guard<std::mutex> l(m_zamek);
    s.Synchronizovano(p.verze, *this);
    s.hlavickaNaDisku = hlavickaNaDisku;
}

void TSynchronizace::Kolo() {
    std::lock_guard<std::mutex> kolo(m_kolo);
    std::vector<TPrace> prace;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        m_prace = false;
        m_novy = false;
        for (auto& [cesta, s] : m_soubory)
            if (!s->Hotovo())
                prace.push_back({s, s->verze, s->zaznamu, s->datum, !s->docasna.empty()});
    }
    const TVolaniSouboru& os = VolaniSouboru();
    std::vector<std::string> slozky;
    for (TPrace& p : prace) {
        TSoubor& s = *p.s;
        bool prepsat;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            prepsat = s.prepsat;
        }
        // A sync that returns 0 after a failed one proves nothing: the
        // bytes go to the disk again first.
        if (prepsat) {
            bool pozdeji = false;
            if (!Prepis(s, &pozdeji)) {
                if (!pozdeji) {
                    uint64_t ztraceno;
                    std::string proc;
                    {
                        std::lock_guard<std::mutex> l(m_zamek);
                        // Removed meanwhile (a cycle came round): nothing to mend.
                        auto it = m_soubory.find(s.cesta);
                        if (it == m_soubory.end() || it->second != p.s) continue;
                        ztraceno = s.verze - s.synchronizovano;
                        proc = s.poskozeni;
                    }
                    Chyba(s.cesta, "damaged: a sync failed and the data could not be written "
                                   "again (" +
                                       proc + "); samples lost: " + std::to_string(ztraceno));
                }
                continue;
            }
            // Its count, if any, comes with what the sync now covers.
            std::lock_guard<std::mutex> l(m_zamek);
            p.verze = s.verze;
            p.zaznamu = s.zaznamu;
            p.datum = s.datum;
        }
        if (p.docasna) {
            SynchronizujDocasny(p, slozky);
            continue;
        }
        SynchronizujNaMiste(p);
        std::lock_guard<std::mutex> l(m_zamek);
        if (!s.slozkaNaDisku) slozky.push_back(Slozka(s.cesta));
    }
    // The names of the files put in place reach the disk with their folder;
    // a folder whose sync failed is synced again in the next round.
    std::sort(slozky.begin(), slozky.end());
    slozky.erase(std::unique(slozky.begin(), slozky.end()), slozky.end());
    std::vector<std::string> hotove;
    for (const std::string& slozka : slozky) {
        const int fd = os.open(slozka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0 || BezPreruseni([&] { return os.fsync(fd); }) != 0)
            Chyba(slozka, "folder sync", errno);
        else
            hotove.push_back(slozka);
        if (fd >= 0) os.close(fd);
    }
    // What is on the disk and in place leaves the table.
    std::lock_guard<std::mutex> l(m_zamek);
    for (auto& [cesta, s] : m_soubory)
        if (!s->slozkaNaDisku && std::binary_search(hotove.begin(), hotove.end(), Slozka(cesta)))
            s->slozkaNaDisku = true;
    for (auto it = m_soubory.begin(); it != m_soubory.end();) {
        if (!it->second->Hotovo()) {
            ++it;
            continue;
        }
        m_zname[it->first] = {true, it->second->zaznamu, it->second->konec,
                              it->second->delkaHlavicky, it->second->delkaZaznamu};
        it = m_soubory.erase(it);
    }
}

std::vector<std::string> TSynchronizace::Dokonci() {
    // Data, then counts, then the counts' own sync: three rounds do it; a
    // failing disk gets a few more tries.
    for (int kolo = 0; kolo < 6 && Souboru() > 0; ++kolo)
        Kolo();
    return VezmiChyby();
}

void TSynchronizace::Vlakno() {
    using hodiny = std::chrono::steady_clock;
    // Leftovers of a round: header counts still to sync, failed syncs to
    // try again. They come with the next samples' round, or after an
    // interval (at least a moment, so that a failing disk is not hammered).
    std::optional<hodiny::time_point> zbytek;
    std::unique_lock<std::mutex> l(m_zamek);
    while (!m_konec) {
        if (m_dalsiBlok) {
            // Touched here, so that the logging thread copies into it
            // without a fault.
            l.unlock();
            char* b = NovyBlok();
            l.lock();
            if (b != nullptr) m_bloky.push_back(b);
            m_dalsiBlok = false;
            continue;
        }
        std::optional<hodiny::time_point> termin;
        if (m_prace)
            termin =
                m_novy ? m_prvniZapis : m_prvniZapis + std::chrono::milliseconds(m_interval_ms);
        if (zbytek && (!termin || *zbytek < *termin)) termin = zbytek;
        if (!termin) {
            m_probud.wait(l);
            continue;
        }
        if (hodiny::now() < *termin) {
            m_probud.wait_until(l, *termin);
            continue;
        }
        l.unlock();
        Kolo();
        l.lock();
        // Spare blocks beyond a few (a disk that failed for long) go back
        // to the system, outside the lock.
        if (m_bloky.size() > kNahradnichBloku) {
            std::vector<char*> navic(m_bloky.begin() + kNahradnichBloku, m_bloky.end());
            m_bloky.resize(kNahradnichBloku);
            l.unlock();
            for (char* b : navic)
                std::free(b);
            l.lock();
        }
        zbytek.reset();
        for (auto& [cesta, s] : m_soubory)
            if (!s->Hotovo())
                zbytek = hodiny::now() + std::max(std::chrono::milliseconds(m_interval_ms), 200ms);
    }
}
