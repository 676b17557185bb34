#include "archive/Soubor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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
        ssize_t n = ::write(fd, data, size);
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
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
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
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ZapamatujChybu(ChybaNeniSoubor);
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Regular files never wait; the flag is dropped so that nothing else
    // sees it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OtevriProPripojeni(const std::string& path) {
    return OtevriSoubor(path, O_WRONLY | O_APPEND);
}

bool VytvorSObsahem(const std::string& path, std::string_view content, bool* existovala) {
    if (existovala) *existovala = false;
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        ZapamatujChybu(errno);
        if (existovala) *existovala = (errno == EEXIST);
        return false;
    }
    bool ok = ZapisVse(fd, content.data(), content.size());
    if (::close(fd) != 0 && ok) {
        ZapamatujChybu(errno);
        ok = false;
    }
    // A half-made file would get no header next time; better to start over.
    if (!ok) ::unlink(path.c_str());
    return ok;
}

bool PripojAZavri(int fd, std::string_view data) {
    // O_APPEND puts every write at the end; what got out before a failure is
    // cut away again, so a full disk never leaves a torn line behind. The old
    // length is worked out only on that path: now less what this call wrote.
    const char* p = data.data();
    size_t zbyva = data.size();
    size_t zapsano = 0;
    bool ok = true;
    while (zbyva > 0) {
        ssize_t n = ::write(fd, p, zbyva);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ZapamatujChybu(n < 0 ? errno : ENOSPC);
            ok = false;
            break;
        }
        p += n;
        zbyva -= static_cast<size_t>(n);
        zapsano += static_cast<size_t>(n);
    }
    if (!ok && zapsano > 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(zapsano)) {
            while (::ftruncate(fd, st.st_size - static_cast<off_t>(zapsano)) != 0 && errno == EINTR) {
            }
        }
    }
    if (::close(fd) != 0 && ok) {
        ZapamatujChybu(errno);
        ok = false;
    }
    return ok;
}

}  // namespace archiv_detail
