/*
 * Checks Profil, the INI reader and writer behind the settings and task files. Tests parse bytes
 * with LoadBytes, through FromBytes, or read a file with Load. They then query with ReadString and
 * ReadInteger, edit with WriteString and WriteInteger, and compare Bytes() or the saved file.
 * Edits must leave every other byte as it was, including encoding, per-line line ends, comments
 * and a missing final line end. The file tests check that Save replaces the file, keeping its
 * permissions and links, and leaves no temporary file behind, even when the save fails.
 */
#include "task/Profil.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Builds a Profil from bytes in memory, so parsing is tested without files.
Profil FromBytes(const std::string& bytes) {
    Profil p;
    p.LoadBytes(bytes);
    return p;
}
} // namespace

TEST(ProfilRead, MatchesLikeTheWindowsProfileService) {
    // Lines before any section, comment lines and lines without = carry no keys. Sekce appears
    // again later as sekce.
    const Profil p = FromBytes("; comment\n"
                               "orphan=before any section\n"
                               "[Sekce]\n"
                               "  Klic  =  hodnota s mezerami  \n"
                               "Quoted=\"  in quotes  \"\n"
                               "Single='x'\n"
                               "Mixed=\"x'\n"
                               "Empty=\n"
                               ";Commented=1\n"
                               "no equals sign\n"
                               "Dup=first\n"
                               "Dup=second\n"
                               "Eq=a=b\n"
                               "[ Druha ]\n"
                               "Cislo=$1F\n"
                               "Spatne=12x\n"
                               "[sekce]\n"
                               "Later=in a repeated section\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Key and value are trimmed, and a quote pair of one kind on both ends is removed while
    // mismatched quotes stay. The first duplicate wins, the value runs from the first =, and a
    // repeated section is ignored.
    const Case cases[] = {
        {"Sekce", "Klic", "hodnota s mezerami"},
        {"SEKCE", "klic", "hodnota s mezerami"}, // ASCII letters match in any case
        {" Sekce ", " Klic ", "hodnota s mezerami"},
        {"Sekce", "Quoted", "  in quotes  "},
        {"Sekce", "Single", "x"},
        {"Sekce", "Mixed", "\"x'"},
        {"Sekce", "Empty", ""},
        {"Sekce", "Commented", "<missing>"},
        {"Sekce", ";Commented", "<missing>"},
        {"Sekce", "no equals sign", "<missing>"},
        {"Sekce", "Dup", "first"},
        {"Sekce", "Eq", "a=b"},
        {"Sekce", "orphan", "<missing>"},
        {"Druha", "Cislo", "$1F"},
        {"Sekce", "Later", "<missing>"}, // the first of equal sections counts
        {"Jina", "Klic", "<missing>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.ReadString(c.section, c.key, "<missing>"), c.expected)
            << c.section << "/" << c.key;
    // A $ prefix reads as hex, so $1F gives 31. Trailing junk such as 12x gives the default, as
    // does a missing key.
    EXPECT_EQ(p.ReadInteger("Druha", "Cislo", -5), 31);
    EXPECT_EQ(p.ReadInteger("Druha", "Spatne", -5), -5);
    EXPECT_EQ(p.ReadInteger("Druha", "Chybi", -5), -5);
}

TEST(ProfilRead, NonAsciiLettersMatchOnlyExactly) {
    const Profil p = FromBytes("[Připojení]\nRozhraní=COMx\n");
    // Only the ASCII P differs in case here, so this matches. The uppercase Ř and Í in the next
    // query do not.
    EXPECT_EQ(p.ReadString("připojení", "rozhraní", "-"), "COMx");
    EXPECT_EQ(p.ReadString("PŘIPOJENÍ", "Rozhraní", "-"), "-");
}

TEST(ProfilRead, ValuesAreCutAt2047Characters) {
    std::string longValue;
    for (int i = 0; i < 3000; ++i)
        longValue += "č"; // two bytes each in UTF-8
    Profil p = FromBytes("[S]\nK=" + longValue + "\n");
    std::string v = p.ReadString("S", "K", "");
    // 3000 characters are 6000 bytes. The cut keeps MaxDelkaHodnoty characters, so it counts
    // characters and never splits one.
    EXPECT_EQ(v.size(), MaxDelkaHodnoty * 2);
    EXPECT_EQ(v, longValue.substr(0, MaxDelkaHodnoty * 2));
}

TEST(ProfilWrite, ReplacesInPlaceAddsAtSectionEndAndNewSectionsAtFileEnd) {
    Profil p = FromBytes("; head\n"
                         "[A]\n"
                         "Key1 = old\n"
                         "Key2=keep\n"
                         "\n"
                         "; about B\n"
                         "[B]\n"
                         "X=1\n");
    // Case-folded matching finds Key1, and the line keeps its own key spelling and the blanks
    // before =.
    p.WriteString("a", "KEY1", "new");
    // A new key goes after the section's last key, ahead of the blank line and comment that come
    // before [B].
    p.WriteString("A", "Key3", "added");
    p.WriteInteger("B", "Y", -7);
    // A section not yet present is appended at the end of the file.
    p.WriteString("C", "Z", "z");
    EXPECT_EQ(p.Bytes(), "; head\n"
                         "[A]\n"
                         "Key1 = new\n"
                         "Key2=keep\n"
                         "Key3=added\n"
                         "\n"
                         "; about B\n"
                         "[B]\n"
                         "X=1\n"
                         "Y=-7\n"
                         "[C]\n"
                         "Z=z\n");
}

TEST(ProfilWrite, KeyIntoSectionWithoutKeysFollowsTheHeader) {
    Profil p = FromBytes("[A]\n; only a comment\n[B]\n");
    p.WriteString("A", "K", "v");
    // A section without keys takes the new key right after its header, ahead of the comment.
    EXPECT_EQ(p.Bytes(), "[A]\nK=v\n; only a comment\n[B]\n");
}

TEST(ProfilWrite, ValuesReadBackAsWritten) {
    // Without special handling, these would be trimmed, unquoted, taken as comments or sections,
    // or lost in the encoding. Each must read back exactly.
    const std::string values[] = {
        "plain",    "",      "  leading and trailing  ", "\"quoted\"",
        "'single'", "a=b;c", "[not a section]",          "Ω and 温度",
    };
    for (const std::string& v : values) {
        Profil p;
        p.WriteString("S", "K", v);
        Profil back = FromBytes(p.Bytes());
        EXPECT_EQ(back.ReadString("S", "K", "<missing>"), v) << v;
    }
}

TEST(ProfilWrite, LineBreaksInAValueCannotAddKeysOrSections) {
    Profil p = FromBytes("[S]\nOther=1\n");
    p.WriteString("S", "K", "x\r\n[S]\nOther=2\n");
    Profil back = FromBytes(p.Bytes());
    EXPECT_EQ(back.ReadString("S", "Other", ""), "1");
    // CR and LF each become a blank, so the value stays on one line and Other keeps 1.
    EXPECT_EQ(back.ReadString("S", "K", ""), "x  [S] Other=2 ");
}

TEST(ProfilEncoding, Windows1250WithCrLfIsDetectedAndKept) {
    // [Připojení] / Rozhraní=COMx / ; Komentář čšř, byte by byte in Windows-1250
    const std::string cp1250 = "[P\xF8ipojen\xED]\r\n"
                               "Rozhran\xED=COMx\r\n"
                               "; Koment\xE1\xF8 \xE8\x9A\xF8 \x81\r\n";
    Profil p = FromBytes(cp1250);
    // The encoding and the line end are taken from the loaded bytes.
    EXPECT_EQ(p.Encoding(), Kodovani::Cp1250);
    EXPECT_EQ(p.LineEnd(), "\r\n");
    EXPECT_EQ(p.ReadString("Připojení", "Rozhraní", ""), "COMx");
    // Loading and saving without edits gives the same bytes.
    EXPECT_EQ(p.Bytes(), cp1250); // untouched, even the unassigned byte 0x81

    // Text passed in UTF-8 is stored in the file's Windows-1250, and the new section uses the
    // file's CRLF.
    p.WriteString("Připojení", "Rozhraní", "QX-3870U");
    p.WriteString("Konfigurace", "Adresář archivu", "/data/měření");
    EXPECT_EQ(p.Bytes(), "[P\xF8ipojen\xED]\r\n"
                         "Rozhran\xED=QX-3870U\r\n"
                         "; Koment\xE1\xF8 \xE8\x9A\xF8 \x81\r\n"
                         "[Konfigurace]\r\n"
                         "Adres\xE1\xF8 archivu=/data/m\xEC\xF8\x65n\xED\r\n");
}

TEST(ProfilEncoding, Utf8FilesStayUtf8WithOrWithoutMark) {
    for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
        const std::string text = "[Připojení]\nRozhraní=COMx\n";
        Profil p = FromBytes(mark + text);
        // A byte order mark is remembered as Utf8Bom and written back in front.
        EXPECT_EQ(p.Encoding(), mark.empty() ? Kodovani::Utf8 : Kodovani::Utf8Bom);
        EXPECT_EQ(p.LineEnd(), "\n");
        EXPECT_EQ(p.ReadString("Připojení", "Rozhraní", ""), "COMx");
        p.WriteString("Připojení", "IP adresa", "10.0.0.1");
        EXPECT_EQ(p.Bytes(), mark + "[Připojení]\nRozhraní=COMx\nIP adresa=10.0.0.1\n");
    }
}

TEST(ProfilEncoding, NewFileIsWindows1250WithCrLf) {
    Profil p;
    p.WriteString("Měřicí úloha", "Jméno", "Pec.qx");
    // An empty Profil writes Windows-1250 with CRLF.
    EXPECT_EQ(p.Encoding(), Kodovani::Cp1250);
    EXPECT_EQ(p.Bytes(), "[M\xEC\xF8ic\xED \xFAloha]\r\nJm\xE9no=Pec.qx\r\n");
}

TEST(ProfilEncoding, TextOutsideWindows1250TurnsTheWholeFileToUtf8) {
    const std::string cp1250 = "[P\xF8ipojen\xED]\r\nRozhran\xED=COMx\r\n";
    Profil p = FromBytes(cp1250);
    // This value cannot be written in Windows-1250, so the whole file, old lines included, turns
    // to UTF-8 with a mark while CRLF stays.
    p.WriteString("Ch0", "Název", "Teplota °C Ω");
    EXPECT_EQ(p.Encoding(), Kodovani::Utf8Bom);
    const std::string bytes = p.Bytes();
    EXPECT_EQ(bytes, "\xEF\xBB\xBF[Připojení]\r\nRozhraní=COMx\r\n[Ch0]\r\nNázev=Teplota °C Ω\r\n");
    Profil back = FromBytes(bytes);
    EXPECT_EQ(back.ReadString("Ch0", "Název", ""), "Teplota °C Ω");
    EXPECT_EQ(back.ReadString("Připojení", "Rozhraní", ""), "COMx");
}

TEST(ProfilEncoding, MissingFinalLineEndIsKeptUnlessLinesAreAdded) {
    Profil p = FromBytes("[S]\r\nK=1");
    // Replacing a value keeps the missing final line end.
    p.WriteString("S", "K", "2");
    EXPECT_EQ(p.Bytes(), "[S]\r\nK=2");
    // Adding a line ends the old last line and the new one with the file's line end.
    p.WriteString("S", "L", "3");
    EXPECT_EQ(p.Bytes(), "[S]\r\nK=2\r\nL=3\r\n");
}

TEST(ProfilEncoding, EachLineKeepsItsOwnLineEnd) {
    Profil p = FromBytes("[S]\nA=1\r\nB=2\n\r\r\nC=3\r");
    p.WriteString("S", "B", "two");
    // A lone CR, a lone LF and CRLF each end a line, so only B's text changes, and C, which ends
    // in a bare CR, is still found.
    EXPECT_EQ(p.Bytes(), "[S]\nA=1\r\nB=two\n\r\r\nC=3\r");
    EXPECT_EQ(p.ReadString("S", "C", ""), "3");
}

TEST(ProfilLoad, DamagedBytesNeverFailAndReadAsWhatTheyHold) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    // Each of these inputs is cut short, empty in places, or made only of line ends or a mark.
    for (const std::string& bytes :
         {garbage, std::string("[", 1), std::string("\0\0\0", 3), std::string("=\n=\n[]\n]\n"),
          std::string("\r\r\r\n\n"), std::string("[S]\nK=\""), std::string("\xEF\xBB\xBF"),
          std::string("\n\r\n\n\r\r\n")}) {
        Profil p = FromBytes(bytes);
        (void)p.ReadString("S", "K", "");
        p.WriteString("S", "K", "v");
        const std::string saved = p.Bytes();
        EXPECT_EQ(FromBytes(saved).ReadString("S", "K", ""), "v");
        // After one write, a second load and save must be stable.
        EXPECT_EQ(FromBytes(saved).Bytes(), saved); // a second load and save changes nothing
    }
}

class ProfilFile : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(ProfilFile, LoadTellsMissingFromUnreadable) {
    Profil p;
    std::string error;
    // A missing file is reported as Missing, with the file named in the message.
    EXPECT_EQ(p.Load(dir.file("none.ini"), &error), Profil::LoadResult::Missing);
    EXPECT_NE(error.find("none.ini"), std::string::npos);
    // A folder reports Unreadable.
    EXPECT_EQ(p.Load(dir.path(), &error), Profil::LoadResult::Unreadable); // a folder
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(::mkfifo(dir.file("pipe.ini").c_str(), 0600), 0);
    // Nothing writes into this FIFO, so a blocking read would never return, and Unreadable is
    // expected.
    EXPECT_EQ(p.Load(dir.file("pipe.ini")), Profil::LoadResult::Unreadable); // and no hang
    dir.write("a.ini", "[S]\nK=1\n");
    EXPECT_EQ(p.Load(dir.file("a.ini")), Profil::LoadResult::Loaded);
    EXPECT_EQ(p.ReadInteger("S", "K", 0), 1);
}

TEST_F(ProfilFile, SaveReplacesTheFileAndLeavesNoTemporaryBehind) {
    dir.write("a.ini", "[S]\nK=1\n");
    ::chmod(dir.file("a.ini").c_str(), 0640);
    Profil p;
    ASSERT_EQ(p.Load(dir.file("a.ini")), Profil::LoadResult::Loaded);
    p.WriteString("S", "K", "2");
    EXPECT_EQ(p.Save(dir.file("a.ini")), "");
    EXPECT_EQ(dir.read("a.ini"), "[S]\nK=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("a.ini").c_str(), &st), 0);
    // Permission bits set before the save must survive it.
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the file keeps its permissions
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Only a.ini remains in the folder, so no temporary file is left.
    EXPECT_EQ(entries, 1);
}

TEST_F(ProfilFile, SaveThroughASymbolicLinkKeepsTheLink) {
    dir.write("real.ini", "[S]\nK=1\n");
    std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
    Profil p;
    p.Load(dir.file("link.ini"));
    p.WriteString("S", "K", "2");
    EXPECT_EQ(p.Save(dir.file("link.ini")), "");
    // The link stays a link, and the new content reaches its target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(dir.read("real.ini"), "[S]\nK=2\n");
}

TEST_F(ProfilFile, SaveToANameWithoutFolderWritesIntoTheCurrentFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Profil p;
    p.WriteString("S", "K", "v");
    std::string error = p.Save("plain.ini");
    // The working folder is restored before any check, so a failure cannot leave it changed for
    // later tests.
    std::filesystem::current_path(previous);
    EXPECT_EQ(error, "");
    // A new Profil saves in Windows-1250 with CRLF.
    EXPECT_EQ(dir.read("plain.ini"), "[S]\r\nK=v\r\n");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ProfilFile, SaveIntoMissingFolderFailsWithAMessage) {
    Profil p;
    p.WriteString("S", "K", "v");
    std::string error = p.Save(dir.file("no/such/folder/a.ini"));
    // The message names the file that could not be saved.
    EXPECT_NE(error.find("a.ini"), std::string::npos);
}

TEST_F(ProfilFile, SaveIntoReadOnlyFolderKeepsTheOldFile) {
    dir.write("a.ini", "[S]\nK=old\n");
    ::chmod(dir.file("a.ini").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    const std::string path = dir.file("a.ini");
    // The lambda is true only if the old file loads and Save's error names a.ini.
    EXPECT_TRUE(RunWithoutRoot([&] {
        Profil p;
        if (p.Load(path) != Profil::LoadResult::Loaded) return false;
        p.WriteString("S", "K", "new");
        return p.Save(path).find("a.ini") != std::string::npos;
    }));
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(dir.read("a.ini"), "[S]\nK=old\n");
}

TEST_F(ProfilFile, SaveOntoAFullDiskKeepsTheOldFile) {
    // A file size limit makes the write fail as a full disk does, even for root.
    dir.write("a.ini", "[S]\nK=old\n");
    Profil p;
    p.Load(dir.file("a.ini"));
    p.WriteString("S", "K", std::string(8192, 'x'));
    // With SIGXFSZ ignored, writing past the limit fails with an error and does not end the
    // process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 4096 bytes is below the 8192-byte value, so the new content cannot be fully written.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error = p.Save(dir.file("a.ini"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.read("a.ini"), "[S]\nK=old\n");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1); // the half-written new file is gone
}
