// Shared bus helpers: CRC, frames, the reply hunter, the clock arithmetic,
// code texts, repeats and the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bus/Hodiny.h"
#include "bus/Kody.h"
#include "bus/Ovladac.h"
#include "bus/Ramec.h"
#include "bus/Zurnal.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The CRC as the line protocol describes it, bit by bit.
uint16_t Crc16Bitove(const uint8_t* p, std::size_t n) {
    // Reference form: reflected polynomial 0xA001, start 0xFFFF, no final XOR, least significant
    // bit shifted out first.
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

TEST(Crc16, KnownValues) {
    struct Case {
        Bytes data;
        uint16_t crc;
    };
    const Case cases[] = {
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37}, // check value of CRC-16/MODBUS
        {{}, 0xFFFF},
        {{0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, 0xD681},
        {{0x05, 0x00, 0x02, 0x00, 0x10, 0x20, 0x30, 0x40}, 0x2C91},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc16(c.data.data(), c.data.size()), c.crc);
}

TEST(Crc16, TableFormAgreesWithBitLoop) {
    // The fixed seed gives the same data on every run. The lengths 264 and 520 are the longest
    // request and reply bodies without their two CRC bytes.
    std::mt19937 rng(7);
    std::vector<uint8_t> data(1100);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    for (std::size_t n : {1u, 2u, 7u, 264u, 520u, 1100u})
        EXPECT_EQ(Crc16(data.data(), n), Crc16Bitove(data.data(), n)) << n;
}

TEST(Ramec, BasicRequestGoesOutWithCrcLowByteFirst) {
    TBuffer req{};
    req[0] = 5;
    req[2] = 2;
    uint8_t frame[MaxDelkaRamce + 2];
    // Eight bytes of the request plus the CRC make 10. The CRC 0xD681 goes out as 81 D6, low byte
    // first.
    ASSERT_EQ(SestavPozadavek(req.data(), frame), 10u);
    const Bytes expected = {0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0xD6};
    EXPECT_EQ(Bytes(frame, frame + 10), expected);
}

TEST(Ramec, LengthsByFunctionCode) {
    struct Case {
        uint8_t funkce;
        std::size_t request_on_line;
        std::size_t reply_on_line;
    };
    // The request and reply lengths on the line depend on the function code. For example, 0xCA's
    // reply is 4 head bytes, 16 data bytes and 2 CRC bytes (22), and 0xCE's is 4 + 516 + 2 (522).
    // 0xCD and 0xCF lengthen the request instead, and any other code gives 10 both ways.
    const Case cases[] = {
        {0x00, 10, 10},  {0x03, 10, 10},  {0xCA, 10, 22},  {0xCB, 10, 10}, {0xCC, 10, 266},
        {0xCD, 266, 10}, {0xCE, 10, 522}, {0xCF, 522, 10}, {0xFF, 10, 10},
    };
    for (const Case& c : cases) {
        TBuffer req{};
        for (std::size_t i = 0; i < req.size(); ++i)
            req[i] = static_cast<uint8_t>(i * 7);
        req[1] = c.funkce;
        uint8_t frame[MaxDelkaRamce + 2];
        const std::size_t n = SestavPozadavek(req.data(), frame);
        EXPECT_EQ(n, c.request_on_line) << int(c.funkce);
        EXPECT_EQ(DelkaOdpovedi(c.funkce), c.reply_on_line) << int(c.funkce);
        // The CRC covers exactly the bytes before it.
        const uint16_t crc = Crc16(req.data(), n - 2);
        EXPECT_EQ(frame[n - 2], crc & 0xFF);
        EXPECT_EQ(frame[n - 1], crc >> 8);
        EXPECT_EQ(0, std::memcmp(frame, req.data(), n - 2));
    }
}

// Builds a reply as the line carries it: address, function, peripheral, status, then the data,
// then the CRC over all of them, low byte first.
Bytes Odpoved(uint8_t adresa, uint8_t funkce, uint8_t perif, uint8_t status, Bytes data) {
    Bytes r;
    r.reserve(data.size() + 6);
    for (uint8_t b : {adresa, funkce, perif, status})
        r.push_back(b);
    for (uint8_t b : data)
        r.push_back(b);
    const uint16_t crc = Crc16(r.data(), r.size());
    r.push_back(static_cast<uint8_t>(crc & 0xFF));
    r.push_back(static_cast<uint8_t>(crc >> 8));
    return r;
}

Bytes Spoj(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Lovec, StreamsOfTheLine) {
    const Bytes zakladni = Odpoved(5, 0, 2, 0, {0x10, 0x20, 0x30, 0x40});
    Bytes data16(16);
    for (int i = 0; i < 16; ++i)
        data16[i] = static_cast<uint8_t>(0xA0 + i);
    const Bytes dlouha = Odpoved(5, 0xCA, 2, 0, data16);
    struct Case {
        const char* name;
        uint8_t funkce;
        Bytes stream;
        bool complete;
        Bytes expected; // the frame the hunter holds when complete
    };
    // Each stream tests whether the hunter finds the frame again after bytes that only look like a
    // frame head. It also checks that a reply to another peripheral or with the wrong length is
    // not taken.
    const Case cases[] = {
        {"reply alone", 0, zakladni, true, zakladni},
        {"stray bytes before", 0, Spoj({{0xFF, 0x00, 0x13}, zakladni}), true, zakladni},
        {"false start 05 00 07", 0, Spoj({{0x05, 0x00, 0x07}, zakladni}), true, zakladni},
        {"address twice", 0, Spoj({{0x05}, zakladni}), true, zakladni},
        {"false start ending on the address", 0,
         Spoj({{0x05, 0x00, 0x05}, Bytes(zakladni.begin() + 1, zakladni.end())}), true, zakladni},
        {"bytes after the frame ignored", 0, Spoj({zakladni, {0x05, 0x00, 0x02}}), true, zakladni},
        {"head of another peripheral", 0, Spoj({Odpoved(5, 0, 3, 0, {1, 2, 3, 4}), zakladni}), true,
         zakladni},
        {"last byte missing", 0, Bytes(zakladni.begin(), zakladni.end() - 1), false, {}},
        {"only garbage", 0, Bytes(40, 0x55), false, {}},
        {"long reply 0xCA", 0xCA, Spoj({{0x00}, dlouha}), true, dlouha},
        {"basic reply while 0xCA expected", 0xCA, Odpoved(5, 0xCA, 2, 0, {1, 2, 3, 4}), false, {}},
    };
    for (const Case& c : cases) {
        TBuffer req{};
        req[0] = 5;
        req[1] = c.funkce;
        req[2] = 2;
        uint8_t reply[MaxDelkaRamce];
        // The buffer starts as 0xEE, so the zero checked after a complete frame proves the hunter
        // cleared it.
        std::memset(reply, 0xEE, sizeof reply);
        TLovecOdpovedi lovec;
        lovec.Zacni(req.data(), reply);
        bool done = false;
        for (uint8_t b : c.stream)
            done = lovec.Vloz(b) || done;
        EXPECT_EQ(done, c.complete) << c.name;
        EXPECT_EQ(lovec.Hotovo(), c.complete) << c.name;
        if (c.complete) {
            EXPECT_EQ(Bytes(reply, reply + c.expected.size()), c.expected) << c.name;
            EXPECT_EQ(KontrolaOdpovedi(reply, lovec.Delka), 0u) << c.name;
            // The hunter cleared the buffer beyond the frame.
            EXPECT_EQ(reply[c.expected.size()], 0) << c.name;
        }
    }
}

TEST(Lovec, CrcCheckOfTheExampleReply) {
    // This is the example reply with CRC 0x2C91 sent low byte first. A flipped CRC bit and a
    // changed data byte must each give code 9.
    Bytes r = {0x05, 0x00, 0x02, 0x00, 0x10, 0x20, 0x30, 0x40, 0x91, 0x2C};
    EXPECT_EQ(KontrolaOdpovedi(r.data(), r.size()), 0u);
    r[9] ^= 0x01;
    EXPECT_EQ(KontrolaOdpovedi(r.data(), r.size()), 9u);
    r[9] ^= 0x01;
    r[4] = 0x11;
    EXPECT_EQ(KontrolaOdpovedi(r.data(), r.size()), 9u);
}

TEST(Cas, ElapsedAcrossMidnight) {
    struct Case {
        uint32_t od, ted, expected;
    };
    // The day wraps at 86,400,000 ms: from 86,399,990 to 5 is 10 + 5 = 15. With a capped "now",
    // 90,000,000 counts as 86,400,000, leaving 86,400,000 − 10.
    const Case cases[] = {
        {86'399'990, 5, 15}, // 00:00:00.005 after 23:59:59.990
        {1000, 1500, 500},           {1000, 1000, 0},
        {0, 86'400'000, 86'400'000}, {10, 90'000'000, 86'399'990}, // "now" is capped at one day
    };
    for (const Case& c : cases)
        EXPECT_EQ(UplynuloMs(c.od, c.ted), c.expected) << c.od << " " << c.ted;
}

TEST(Cas, MillisecondsOfTheDayAndTimeTexts) {
    const RegionalSettings cz = RegionalSettings::Czech();
    struct Case {
        CivilTime t;
        uint32_t ms;
        const char* cas;
    };
    // For example, 14·3,600,000 + 3·60,000 + 7·1000 + 45 = 50,587,045.
    const Case cases[] = {
        {{2017, 3, 5, 14, 3, 7, 45}, 50'587'045, "14:03:07.045"},
        {{2017, 3, 5, 14, 3, 7, 500}, 50'587'500, "14:03:07.500"},
        {{2017, 3, 5, 0, 0, 0, 5}, 5, "00:00:00.005"},
        {{2017, 3, 5, 23, 59, 59, 999}, 86'399'999, "23:59:59.999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CasDneMs(c.t), c.ms);
        EXPECT_EQ(CasSMs(cz, c.t), c.cas);
    }
}

// The milliseconds' text: the last three characters of "00" followed by the
// count, whatever the count, appended in place as well as on its own.
TEST(Cas, MillisecondsText) {
    const struct {
        int ms;
        const char* text;
    } cases[] = {
        {0, ".000"}, {7, ".007"}, {45, ".045"}, {999, ".999"}, {1005, ".005"}, {-5, ".0-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(TextMs(c.ms), c.text);
        std::string t = "14:03:07";
        PridejTextMs(t, c.ms);
        EXPECT_EQ(t, std::string("14:03:07") + c.text);
    }
}

TEST(Texty, DriverCodeTable) {
    constexpr std::string_view vlastni[] = {"Own thirteen", "Own fourteen"};
    // With base 300, code 300+k takes the shared text for k. The own texts take 313 and 314, in
    // place of the shared 13, and Konec is the last of them. Codes 14 to 299 and 315 have no text.
    const TRozsahKodu r{300, vlastni};
    struct Case {
        uint32_t kod;
        const char* text;
    };
    const Case cases[] = {
        {0, "OK"},
        {4, "Timeout - no reply"},
        {13, "File access error"},
        {14, "Unknown error code"},
        {299, "Unknown error code"},
        {300, "OK"},
        {309, "Reply CRC error"},
        {310, "Memory allocation error"},
        {312, "Handle error"},
        {313, "Own thirteen"},
        {314, "Own fourteen"},
        {315, "Unknown error code"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextKoduOvladace(r, c.kod), c.text) << c.kod;
    EXPECT_EQ(r.Konec(), 314u);
}

TEST(Opakovani, AttemptsAreOnePlusTheLowFourBits) {
    struct Case {
        uint32_t opakovani, pokusu;
    };
    // The attempts are 1 + (opakovani & 0xF), so 16 gives 1 and 17 gives 2.
    const Case cases[] = {{0, 1}, {2, 3}, {15, 16}, {16, 1}, {17, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(PocetPokusu(c.opakovani), c.pokusu);
        // A failed attempt is followed by another until the limit ...
        for (uint32_t k = 1; k < c.pokusu; ++k)
            EXPECT_TRUE(DalsiPokus(4, k, c.opakovani));
        EXPECT_FALSE(DalsiPokus(4, c.pokusu, c.opakovani));
        // ... and a successful one ends it.
        EXPECT_FALSE(DalsiPokus(0, 1, c.opakovani));
    }
}

TEST(Zurnal, RingShowsNewestFirstAndKeeps200) {
    TZurnal z;
    // Reading past the stored messages gives an empty message, not an error.
    EXPECT_EQ(z[0], TZprava{});
    for (uint32_t i = 0; i < 250; ++i) {
        TZprava m;
        m.Index = i;
        m.Cas = "t" + std::to_string(i);
        z.Pridej(m);
    }
    EXPECT_EQ(z.Pocet(), 200u);
    // Of 250 added, the newest 200 remain: [0] holds 249 and [199] holds 249 − 199 = 50.
    EXPECT_EQ(z[0].Index, 249u);
    EXPECT_EQ(z[0].Cas, "t249");
    EXPECT_EQ(z[199].Index, 50u);
    EXPECT_EQ(z[200], TZprava{});

    TZurnal kratky;
    TZprava m;
    m.Index = 7;
    kratky.Pridej(m);
    EXPECT_EQ(kratky[0].Index, 7u);
    EXPECT_EQ(kratky[1], TZprava{});
}

TEST(Zurnal, OpeningAndClosingSteps) {
    TDataZaklad d;
    d.Par.Regional = RegionalSettings::Czech();
    EXPECT_EQ(d.TypFW, Text16(""));
    // Four transactions; only the third fails, with code 9.
    const uint32_t kody[] = {0, 0, 9, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        // Byte 4 and the millisecond both follow i, so each message can be told apart; the failed
        // one is stamped at 47 ms.
        const uint8_t req[8] = {5, 0, 2, 0, static_cast<uint8_t>(i), 2, 3, 4};
        ZurnalZacni(d, req, CivilTime{2017, 3, 5, 14, 3, 7, static_cast<int>(45 + i)});
        TBuffer reply{};
        if (kody[i] == 0) reply[0] = static_cast<uint8_t>(0x10 + i);
        // A successful call reports status 0x81 and a reply starting at 0x10 + i; the failed one
        // reports status 0 and leaves the reply zero. The timings passed are 20 and 30.
        ZurnalUkonci(d, kody[i], kody[i] == 0 ? 0x81 : 0, 0, 20, 30, reply.data());
    }
    EXPECT_EQ(d.Diag_CelkemSend, 4u);
    EXPECT_EQ(d.Diag_SendSek1, 4u);
    EXPECT_EQ(d.Diag_SendSek, 0u);
    EXPECT_EQ(d.Diag_CelkemChyb, 1u);
    // One error in four sends is 25 percent.
    EXPECT_DOUBLE_EQ(d.Diag_Chybovost, 25.0);
    EXPECT_EQ(d.Diag_PosledniZ[0].Index, 3u);
    // Newest first: [0] is the fourth transaction and [3] the first.
    EXPECT_EQ(d.Diag_PosledniZ[3].Index, 0u);
    EXPECT_EQ(d.Diag_PosledniZ[0], d.Diag_AktualniZ);
    const TZprava& chyba = d.Diag_ChyboveZ[0];
    EXPECT_EQ(chyba.Index, 2u);
    EXPECT_EQ(chyba.StatusP, 9u);
    EXPECT_EQ(chyba.StatusR, 0u);
    EXPECT_EQ(chyba.Datum, "5.3.2017");
    EXPECT_EQ(chyba.Cas, "14:03:07.047");
    // The stamp is the milliseconds of the day: 50,587,045 + 2 = 50,587,047.
    EXPECT_EQ(chyba.Znacka, 50'587'047u);
    EXPECT_EQ(chyba.Vyslano, (TPole16{5, 0, 2, 0, 2, 2, 3, 4}));
    EXPECT_EQ(chyba.Prijato, TPole16{});
    EXPECT_EQ(d.Diag_ChyboveZ[1], TZprava{});
    const TZprava& posledni = d.Diag_PosledniZ[0];
    EXPECT_EQ(posledni.StatusR, 0x81u);
    // The last reply began with 0x10 + 3.
    EXPECT_EQ(posledni.Prijato[0], 0x13);
    EXPECT_EQ(posledni.Doba485, 20u);
    EXPECT_EQ(posledni.DobaRoz, 30u);
}

// The date and time texts are kept for the second they were made in: each
// stamp reads as if formatted afresh, across a second, a day and a year.
TEST(Zurnal, StampTextsFollowTheClock) {
    TDataZaklad d;
    d.Par.Regional = RegionalSettings::Czech();
    // Neighbouring stamps change the millisecond, second, minute, hour, day, month and year. One
    // pair keeps the same time of day while the year goes back from 2018 to 2017, so texts kept by
    // time of day alone would show a stale date.
    const CivilTime casy[] = {
        {2017, 3, 5, 14, 3, 7, 45},      {2017, 3, 5, 14, 3, 7, 999}, {2017, 3, 5, 14, 3, 8, 0},
        {2017, 3, 5, 14, 4, 8, 0},       {2017, 3, 5, 15, 4, 8, 1},   {2017, 3, 6, 15, 4, 8, 1},
        {2017, 4, 6, 15, 4, 8, 2},       {2018, 4, 6, 15, 4, 8, 2},   {2018, 4, 6, 15, 4, 8, 7},
        {2017, 12, 31, 23, 59, 59, 998}, {2018, 1, 1, 0, 0, 0, 0},
    };
    const uint8_t req[8] = {5, 0, 2, 0, 0, 0, 0, 0};
    for (const CivilTime& t : casy) {
        ZurnalZacni(d, req, t);
        EXPECT_EQ(d.Diag_AktualniZ.Datum, FormatShortDate(d.Par.Regional, t));
        EXPECT_EQ(d.Diag_AktualniZ.Cas, CasSMs(d.Par.Regional, t));
    }
    EXPECT_EQ(d.Diag_AktualniZ.Cas, "00:00:00.000");
    EXPECT_EQ(d.Diag_AktualniZ.Datum, "1.1.2018");
}

// A stamp from the clock reads as the clock did during the call, in the
// clock's second of the previous stamp and after the clock has moved on to
// the next one (the local time of a second is looked up once).
TEST(Zurnal, StampFromTheClockReadsAsTheClock) {
    TDataZaklad d;
    d.Par.Regional = RegionalSettings::Czech();
    const uint8_t req[8] = {5, 0, 2, 0, 0, 0, 0, 0};
    auto razitko = [&] {
        // The two readings bracket the call, so the stamp must lie between their milliseconds of
        // the day.
        const CivilTime pred = LocalNow();
        ZurnalZacni(d, req);
        const CivilTime po = LocalNow();
        // Midnight (or the clock set back) during the call: nothing to compare.
        if (CasDneMs(po) < CasDneMs(pred)) return;
        const TZprava& z = d.Diag_AktualniZ;
        EXPECT_GE(z.Znacka, CasDneMs(pred));
        EXPECT_LE(z.Znacka, CasDneMs(po));
        // The time is rebuilt from the stamp with the date taken from pred. For example,
        // 50,587,045 gives 14 h, 50,587,045 / 60,000 % 60 = 3 min, 7 s and 45 ms.
        CivilTime t = pred;
        t.hour = static_cast<int>(z.Znacka / 3'600'000);
        t.minute = static_cast<int>(z.Znacka / 60'000 % 60);
        t.second = static_cast<int>(z.Znacka / 1000 % 60);
        t.millisecond = static_cast<int>(z.Znacka % 1000);
        EXPECT_EQ(z.Cas, CasSMs(d.Par.Regional, t));
        EXPECT_EQ(z.Datum, FormatShortDate(d.Par.Regional, t));
    };
    razitko();
    // This second is read between stamps, so the wait below ends in a later second than the first
    // two stamps.
    const int sekunda = LocalNow().second;
    razitko();
    // The clock's next second.
    while (LocalNow().second == sekunda)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first stamp in the new second must make fresh texts, and the second stamp must reuse
    // them and still match the clock.
    razitko();
    razitko();
}

} // namespace
