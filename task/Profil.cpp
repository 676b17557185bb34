#include "task/Profil.h"

#include "task/Cisla.h"
#include "task/Cp1250.h"
#include "task/Soubory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A task or settings file is a few hundred kilobytes at most; anything far
// larger is not one and is not read into memory.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Names compare case-insensitively for ASCII letters only, as on Windows.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Section name of a header line "[name]", or false for other lines.
bool ParseHeader(std::string_view text, std::string& name) {
    std::string_view t = Trim(text);
    if (t.empty() || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = std::string(Trim(t.substr(1, close - 1)));
    return true;
}

// Key name of a line "key=value"; comments (";") and lines without "=" hold no key.
bool ParseKey(std::string_view text, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    if (key.empty()) return false;
    value = Trim(t.substr(eq + 1));
    return true;
}

std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    // At most MaxDelkaHodnoty characters, never cutting a character in two.
    size_t chars = 0, i = 0;
    while (i < v.size() && chars < MaxDelkaHodnoty) {
        auto b = static_cast<unsigned char>(v[i]);
        size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        i += len;
        ++chars;
    }
    return std::string(v.substr(0, std::min(i, v.size())));
}

// The value text to write: no line breaks (they would split the line and let
// a value add keys or sections) and no NUL (it ends the text for C readers),
// and quotes where trimming or unquoting on reading would otherwise change it.
std::string QuoteForWriting(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    bool needs = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        needs = true;
    if (needs) return '"' + v + '"';
    return v;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

} // namespace

Profil::Profil() {
    m_sections.push_back(Section{});
}

Profil::Line Profil::AddedLine(std::string text) {
    Line line;
    line.text = std::move(text);
    line.written = true;
    return line;
}

Profil::LoadResult Profil::Load(const std::string& path, std::string* error) {
    *this = Profil();
    // O_NONBLOCK: a named pipe given as a task file must not hang the program;
    // it is turned away below like any file that is not a regular one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int err = errno;
        if (error) *error = "Soubor " + path + " nelze otevřít (" + ErrnoText(err) + ")";
        return err == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        int err = errno;
        ::close(fd);
        if (error) {
            if (!S_ISREG(st.st_mode))
                *error = "Soubor " + path + " není obyčejný soubor";
            else if (st.st_size > kMaxFileBytes)
                *error = "Soubor " + path + " je příliš velký";
            else
                *error = "Soubor " + path + " nelze číst (" + ErrnoText(err) + ")";
        }
        return LoadResult::Unreadable;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            if (error) *error = "Soubor " + path + " nelze číst (" + ErrnoText(err) + ")";
            return LoadResult::Unreadable;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
            ::close(fd);
            if (error) *error = "Soubor " + path + " je příliš velký";
            return LoadResult::Unreadable;
        }
    }
    ::close(fd);
    LoadBytes(bytes);
    return LoadResult::Loaded;
}

void Profil::LoadBytes(std::string_view bytes) {
    *this = Profil();
    if (bytes.starts_with(kBom)) {
        m_encoding = Kodovani::Utf8Bom;
        bytes.remove_prefix(kBom.size());
    } else {
        bool ascii = true;
        for (char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        // Czech names in Windows-1250 are never valid UTF-8 (ř is 0xF8), so a
        // valid UTF-8 file with letters beyond ASCII is taken as UTF-8.
        m_encoding = !ascii && IsValidUtf8(bytes) ? Kodovani::Utf8 : Kodovani::Cp1250;
    }

    size_t firstLf = bytes.find('\n');
    if (firstLf != std::string_view::npos)
        m_eol = firstLf > 0 && bytes[firstLf - 1] == '\r' ? "\r\n" : "\n";

    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        std::string_view raw = bytes.substr(pos, end - pos);
        Line line;
        line.loaded = true;
        if (lf != std::string_view::npos) {
            line.eol = "\n";
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                line.eol = "\r\n";
            }
        }
        line.raw = std::string(raw);
        line.text = m_encoding == Kodovani::Cp1250 ? Cp1250ToUtf8(raw) : std::string(raw);
        std::string name;
        if (ParseHeader(line.text, name)) {
            Section s;
            s.name = std::move(name);
            m_sections.push_back(std::move(s));
        }
        m_sections.back().lines.push_back(std::move(line));
        pos = next;
    }
    Reindex();
}

void Profil::IndexSection(Section& s) {
    s.keys.clear();
    s.lastKey = 0;
    for (size_t i = 0; i < s.lines.size(); ++i) {
        std::string_view key, value;
        if (ParseKey(s.lines[i].text, key, value)) {
            s.keys.try_emplace(Fold(key), i);
            s.lastKey = i;
        }
    }
}

void Profil::Reindex() {
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        IndexSection(m_sections[i]);
        if (i > 0) m_sectionIndex.try_emplace(Fold(m_sections[i].name), i);
    }
}

const Profil::Section* Profil::FindSection(std::string_view name) const {
    auto it = m_sectionIndex.find(Fold(Trim(name)));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const Profil::Line* Profil::FindKey(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(Fold(Trim(key)));
    return it == s->keys.end() ? nullptr : &s->lines[it->second];
}

bool Profil::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

std::string Profil::ReadString(std::string_view section, std::string_view key,
                               std::string_view def) const {
    const Line* line = FindKey(section, key);
    if (!line) return std::string(def);
    std::string_view k, v;
    ParseKey(line->text, k, v);
    return Unquote(v);
}

int32_t Profil::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const Line* line = FindKey(section, key);
    if (!line) return def;
    return ParseInteger(ReadString(section, key, "")).value_or(def);
}

