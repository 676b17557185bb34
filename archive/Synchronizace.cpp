#include "archive/Synchronizace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "archive/Soubor.h"
#include "task/Soubory.h"

using namespace std::chrono_literals;

// One file of this run that may still need the disk.
struct TSynchronizace::TSoubor {
    std::string cesta;   // its name
    std::string docasna; // its temporary name until it is in place
    int fd = -1;         // read and write; closed with the entry
    bool dbf = false;
    uint32_t zaznamu = 0;         // DBF: records written
    std::array<char, 3> datum{};  // DBF: date of the last append
    uint32_t vHlavicce = 0;       // DBF: records the header was last given
    bool hlavickaNaDisku = true;  // that count has been synced
    uint64_t verze = 0;           // appends so far
    uint64_t synchronizovano = 0; // appends covered by the last sync

    ~TSoubor() {
        if (fd >= 0) VolaniSouboru().close(fd);
    }
    bool Hotovo() const { return docasna.empty() && synchronizovano == verze && hlavickaNaDisku; }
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

} // namespace

TSynchronizace::TSynchronizace(int32_t interval_ms, bool vlastniVlakno)
    : m_interval_ms(interval_ms < 0 ? 0 : interval_ms) {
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
}

int TSynchronizace::Otevri(const std::string& cesta, int flags, TZnamy& znamy) {
    // The file is opened outside the lock, so that a sync round never holds
    // up a sample; a temporary name the sync thread renamed meanwhile is
    // looked up again (it is then in place under its own name).
    for (int pokus = 0;; ++pokus) {
        znamy = {};
        std::string jmeno = cesta;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            auto it = m_soubory.find(cesta);
            if (it != m_soubory.end()) {
                znamy = {true, it->second->zaznamu};
                if (!it->second->docasna.empty()) jmeno = it->second->docasna;
            }
        }
        const int fd = archiv_detail::OtevriSoubor(jmeno, flags);
        if (fd >= 0 || errno != ENOENT || jmeno == cesta || pokus > 0) return fd;
    }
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
    const size_t lomitko = cesta.find_last_of('/');
    std::string docasna;
    int fd = -1;
    for (int pokus = 0; fd < 0 && pokus < 100; ++pokus) {
        uint64_t n;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            n = ++m_poradi;
        }
        docasna = cesta.substr(0, lomitko + 1) + "." + cesta.substr(lomitko + 1) + ".novy" +
                  std::to_string(::getpid()) + "-" + std::to_string(n);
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
    s->vHlavicce = zaznamu; // the contents carry their count
    s->verze = 1;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        m_soubory[cesta] = std::move(s);
        if (!m_prace) m_prvniZapis = std::chrono::steady_clock::now();
        m_prace = true;
        // A reader looks for the file under its name (the built-in viewer
        // during the run): it is put in place without waiting the interval.
        m_novy = true;
    }
    m_probud.notify_all();
    return true;
}

void TSynchronizace::PoZapisu(const std::string& cesta, int fd, bool dbf, uint32_t zaznamu,
                              const std::array<char, 3>& datum) {
    int zavrit = -1;
    bool probudit = false;
    {
        std::lock_guard<std::mutex> l(m_zamek);
        auto& s = m_soubory[cesta];
        if (!s) {
            s = std::make_shared<TSoubor>();
            s->cesta = cesta;
            s->dbf = dbf;
            // An existing table's header: counts the records found before
            // this append at most, which the first round checks.
            s->vHlavicce = zaznamu > 0 ? zaznamu - 1 : 0;
        }
        if (s->fd < 0)
            s->fd = fd;
        else
            zavrit = fd;
        s->zaznamu = zaznamu;
        s->datum = datum;
        ++s->verze;
        probudit = !m_prace;
        if (!m_prace) m_prvniZapis = std::chrono::steady_clock::now();
        m_prace = true;
    }
    if (zavrit >= 0) VolaniSouboru().close(zavrit);
    // The thread needs to hear only of the first sample since its round: the
    // interval counts from it.
    if (probudit) m_probud.notify_all();
}

