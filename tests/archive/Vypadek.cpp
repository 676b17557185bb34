/*
 * Records every file-changing call the core makes under one root folder, through the swappable
 * call table, and replays that record to list the folder states a power cut could leave. Zaznamnik
 * snapshots the folder and installs its own table. Each hook runs the system's call, then, under
 * one mutex, maps the descriptor to an inode id and appends an event: create, write with its
 * offset and bytes, truncate, sync, failed sync, rename or delete. Model takes the starting
 * contents, their ids and the events. Prehraj replays a prefix into durable and current contents
 * plus pending sector-sized pieces. Stavy combines prefixes of the name changes with per-file
 * content variants into deduplicated states.
 */
#include "tests/archive/Vypadek.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vypadek {

namespace fs = std::filesystem;

// The hooks are plain function pointers, so they reach the recorder through this pointer; the
// constructor allows only one live recorder.
Zaznamnik* Zaznamnik::s_aktivni = nullptr;

namespace {

// Writes are split at multiples of this size, and each piece is the smallest unit the model lets
// land or be lost on its own.
constexpr uint64_t kSektor = 512;

// Hooks pass calls on to the system's table, never the installed one, so the recorder's own calls
// are not recorded again or looped back into the hooks.
const TVolaniSouboru& System() {
    return SystemovaVolaniSouboru();
}

std::string Precti(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

// Snapshots every regular file under the root as the starting state, with an inode id for each,
// before taking over the call table.
Zaznamnik::Zaznamnik(const std::string& koren)
    : m_koren(fs::absolute(koren).lexically_normal().string()) {
    // The trailing slash is dropped so that Relativni's prefix test and its "." match compare like
    // forms.
    if (!m_koren.empty() && m_koren.back() == '/') m_koren.pop_back();
    // Checked before s_aktivni or the table is touched, so a second recorder throws without
    // unhooking the first.
    if (s_aktivni != nullptr) throw std::logic_error("one recorder at a time");
    for (const auto& e : fs::recursive_directory_iterator(m_koren)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = Relativni(e.path().string());
        m_pocatek[rel] = Precti(e.path());
        struct stat st;
        // Ids are bound to (device, inode) pairs, so a later open of the same file finds the same
        // id.
        if (::stat(e.path().c_str(), &st) == 0) m_pocatecniInody[rel] = NovyInode(st);
    }
    // Starts from the system table, so pread and fstat stay unhooked; only the calls that change
    // files are replaced.
    m_tabulka = System();
    m_tabulka.open = Open;
    m_tabulka.mkostemp = Mkostemp;
    m_tabulka.close = Close;
    m_tabulka.write = Write;
    m_tabulka.pwrite = Pwrite;
    m_tabulka.ftruncate = Ftruncate;
    m_tabulka.fsync = Fsync;
    m_tabulka.fdatasync = Fdatasync;
    m_tabulka.rename = Rename;
    m_tabulka.rename_noreplace = RenameNoreplace;
    m_tabulka.unlink = Unlink;
    // s_aktivni is set before the table goes in, so no hook can run without a recorder.
    s_aktivni = this;
    NastavVolaniSouboru(&m_tabulka);
}

// Restores the system table before clearing s_aktivni, the reverse of the constructor, so a hook
// never sees a null recorder.
Zaznamnik::~Zaznamnik() {
    NastavVolaniSouboru(nullptr);
    s_aktivni = nullptr;
}

// With root /tmp/r, /tmp/r/a/b gives a/b, while /tmp/rx/a gives empty because the character after
// the prefix is not '/'.
std::string Zaznamnik::Relativni(const std::string& cesta) const {
    std::string a = fs::absolute(cesta).lexically_normal().string();
    while (a.size() > 1 && a.back() == '/')
        a.pop_back();
    // The folder itself (opened for its sync).
    if (a == m_koren) return ".";
    if (a.size() <= m_koren.size() + 1 || a.compare(0, m_koren.size(), m_koren) != 0 ||
        a[m_koren.size()] != '/')
        return {};
    return a.substr(m_koren.size() + 1);
}

// Hands out ids 0, 1, 2 and so on in call order; a pair seen again is bound to the new id,
// replacing the old binding.
int Zaznamnik::NovyInode(const struct stat& st) {
    const int id = m_dalsiInode++;
    m_inody[{st.st_dev, st.st_ino}] = id;
    return id;
}

void Zaznamnik::Pridej(TUdalost u) {
    m_udalosti.push_back(std::move(u));
}

// The path is stat'ed before the open, so a file this call created can be told from one that
// already existed.
int Zaznamnik::Open(const char* path, int flags, mode_t mode) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    const std::string rel = z.Relativni(path);
    struct stat pred;
    const bool existoval = ::stat(path, &pred) == 0;
    const int fd = System().open(path, flags, mode);
    // Failed opens and paths outside the root pass through untracked, so their later writes and
    // syncs leave no events.
    if (fd < 0 || rel.empty()) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return fd;
    TPopisovac p;
    p.pripojeni = (flags & O_APPEND) != 0;
    // A folder descriptor keeps only its name, so its sync is recorded as a folder sync.
    if (S_ISDIR(st.st_mode)) {
        p.slozka = rel;
    } else if (!existoval) {
        p.inode = z.NovyInode(st);
        z.Pridej({TUdalost::Vytvoreni, p.inode, rel});
    } else {
        auto it = z.m_inody.find({st.st_dev, st.st_ino});
        // An existing file not yet known gets a fresh id, but no creation event.
        p.inode = it != z.m_inody.end() ? it->second : z.NovyInode(st);
        // O_TRUNC is logged only when it actually emptied a non-empty file.
        if ((flags & O_TRUNC) && st.st_size == 0 && pred.st_size > 0)
            z.Pridej({TUdalost::Zkraceni, p.inode, {}, {}, 0, {}, 0});
    }
    z.m_fd[fd] = p;
    return fd;
}

// The name is taken after the call, since mkostemp fills in the template; every tracked temporary
// file is new and gets a creation event.
int Zaznamnik::Mkostemp(char* vzor, int flags) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    const int fd = System().mkostemp(vzor, flags);
    if (fd < 0) return fd;
    const std::string rel = z.Relativni(vzor);
    struct stat st;
    if (rel.empty() || ::fstat(fd, &st) != 0) return fd;
    TPopisovac p;
    p.inode = z.NovyInode(st);
    z.Pridej({TUdalost::Vytvoreni, p.inode, rel});
    z.m_fd[fd] = p;
    return fd;
}