void Profil::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string text = QuoteForWriting(value);
    if (m_encoding == Kodovani::Cp1250) {
        bool lossless = true;
        Utf8ToCp1250(text, &lossless);
        if (!lossless) m_lossyCp1250 = true;
    }

    auto it = m_sectionIndex.find(Fold(Trim(section)));
    if (it == m_sectionIndex.end()) {
        Section s;
        s.name = std::string(Trim(section));
        s.lines.push_back(AddedLine("[" + s.name + "]"));
        s.lines.push_back(AddedLine(std::string(Trim(key)) + "=" + text));
        if (m_encoding == Kodovani::Cp1250) {
            bool lossless = true;
            Utf8ToCp1250(s.lines[0].text + s.lines[1].text, &lossless);
            if (!lossless) m_lossyCp1250 = true;
        }
        IndexSection(s);
        m_sectionIndex.emplace(Fold(s.name), m_sections.size());
        m_sections.push_back(std::move(s));
        return;
    }

    Section& s = m_sections[it->second];
    auto k = s.keys.find(Fold(Trim(key)));
    if (k != s.keys.end()) {
        // Keep the line's own spelling of the key and its spacing around "=".
        Line& line = s.lines[k->second];
        size_t eq = line.text.find('=');
        size_t valueStart = eq + 1;
        while (valueStart < line.text.size() &&
               (line.text[valueStart] == ' ' || line.text[valueStart] == '\t'))
            ++valueStart;
        line.text = line.text.substr(0, valueStart) + text;
        line.raw.clear();
        line.written = true;
        return;
    }

    std::string keyText(Trim(key));
    if (m_encoding == Kodovani::Cp1250) {
        bool lossless = true;
        Utf8ToCp1250(keyText, &lossless);
        if (!lossless) m_lossyCp1250 = true;
    }
    // A new key goes after the last key of its section (or after the header),
    // ahead of any blank lines or comments that lead to the next section.
    size_t at = s.keys.empty() ? 1 : s.lastKey + 1;
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at),
                   AddedLine(keyText + "=" + text));
    for (auto& [name, index] : s.keys)
        if (index >= at) ++index;
    s.keys.emplace(Fold(keyText), at);
    s.lastKey = at;
}

void Profil::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

Kodovani Profil::Encoding() const {
    return m_encoding == Kodovani::Cp1250 && m_lossyCp1250 ? Kodovani::Utf8Bom : m_encoding;
}

std::string Profil::Bytes() const {
    Kodovani enc = Encoding();
    bool reencode = enc != m_encoding; // Windows-1250 file saved as UTF-8
    std::string out;
    if (enc == Kodovani::Utf8Bom) out += kBom;
    // Each loaded line keeps its own line end, so a file with mixed ends saves
    // as it was; a last line without one gets one when lines follow it.
    const Line* previous = nullptr;
    for (const Section& s : m_sections) {
        for (const Line& line : s.lines) {
            if (previous && previous->loaded && previous->eol.empty()) out += m_eol;
            if (!line.written && !reencode)
                out += line.raw;
            else if (enc == Kodovani::Cp1250)
                out += Utf8ToCp1250(line.text);
            else
                out += line.text;
            out += line.loaded ? line.eol : m_eol;
            previous = &line;
        }
    }
    return out;
}

std::string Profil::Utf8Text(std::string_view eol) const {
    std::string out;
    for (const Section& s : m_sections)
        for (const Line& line : s.lines) {
            out += line.text;
            out += eol;
        }
    return out;
}

std::string Profil::Save(const std::string& path) const {
    // Write through a symbolic link to the file it names, as an in-place
    // write would, instead of replacing the link.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp = folder + "." + base + ".XXXXXX";

    auto fail = [&](const std::string& what, int err) {
        return "Chyba zápisu do souboru " + path + " (" + what + ": " + ErrnoText(err) + ")";
    };

    int fd = VolaniSouboru().mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail("nový soubor nelze vytvořit", errno);

    // The new file takes the old one's permissions, or the usual ones of a new file.
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    std::string bytes = Bytes();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = VolaniSouboru().write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            VolaniSouboru().close(fd);
            VolaniSouboru().unlink(tmp.c_str());
            return fail("zápis", err);
        }
        done += static_cast<size_t>(n);
    }
    if (VolaniSouboru().fsync(fd) != 0 && errno != EINVAL) {
        int err = errno;
        VolaniSouboru().close(fd);
        VolaniSouboru().unlink(tmp.c_str());
        return fail("zápis", err);
    }
    if (VolaniSouboru().close(fd) != 0) {
        int err = errno;
        VolaniSouboru().unlink(tmp.c_str());
        return fail("zápis", err);
    }
    if (VolaniSouboru().rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        VolaniSouboru().unlink(tmp.c_str());
        return fail("přejmenování", err);
    }
    // The rename itself reaches the disk with the folder.
    int dirFd = VolaniSouboru().open(folder.empty() ? "." : folder.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        VolaniSouboru().fsync(dirFd);
        VolaniSouboru().close(dirFd);
    }
    return {};
}