bool TSynchronizace::Smaz(const std::string& cesta) {
    std::shared_ptr<TSoubor> s;
    bool docasna = false;
    {
        std::lock_guard<std::mutex> l(m_zamek);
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
    std::lock_guard<std::mutex> l(m_zamek);
    m_chyby.push_back(cesta + ": " + krok + ": " +
                      std::error_code(chyba, std::generic_category()).message());
}

void TSynchronizace::Kolo() {
    std::lock_guard<std::mutex> kolo(m_kolo);
    struct TPrace {
        std::shared_ptr<TSoubor> s;
        uint64_t verze;
        uint32_t zaznamu;
        std::array<char, 3> datum;
        bool docasna;
    };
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
        if (p.docasna) {
            // Not yet visible: its header may count the records written so
            // far before the sync, which makes data and count durable together.
            if (s.dbf && p.zaznamu != s.vHlavicce) {
                const auto b = archiv_detail::DatumAPocetDBF(p.datum, p.zaznamu);
                if (!archiv_detail::ZapisVseNa(s.fd, b.data(), b.size(), 1)) {
                    Chyba(s.cesta, "header", errno);
                    continue;
                }
                s.vHlavicce = p.zaznamu;
            }
            if (BezPreruseni([&] { return os.fdatasync(s.fd); }) != 0) {
                Chyba(s.cesta, "sync", errno);
                continue;
            }
            std::string docasna;
            {
                std::lock_guard<std::mutex> l(m_zamek);
                auto it = m_soubory.find(s.cesta);
                // Removed meanwhile (a cycle came round): it stays away.
                if (it == m_soubory.end() || it->second != p.s) continue;
                docasna = s.docasna;
            }
            // Outside the lock: the logging thread opens the file meanwhile
            // by either name. A removal racing the rename removes both names.
            if (os.rename(docasna.c_str(), s.cesta.c_str()) != 0) {
                if (errno != ENOENT) Chyba(s.cesta, "rename", errno);
                continue;
            }
            {
                std::lock_guard<std::mutex> l(m_zamek);
                s.docasna.clear();
                s.synchronizovano = p.verze;
                s.hlavickaNaDisku = true;
            }
            slozky.push_back(Slozka(s.cesta));
            continue;
        }
        if (BezPreruseni([&] { return os.fdatasync(s.fd); }) != 0) {
            Chyba(s.cesta, "sync", errno);
            continue;
        }
        uint64_t synchronizovano;
        {
            std::lock_guard<std::mutex> l(m_zamek);
            synchronizovano = s.synchronizovano;
        }
        // The count follows the records it counts onto the disk; it reaches
        // the disk itself with the next round's sync.
        bool hlavickaNaDisku = true;
        if (s.dbf && p.verze != synchronizovano && p.zaznamu != s.vHlavicce) {
            const auto b = archiv_detail::DatumAPocetDBF(p.datum, p.zaznamu);
            if (!archiv_detail::ZapisVseNa(s.fd, b.data(), b.size(), 1)) {
                Chyba(s.cesta, "header", errno);
                continue; // the data counts as unsynced: the count is tried again
            }
            s.vHlavicce = p.zaznamu;
            hlavickaNaDisku = false;
        }
        std::lock_guard<std::mutex> l(m_zamek);
        s.synchronizovano = p.verze;
        s.hlavickaNaDisku = hlavickaNaDisku;
    }
    // The names of the files put in place reach the disk with their folder.
    std::sort(slozky.begin(), slozky.end());
    slozky.erase(std::unique(slozky.begin(), slozky.end()), slozky.end());
    for (const std::string& slozka : slozky) {
        const int fd = os.open(slozka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0 || BezPreruseni([&] { return os.fsync(fd); }) != 0)
            Chyba(slozka, "folder sync", errno);
        if (fd >= 0) os.close(fd);
    }
    // What is on the disk and in place leaves the table.
    std::lock_guard<std::mutex> l(m_zamek);
    for (auto it = m_soubory.begin(); it != m_soubory.end();)
        it = it->second->Hotovo() ? m_soubory.erase(it) : std::next(it);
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
        zbytek.reset();
        for (auto& [cesta, s] : m_soubory)
            if (!s->Hotovo())
                zbytek = hodiny::now() + std::max(std::chrono::milliseconds(m_interval_ms), 200ms);
    }
}
