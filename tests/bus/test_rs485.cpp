// The serial driver's RS-485 mode and low latency at open: the settings
// reach the port as the kernel's structures (through a recorder in place of
// the kernel calls), a refusal of the mode fails the open with the device and
// the reason, a refusal of the latency flag does not. A pseudo-terminal
// refuses both for real.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bus/IoctlPortu.h"
#include "bus/Rozhrani.h"
#include "tools/sim/Simulator.h"

namespace {

// Takes every call (or refuses the mode with `odmitnout`) and keeps what it
// was handed.
class Zaznamnik : public TIoctlPortu {
  public:
    int odmitnout = 0;         // errno for TIOCSRS485, 0: take it
    bool zahoditRezim = false; // take it but write back the mode off
    uint32_t priznaky = 0;     // the tty's flags TIOCGSERIAL reports
    mutable std::vector<serial_rs485> rs485;
    mutable std::vector<uint32_t> serial; // flags handed to TIOCSSERIAL

    int CtiRs485(int, serial_rs485& r) const override {
        r = serial_rs485{};
        return 0;
    }
    int NastavRs485(int, serial_rs485& r) const override {
        rs485.push_back(r);
        if (zahoditRezim) r.flags &= ~uint32_t(SER_RS485_ENABLED);
        return odmitnout;
    }
    int CtiSerial(int, serial_struct& s) const override {
        s = serial_struct{};
        s.flags = int(priznaky);
        return 0;
    }
    int NastavSerial(int, serial_struct& s) const override {
        serial.push_back(uint32_t(s.flags));
        return 0;
    }
};

class Rs485 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Configure("module=5,format=uint32,value=42"));
        pty = std::make_unique<qxsim::PtyServer>(sim);
        std::string chyba;
        ASSERT_TRUE(pty->Start(&chyba)) << chyba;
        par.Slot[0] = 9;
        par.Slot[1] = 3;
        par.Zarizeni.ComPorty[9] = pty->Path();
    }
    void TearDown() override {
        if (h) ZavriRozhrani(KodCOM, &h);
    }
    void Zapni(bool rtsPo, uint32_t pred, uint32_t po) {
        par.Zarizeni.Rs485[9] = TRs485Portu{true, rtsPo, pred, po};
    }
    uint32_t Otevri() { return OtevriRozhrani(KodCOM, &h, par, &pricina); }
    uint8_t Cti() {
        uint8_t p = 0, d0 = 0, d1 = 0, d2 = 0, d3 = 0, status = 0xEE;
        TBuffer reply{};
        EXPECT_EQ(NastavRozhrani(KodCOM, h, 115200, 400, 1), 0u);
        CtiKanal(KodCOM, h, 5, 0, 0, p, d0, d1, d2, d3, status, reply.data());
        return status == 0 ? d0 : 0xFF;
    }

    qxsim::Simulator sim;
    std::unique_ptr<qxsim::PtyServer> pty;
    Zaznamnik z; // outlives the handle, which calls it at close
    TPar par;
    HNDL h = nullptr;
    TPricina pricina;
};

TEST_F(Rs485, SettingsReachThePortAsTheKernelsStructure) {
    par.IoctlPortu = &z;
    Zapni(false, 2, 3);
    ASSERT_EQ(Otevri(), 0u);
    ASSERT_EQ(z.rs485.size(), 1u);
    EXPECT_EQ(z.rs485[0].flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND));
    EXPECT_EQ(z.rs485[0].delay_rts_before_send, 2u);
    EXPECT_EQ(z.rs485[0].delay_rts_after_send, 3u);
    EXPECT_EQ(Cti(), 42);
}

TEST_F(Rs485, RtsAfterSendingAndNoModeUnlessAsked) {
    par.IoctlPortu = &z;
    Zapni(true, 0, 0);
    ASSERT_EQ(Otevri(), 0u);
    ASSERT_EQ(z.rs485.size(), 1u);
    EXPECT_EQ(z.rs485[0].flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_AFTER_SEND));
    ASSERT_EQ(ZavriRozhrani(KodCOM, &h), 0u);
    // Another port's settings, or none: the mode is left as the system has it.
    par.Zarizeni.Rs485.clear();
    par.Zarizeni.Rs485[8] = TRs485Portu{true, false, 0, 0};
    ASSERT_EQ(Otevri(), 0u);
    EXPECT_EQ(z.rs485.size(), 1u);
}

TEST_F(Rs485, RefusedModeFailsTheOpenNamingTheDeviceAndReason) {
    par.IoctlPortu = &z;
    Zapni(false, 0, 0);
    z.odmitnout = EINVAL;
    EXPECT_EQ(Otevri(), 113u);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(DetailChybyRozhrani(KodCOM, h, 113, &pricina),
              "113 - Nelze zapnout RS-485 na portu COM9 (" + pty->Path() + ": Invalid argument)");
    // A driver that takes the call but drops the mode.
    z.odmitnout = 0;
    z.zahoditRezim = true;
    EXPECT_EQ(Otevri(), 113u);
    EXPECT_EQ(DetailChybyRozhrani(KodCOM, h, 113, &pricina),
              "113 - Nelze zapnout RS-485 na portu COM9 (" + pty->Path() +
                  ": ovladač portu režim nepřijal)");
}

TEST_F(Rs485, LowLatencyAskedAtOpenAndGivenBackAtClose) {
    par.IoctlPortu = &z;
    z.priznaky = 0x40; // some flag of the port's own, kept throughout
    ASSERT_EQ(Otevri(), 0u);
    ASSERT_EQ(z.serial.size(), 1u);
    EXPECT_EQ(z.serial[0], 0x40u | ASYNC_LOW_LATENCY);
    EXPECT_EQ(Cti(), 42);
    z.priznaky = 0x40 | ASYNC_LOW_LATENCY; // as the kernel now reports it
    ASSERT_EQ(ZavriRozhrani(KodCOM, &h), 0u);
    ASSERT_EQ(z.serial.size(), 2u);
    EXPECT_EQ(z.serial[1], 0x40u);
    // A port already at low latency is left alone, at open and at close.
    z.serial.clear();
    ASSERT_EQ(Otevri(), 0u);
    ASSERT_EQ(ZavriRozhrani(KodCOM, &h), 0u);
    EXPECT_TRUE(z.serial.empty());
}

// A pseudo-terminal's driver refuses both calls: the mode fails the open,
// the latency does not.
TEST_F(Rs485, PseudoTerminalRefusesTheModeButWorksWithoutLowLatency) {
    Zapni(false, 0, 0);
    EXPECT_EQ(Otevri(), 113u);
    EXPECT_EQ(DetailChybyRozhrani(KodCOM, h, 113, &pricina),
              "113 - Nelze zapnout RS-485 na portu COM9 (" + pty->Path() +
                  ": Inappropriate ioctl for device)");
    par.Zarizeni.Rs485.clear();
    ASSERT_EQ(Otevri(), 0u);
    EXPECT_EQ(Cti(), 42);
}

} // namespace