int Zaznamnik::Close(int fd) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    // The entry goes first, so a later open outside the root that reuses this number is not taken
    // for this file.
    z.m_fd.erase(fd);
    return System().close(fd);
}

// The landing offset is read before the write: the current size for O_APPEND, otherwise the
// descriptor's position. Only the n bytes actually written are kept, so a short write of 3 of 10
// bytes at offset 100 records bytes 100 to 102.
ssize_t Zaznamnik::Write(int fd, const void* data, size_t size) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    auto it = z.m_fd.find(fd);
    off_t kde = -1;
    if (it != z.m_fd.end() && it->second.inode >= 0) {
        if (it->second.pripojeni) {
            struct stat st;
            if (::fstat(fd, &st) == 0) kde = st.st_size;
        } else {
            kde = ::lseek(fd, 0, SEEK_CUR);
        }
    }
    const ssize_t n = System().write(fd, data, size);
    if (n > 0 && kde >= 0)
        z.m_nesynchronizovano[it->second.inode].push_back({uint64_t(kde), uint64_t(n)});
    if (n > 0 && kde >= 0)
        z.Pridej({TUdalost::Zapis,
                  it->second.inode,
                  {},
                  {},
                  uint64_t(kde),
                  std::string(static_cast<const char*>(data), size_t(n)),
                  0});
    return n;
}

