#pragma once
// The fixture of the end-to-end qxlog runs over a serial port: modules
// simulated on a pseudo-terminal, and a fresh program folder whose settings
// file maps COM3 to that terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "task/Uloha.h"
#include "tests/common/Proces.h"
#include "tools/sim/Simulator.h"

namespace qxtest {

class QxlogNaSimulatoru : public ::testing::Test {
  protected:
    // `predpona` names the test's folder, `moduly` is the simulator's configuration.
    QxlogNaSimulatoru(std::string predpona, std::string moduly)
        : m_predpona(std::move(predpona)), m_moduly(std::move(moduly)) {}

    void SetUp() override {
        slozka = CistaSlozkaTestu(m_predpona);
        ASSERT_TRUE(sim.Configure(m_moduly));
        std::string chyba;
        ASSERT_TRUE(pty.Start(&chyba)) << chyba;
        std::ofstream ini(slozka / "QX_datalogger.ini", std::ios::binary);
        ini << "[Sériové porty]\r\nCOM3=" << pty.Path() << "\r\n";
    }
    void TearDown() override {
        pty.Stop();
        if (!HasFailure() && !slozka.empty()) std::filesystem::remove_all(slozka);
    }

    // test.qx on COM3 at 115200 Bd, reply timeout 100 ms, no repeats, a
    // sample every poll cycle with index, date, time and error words.
    static TCFG UlohaNaCom3(int32_t pocetKanalu) {
        TCFG cfg = VychoziCFG();
        cfg.JmenoUlohy = "test.qx";
        cfg.Rozhrani = "COMx";
        cfg.COMx_Port = 3;
        cfg.RS485_Baud = 115200;
        cfg.RS485_Timeout = 100;
        cfg.RS485_Opakovani = 0;
        cfg.PeriodaMereni = 0; // every cycle
        cfg.PocetKanalu = pocetKanalu;
        cfg.Volby = VolbaZahlavi | VolbaIndex | VolbaDatum | VolbaCas | VolbaChyba;
        return cfg;
    }

    std::filesystem::path slozka;
    qxsim::Simulator sim;
    qxsim::PtyServer pty{sim};

  private:
    std::string m_predpona, m_moduly;
};

} // namespace qxtest
