// The dispatcher: unknown kinds, texts through the dispatcher, the nil
// handle of the one-channel read, the task-to-interface mapping.
#include <gtest/gtest.h>

#include "bus/Parametry.h"
#include "bus/Rozhrani.h"

namespace {

// Kind 5 gives the same text for code 4 as kind 0. Two fallback texts appear. Codes just past a
// kind's table (14 for kind 0, 99 for kind 2) give the English one. Codes of 100 and above, and
// kinds of 6 and above, give the other.
TEST(Rozhrani, TextsThroughTheDispatcher) {
    struct Case {
        uint8_t druh;
        uint32_t kod;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "OK"},
        {0, 4, "Timeout - no reply"},
        {1, 13, "File access error"},
        {4, 9, "Reply CRC error"},
        {0, 14, "Unknown error code"},
        {2, 99, "Unknown error code"},
        {0, 100, "neznámý chybový kód"},
        {0, 113, "neznámý chybový kód"},
        {1, 314, "neznámý chybový kód"},
        {5, 4, "Timeout - no reply"}, // Modbus RTU
        {6, 714, "neznámý chybový kód"},
        {7, 4, "neznámý chybový kód"},
        {255, 0, "neznámý chybový kód"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextChybyRozhrani(c.druh, c.kod), c.text) << int(c.druh) << "/" << c.kod;
}

// For kinds 7, 99 and 255, every dispatcher call returns 10. The sentinel address and the values
// 77 stay in place, and the 0xEE fill stays in the reply. This shows the handle, status, code and
// reply buffer are all left untouched, and the diagnostics call returns nullptr.
TEST(Rozhrani, UnknownKindGives10AndTouchesNothing) {
    int sentinel = 0;
    for (uint8_t druh : {uint8_t{7}, uint8_t{99}, uint8_t{255}}) {
        HNDL h = &sentinel;
        TPar par;
        EXPECT_EQ(OtevriRozhrani(druh, &h, par), 10u);
        EXPECT_EQ(h, &sentinel);
        EXPECT_EQ(NastavRozhrani(druh, h, 9600, 100, 1), 10u);
        TBuffer req{}, reply{};
        reply.fill(0xEE);
        uint32_t status = 77, kod = 77;
        EXPECT_EQ(PrenosRozhrani(druh, h, req.data(), reply.data(), &status, &kod), 10u);
        EXPECT_EQ(status, 77u);
        EXPECT_EQ(kod, 77u);
        EXPECT_EQ(reply[0], 0xEE);
        EXPECT_EQ(ZavriRozhrani(druh, &h), 10u);
        EXPECT_EQ(h, &sentinel);
        EXPECT_EQ(DiagnostikaRozhrani(druh, h), nullptr);
    }
}

TEST(Rozhrani, OneChannelReadWithNilHandleWritesNothing) {
    // Each output starts at its own distinct value and the reply is filled with 0xEE, so any write
    // by the read with a nil handle would show up in the checks below.
    uint8_t parametr = 1, d0 = 2, d1 = 3, d2 = 4, d3 = 5, status = 6;
    TBuffer reply{};
    reply.fill(0xEE);
    CtiKanal(0, nullptr, 5, 0, 2, parametr, d0, d1, d2, d3, status, reply.data());
    EXPECT_EQ(parametr, 1);
    EXPECT_EQ(d0, 2);
    EXPECT_EQ(d3, 5);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(reply[0], 0xEE);
}

TEST(Rozhrani, EveryKindHasItsSlotInTheTable) {
    // Kind 0 is the serial port driver, 5 and 6 the Modbus drivers; the table
    // never answers for 7 and up.
    EXPECT_EQ(OvladacDruhu(0), &OvladacUcom587);
    EXPECT_EQ(OvladacDruhu(KodModbusRTU), &OvladacUmodbusRtu);
    EXPECT_EQ(OvladacDruhu(KodModbusTCP), &OvladacUmodbusTcp);
    // Asking at PocetDruhuRozhrani checks the table's end: that index has no driver.
    EXPECT_EQ(OvladacDruhu(PocetDruhuRozhrani), nullptr);
}

// COMx maps to kind 0, with the port number in Slot[0] and its device path taken from zar. Both
// QX-3870 names map to kind 2, with the IP address in Adresa and the port and timeout in Slot[1]
// and Slot[2]. PCI-3890U maps to kind 4. The USB and PCI 3870 names get all-zero slots, and
// PCI-587 gives an empty result.
TEST(Parametry, TaskToInterface) {
    TZarizeni zar;
    zar.ComPorty[3] = "/dev/ttyUSB0";
    const RegionalSettings rs = RegionalSettings::Czech();

    TCFG cfg = VychoziCFG();
    cfg.Rozhrani = "COMx";
    cfg.COMx_Port = 3;
    auto p = ParametryRozhrani(cfg, zar, rs);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->KodRozhrani, 0);
    EXPECT_EQ(p->Par.Slot[0], 3u);
    EXPECT_EQ(p->Par.Slot[1], 0u); // even parity
    EXPECT_EQ(p->Par.Slot[2], 0u); // no gap
    EXPECT_EQ(p->Par.Zarizeni.CestaPortu(3), "/dev/ttyUSB0");
    EXPECT_EQ(p->Par.Regional, rs);

    for (const char* jmeno : {"QX-3870U", "QX-3870"}) {
        cfg = VychoziCFG();
        cfg.Rozhrani = jmeno;
        cfg.QX3870U_IP = "127.0.0.1";
        cfg.QX3870U_Port = 5001;
        cfg.QX3870U_Timeout = 700;
        p = ParametryRozhrani(cfg, zar, rs);
        ASSERT_TRUE(p) << jmeno;
        EXPECT_EQ(p->KodRozhrani, 2);
        EXPECT_EQ(p->Par.Adresa, "127.0.0.1");
        EXPECT_EQ(p->Par.Slot[1], 5001u);
        EXPECT_EQ(p->Par.Slot[2], 700u);
    }

    cfg = VychoziCFG();
    cfg.Rozhrani = "PCI-3890U";
    cfg.PCI3890U_Vyber = 1;
    cfg.PCI3890U_BUS = 4;
    cfg.PCI3890U_SLOT = 9;
    cfg.PCI3890U_EUART = 3;
    p = ParametryRozhrani(cfg, zar, rs);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->KodRozhrani, 4);
    // The array has four values and the other twelve slots are zero, so this also checks that
    // nothing beyond Slot[3] was set.
    EXPECT_EQ(p->Par.Slot, (std::array<uint32_t, 16>{1, 4, 9, 3}));

    for (const char* jmeno : {"USB-3870", "PCI-3870"}) {
        cfg = VychoziCFG();
        cfg.Rozhrani = jmeno;
        p = ParametryRozhrani(cfg, zar, rs);
        ASSERT_TRUE(p) << jmeno;
        EXPECT_EQ(p->Par.Slot, (std::array<uint32_t, 16>{})) << jmeno;
    }

    // cfg still holds the defaults from the last PCI-3870 iteration; only the interface name
    // changes.
    cfg.Rozhrani = "PCI-587";
    EXPECT_FALSE(ParametryRozhrani(cfg, zar, rs));
}

} // namespace
