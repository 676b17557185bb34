// qxlog show, run as the program it is.
#include "TempDir.h"

#include <gtest/gtest.h>

#include "tests/common/Proces.h"

namespace {

// Holds one run of the program: the exit status, which stays -1 until it is set, and the captured
// standard output and standard error.
struct Result {
    int status = -1;
    std::string out, err;
};

// Runs QXLOG_PATH with args appended after it, sending its two streams to stderr.txt and
// stdout.txt inside dir. It takes the status from qxtest::PockejNaProces and reads both files only
// after that call returns. Tests that run the program twice in one directory reuse these same two
// file names.
Result RunQxlog(const std::vector<std::string>& args, const TempDir& dir) {
    Result r;
    std::vector<std::string> argv = {QXLOG_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    r.status = qxtest::PockejNaProces(
        qxtest::SpustProces(argv, dir.file("stderr.txt"), dir.file("stdout.txt")));
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

// The [Ch0] section that show prints for a channel holding nothing but defaults, in UTF-8 with LF
// line ends and in the printed key order. FileWithoutTaskKeysIsRefused uses it both as the input
// file and as the expected tail of the output.
const char* const kDefaultChannel0 = "[Ch0]\n"
                                     "Název=Kanál 0\n"
                                     "Adresa=1\n"
                                     "Periferie=0\n"
                                     "Formát=float32\n"
                                     "Desetinná místa=3\n"
                                     "Konstanta K=1\n"
                                     "Konstanta Q=0\n"
                                     "Maska=-1\n"
                                     "Posun=0\n";

// The [Konfigurace] section that show prints when a task sets none of its keys, in the printed key
// order. An expected output places it between the connection section and the channel sections.
const char* const kDefaultConfiguration = "[Konfigurace]\n"
                                          "Perioda měření=0\n"
                                          "Počet kanálů=1\n"
                                          "Jméno souboru=QX_datalogger.txt\n"
                                          "Volby=0\n"
                                          "Chybová hodnota=0\n"
                                          "Počet měření=0\n"
                                          "Typ archivu=0\n"
                                          "Adresář archivu=\n"
                                          "Prefix souboru=QX_\n"
                                          "Typ souboru=0\n"
                                          "Počet souborů=10\n"
                                          "Počet záznamů na soubor=100\n";

} // namespace

// A fixture whose TempDir member gtest constructs anew for each test.
class QxlogShow : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(QxlogShow, PrintsADamagedWindowsFileAsLoadedAndRepaired) {
    dir.write("Pec.qx", "[P\xF8ipojen\xED]\r\n"
                        "Rozhran\xED=QX-3870\r\n"
                        "UDP port=70000\r\n"
                        "IP adresa=\r\n"
                        "RS-485 rychlost=1234\r\n"
                        "[Konfigurace]\r\n"
                        "Perioda m\xEC\xF8\x65n\xED=13\r\n"
                        "; ru\xE8n\xEC psan\xE1 pozn\xE1mka\r\n"
                        "[Ch0]\r\n"
                        "N\xE1zev=Teplota \x9A\xE8\r\n"
                        "Adresa=300\r\n"
                        "Form\xE1t=Float32\r\n"
                        "Konstanta K=0,5\r\n"
                        "Konstanta Q=1E-5\r\n"
                        "Maska=$FF\r\n"
                        "Posun=40\r\n");
    // The input is Windows-1250 with CR LF ends, out-of-range values, a comment line and keys out
    // of order. Show prints UTF-8 with LF ends and every key of each section in a fixed order, and
    // it drops the comment.
    Result r = RunQxlog({"show", dir.file("Pec.qx")}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Worked repairs: UDP port 70000 and RS-485 rychlost 1234 become the defaults 5000 and 9600,
    // and an empty IP address takes the default. Perioda měření 13 becomes 1, Adresa 300 keeps its
    // low byte 44 (300 − 256), "0,5" prints as 0.5, $FF as 255, and Posun 40 is capped at 31. Keys
    // absent from the file appear with their defaults.
    EXPECT_EQ(r.out, std::string("[Připojení]\n"
                                 "Rozhraní=QX-3870\n"
                                 "IP adresa=192.168.0.99\n"
                                 "UDP port=5000\n"
                                 "LAN timeout=1000\n"
                                 "RS-485 rychlost=9600\n"
                                 "RS-485 timeout=100\n"
                                 "RS-485 opakování=1\n"
                                 "[Konfigurace]\n"
                                 "Perioda měření=1\n"
                                 "Počet kanálů=1\n"
                                 "Jméno souboru=QX_datalogger.txt\n"
                                 "Volby=0\n"
                                 "Chybová hodnota=0\n"
                                 "Počet měření=0\n"
                                 "Typ archivu=0\n"
                                 "Adresář archivu=\n"
                                 "Prefix souboru=QX_\n"
                                 "Typ souboru=0\n"
                                 "Počet souborů=10\n"
                                 "Počet záznamů na soubor=100\n"
                                 "[Ch0]\n"
                                 "Název=Teplota šč\n"
                                 "Adresa=44\n"
                                 "Periferie=0\n"
                                 "Formát=float32\n"
                                 "Desetinná místa=3\n"
                                 "Konstanta K=0.5\n"
                                 "Konstanta Q=1E-5\n"
                                 "Maska=255\n"
                                 "Posun=31\n"));
}

// A file that is no task (random bytes, or keys outside the task's
// sections) is refused by name, by every command that reads a task: shown as
// the defaults, or measured, it would pass for a task. A run ends with the
// status no restart mends, its line marked as a failure for the journal.
TEST_F(QxlogShow, FileWithoutTaskKeysIsRefused) {
    // The bytes are deterministic, i × 131 mod 256, so every run feeds the same non-task input.
    std::string garbage;
    for (int i = 0; i < 2000; ++i)
        garbage += static_cast<char>((i * 131) & 0xFF);
    dir.write("Smeti.qx", garbage);
    // Both keys the check goes by are present, but they sit in a foreign section, so they do not
    // count.
    dir.write("Poznamky.qx", "[Poznámky]\nRozhraní=COMx\nAdresa=1\n");
    for (const char* soubor : {"Smeti.qx", "Poznamky.qx"})
        for (const char* prikaz : {"show", "run"}) {
            // Labels any failure inside the nested loops with that pass's command and file.
            SCOPED_TRACE(std::string(prikaz) + " " + soubor);
            // --home is accepted anywhere and does not move the given task file.
            Result r = RunQxlog({prikaz, dir.file(soubor), "--home", "/nonexistent"}, dir);
            const bool run = std::string(prikaz) == "run";
            // Run refuses with 78 and show with 2, and neither prints anything on standard output.
            EXPECT_EQ(r.status, run ? 78 : 2) << r.err;
            EXPECT_EQ(r.out, "");
            // The message carries the path as it was given on the command line, and only run's
            // copy gets the "<3>" prefix.
            EXPECT_EQ(r.err, std::string(run ? "<3>" : "") + "qxlog: " + dir.file(soubor) +
                                 " is not a task file: it has neither \"Rozhraní\" in [Připojení] "
                                 "nor \"Adresa\" in [Ch0]\n");
        }
    // A task with only its channels is one: the default connection is shown.
    dir.write("Kanaly.qx", kDefaultChannel0);
    // Only [Ch0] exists, yet the task is accepted. The connection section is printed with the COMx
    // defaults, followed by the default configuration and the channel as written.
    Result r = RunQxlog({"show", dir.file("Kanaly.qx")}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("[Připojení]\nRozhraní=COMx\nČíslo portu COMx=1\n"
                                 "RS-485 rychlost=9600\nRS-485 timeout=100\nRS-485 opakování=1\n") +
                         kDefaultConfiguration + kDefaultChannel0);
    // The exit status stays 0, while standard error still mentions the missing Rozhraní key.
    EXPECT_NE(r.err.find("Rozhraní"), std::string::npos) << r.err;
}

// A task whose expected poll cycle outlasts its archive period says so on
// standard error; standard output stays the task file, the same either way.
TEST_F(QxlogShow, CycleLongerThanThePeriodIsSaidBesideTheTask) {
    // Forty sections, Ch0 to Ch39, with addresses 1 to 40; every other key takes its default.
    std::string kanaly;
    for (int i = 0; i < 40; ++i)
        kanaly += "[Ch" + std::to_string(i) + "]\nAdresa=" + std::to_string(i + 1) + "\n";
    // 40 channels at 9600 Bd: 10 ms + 40 x (1 ms + 25 ms) = 1050 ms.
    const std::string zacatek =
        "[Připojení]\nRozhraní=COMx\nRS-485 rychlost=9600\n[Konfigurace]\nPočet kanálů=40\n";
    // Perioda měření=2 is reported as a 1000 ms archive period, which is below the 1050 ms cycle;
    // with 3, no warning is printed.
    dir.write("Dlouha.qx", zacatek + "Perioda měření=2\n" + kanaly);
    dir.write("Kratka.qx", zacatek + "Perioda měření=3\n" + kanaly);
    const Result dlouha = RunQxlog({"show", dir.file("Dlouha.qx")}, dir);
    const Result kratka = RunQxlog({"show", dir.file("Kratka.qx")}, dir);
    EXPECT_EQ(dlouha.status, 0);
    EXPECT_EQ(dlouha.err,
              "qxlog: warning: a poll cycle is expected to take 1050 ms, longer than the archive "
              "period of 1000 ms; samples will repeat values\n");
    EXPECT_EQ(kratka.err, "");
    const std::string tri = "Perioda měření=3\n";
    // Turning the 3 back into 2 in the quiet run's output must give the warned run's output
    // exactly, so the warning changes standard error only.
    std::string out = kratka.out;
    // Stops the test before the replace if the line is missing, since find would then return npos.
    ASSERT_NE(out.find(tri), std::string::npos);
    out.replace(out.find(tri), tri.size(), "Perioda měření=2\n");
    EXPECT_TRUE(dlouha.out == out);
}

TEST_F(QxlogShow, MissingOrUnreadableFileExitsWithStatus2) {
    // A directory named like a task file, which must be refused as unreadable.
    std::filesystem::create_directory(dir.file("slozka.qx"));
    // A path that does not exist and a directory both end with status 2, empty standard output and
    // the path named on standard error.
    for (const std::string& task : {dir.file("chybi.qx"), dir.file("slozka.qx")}) {
        Result r = RunQxlog({"show", task}, dir);
        EXPECT_EQ(r.status, 2) << task;
        EXPECT_EQ(r.out, "") << task;
        EXPECT_NE(r.err.find(task), std::string::npos) << r.err;
    }
}

TEST_F(QxlogShow, WrongUsageExitsWith1) {
    // Show with no file and show with two files are both usage errors, each with status 1 and some
    // message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show"}, std::vector<std::string>{"show", "a.qx", "b.qx"}}) {
        Result r = RunQxlog(args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err, "");
    }
}
