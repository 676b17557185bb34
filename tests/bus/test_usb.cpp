// USB-3870 converter driver: message framing as pure functions, then the
// driver against the stand-in FTD2XX library with its emulated converters.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bus/Rozhrani.h"
#include "bus/Uusb3870.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer is sized with UsbDelkaZpravy, and then cut to the count that UsbSestavZpravu returns,
// so each comparison sees only the bytes that were built.
Bytes Zprava(uint8_t command, uint16_t number, const Bytes& payload) {
    Bytes out(UsbDelkaZpravy(payload.size()));
    size_t n = UsbSestavZpravu(command, number, payload.data(), payload.size(), out.data());
    out.resize(n);
    return out;
}

// ---------------------------------------------------------------------------
// Framing

TEST(UsbZprava, IdentificationRequestBytes) {
    // Header sum 0x1FE leaves 0x02 as check byte.
    EXPECT_EQ(Zprava(UsbPrikazIdentifikace, 0, {}),
              (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00}));
}

// The expected order payload starts with 0x04 (the rate index of 9600, as the rate test shows),
// then 0xC8 0x00 (200, low byte first), then 0x02, then the eight request bytes, which makes
// twelve bytes in all.
TEST(UsbZprava, BusOrderPayloadAndItsFirstValues) {
    const uint8_t request[8] = {0x05, 0x00, 0x02, 0x00, 0, 0, 0, 0};
    uint8_t payload[UsbDelkaObjednavky];
    UsbObjednavka(9600, 200, 2, request, payload);
    EXPECT_EQ(Bytes(payload, payload + 12),
              (Bytes{0x04, 0xC8, 0x00, 0x02, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // Twelve payload bytes become a 42-byte message: a 16-byte header, two bytes for each payload
    // byte (24) and two check bytes.
    Bytes m = Zprava(UsbPrikazObjednavka, 0, Bytes(payload, payload + 12));
    ASSERT_EQ(m.size(), 42u);
    // Each payload byte is split low nibble first: 0x04 gives 4,0 and 0xC8 gives 8,C, and so on up
    // to 0x05, which gives 5,0.
    EXPECT_EQ(Bytes(m.begin() + 16, m.begin() + 26),
              (Bytes{0x04, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00}));
    // Command 10 and 24 payload values in the header.
    EXPECT_EQ(m[8], 10);
    // The command is also split into nibbles: 10 fits the low nibble, so the high one is 0.
    EXPECT_EQ(m[9], 0);
    // Bytes 12 and 13 carry the count of payload values, 24, as its nibbles 8 and 1.
    EXPECT_EQ(m[12], 24 & 15);
    EXPECT_EQ(m[13], 24 >> 4);
    // Both checks close their sums to 0 modulo 256.
    unsigned sum = 0;
    for (int i = 0; i < 14; ++i)
        sum += m[i];
    // The check byte travels as two nibbles, so it counts as m[14] + 16*m[15]. In the
    // identification request, 0x1FE + 0x02 = 0x200, which closes to 0.
    EXPECT_EQ((sum + m[14] + 16u * m[15]) & 255u, 0u);
    sum = 0;
    // The payload check covers bytes 16 to 39 and sits in bytes 40 and 41, right behind the 24
    // payload values.
    for (int i = 16; i < 40; ++i)
        sum += m[i];
    EXPECT_EQ((sum + m[40] + 16u * m[41]) & 255u, 0u);
}

TEST(UsbZprava, MessageNumberTravelsLowNibbleFirst) {
    Bytes m = Zprava(UsbPrikazObjednavka, 0xBEEF, Bytes(12, 0));
    // 0xBEEF occupies header bytes 2 to 5 as its four nibbles, least significant first.
    EXPECT_EQ(Bytes(m.begin() + 2, m.begin() + 6), (Bytes{0xF, 0xE, 0xE, 0xB}));
}

TEST(UsbZprava, BaudIndexAndAcceptedRates) {
    struct Case {
        uint32_t baud;
        uint8_t index;
        bool accepted;
    };
    // The nine accepted rates map to indices 0 to 8 in rising order. Rejected rates (300, 230400
    // and 0) still give index 4, the same as 9600, so a caller must check UsbRychlostPlatna as
    // well as the index.
    const Case cases[] = {{600, 0, true},    {1200, 1, true},  {2400, 2, true},    {4800, 3, true},
                          {9600, 4, true},   {19200, 5, true}, {38400, 6, true},   {57600, 7, true},
                          {115200, 8, true}, {300, 4, false},  {230400, 4, false}, {0, 4, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(UsbIndexRychlosti(c.baud), c.index) << c.baud;
        EXPECT_EQ(UsbRychlostPlatna(c.baud), c.accepted) << c.baud;
    }
}

// An answer as the converter sends it, for the parser.
Bytes Odpoved(uint16_t number, const Bytes& payload) {
    // An answer is built exactly like a request, with command 0, so the parser tests reuse the
    // framing code.
    return Zprava(0, number, payload);
}

TEST(UsbOdpoved, RebuildsPayloadBytes) {
    Bytes payload(25);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(0x10 * i + 7);
    Bytes a = Odpoved(7, payload);
    // With 25 payload bytes the answer is 16 + 50 + 2 = 68 bytes, which is the size the parser
    // expects.
    ASSERT_EQ(a.size(), UsbDelkaOdpovedi);
    uint8_t out[UsbMaxPayload + 1]{};
    ASSERT_EQ(UsbRozeberOdpoved(a.data(), a.size(), 7, out), 0u);
    EXPECT_EQ(Bytes(out, out + 25), payload);
}

TEST(UsbOdpoved, HeaderOnlyAnswerKeepsRawHeader) {
    Bytes a = Odpoved(3, {});
    uint8_t out[UsbMaxPayload + 1]{};
    ASSERT_EQ(UsbRozeberOdpoved(a.data(), a.size(), 3, out), 0u);
    // With no payload the output holds the 16 header bytes exactly as they arrived.
    EXPECT_EQ(Bytes(out, out + 16), a);
}

TEST(UsbOdpoved, UnsoundOrForeignAnswersGive327) {
    const Bytes good = Odpoved(5, Bytes(25, 0x3C));
    struct Case {
        const char* name;
        Bytes answer;
        uint16_t number;
    };
    std::vector<Case> cases;
    cases.push_back({"another message number", good, 6});
    Bytes b = good;
    // Flipping the lowest bit of the check nibble moves the header sum by one, so it no longer
    // closes.
    b[14] ^= 1;
    cases.push_back({"header check", b, 5});
    b = good;
    // Byte 66 is the low nibble of the payload check (16 + 50).
    b[66] ^= 1;
    cases.push_back({"payload check", b, 5});
    b = good;
    // Byte 20 is a payload value, so here only the payload sum fails.
    b[20] ^= 1;
    cases.push_back({"payload value", b, 5});
    b = Odpoved(5, Bytes(25, 0x3C));
    b[0] = 0xFE;
    // 0xFE lowers the header sum by one, and adding one to the check nibble restores it, so the
    // start mark is the only fault left.
    b[14] = static_cast<uint8_t>(b[14] + 1); // header sum still closes
    cases.push_back({"start mark", b, 5});
    cases.push_back({"shorter than a header", Bytes(good.begin(), good.begin() + 15), 5});
    // Forty bytes hold the header but only part of the announced 50 payload values and the check.
    cases.push_back(
        {"payload longer than what arrived", Bytes(good.begin(), good.begin() + 40), 5});
    for (const Case& c : cases) {
        uint8_t out[UsbMaxPayload + 1]{};
        EXPECT_EQ(UsbRozeberOdpoved(c.answer.data(), c.answer.size(), c.number, out), 327u)
            << c.name;
    }
}

TEST(UsbOdpoved, IdentificationText) {
    const char payload[] = "USB-3870 XYZ1.20";
    uint8_t text[16];
    UsbTextIdentifikace(reinterpret_cast<const uint8_t*>(payload), text);
    // In this example the first eight characters and the last four are kept, and the four between
    // them become "  v.".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 16), "USB-3870  v.1.20");
}

// ---------------------------------------------------------------------------
// The driver against the stand-in library

class UsbPrevodnik : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keep the stand-in loaded for the whole test, so the configuration
        // survives the driver's own load and release.
        m_lib = dlopen(QX_FTD2XX_STANDIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        m_configure = reinterpret_cast<int (*)(const char*)>(dlsym(m_lib, "qxsim_configure"));
        m_detail = reinterpret_cast<decltype(m_detail)>(dlsym(m_lib, "FT_GetDeviceInfoDetail"));
        ASSERT_NE(m_configure, nullptr);
        ASSERT_NE(m_detail, nullptr);
        m_par.Zarizeni.FTD2XX = QX_FTD2XX_STANDIN;
        // This value is shown later as Par_USBTimeout; with 0 the driver uses 1500 ms instead.
        m_par.Slot[2] = 300; // converter answer wait, ms
    }
    void TearDown() override {
        if (m_h) OvladacUusb3870.Zavri(&m_h);
        if (m_lib) dlclose(m_lib);
    }

    void Configure(const char* text) { ASSERT_EQ(m_configure(text), 0) << text; }

    uint32_t Open() { return OvladacUusb3870.Otevri(&m_h, m_par, nullptr); }

    const TDataUSB& Data() const {
        // The pointer is only meaningful while m_h is open, so call this only after a successful
        // Open.
        return *static_cast<const TDataUSB*>(OvladacUusb3870.Diagnostika(m_h));
    }

    // Bit 0 of the flags: the device is open (here: by the driver).
    bool DeviceOpen(uint32_t index) {
        uint32_t flags = 0, type, id, loc;
        char serial[16], desc[64];
        void* h;
        EXPECT_EQ(m_detail(index, &flags, &type, &id, &loc, serial, desc, &h), 0u);
        // The index follows the order in which the devices were listed in Configure.
        return flags & 1;
    }

    struct Result {
        uint32_t returned, kod, status;
        TBuffer reply;
    };
    Result Transfer(uint8_t address, uint8_t function = 0, uint8_t perif = 0) {
        TBuffer request{};
        request[0] = address;
        request[1] = function;
        request[2] = perif;
        Result r{};
        // The 0xAB fill lets the tests see exactly which bytes the driver wrote or cleared.
        r.reply.fill(0xAB);
        r.returned = OvladacUusb3870.Prenos(m_h, request.data(), r.reply.data(), &r.status, &r.kod);
        return r;
    }

    void* m_lib = nullptr;
    int (*m_configure)(const char*) = nullptr;
    uint32_t (*m_detail)(uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*, char*, char*,
                         void**) = nullptr;
    TPar m_par;
    HNDL m_h = nullptr;
};

// The trailing space lets a fault description be appended directly behind this module.
constexpr const char* kModul = "module=5,format=uint32,value=0x04030201 ";

TEST_F(UsbPrevodnik, OpensReadsAndCloses) {
    // The FT232R is listed first (index 0), so the driver must skip it and take the converter at
    // index 1.
    Configure("ftdi=FT232R,serial=A1 ftdi=USB-3870,serial=QX123456789 "
              "module=5,format=uint32,value=0x04030201");
    ASSERT_EQ(Open(), 0u);
    ASSERT_NE(m_h, nullptr);
    EXPECT_EQ(Data().VerzeDLL, 300u);
    EXPECT_EQ(Data().Otevreno, 1u);
    EXPECT_EQ(Data().Par_USBTimeout, 300u);
    EXPECT_EQ(std::string(Data().TypFW.begin(), Data().TypFW.end()), "USB-3870  v.1.20");
    // Only the first eight characters of the eleven-character serial are kept, padded with spaces
    // to 16.
    EXPECT_EQ(std::string(Data().VyrCislo.begin(), Data().VyrCislo.end()), "QX123456        ");
    EXPECT_FALSE(Data().CasSpusteni.empty());
    EXPECT_TRUE(DeviceOpen(1));
    EXPECT_FALSE(DeviceOpen(0));

    Result r = Transfer(5);
    EXPECT_EQ(r.returned, 0u);
    EXPECT_EQ(r.kod, 0u);
    EXPECT_EQ(r.status, 0u);
    // 0x04030201 arrives in the reply low byte first.
    EXPECT_EQ(Bytes(r.reply.begin(), r.reply.begin() + 4), (Bytes{1, 2, 3, 4}));
    // ZpravaID counts bus orders: the open's identification leaves it at 0, and this one
    // transaction makes it 1.
    EXPECT_EQ(Data().ZpravaID, 1u);
    EXPECT_EQ(Data().Diag_CelkemSend, 1u);
    EXPECT_EQ(Data().Diag_PosledniZ[0].StatusP, 0u);

    ASSERT_EQ(OvladacUusb3870.Zavri(&m_h), 0u);
    EXPECT_EQ(m_h, nullptr);
    EXPECT_FALSE(DeviceOpen(1));
}

TEST_F(UsbPrevodnik, ReplyBufferKeepsFourDataBytesOrAllSixteenForCA) {
    Configure("ftdi=USB-3870,serial=1 module=5,format=uint32,value=0x04030201");
    ASSERT_EQ(Open(), 0u);
    Result r = Transfer(5, 0);
    ASSERT_EQ(r.kod, 0u);
    Bytes expect(100, 0);
    expect[0] = 1, expect[1] = 2, expect[2] = 3, expect[3] = 4;
    // Function 0 leaves exactly four data bytes, and the rest of the first 100 bytes are zeroed.
    EXPECT_EQ(Bytes(r.reply.begin(), r.reply.begin() + 100), expect);

    // With function 0xCA all 16 received bytes are passed on, and the diagnostics keep the same
    // 16.
    r = Transfer(5, 0xCA);
    ASSERT_EQ(r.kod, 0u);
    expect = {1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(Bytes(r.reply.begin(), r.reply.begin() + 16), expect);
    EXPECT_EQ(Data().Diag_PosledniZ[0].Prijato,
              (TPole16{1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST_F(UsbPrevodnik, DetectionModes) {
    struct Case {
        const char* name;
        const char* devices;
        uint32_t count; // devices listed
        uint32_t mode, serial;
        uint32_t kod;
        int opened; // device index the driver took, -1 none
    };
    const Case cases[] = {
        {"mode 0 takes the lower index", "ftdi=USB-3870,serial=11 ftdi=USB-3870,serial=22", 2, 0, 0,
         0, 0},
        {"mode 1 takes the higher of two matches",
         "ftdi=USB-3870,serial=77 ftdi=USB-3870,serial=42 ftdi=USB-3870,serial=42", 3, 1, 42, 0, 2},
        {"mode 1 passes over other serial numbers",
         "ftdi=USB-3870,serial=42 ftdi=USB-3870,serial=77", 2, 1, 42, 0, 0},
        {"mode 1 without a match", "ftdi=USB-3870,serial=11", 1, 1, 12, 314, -1},
        {"an opened converter is passed over",
         "ftdi=USB-3870,serial=11,opened=1 ftdi=USB-3870,serial=22", 2, 0, 0, 0, 1},
        {"only an opened converter", "ftdi=USB-3870,serial=11,opened=1", 1, 0, 0, 314, -1},
        {"only other FTDI devices", "ftdi=FT232R,serial=11", 1, 0, 0, 314, -1},
        {"no device at all", "", 0, 0, 0, 314, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.devices);
        m_par.Slot[0] = c.mode;
        m_par.Slot[1] = c.serial;
        EXPECT_EQ(Open(), c.kod);
        EXPECT_EQ(m_h != nullptr, c.opened >= 0);
        for (uint32_t i = 0; i < c.count; ++i) {
            // A device opened "elsewhere" shows its flag; the others only
            // when the driver took them.
            bool elsewhere = std::string(c.devices).find("opened=1") != std::string::npos && i == 0;
            EXPECT_EQ(DeviceOpen(i), elsewhere || static_cast<int>(i) == c.opened) << i;
        }
        if (m_h) {
            // The handle is closed at the end of each case, so the next Configure starts with
            // every device free.
            ASSERT_EQ(OvladacUusb3870.Zavri(&m_h), 0u);
        }
    }
}

TEST_F(UsbPrevodnik, ModeZeroKeepsEightCharactersOfTheSerialOthersNone) {
    Configure("ftdi=USB-3870,serial=1234");
    ASSERT_EQ(Open(), 0u);
    // Mode 0 copies the short serial "1234" and pads it to 16 characters with spaces; mode 1
    // leaves the serial field empty.
    EXPECT_EQ(std::string(Data().VyrCislo.begin(), Data().VyrCislo.end()), "1234            ");
    OvladacUusb3870.Zavri(&m_h);
    m_par.Slot[0] = 1;
    m_par.Slot[1] = 1234;
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(Data().VyrCislo, PrazdnyText16());
}

TEST_F(UsbPrevodnik, LibraryProblems) {
    Configure("ftdi=USB-3870,serial=1");
    m_par.Zarizeni.FTD2XX = "/nonexistent/libftd2xx.so";
    // A library that cannot be loaded gives 329, and the QX_FTD2XX_NOLIST library gives 330. In
    // both cases no handle is returned.
    EXPECT_EQ(Open(), 329u);
    EXPECT_EQ(m_h, nullptr);
    m_par.Zarizeni.FTD2XX = QX_FTD2XX_NOLIST;
    EXPECT_EQ(Open(), 330u);
    EXPECT_EQ(m_h, nullptr);
}

TEST_F(UsbPrevodnik, ConverterThatDoesNotIdentifyItselfIsNotFound) {
    Configure("ftdi=USB-3870,serial=1 usbfault=silent,on=ident");
    // The identification made during the open gets no answer, so the converter is not counted as
    // found.
    EXPECT_EQ(Open(), 314u);
    EXPECT_EQ(m_h, nullptr);
    EXPECT_FALSE(DeviceOpen(0)); // closed again
}

TEST_F(UsbPrevodnik, FaultyAnswersOfTheConverter) {
    struct Case {
        const char* fault;
        uint32_t kod;
    };
    const Case cases[] = {
        {"usbfault=number,on=order,count=1", 327},
        {"usbfault=header,on=order,count=1", 327},
        {"usbfault=payload,on=order,count=1", 327},
        {"usbfault=short,on=order,n=40,count=1", 328},
        {"usbfault=slow,on=order,n=1000,count=1", 328},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Configure((std::string("ftdi=USB-3870,serial=1 ") + kModul + c.fault).c_str());
        ASSERT_EQ(Open(), 0u);
        Result r = Transfer(5);
        EXPECT_EQ(r.returned, c.kod);
        EXPECT_EQ(r.kod, c.kod);
        EXPECT_EQ(r.status, 0u);
        // On failure the first 100 reply bytes are zeroed, and byte 100 is left untouched.
        EXPECT_EQ(Bytes(r.reply.begin(), r.reply.begin() + 100), Bytes(100, 0));
        EXPECT_EQ(r.reply[100], 0xAB); // cleared no further than 100 bytes
        EXPECT_EQ(Data().Diag_CelkemChyb, 1u);
        EXPECT_EQ(Data().Diag_ChyboveZ[0].StatusP, c.kod);
        // Whatever the faulty answer left behind is dropped before the next.
        r = Transfer(5);
        EXPECT_EQ(r.kod, 0u);
        EXPECT_EQ(r.reply[0], 1);
        OvladacUusb3870.Zavri(&m_h);
    }
}

TEST_F(UsbPrevodnik, SlotTwoZeroWaits1500ms) {
    Configure(
        (std::string("ftdi=USB-3870,serial=1 ") + kModul + "usbfault=slow,on=order,n=1700,count=1")
            .c_str());
    // Slot 2 set to 0 gives the 1500 ms default. A 1700 ms delay is longer than that, so the
    // transfer fails with 328 only after the full wait.
    m_par.Slot[2] = 0;
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(Data().Par_USBTimeout, 1500u);
    auto t0 = std::chrono::steady_clock::now();
    Result r = Transfer(5);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_EQ(r.kod, 328u);
    EXPECT_GE(ms, 1500);
}

TEST_F(UsbPrevodnik, ConverterCodeIsPassedOnWithItsReply) {
    Configure("ftdi=USB-3870,serial=1 module=5 fault=5,kind=silence");
    ASSERT_EQ(Open(), 0u);
    // A 20 ms timeout with 3 repeats means four attempts to a silent module.
    ASSERT_EQ(OvladacUusb3870.Nastav(m_h, 115200, 20, 3), 0u);
    Result r = Transfer(5);
    // The converter's own code 4 becomes both the return value and kod.
    EXPECT_EQ(r.returned, 4u);
    EXPECT_EQ(r.kod, 4u);
    const TZprava& z = Data().Diag_PosledniZ[0];
    EXPECT_EQ(z.Opak, 3u);
    // Four attempts of 20 ms, counted in 0.1 ms units, give 800.
    EXPECT_EQ(z.Doba485, 4u * 20 * 10); // four full timeouts, in 0.1 ms
    EXPECT_EQ(Data().DobaUSB, 800u);
}

TEST_F(UsbPrevodnik, ModuleErrorStatusComesBackWithCodeZero) {
    Configure("ftdi=USB-3870,serial=1 module=5,format=uint32,value=9 fault=5,kind=error,n=0x81");
    ASSERT_EQ(Open(), 0u);
    Result r = Transfer(5);
    EXPECT_EQ(r.kod, 0u);
    // The module's error status arrives in status, kod stays 0 and the data byte 9 is still
    // delivered.
    EXPECT_EQ(r.status, 0x81u);
    EXPECT_EQ(r.reply[0], 9);
}

TEST_F(UsbPrevodnik, UnpluggedAndPluggedInAgainIsTakenUpWithinTheTransaction) {
    // The open's identification passes; before the first transaction's own
    // identification the converter goes away and comes back.
    Configure((std::string("ftdi=USB-3870,serial=1 ") + kModul +
               "usbfault=replug,on=ident,after=1,count=1")
                  .c_str());
    ASSERT_EQ(Open(), 0u);
    Result r = Transfer(5);
    EXPECT_EQ(r.kod, 0u);
    EXPECT_EQ(r.reply[0], 1);
    EXPECT_EQ(Data().Otevreno, 1u);
    EXPECT_TRUE(DeviceOpen(0));
}

TEST_F(UsbPrevodnik, SilentConverterGives314UntilItAnswersAgain) {
    // Silent for the transaction's identification and the one after reopening.
    Configure((std::string("ftdi=USB-3870,serial=1 ") + kModul +
               "usbfault=silent,on=ident,after=1,count=2")
                  .c_str());
    ASSERT_EQ(Open(), 0u);
    Result r = Transfer(5);
    EXPECT_EQ(r.returned, 314u);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(Bytes(r.reply.begin(), r.reply.begin() + 100), Bytes(100, 0));
    EXPECT_EQ(Data().ZpravaID, 0u); // no bus order went out
    // Both silent replies are used up, so the next transaction gets through.
    r = Transfer(5);
    EXPECT_EQ(r.kod, 0u);
    EXPECT_EQ(r.reply[0], 1);
}

TEST_F(UsbPrevodnik, ConverterGoneForGoodDoesNotTouchAClosedDevice) {
    // Without a count, every identification after the first unplugs the converter, so each
    // transaction fails and is counted as one error.
    Configure((std::string("ftdi=USB-3870,serial=1 ") + kModul + "usbfault=replug,on=ident,after=1")
                  .c_str());
    ASSERT_EQ(Open(), 0u);
    // Every identification unplugs it again: reopening succeeds in finding
    // it but never gets an answer.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Transfer(5).kod, 314u);
    EXPECT_EQ(Data().Diag_CelkemChyb, 2u);
    // The close still returns 0 after the converter has gone for good.
    EXPECT_EQ(OvladacUusb3870.Zavri(&m_h), 0u);
}

TEST_F(UsbPrevodnik, ExcessBytesNeverReadPastTheBuffer) {
    // 3000 stray bytes right behind an answer, and 3000 left for the next
    // exchange: the answer is still taken, the rest read and dropped in
    // pieces no larger than the receive buffer.
    Configure(
        (std::string("ftdi=USB-3870,serial=1 ") + kModul +
         "usbfault=tail,on=order,n=3000,count=1 usbfault=stale,on=order,n=3000,after=1,count=1")
            .c_str());
    ASSERT_EQ(Open(), 0u);
    for (int i = 0; i < 3; ++i) {
        Result r = Transfer(5);
        EXPECT_EQ(r.kod, 0u) << i;
        EXPECT_EQ(r.reply[0], 1) << i;
        // The pause falls between the second and third transfer, where the 3000 leftover bytes
        // from the second order have to be dropped.
        if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST_F(UsbPrevodnik, MessageNumberRunsOnAndWraps) {
    Configure((std::string("ftdi=USB-3870,serial=1 ") + kModul).c_str());
    ASSERT_EQ(Open(), 0u);
    // The driver's counter is set through the diagnostics pointer so that the wrap can be reached
    // without 65535 transfers.
    auto& d = const_cast<TDataUSB&>(Data());
    d.ZpravaID = 0xFFFF;
    EXPECT_EQ(Transfer(5).kod, 0u);
    EXPECT_EQ(Transfer(5).kod, 0u); // number 0 again, after 65535
    // The counter itself runs on to 0x10001, while the message carries only its low 16 bits:
    // 0xFFFF for the first transfer, then 0 for the second. Both answers are accepted.
    EXPECT_EQ(Data().ZpravaID, 0x10001u);
}

} // namespace
