#pragma once
// INI-style profile files: task files and the program settings file.
//
// The file is loaded once, queried and changed in memory, and saved as a
// whole: a complete new file is written beside the old one and renamed over
// it, so a failed save (read-only folder, full disk) leaves the old file as it
// was. Lines the program does not write keep their bytes.
//
// Matching follows the Windows profile service, so that files written or
// hand-edited on Windows read back the same: section and key names compare
// case-insensitively for ASCII letters, names and values are trimmed of
// surrounding blanks, and a value enclosed in a pair of equal quotes (' or ")
// reads without them. A value is read back up to 2047 characters.
//
// Encodings: a file is Windows-1250 (what a Czech Windows system writes) or
// UTF-8 (with or without a byte-order mark); which one is detected on load and
// kept on save together with the line ends. A new file is Windows-1250 with
// CR LF. When a text written into a Windows-1250 file cannot be held in that
// code page, the whole file is saved in UTF-8 instead, so nothing typed is lost.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class Kodovani : uint8_t {
    Cp1250,
    Utf8,
    Utf8Bom,
};

// The longest value text a read returns, in characters.
inline constexpr size_t MaxDelkaHodnoty = 2047;

class Profil {
  public:
    enum class LoadResult : uint8_t {
        Loaded,
        Missing,    // no such file: the profile is empty, as for a new file
        Unreadable, // exists but cannot be read (permissions, a folder, too large)
    };

    // An empty profile with the form of a new file: Windows-1250, CR LF.
    Profil();

    // Replaces the contents with the file at path. On Missing and Unreadable
    // the profile is empty; *error (when given) gets a message for the user.
    LoadResult Load(const std::string& path, std::string* error = nullptr);
    // Replaces the contents with the given bytes of a file.
    void LoadBytes(std::string_view bytes);

    // The value of the key, or def when the section or the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // The value as a signed 32-bit integer (decimal, "$" or "0x" hexadecimal);
    // def when the key is missing or its text is not a valid number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // Replaces the key's value in place, or adds the key at the end of its
    // section, or adds the section at the end of the file. Line breaks and
    // NUL characters in the value become spaces, since they would split the
    // line; a value with surrounding blanks or quotes is written in
    // double quotes so that it reads back as it was.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // The bytes that Save writes.
    std::string Bytes() const;
    // The contents as UTF-8 text with the given line end.
    std::string Utf8Text(std::string_view eol = "\n") const;
    // Writes the file atomically (new file beside it, then rename). Returns
    // an empty text on success, otherwise a message for the user.
    std::string Save(const std::string& path) const;

    // The encoding Save will use (a Windows-1250 file whose new texts do not
    // fit the code page reports Utf8Bom).
    Kodovani Encoding() const;
    const std::string& LineEnd() const { return m_eol; }

  private:
    struct Line {
        std::string text;     // UTF-8, without the line end
        std::string raw;      // bytes as loaded; empty when the line was written
        bool written = false; // text changed or added since loading
        // The line end as loaded ("\r\n", "\n", or none for a last line
        // without one); added lines take the file's line end.
        std::string eol;
        bool loaded = false;
    };
    struct Section {
        std::string name;        // trimmed; empty for lines before the first header
        std::vector<Line> lines; // lines[0] is the header (except the leading block)
        std::unordered_map<std::string, size_t> keys; // folded key name -> first line holding it
        size_t lastKey = 0;                           // line after which a new key goes
    };

    static Line AddedLine(std::string text);
    const Section* FindSection(std::string_view name) const;
    const Line* FindKey(std::string_view section, std::string_view key) const;
    void IndexSection(Section& s);
    void Reindex();

    std::vector<Section> m_sections;
    std::unordered_map<std::string, size_t> m_sectionIndex; // folded name -> first section
    Kodovani m_encoding = Kodovani::Cp1250;
    std::string m_eol = "\r\n";
    bool m_lossyCp1250 = false; // some written text cannot be held in Windows-1250
};
