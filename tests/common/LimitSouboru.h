#pragma once
// A real failing write without privileges: the soft file size limit of this
// process, with SIGXFSZ ignored so that a write past it fails with EFBIG
// instead of ending the process. The archive meets it as it meets a full
// disk: the append fails and the file stays as it was. Process-wide while
// it lives; the old limit and handler come back with it.

#include <sys/resource.h>

#include <csignal>

namespace qxtest {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit l = m_old;
        l.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Ok() const { return m_ok; }

  private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace qxtest