// Like Write, but the caller gives the offset, so the position is not consulted.
ssize_t Zaznamnik::Pwrite(int fd, const void* data, size_t size, off_t offset) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    const ssize_t n = System().pwrite(fd, data, size, offset);
    auto it = z.m_fd.find(fd);
    if (n > 0 && it != z.m_fd.end() && it->second.inode >= 0)
        z.m_nesynchronizovano[it->second.inode].push_back({uint64_t(offset), uint64_t(n)});
    if (n > 0 && it != z.m_fd.end() && it->second.inode >= 0)
        z.Pridej({TUdalost::Zapis,
                  it->second.inode,
                  {},
                  {},
                  uint64_t(offset),
                  std::string(static_cast<const char*>(data), size_t(n)),
                  0});
    return n;
}

int Zaznamnik::Ftruncate(int fd, off_t size) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    const int r = System().ftruncate(fd, size);
    auto it = z.m_fd.find(fd);
    // Only a successful truncation of a tracked file is logged, with its new size.
    if (r == 0 && it != z.m_fd.end() && it->second.inode >= 0)
        z.Pridej({TUdalost::Zkraceni, it->second.inode, {}, {}, 0, {}, uint64_t(size)});
    return r;
}

// Untracked descriptors record nothing, and a folder records a folder sync under its relative name
// ("." for the root).
void Zaznamnik::SyncFd(int fd) {
    auto it = m_fd.find(fd);
    if (it == m_fd.end()) return;
    if (it->second.inode >= 0)
        Pridej({TUdalost::Synchronizace, it->second.inode});
    else
        Pridej({TUdalost::SynchronizaceSlozky, -1, it->second.slozka});
}

int Zaznamnik::Synchronizuj(int fd, int (*volani)(int)) {
    auto it = m_fd.find(fd);
    // In failure mode, zeroes the file's unsynced ranges on disk, clipped to its size. A range of
    // 200 bytes at 1000 in an 1100-byte file gets 100 zeros. It then returns -1 with EIO.
    if (m_selhat && it != m_fd.end() && it->second.inode >= 0) {
        // The pages go clean unwritten and are dropped: the file reads
        // zeros where they were (through a descriptor of its own, as an
        // O_APPEND one would put the zeros at the end).
        const int inode = it->second.inode;
        struct stat st;
        const int w = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC);
        if (w >= 0 && ::fstat(w, &st) == 0) {
            for (auto [od, n] : m_nesynchronizovano[inode]) {
                if (od >= uint64_t(st.st_size)) continue;
                n = std::min<uint64_t>(n, uint64_t(st.st_size) - od);
                const std::string nuly(n, '\0');
                if (System().pwrite(w, nuly.data(), n, off_t(od)) != ssize_t(n))
                    throw std::runtime_error("the recorder could not drop a write");
            }
        }
        if (w >= 0) System().close(w);
        // The ranges are forgotten even so, so a later failure zeroes only writes made after this
        // one.
        m_nesynchronizovano.erase(inode);
        Pridej({TUdalost::SelhanaSynchronizace, inode});
        errno = EIO;
        return -1;
    }
    // A real sync that fails logs nothing and keeps the ranges for a later failure-mode sync.
    const int r = volani(fd);
    if (r == 0) {
        if (it != m_fd.end() && it->second.inode >= 0) m_nesynchronizovano.erase(it->second.inode);
        SyncFd(fd);
    }
    return r;
}

int Zaznamnik::Fsync(int fd) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    // fsync and fdatasync log the same event; the model does not tell metadata from data.
    return z.Synchronizuj(fd, System().fsync);
}

int Zaznamnik::Fdatasync(int fd) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    return z.Synchronizuj(fd, System().fdatasync);
}

