// The index an appending run goes on from, read from the file's end only,
// against the whole reading of the same file.

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Pomocnik.h"
#include "Vzorky.h"
#include "archive/Cteni.h"

namespace {

void Pripis(const std::string& cesta, const std::string& bajty) {
    std::ofstream f(cesta, std::ios::binary | std::ios::app);
    f << bajty;
}

// The file cut to `velikost` bytes, as a power cut leaves it.
void Zkrat(const std::string& cesta, uint64_t velikost) {
    ASSERT_EQ(::truncate(cesta.c_str(), off_t(velikost)), 0);
}

uint64_t Velikost(const std::string& cesta) {
    struct stat st {};
    return ::stat(cesta.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The whole reading's index and the look at the end must agree; the index
// expected is checked too, so that both cannot be wrong alike.
void StejnyIndex(const std::string& cesta, const TNapovedaArchivu* napoveda, uint64_t ocekavany,
                 const std::string& pripad) {
    const RegionalSettings rs = RegionalSettings::Czech();
    EXPECT_EQ(CtiArchiv(cesta, rs, napoveda).PosledniIndex, ocekavany) << pripad;
    EXPECT_EQ(CtiPosledniIndex(cesta, rs, napoveda), ocekavany) << pripad;
}

} // namespace

TEST(PosledniIndex, TheFilesEndGivesTheIndexTheWholeReadingGives) {
    // Files far larger than the blocks the end is read in, in every format,
    // with a header and (text) without one.
    struct TPripad {
        const char* pripona;
        uint32_t volby;
    };
    const uint32_t vse = VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
    for (const TPripad p :
         {TPripad{".txt", vse | VolbaZahlavi}, TPripad{".csv", vse | VolbaZahlavi},
          TPripad{".txt", vse}, TPripad{".csv", VolbaIndex}, TPripad{".dbf", vse}}) {
        ScratchDir d;
        const std::string jmeno = std::string("a") + p.pripona;
        const std::string cesta = d.Path(jmeno);
        const std::string pripad = jmeno + " volby " + std::to_string(p.volby);
        constexpr int kKanalu = 33, kVzorku = 1500;
        const TNapovedaArchivu napoveda{p.volby, kKanalu};
        TArchivDat a = StateFor(d.Folder(), jmeno, kKanalu, p.volby);
        ZapisVzorky(a, kVzorku);
        ASSERT_GT(Velikost(cesta), uint64_t(4) << 16) << pripad;
        StejnyIndex(cesta, &napoveda, kVzorku, pripad + ": as written");

        // A power cut inside the last line or record: the one before it.
        const uint64_t cely = Velikost(cesta);
        Zkrat(cesta, cely - 7);
        StejnyIndex(cesta, &napoveda, kVzorku - 1, pripad + ": last one cut");

        // A second run appended (its index starts at 1 again), then a hole
        // of zeros longer than a block, as a power cut leaves unsynced
        // appends.
        TCFG cfg = VychoziCFG();
        cfg.AdresarArchivu = d.Folder();
        cfg.JmenoSouboru = jmeno;
        cfg.PocetKanalu = kKanalu;
        cfg.Volby = p.volby;
        PripravArchiv(a, cfg);
        ZapisVzorky(a, 4, {2017, 3, 6, 10, 0, 0, 0});
        StejnyIndex(cesta, &napoveda, 4, pripad + ": second run");
        Pripis(cesta, std::string(100000, '\0'));
        StejnyIndex(cesta, &napoveda, 4, pripad + ": zeros after it");
    }
}

TEST(PosledniIndex, DamagedEndsAndEmptyFiles) {
    ScratchDir d;
    const RegionalSettings rs = RegionalSettings::Czech();
    for (const char* pripona : {".txt", ".csv", ".dbf"}) {
        // An empty file and one with only its header.
        const std::string prazdny = d.Path(std::string("prazdny") + pripona);
        Zapis(prazdny, "");
        StejnyIndex(prazdny, nullptr, 0, prazdny);
        TArchivDat a =
            StateFor(d.Folder(), std::string("h") + pripona, 2, VolbaZahlavi | VolbaIndex);
        ZapisVzorky(a, 1);
        const std::string h = d.Path(std::string("h") + pripona);
        const std::string jedna = ReadAll(h);
        const size_t hlavicka = std::string(pripona) == ".dbf"
                                    ? size_t(uint8_t(jedna[8]) | uint8_t(jedna[9]) << 8)
                                    : jedna.find('\n') + 1;
        Zkrat(h, hlavicka);
        StejnyIndex(h, nullptr, 0, h + ": header only");
        EXPECT_EQ(CtiPosledniIndex(d.Path("zadny") + pripona, rs), 0u);
    }

    // Lines that are no samples at the end of a long text file are passed
    // over, as in the whole reading.
    TArchivDat a = StateFor(d.Folder(), "b.csv", 4, VolbaZahlavi | VolbaIndex);
    ZapisVzorky(a, 4000);
    std::string smeti;
    for (int i = 0; i < 3000; ++i)
        smeti += "smeti;x\r\n";
    Pripis(d.Path("b.csv"), smeti + "4001;1,0;2");
    StejnyIndex(d.Path("b.csv"), nullptr, 4000, "garbage and a torn line after the samples");

    // A table: records past the header's count (unsynced appends) count as
    // in the whole reading; one whose flag is still the end mark (a power
    // cut before the sync thread wrote it) ends the table before it.
    // More records than the few blocks a table is read forward whole in.
    TArchivDat t = StateFor(d.Folder(), "c.dbf", 4, VolbaIndex);
    ZapisVzorky(t, 5000);
    std::string tabulka = ReadAll(d.Path("c.dbf"));
    tabulka[4] = char(200), tabulka[5] = 0; // counts 200 records of 5000
    Zapis(d.Path("c.dbf"), tabulka);
    StejnyIndex(d.Path("c.dbf"), nullptr, 5000, "records past the count");
    const size_t zaznam = 4 * 14 + 1 + 14;
    tabulka[tabulka.size() - 1 - 2 * zaznam] = 0x1A;
    Zapis(d.Path("c.dbf"), tabulka);
    StejnyIndex(d.Path("c.dbf"), nullptr, 4998, "an end mark where a record starts");
    tabulka[4] = char(0x88), tabulka[5] = 0x13; // 5000 again
    Zapis(d.Path("c.dbf"), tabulka);
    StejnyIndex(d.Path("c.dbf"), nullptr, 4998, "the same within the count");
}
