#include "archive/Soubor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "archive/Archiv.h"
#include "archive/Synchronizace.h"
#include "archive/TvarDBF.h"
#include "task/Soubory.h"

namespace archiv_detail {

namespace {
thread_local int t_chyba = 0;
} // namespace

// The first failure is the cause; what a clean-up after it meets is not.
void ZapamatujChybu(int chyba) {
    if (t_chyba == 0) t_chyba = chyba;
}
int PosledniChyba() {
    return t_chyba;
}
void ZapomenChybu() {
    t_chyba = 0;
}

std::string PopisChyby(const std::string& path) {
    std::string pricina;
    if (t_chyba == ChybaStruktury)
        pricina = "the table's record layout differs from the task's";
    else if (t_chyba == ChybaNeniSoubor)
        pricina = "not a regular file";
    else if (t_chyba != 0)
        pricina = std::error_code(t_chyba, std::generic_category()).message();
    else
        pricina = "write failed";
    return path + ": " + pricina;
}

bool ZapisVse(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = VolaniSouboru().write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ZapamatujChybu(errno);
            return false;
        }
        if (n == 0) {
            ZapamatujChybu(ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ZapisVseNa(int fd, const char* data, size_t size, long long offset) {
    while (size > 0) {
        ssize_t n = VolaniSouboru().pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            ZapamatujChybu(errno);
            return false;
        }
        if (n == 0) {
            ZapamatujChybu(ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

int OtevriSoubor(const std::string& path, int flags) {
    int fd;
    do {
        fd = VolaniSouboru().open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A pipe without a reader refuses a non-blocking open for writing.
        if (errno == ENXIO) {
            ZapamatujChybu(ChybaNeniSoubor);
            errno = EINVAL;
        } else {
            ZapamatujChybu(errno);
        }
        return -1;
    }
    struct stat st;
    if (VolaniSouboru().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ZapamatujChybu(ChybaNeniSoubor);
        VolaniSouboru().close(fd);
        errno = EINVAL;
        return -1;
    }
    // The non-blocking open only kept a FIFO in the archive's place from
    // hanging the run; on a regular file the flag changes nothing (reads
    // and writes wait for the disk regardless), so it stays: clearing it
    // cost every append two more system calls.
    return fd;
}

bool VytvorSObsahem(const std::string& path, std::string_view content, bool* existovala) {
    if (existovala) *existovala = false;
    int fd;
    do {
        fd = VolaniSouboru().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        ZapamatujChybu(errno);
        if (existovala) *existovala = (errno == EEXIST);
        return false;
    }
    bool ok = ZapisVse(fd, content.data(), content.size());
    if (VolaniSouboru().close(fd) != 0 && ok) {
        ZapamatujChybu(errno);
        ok = false;
    }
    // A half-made file would get no header next time; better to start over.
    if (!ok) VolaniSouboru().unlink(path.c_str());
    return ok;
}

std::array<char, 3> DatumDBF(const CivilTime& dnes) {
    return {static_cast<char>(((dnes.year % 100) + 100) % 100), static_cast<char>(dnes.month),
            static_cast<char>(dnes.day)};
}

std::array<char, 7> DatumAPocetDBF(const std::array<char, 3>& datum, uint32_t pocet) {
    return {datum[0],
            datum[1],
            datum[2],
            static_cast<char>(pocet & 0xFF),
            static_cast<char>((pocet >> 8) & 0xFF),
            static_cast<char>((pocet >> 16) & 0xFF),
            static_cast<char>((pocet >> 24) & 0xFF)};
}

namespace {

using tvar_dbf::CtiLe;
constexpr char KonecDBF = tvar_dbf::Konec;

bool CtiVse(int fd, void* cil, size_t size, long long offset) {
    auto* buf = static_cast<unsigned char*>(cil);
    while (size > 0) {
        ssize_t n = VolaniSouboru().pread(fd, buf, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            ZapamatujChybu(errno);
            return false;
        }
        if (n == 0) {
            ZapamatujChybu(ChybaStruktury);
            return false;
        }
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool Zkrat(int fd, long long delka) {
    while (VolaniSouboru().ftruncate(fd, static_cast<off_t>(delka)) != 0) {
        if (errno == EINTR) continue;
        ZapamatujChybu(errno);
        return false;
    }
    return true;
}

bool Zavri(int fd, bool ok) {
    if (VolaniSouboru().close(fd) != 0 && ok) {
        ZapamatujChybu(errno);
        return false;
    }
    return ok;
}

// Appends data to the open file; on failure cuts the file back to its length
// before the call. False on any failure.
bool Pripoj(int fd, std::string_view data) {
    // O_APPEND puts every write at the end; what got out before a failure is
    // cut away again, so a full disk never leaves a torn line behind. The old
    // length is worked out only on that path: now less what this call wrote.
    const char* p = data.data();
    size_t zbyva = data.size();
    size_t zapsano = 0;
    while (zbyva > 0) {
        ssize_t n = VolaniSouboru().write(fd, p, zbyva);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ZapamatujChybu(n < 0 ? errno : ENOSPC);
            if (zapsano > 0) {
                struct stat st;
                if (VolaniSouboru().fstat(fd, &st) == 0 &&
                    st.st_size >= static_cast<off_t>(zapsano))
                    Zkrat(fd, st.st_size - static_cast<off_t>(zapsano));
            }
            return false;
        }
        p += n;
        zbyva -= static_cast<size_t>(n);
        zapsano += static_cast<size_t>(n);
    }
    return true;
}

// How far back from a text file's end a power cut may have left zeros: the
// writes of the last sync interval before it, of which a later one may have
// reached the disk without an earlier one (a hole). Text never holds a zero
// byte; a megabyte is many seconds of samples of 256 channels.
constexpr long long kOblastDer = 1 << 20;

// A text file's end after a power cut may be a torn line, or lines after a
// hole of zeros: it is cut off, up to the last line end before them, so that
// the next sample starts a line of its own. *naNic when the cut left nothing.
// `diry`: look for zeros too (once a run, with the sync table; without it
// every append would read the megabyte).
bool OdrizniNecelyRadek(int fd, bool diry, bool* naNic) {
    *naNic = false;
    struct stat st;
    if (VolaniSouboru().fstat(fd, &st) != 0) {
        ZapamatujChybu(errno);
        return false;
    }
    // The file counts as ending before its first zero byte.
    long long velikost = st.st_size;
    if (diry) {
        const long long od = std::max<long long>(0, velikost - kOblastDer);
        std::string konec(static_cast<size_t>(velikost - od), '\0');
        if (!konec.empty() && !CtiVse(fd, konec.data(), konec.size(), od)) return false;
        const size_t nula = konec.find('\0');
        if (nula != std::string::npos) velikost = od + static_cast<long long>(nula);
    }
    long long rez = velikost;
    if (velikost > 0) {
        char konec[2] = {0, 0};
        const size_t n = velikost >= 2 ? 2 : 1;
        if (!CtiVse(fd, konec + 2 - n, n, velikost - static_cast<long long>(n))) return false;
        if (konec[0] != '\r' || konec[1] != '\n') {
            // Back to the last CR LF, a block at a time; a block overlaps
            // the one after it by a byte, so that no pair is split.
            rez = 0;
            char blok[4096];
            for (long long do_ = velikost; do_ > 0 && rez == 0;) {
                const long long od =
                    std::max<long long>(0, do_ - static_cast<long long>(sizeof blok));
                const size_t kolik =
                    static_cast<size_t>(std::min<long long>(velikost, do_ + 1) - od);
                if (!CtiVse(fd, blok, kolik, od)) return false;
                for (size_t i = kolik; i-- > 1;)
                    if (blok[i - 1] == '\r' && blok[i] == '\n') {
                        rez = od + static_cast<long long>(i) + 1;
                        break;
                    }
                do_ = od;
            }
        }
    }
    if (rez != st.st_size && !Zkrat(fd, rez)) return false;
    // Nothing left, or made and its first contents never reached the disk.
    *naNic = rez == 0;
    return true;
}

// Opens an archive file for an append: through the run's sync table when
// there is one. znamy: this run wrote the file and knows how it ends.
int OtevriArchiv(const TArchivDat& a, int flags, TSynchronizace::TZnamy& znamy) {
    if (a.Synchronizace) return a.Synchronizace->Otevri(a.JmenoAktualni, flags, znamy);
    znamy = {};
    return OtevriSoubor(a.JmenoAktualni, flags);
}

// A new archive file with its first contents.
bool VytvorArchiv(const TArchivDat& a, std::string_view obsah, bool dbf, uint32_t zaznamu,
                  const std::array<char, 3>& datum, bool* existovala) {
    if (a.Synchronizace)
        return a.Synchronizace->Vytvor(a.JmenoAktualni, obsah, dbf, zaznamu, datum, existovala);
    return VytvorSObsahem(a.JmenoAktualni, obsah, existovala);
}

// Appends one record (given with the new end mark after it) to an existing
// table; the file is left as it was when any step fails. The header's date
// and count are written here only when `hlavicka` is set (no sync table).
// *zaznamu: the records the table holds after the append; *kde: where the
// record went (the record and the end mark end the file).
bool PripojZaznam(int fd, const std::string& zaznamSKoncem, const std::array<char, 3>& datum,
                  bool hlavicka, const TSynchronizace::TZnamy& znamy, uint32_t* zaznamu,
                  long long* kde) {
    const size_t delka = zaznamSKoncem.size() - 1;
    unsigned char hlava[tvar_dbf::DelkaHlavy] = {};
    struct stat st;
    if (VolaniSouboru().fstat(fd, &st) != 0) {
        ZapamatujChybu(errno);
        return false;
    }
    // A table this run writes is not read for its layout: a sync that
    // failed meanwhile may show its header as zeros until it is written
    // again.
    const bool overit = !znamy.znamy;
    const bool znamaStavba = !overit && !hlavicka && znamy.delkaHlavicky > 0;
    if (!znamaStavba && !CtiVse(fd, hlava, sizeof hlava, 0)) return false;
    long long velikost = st.st_size;
    const long long delkaHlavicky =
        znamaStavba ? znamy.delkaHlavicky : CtiLe(hlava + tvar_dbf::PolohaDelkyHlavicky, 2);
    const long long delkaZaznamu =
        znamaStavba ? znamy.delkaZaznamu : CtiLe(hlava + tvar_dbf::PolohaDelkyZaznamu, 2);
    // A table of another record layout (made under another task) would be
    // misread by every reader from this record on: leave it alone.
    if (delkaZaznamu != static_cast<long long>(delka) ||
        delkaHlavicky < static_cast<long long>(tvar_dbf::NejkratsiHlavicka) ||
        velikost < delkaHlavicky) {
        ZapamatujChybu(ChybaStruktury);
        return false;
    }
    // The records the file really holds; the end mark (or, after an outside
    // fault, the torn rest of a record) follows them and is written over.
    long long pocet = (velikost - delkaHlavicky) / delkaZaznamu;
    // Records beyond the header's count may not have reached the disk whole
    // before a power cut: only those with a deletion flag and no zero byte
    // (the writer never writes one) count; the first other one and all
    // after it are written over.
    const long long vHlavicce = CtiLe(hlava + tvar_dbf::PolohaPoctu, 4);
    // They are read a block at a time: a power cut can leave gigabytes of
    // zeros behind the header's count, more than memory (or, on a 32-bit
    // board, size_t) holds.
    const long long zaznamuVBloku =
        std::max<long long>(1, static_cast<long long>(tvar_dbf::Blok_B) / delkaZaznamu);
    std::string blok;
    for (long long od = vHlavicce; overit && od < pocet; od += zaznamuVBloku) {
        const long long vBloku = std::min(zaznamuVBloku, pocet - od);
        blok.resize(static_cast<size_t>(vBloku * delkaZaznamu));
        if (!CtiVse(fd, blok.data(), blok.size(), delkaHlavicky + od * delkaZaznamu)) return false;
        for (long long k = 0; k < vBloku; ++k) {
            const char* z = blok.data() + k * delkaZaznamu;
            if ((z[0] != tvar_dbf::Platny && z[0] != tvar_dbf::Smazany) ||
                std::memchr(z, 0, static_cast<size_t>(delkaZaznamu)) != nullptr) {
                pocet = od + k;
                const long long kde = delkaHlavicky + pocet * delkaZaznamu;
                // The table closes after its last whole record again.
                const char konec = KonecDBF;
                if (!ZapisVseNa(fd, &konec, 1, kde) || !Zkrat(fd, kde + 1)) return false;
                velikost = kde + 1;
                break; // od + vBloku is past pocet now: the outer loop ends too
            }
        }
    }
    if (pocet >= UINT32_MAX) {
        ZapamatujChybu(EFBIG);
        return false;
    }
    const long long poloha = delkaHlavicky + pocet * delkaZaznamu;
    const size_t zbytek = static_cast<size_t>(velikost - poloha);
    std::string puvodni(zbytek, '\0');
    if (zbytek > 1 && !CtiVse(fd, puvodni.data(), zbytek, poloha)) return false;
    // A one-byte tail is the end mark; it is not read back for every append.
    // Should it have been anything else, a failed append puts an end mark
    // there, which is what the table needed anyway.
    if (zbytek == 1) puvodni[0] = KonecDBF;

    auto vrat = [&] {
        if (zbytek > 0) ZapisVseNa(fd, puvodni.data(), 1, poloha);
        Zkrat(fd, velikost);
        if (zbytek > 1) ZapisVseNa(fd, puvodni.data(), zbytek, poloha);
        if (hlavicka)
            ZapisVseNa(fd, reinterpret_cast<const char*>(hlava) + tvar_dbf::PolohaDatumu, 7,
                       tvar_dbf::PolohaDatumu);
    };

    // The record beyond the old end mark, then its deletion flag over that
    // mark: a reader sees the table closed at every instant.
    if (!ZapisVseNa(fd, zaznamSKoncem.data() + 1, delka, poloha + 1) ||
        !ZapisVseNa(fd, zaznamSKoncem.data(), 1, poloha)) {
        vrat();
        return false;
    }
    *zaznamu = static_cast<uint32_t>(pocet + 1);
    *kde = poloha;
    if (hlavicka) {
        const auto dp = DatumAPocetDBF(datum, *zaznamu);
        if (!ZapisVseNa(fd, dp.data(), dp.size(), tvar_dbf::PolohaDatumu)) {
            vrat();
            return false;
        }
    }
    return true;
}

} // namespace

bool PripojRadek(const TArchivDat& a, std::string_view radek,
                 const std::function<std::string()>& novy) {
    for (int pokus = 0; pokus < 2; ++pokus) {
        TSynchronizace::TZnamy znamy;
        // Read access for the look at the end; a file that allows only
        // writing is appended to without it.
        int fd = OtevriArchiv(a, O_RDWR | O_APPEND, znamy);
        const bool cist = fd >= 0;
        if (fd < 0 && errno == EACCES) fd = OtevriArchiv(a, O_WRONLY | O_APPEND, znamy);
        if (fd >= 0) {
            std::string s;
            bool ok = true;
            if (!znamy.znamy && cist) {
                bool naNic = false;
                ok = OdrizniNecelyRadek(fd, a.Synchronizace != nullptr, &naNic);
                if (ok && naNic) s = novy();
            }
            if (ok && !s.empty()) s += radek;
            const std::string_view data = s.empty() ? radek : std::string_view(s);
            if (ok) ok = Pripoj(fd, data);
            if (a.Synchronizace) {
                // Where the line went, for the sync table to write it again
                // should a sync fail.
                long long od = znamy.konec;
                struct stat st;
                if (ok && od < 0) {
                    if (VolaniSouboru().fstat(fd, &st) == 0)
                        od = st.st_size - static_cast<long long>(data.size());
                    else
                        ok = false;
                }
                if (ok) {
                    a.Synchronizace->PoZapisu(a.JmenoAktualni, fd, od, data, false, 0, {});
                    return true;
                }
                a.Synchronizace->BezZapisu(a.JmenoAktualni);
            }
            return Zavri(fd, ok);
        }
        if (errno != ENOENT) return false;
        std::string obsah = novy();
        obsah += radek;
        bool existovala = false;
        if (VytvorArchiv(a, obsah, false, 0, {}, &existovala)) return true;
        // Someone made the file between the two opens: append to it instead.
        if (!existovala) return false;
    }
    return false;
}

bool PripojZaznamDBF(const TArchivDat& a, const std::string& zaznamSKoncem,
                     const std::function<std::string()>& hlavicka, const CivilTime& dnes) {
    const std::array<char, 3> datum = DatumDBF(dnes);
    for (int pokus = 0; pokus < 2; ++pokus) {
        TSynchronizace::TZnamy znamy;
        const int fd = OtevriArchiv(a, O_RDWR, znamy);
        if (fd >= 0) {
            // With the sync table the record's deletion flag is left to the
            // sync thread, like the count: until its data is on the disk the
            // record starts with the end mark, and readers that read up to
            // the end mark (dbfread) never meet a record a power cut left
            // with holes.
            std::string bezZnacky;
            if (a.Synchronizace) {
                bezZnacky = zaznamSKoncem;
                bezZnacky[0] = KonecDBF;
            }
            const std::string& zapis = a.Synchronizace ? bezZnacky : zaznamSKoncem;
            uint32_t zaznamu = 0;
            long long poloha = 0;
            const bool ok =
                PripojZaznam(fd, zapis, datum, !a.Synchronizace, znamy, &zaznamu, &poloha);
            if (a.Synchronizace) {
                if (ok) {
                    a.Synchronizace->PoZapisu(a.JmenoAktualni, fd, poloha, zapis, true, zaznamu,
                                              datum);
                    return true;
                }
                a.Synchronizace->BezZapisu(a.JmenoAktualni);
            }
            return Zavri(fd, ok);
        }
        if (errno != ENOENT) return false;
        // A new table is written whole in one go: header, the first record
        // and the end mark, byte for byte what creating it empty and then
        // appending would give.
        std::string obsah = hlavicka();
        obsah += zaznamSKoncem;
        bool existovala = false;
        if (VytvorArchiv(a, obsah, true, 1, datum, &existovala)) return true;
        if (!existovala) return false;
    }
    return false;
}

bool SmazSoubor(const TArchivDat& a, const std::string& path) {
    if (a.Synchronizace) return a.Synchronizace->Smaz(path);
    return VolaniSouboru().unlink(path.c_str()) == 0;
}

} // namespace archiv_detail
