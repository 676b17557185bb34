// qxlog of a board's build, run under the emulator, against the native
// build's qxlog: each reads the same modules, simulated by the native qxsim on
// a pseudo-terminal, and must show the same replies and write the same archive
// bytes. The values pass through the scaling, the rounding and the file
// formats, where a board's build could differ (a fused multiply-add, 32-bit
// types, another char signedness).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "task/Cp1250.h"
#include "task/SouborUlohy.h"
#include "tests/common/Proces.h"

namespace {

namespace fs = std::filesystem;

// Constants and counters (a counter steps on every read, so a program that
// reads more or less often shows it), scaled where rounding is close.
const std::vector<std::string> kModuly = {
    "module=1,format=float32,value=21.537,decimals=3",
    "module=2,format=uint32,source=counter,value=1234,step=7",
    "module=3,format=bool32,value=300",
    "module=4,format=float32,source=counter,value=-3.3,step=0.7,decimals=1",
};

struct Program {
    const char* jmeno;
    const char* cesta;
};
const Program kNativni{"native", QXLOG_NATIVNI};
const Program kDesky{"board", QXLOG_PATH};

class JakoNativni : public ::testing::Test {
  protected:
    void SetUp() override { m_slozka = qxtest::CistaSlozkaTestu("qx_jako_nativni_"); }
    void TearDown() override {
        Zastav();
        if (!HasFailure()) fs::remove_all(m_slozka);
    }

    // A fresh simulator (its counters from the start) and a fresh folder for
    // `p`'s run: the settings file with COM7 on the simulator, the task.
    fs::path Priprav(const Program& p, int typSouboru) {
        Zastav();
        m_sim = qxtest::SpustSVystupem([] {
            std::vector<std::string> a = {QXSIM_NATIVNI};
            a.insert(a.end(), kModuly.begin(), kModuly.end());
            return a;
        }());
        EXPECT_GT(m_sim.pid, 0);
        std::string pts = qxtest::CtiVystup(m_sim.vystup, true);
        EXPECT_FALSE(pts.empty());
        if (!pts.empty()) pts.pop_back();

        const fs::path d = m_slozka / p.jmeno;
        fs::remove_all(d);
        fs::create_directories(d);
        std::ofstream(d / "QX_datalogger.ini", std::ios::binary)
            << Utf8ToCp1250("[Sériové porty]") << "\r\nCOM7=" << pts << "\r\n";

        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "zkouska.qx";
        cfg.Rozhrani = "COMx";
        cfg.COMx_Port = 7;
        cfg.RS485_Baud = 115200;
        // An emulated program on a busy machine may be slow to read a reply:
        // a missed one would show as a difference that is none.
        cfg.RS485_Timeout = 2000;
        cfg.RS485_Opakovani = 2;
        cfg.PeriodaMereni = 0;
        cfg.PocetKanalu = 4;
        // No date or time columns: the two runs are at different instants.
        cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaChyba;
        cfg.TypArchivu = 0;
        cfg.TypSouboru = typSouboru;
        cfg.JmenoSouboru = typSouboru == 2 ? "data.dbf" : typSouboru == 1 ? "data.csv" : "data.txt";
        TPoleKanal k = VychoziKanaly();
        auto kanal = [&](int i, uint8_t adresa, const char* format, int32_t desetiny, double konstK,
                         double konstQ) {
            k[size_t(i)].Adresa = adresa;
            k[size_t(i)].Format = format;
            k[size_t(i)].Desetiny = desetiny;
            k[size_t(i)].KonstK = konstK;
            k[size_t(i)].KonstQ = konstQ;
        };
        kanal(0, 1, "float32", 2, 1.1, -0.3);
        kanal(1, 2, "uint32", 1, 0.1, 0.05);
        kanal(2, 3, "bool32", 0, 1.0, 0.0);
        k[2].Maska = 240;
        k[2].Posun = 4;
        kanal(3, 4, "float32", 3, 3.0, 0.1);
        const RegionalSettings rs = RegionalSettings::English();
        EXPECT_EQ(UlozUlohu(d.string(), cfg, rs), "");
        EXPECT_EQ(UlozKanaly(d.string(), cfg, k, rs), "");
        return d;
    }

    void Zastav() {
        if (m_sim.pid <= 0) return;
        EXPECT_EQ(qxtest::UkonciProces(m_sim.pid), 0);
        close(m_sim.vystup);
        m_sim = {};
    }

    fs::path m_slozka;
    qxtest::ProcesSVystupem m_sim;
};

// An archive's header and its first `n` samples: a run asked for n samples
// may let one or two more in while it stops, as many as the timing allows.
// A table's header holds the date of its last change (bytes 1-3, the runs
// may fall on two days) and its count of records (bytes 4-7), left out.
std::string PrvniVzorky(std::string obsah, int typSouboru, size_t n) {
    if (typSouboru == 2) {
        if (obsah.size() < 12) return obsah;
        obsah.replace(1, 7, 7, '\0');
        const auto u16 = [&](size_t i) {
            return size_t(uint8_t(obsah[i])) | size_t(uint8_t(obsah[i + 1])) << 8;
        };
        return obsah.substr(0, u16(8) + n * u16(10));
    }
    size_t konec = 0;
    for (size_t radek = 0; radek < n + 1 && konec != std::string::npos; ++radek) {
        konec = obsah.find('\n', konec);
        if (konec != std::string::npos) ++konec;
    }
    return obsah.substr(0, konec);
}

// `qxlog read`'s lines without their last field, the read's duration.
std::string BezTrvani(const std::string& vystup) {
    std::istringstream s(vystup);
    std::string vysledek;
    for (std::string radek; std::getline(s, radek);)
        vysledek += radek.substr(0, radek.rfind('\t')) + "\n";
    return vysledek;
}

TEST_F(JakoNativni, ReadShowsTheSameReplies) {
    std::string vystupy[2];
    int i = 0;
    for (const Program& p : {kNativni, kDesky}) {
        SCOPED_TRACE(p.cesta);
        const fs::path d = Priprav(p, 0);
        const auto [status, vystup] =
            qxtest::VystupProgramu({p.cesta, "read", (d / "zkouska.qx").string(), "--repeat", "2"},
                                   false, std::chrono::seconds(120));
        EXPECT_EQ(status, 0) << vystup;
        vystupy[i++] = BezTrvani(vystup);
    }
    EXPECT_FALSE(vystupy[0].empty());
    EXPECT_EQ(vystupy[1], vystupy[0]);
}

TEST_F(JakoNativni, RunWritesTheSameArchiveBytes) {
    for (int typ = 0; typ < 3; ++typ) {
        std::string archivy[2];
        int i = 0;
        for (const Program& p : {kNativni, kDesky}) {
            SCOPED_TRACE(::testing::Message() << p.cesta << ", file type " << typ);
            const fs::path d = Priprav(p, typ);
            const std::string err = (d / "stderr.txt").string();
            const int status = qxtest::PockejNaProces(
                qxtest::SpustProces({p.cesta, "run", (d / "zkouska.qx").string(), "--samples", "3"},
                                    err),
                std::chrono::seconds(120));
            EXPECT_EQ(status, 0) << qxtest::Precti(err);
            const std::string jmeno = typ == 2 ? "data.dbf" : typ == 1 ? "data.csv" : "data.txt";
            archivy[i++] = PrvniVzorky(qxtest::Precti(d / jmeno), typ, 3);
        }
        EXPECT_FALSE(archivy[0].empty()) << "file type " << typ;
        EXPECT_EQ(archivy[1], archivy[0]) << "file type " << typ;
    }
}

} // namespace