// Takes the system call's result and logs a rename only when it succeeded and both names lie under
// the root, so moves into or out of the root go unrecorded.
int Zaznamnik::Prejmenuj(int r, const char* from, const char* to) {
    const std::string a = Relativni(from), b = Relativni(to);
    if (r == 0 && !a.empty() && !b.empty()) Pridej({TUdalost::Prejmenovani, -1, a, b});
    return r;
}

int Zaznamnik::Rename(const char* from, const char* to) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    return z.Prejmenuj(System().rename(from, to), from, to);
}

int Zaznamnik::RenameNoreplace(const char* from, const char* to) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    // Logged exactly like a plain rename.
    return z.Prejmenuj(System().rename_noreplace(from, to), from, to);
}

int Zaznamnik::Unlink(const char* path) {
    Zaznamnik& z = *s_aktivni;
    std::lock_guard<std::mutex> l(z.m_zamek);
    const int r = System().unlink(path);
    const std::string rel = z.Relativni(path);
    // Only the name goes; the inode and its contents stay in the model.
    if (r == 0 && !rel.empty()) z.Pridej({TUdalost::Smazani, -1, rel});
    return r;
}

// ---------------------------------------------------------------------------
// Model

Model::Model(const TStav& pocatek, const std::map<std::string, int>& inody,
             std::vector<TUdalost> udalosti)
    : m_pocatek(pocatek), m_inody(inody), m_udalosti(std::move(udalosti)) {}

// Replays the first n events (all of them if n is larger) into per-inode durable and current
// contents with pending pieces, the live name table, and the ordered name changes with how many a
// sync has made durable.
Model::TPrehrani Model::Prehraj(size_t n) const {
    TPrehrani p;
    for (const auto& [cesta, obsah] : m_pocatek) {
        const int id = m_inody.at(cesta);
        p.inody[id] = TInode{obsah, obsah, {}};
        p.jmena[cesta] = id;
    }
    for (size_t k = 0; k < n && k < m_udalosti.size(); ++k) {
        const TUdalost& u = m_udalosti[k];
        switch (u.druh) {
        case TUdalost::Vytvoreni:
            p.inody[u.inode] = TInode{};
            p.jmena[u.cesta] = u.inode;
            p.jmenneOperace.push_back(u);
            break;
        case TUdalost::Zapis: {
            TInode& i = p.inody[u.inode];
            if (i.soucasny.size() < u.offset + u.data.size())
                i.soucasny.resize(u.offset + u.data.size(), '\0');
            i.soucasny.replace(u.offset, u.data.size(), u.data);
            // In pieces that do not cross a sector boundary.
            uint64_t o = u.offset;
            size_t z = 0;
            // Example: 30 bytes at offset 500 become pieces of 12 bytes at 500 and 18 bytes at
            // 512.
            while (z < u.data.size()) {
                const uint64_t dalsi = (o / kSektor + 1) * kSektor;
                const size_t kus = size_t(std::min<uint64_t>(dalsi - o, u.data.size() - z));
                i.useky.push_back(TUsek{false, o, u.data.substr(z, kus), 0});
                o += kus;
                z += kus;
            }
            break;
        }
        case TUdalost::Zkraceni: {
            TInode& i = p.inody[u.inode];
            i.soucasny.resize(u.velikost, '\0');
            // The truncation stays pending too, so a crash state may or may not include it.
            i.useky.push_back(TUsek{true, 0, {}, u.velikost});
            break;
        }
        case TUdalost::Synchronizace: {
            TInode& i = p.inody[u.inode];
            i.trvaly = i.soucasny;
            i.useky.clear();
            // The sync commits the journal: every name change so far.
            p.trvalychJmennych = p.jmenneOperace.size();
            break;
        }
        case TUdalost::SynchronizaceSlozky:
            p.trvalychJmennych = p.jmenneOperace.size();
            break;
        case TUdalost::SelhanaSynchronizace: {
            // Every write since the last good sync reads as zeros now; on
            // the disk each piece is its old bytes or those zeros.
            TInode& i = p.inody[u.inode];
            for (TUsek& k : i.useky) {
                if (k.zkraceni) continue;
                k.data.assign(k.data.size(), '\0');
                // Zeroing is clipped to the current size, since a later truncation may have cut
                // the piece's range short.
                if (k.offset < i.soucasny.size())
                    i.soucasny.replace(
                        k.offset, std::min<uint64_t>(k.data.size(), i.soucasny.size() - k.offset),
                        std::string(k.data.size(), '\0'), 0,
                        std::min<uint64_t>(k.data.size(), i.soucasny.size() - k.offset));
            }
            break;
        }
        case TUdalost::Prejmenovani: {
            auto it = p.jmena.find(u.cesta);
            if (it != p.jmena.end()) {
                p.jmena[u.cil] = it->second;
                p.jmena.erase(u.cesta);
            }
            // A rename of an unknown name still counts as a name change, keeping the list in event
            // order.
            p.jmenneOperace.push_back(u);
            break;
        }
        case TUdalost::Smazani:
            p.jmena.erase(u.cesta);
            p.jmenneOperace.push_back(u);
            break;
        }
    }
    return p;
}

