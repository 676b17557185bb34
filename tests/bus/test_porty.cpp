// The list of serial devices against a sysfs and /dev tree built by the test,
// laid out as the kernel lays it out, with the kernel calls played by a
// recorder; and the RS-485 structure a port's settings give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "bus/Porty.h"
#include "tests/common/FalesnySystem.h"
#include "tests/common/Proces.h"

namespace fs = std::filesystem;

namespace {

using qxtest::FalesnySystem;
using qxtest::HraneJadro;

TEST(SeznamPortu, ByIdNamesFirstThenTheNodesThatExist) {
    const qxtest::SlozkaTestu k("qx_porty_");
    FalesnySystem s(k);
    s.UsbAdapter("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "USB-RS485 Cable", "A10K5Z", 16);
    s.UsbAdapter("ttyUSB10", "1-3", "ftdi_sio", "FTDI", "FT232R USB UART", "", 1);
    s.UsbAdapter("ttyUSB2", "1-4", "cp210x", "Silicon Labs", "CP2102", "0001");
    s.UsbAdapter("ttyACM0", "1-2", "cdc_acm", "Arduino", "Nano Every", "");
    s.Uart("ttyS0", 4);
    s.Uart("ttyS1", 0); // a legacy node with no UART behind it
    s.OdkazById("usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0", "ttyUSB0");
    s.OdkazById("usb-gone-if00-port0", "ttyUSB7");  // its device was unplugged
    std::ofstream(s.Dev() / "ttyprintk").put('\0'); // not a serial port
    std::ofstream(s.Dev() / "ttyUSBx").put('\0');

    HraneJadro j;
    j.porty["ttyS0"] = {true, false, true, false};
    j.porty["ttyUSB0"] = {false, false, true, false};
    j.porty["ttyUSB10"] = {false, false, true, true};
    j.porty["ttyUSB2"] = {false, false, true, false};
    j.porty["ttyACM0"] = {false, false, false, false};
    const std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny(), j);

    std::vector<std::string> cesty;
    for (const TSeriovyPort& x : p)
        cesty.push_back(fs::path(x.Cesta).lexically_relative(s.Dev()).string());
    EXPECT_EQ(cesty,
              (std::vector<std::string>{"serial/by-id/usb-FTDI_USB-RS485_Cable_A10K5Z-if00-port0",
                                        "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0"}));
    ASSERT_EQ(p.size(), 5u);

    const TSeriovyPort& ftdi = p[0];
    EXPECT_EQ(ftdi.Zarizeni, fs::canonical(s.Dev() / "ttyUSB0").string());
    EXPECT_EQ(ftdi.Jmeno, "ttyUSB0");
    EXPECT_TRUE(ftdi.Usb);
    EXPECT_EQ(ftdi.Vyrobce, "FTDI");
    EXPECT_EQ(ftdi.Produkt, "USB-RS485 Cable");
    EXPECT_EQ(ftdi.SerioveCislo, "A10K5Z");
    EXPECT_EQ(ftdi.VidPid, "0403:6001");
    EXPECT_EQ(ftdi.Ovladac, "ftdi_sio");
    EXPECT_EQ(ftdi.Latence_ms, 16);
    EXPECT_EQ(ftdi.Rs485, TStavRs485::Nepodporuje);
    EXPECT_EQ(PopisPortu(ftdi), "FTDI USB-RS485 Cable, s/n A10K5Z, 0403:6001, ftdi_sio");

    EXPECT_EQ(p[1].Ovladac, "cp210x");
    EXPECT_EQ(p[1].Latence_ms, -1);
    EXPECT_EQ(p[1].NizkaLatence, 0);
    EXPECT_EQ(p[2].Latence_ms, 1);
    EXPECT_EQ(p[2].NizkaLatence, 1);
    EXPECT_EQ(p[2].SerioveCislo, "");

    const TSeriovyPort& acm = p[3];
    EXPECT_TRUE(acm.Usb);
    EXPECT_EQ(acm.Ovladac, "cdc_acm");
    EXPECT_EQ(acm.Produkt, "Nano Every");
    EXPECT_EQ(acm.NizkaLatence, -1);

    const TSeriovyPort& uart = p[4];
    EXPECT_FALSE(uart.Usb);
    EXPECT_EQ(uart.Ovladac, "serial8250");
    EXPECT_EQ(uart.Rs485, TStavRs485::Vypnuto);
    EXPECT_EQ(PopisPortu(uart), "serial8250");
}

TEST(SeznamPortu, Rs485StateAndPortsThatCannotBeAsked) {
    const qxtest::SlozkaTestu k("qx_porty_");
    FalesnySystem s(k);
    s.Uart("ttyS0", 4);
    s.Uart("ttyS1", 4);
    s.Uart("ttyS2", 4);
    HraneJadro j;
    j.porty["ttyS0"] = {true, true, true, false};
    j.porty["ttyS1"] = {true, false, true, false};
    // ttyS2: a node that cannot be opened (no permission).
    fs::permissions(s.Dev() / "ttyS2", fs::perms::none);
    const std::vector<TSeriovyPort> p = SeznamPortu(s.Koreny(), j);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Rs485, TStavRs485::Zapnuto);
    EXPECT_EQ(p[1].Rs485, TStavRs485::Vypnuto);
    // Only the write tells whether the driver takes the mode; it writes back
    // what it read.
    EXPECT_EQ(j.zapisuRs485, 2);
    if (::geteuid() != 0) {
        EXPECT_EQ(p[2].Rs485, TStavRs485::Nezjisteno);
        EXPECT_EQ(p[2].Poznamka, "Permission denied");
    }
}

TEST(SeznamPortu, NoTreeNoPorts) {
    const qxtest::SlozkaTestu k("qx_porty_");
    HraneJadro j;
    EXPECT_TRUE(SeznamPortu({(k / "sys").string(), (k / "dev").string()}, j).empty());
}

TEST(StrukturaRs485, SettingsBecomeTheKernelsFlagsAndDelays) {
    TRs485Portu r;
    r.Zapnout = true;
    r.ZpozdeniPred_ms = 2;
    r.ZpozdeniPo_ms = 3;
    serial_rs485 s = StrukturaRs485(r);
    EXPECT_EQ(s.flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND));
    EXPECT_EQ(s.delay_rts_before_send, 2u);
    EXPECT_EQ(s.delay_rts_after_send, 3u);
    r.RtsPoOdeslani = true;
    s = StrukturaRs485(r);
    EXPECT_EQ(s.flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_AFTER_SEND));
}

} // namespace