// Applies the selected pieces to the durable bytes in order and tracks which bytes were ever
// written, counting a truncation's new bytes as written. Example: with durable "ab" and only "cd"
// at offset 4, bytes 2 and 3 are unwritten, so the result is "ab" without holes and six bytes with
// them. vybrane needs one flag per piece.
std::string Model::Obsah(const TInode& i, const std::vector<bool>& vybrane, bool diry) {
    std::string buf = i.trvaly;
    std::vector<bool> mame(buf.size(), true);
    for (size_t k = 0; k < i.useky.size(); ++k) {
        if (!vybrane[k]) continue;
        const TUsek& u = i.useky[k];
        if (u.zkraceni) {
            buf.resize(u.velikost, '\0');
            mame.resize(u.velikost, true);
            continue;
        }
        if (buf.size() < u.offset + u.data.size()) {
            buf.resize(u.offset + u.data.size(), '\0');
            mame.resize(u.offset + u.data.size(), false);
        }
        buf.replace(u.offset, u.data.size(), u.data);
        std::fill(mame.begin() + long(u.offset), mame.begin() + long(u.offset + u.data.size()),
                  true);
    }
    // The file ends before its first byte that was never written, or reads
    // zeros there.
    if (!diry) {
        const auto dira = std::find(mame.begin(), mame.end(), false);
        buf.resize(size_t(dira - mame.begin()));
    }
    return buf;
}

// Collects the distinct contents the file could hold after a crash, returned sorted; the durable
// contents are always among them.
std::vector<std::string> Model::Varianty(const TInode& i, std::mt19937& rng, size_t limit) const {
    std::set<std::string> v;
    const size_t n = i.useky.size();
    v.insert(i.trvaly);
    if (n == 0) return {i.trvaly};
    // Everything up to a point, in the order written (with the pieces of
    // one write, its tears): spread over the whole when there are many.
    const size_t krok = std::max<size_t>(1, n / std::max<size_t>(1, limit / 2));
    for (size_t j = 0; j <= n; j += krok) {
        std::vector<bool> vyb(n, false);
        std::fill(vyb.begin(), vyb.begin() + long(j), true);
        v.insert(Obsah(i, vyb, false));
    }
    v.insert(Obsah(i, std::vector<bool>(n, true), false));
    // A write over existing bytes alone, and everything but it.
    std::vector<size_t> prepisy;
    for (size_t k = 0; k < n; ++k)
        if (i.useky[k].zkraceni || i.useky[k].offset < i.trvaly.size()) prepisy.push_back(k);
    for (size_t k : prepisy) {
        std::vector<bool> jen(n, false), bez(n, true);
        jen[k] = true;
        bez[k] = false;
        v.insert(Obsah(i, jen, false));
        v.insert(Obsah(i, bez, false));
    }
    // Holes: everything written but one piece, which reads as zeros.
    for (size_t k = 0; k < n; k += krok) {
        std::vector<bool> bez(n, true);
        bez[k] = false;
        v.insert(Obsah(i, bez, true));
    }
    // Random subsets.
    std::bernoulli_distribution mince(0.5);
    // limit / 4 + 4 draws (9 for limit 20), each read with and without holes; repeats collapse in
    // the set.
    for (size_t r = 0; r < limit / 4 + 4; ++r) {
        std::vector<bool> vyb(n);
        for (size_t k = 0; k < n; ++k)
            vyb[k] = mince(rng);
        v.insert(Obsah(i, vyb, false));
        v.insert(Obsah(i, vyb, true));
    }
    return {v.begin(), v.end()};
}

// Calls stav once for each distinct folder state that a crash after the first n events could
// leave.
void Model::Stavy(size_t n, std::mt19937& rng, size_t limit,
                  const std::function<void(const TStav&)>& stav) const {
    const TPrehrani p = Prehraj(n);
    // The names for each number of name changes on the disk.
    std::map<std::string, int> zaklad;
    for (const auto& [cesta, obsah] : m_pocatek)
        zaklad[cesta] = m_inody.at(cesta);
    std::set<TStav> videne;
    auto vydej = [&](TStav s) {
        if (videne.insert(s).second) stav(s);
    };
    for (size_t k = 0; k <= p.jmenneOperace.size(); ++k) {
        std::map<std::string, int> jmena = zaklad;
        for (size_t j = 0; j < k; ++j) {
            const TUdalost& u = p.jmenneOperace[j];
            // Anything other than a creation or rename is a deletion, the only other name change
            // replay keeps.
            if (u.druh == TUdalost::Vytvoreni) {
                jmena[u.cesta] = u.inode;
            } else if (u.druh == TUdalost::Prejmenovani) {
                auto it = jmena.find(u.cesta);
                if (it != jmena.end()) {
                    jmena[u.cil] = it->second;
                    jmena.erase(it);
                }
            } else {
                jmena.erase(u.cesta);
            }
        }
        // Name changes a sync already committed cannot be undone, so shorter prefixes are skipped.
        if (k < p.trvalychJmennych) continue;
        // Each file through its variants, the others whole; then all at
        // their synced contents, and random mixtures.
        std::map<int, std::vector<std::string>> varianty;
        // Variants are computed once per inode, even when several names point to it.
        for (const auto& [cesta, id] : jmena)
            varianty[id] = Varianty(p.inody.at(id), rng, limit);
        auto cely = [&](int id) { return p.inody.at(id).soucasny; };
        for (const auto& [cesta, id] : jmena) {
            for (const std::string& obsah : varianty[id]) {
                TStav s;
                for (const auto& [c2, id2] : jmena)
                    s[c2] = id2 == id ? obsah : cely(id2);
                vydej(std::move(s));
            }
        }
        TStav trvaly;
        for (const auto& [cesta, id] : jmena)
            trvaly[cesta] = p.inody.at(id).trvaly;
        vydej(trvaly);
        for (size_t r = 0; r < limit / 8 + 2; ++r) {
            TStav s;
            for (const auto& [cesta, id] : jmena) {
                const auto& v = varianty[id];
                s[cesta] = v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
            }
            vydej(std::move(s));
        }
    }
}

// The synced contents under the names after all n events, as if every name change had reached the
// disk.
TStav Model::Trvaly(size_t n) const {
    const TPrehrani p = Prehraj(n);
    TStav s;
    for (const auto& [cesta, id] : p.jmena)
        s[cesta] = p.inody.at(id).trvaly;
    return s;
}

// What the running program sees after n events: current bytes under the current names.
TStav Model::Uplny(size_t n) const {
    const TPrehrani p = Prehraj(n);
    TStav s;
    for (const auto& [cesta, id] : p.jmena)
        s[cesta] = p.inody.at(id).soucasny;
    return s;
}

} // namespace vypadek
