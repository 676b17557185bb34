// The module simulator that every front end shares: its configuration text,
// the modules' value encodings, raw answers with injected faults, delegated
// transactions and the request collector of the pseudo-terminal front end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bus/Ramec.h"
#include "tools/sim/Simulator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace qxsim;

// Request fields go into the first three bytes and the rest stay zero. SestavPozadavek writes the
// frame into room for MaxDelkaRamce plus two bytes and returns its length. A function-0 request
// comes out as 10 bytes, and the no-reply test flips byte 9 to break its CRC.
Bytes Ramec(uint8_t adresa, uint8_t funkce = 0, uint8_t perif = 0) {
    uint8_t req[MaxDelkaRamce]{};
    req[0] = adresa;
    req[1] = funkce;
    req[2] = perif;
    uint8_t frame[MaxDelkaRamce + 2];
    const std::size_t n = SestavPozadavek(req, frame);
    return Bytes(frame, frame + n);
}

// Builds a basic reply: address, function 0, peripheral, status and four data bytes. Crc16 over
// those 8 bytes is appended low byte first, which gives 10 bytes in all.
Bytes Zakladni(uint8_t adresa, uint8_t perif, uint8_t status, std::array<uint8_t, 4> d) {
    Bytes r = {adresa, 0, perif, status, d[0], d[1], d[2], d[3]};
    const uint16_t crc = Crc16(r.data(), r.size());
    r.push_back(static_cast<uint8_t>(crc & 0xFF));
    r.push_back(static_cast<uint8_t>(crc >> 8));
    return r;
}

// Items are separated by spaces or newlines, '#' starts a comment, and fields within an item are
// separated by commas. A module without perif gets -1, 0xF0 is read as hexadecimal (240), fault=*
// stores address -1, and line= sets line_baud.
TEST(SimConfig, ItemsAndTheirFields) {
    Config c;
    std::string error;
    ASSERT_TRUE(ParseConfig(
        "# two modules\n"
        "module=5,perif=2,format=uint32,source=counter,value=10,step=2,status=0x10\n"
        "module=6,format=bool32,source=bits,value=0xF0,rotate=4   fault=*,kind=late,n=20\n"
        "fault=6,kind=crc,after=2,count=1 line=9600",
        c, &error))
        << error;
    ASSERT_EQ(c.modules.size(), 2u);
    EXPECT_EQ(c.modules[0].address, 5);
    EXPECT_EQ(c.modules[0].peripheral, 2);
    EXPECT_EQ(c.modules[0].format, Format::Uint32);
    EXPECT_EQ(c.modules[0].source, SourceKind::Counter);
    EXPECT_EQ(c.modules[0].step, 2.0);
    EXPECT_EQ(c.modules[0].status, 0x10);
    EXPECT_EQ(c.modules[1].peripheral, -1);
    EXPECT_EQ(c.modules[1].value, 240.0);
    EXPECT_EQ(c.modules[1].rotate, 4u);
    ASSERT_EQ(c.faults.size(), 2u);
    EXPECT_EQ(c.faults[0].address, -1);
    EXPECT_EQ(c.faults[0].kind, FaultKind::Late);
    EXPECT_EQ(c.faults[0].n, 20u);
    EXPECT_EQ(c.faults[1].after, 2u);
    EXPECT_EQ(c.faults[1].count, 1);
    EXPECT_EQ(c.line_baud, 9600u);

    // Defaults of the fault sizes; "clear" starts over.
    ASSERT_TRUE(ParseConfig(
        "clear fault=1,kind=garbage fault=1,kind=truncated fault=1,kind=late fault=1,kind=error",
        c));
    EXPECT_TRUE(c.modules.empty());
    ASSERT_EQ(c.faults.size(), 4u);
    EXPECT_EQ(c.faults[0].n, 3u);
    EXPECT_EQ(c.faults[1].n, 6u);
    EXPECT_EQ(c.faults[2].n, 300u);
    EXPECT_EQ(c.faults[3].n, 0x81u);
}

// Each bad item follows a valid module=2. The whole text is refused, module=2 included, the error
// names the item, and c keeps only module=1 from the earlier call.
TEST(SimConfig, BadItemsAreRefusedByName) {
    const char* bad[] = {
        "module",
        "module=256",
        "module=5,format=float64",
        "module=5,source=noise",
        "module=5,perif",
        "module=5,decimals=8",
        "module=5,value=abc",
        "module=5,period=0",
        "fault=5",
        "fault=5,kind=gremlins",
        "fault=5,kind=error,n=256",
        "line=fast",
        "nonsense",
        "module=5,colour=red",
        "module=-1",
        "fault=5,kind=crc,count=-1",
    };
    for (const char* item : bad) {
        Config c;
        ASSERT_TRUE(ParseConfig("module=1", c));
        std::string error;
        EXPECT_FALSE(ParseConfig(std::string("module=2 ") + item, c, &error)) << item;
        EXPECT_NE(error.find(item), std::string::npos) << error;
        EXPECT_EQ(c.modules.size(), 1u) << item; // unchanged on an error
    }
}

TEST(SimEncoding, ValuesInTheModulesFormats) {
    struct Case {
        Format format;
        double value;
        int decimals;
        std::array<uint8_t, 4> bytes;
    };
    // Out-of-range values are clamped: 1e9 gives the same bytes as 8388607 at 0 decimals, and
    // uint32 -1 gives all FF.
    const Case cases[] = {
        {Format::Float32, -123.45, 2, {0x39, 0x30, 0x80, 0x02}},
        {Format::Float32, 21.5, 3, {0xFC, 0x53, 0x00, 0x03}},
        {Format::Float32, 0.0, 3, {0x00, 0x00, 0x00, 0x03}},
        {Format::Float32, 8388607, 0, {0xFF, 0xFF, 0x7F, 0x00}},
        {Format::Float32, -8388607, 0, {0xFF, 0xFF, 0xFF, 0x00}},
        // Too many decimals for 23 bits: fewer are sent.
        {Format::Float32, 123456.789, 3, {0x88, 0xD6, 0x12, 0x01}},
        {Format::Float32, 1e9, 3, {0xFF, 0xFF, 0x7F, 0x00}},
        {Format::Uint32, 4000000000.0, 0, {0x00, 0x28, 0x6B, 0xEE}},
        {Format::Uint32, -1.0, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {Format::Bool32, 0xA5A5, 0, {0xA5, 0xA5, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeValue(c.format, c.value, c.decimals), c.bytes) << c.value;
    // Each of the 20 characters counts as 12 bit times. At 9600 Bd that is 20 × 12 / 9600 s = 25
    // ms, and at 115200 Bd it is 2.083 ms. Zero baud gives 0.
    EXPECT_NEAR(LineTimeMs(115200, 20), 2.0833, 1e-3);
    EXPECT_NEAR(LineTimeMs(9600, 20), 25.0, 1e-9);
    EXPECT_EQ(LineTimeMs(0, 20), 0.0);
}

TEST(SimAnswer, ValueSources) {
    Simulator sim;
    ASSERT_TRUE(
        sim.Configure("module=1,format=uint32,source=counter,value=10,step=5 "
                      "module=2,format=bool32,source=bits,value=0x81,rotate=1 "
                      "module=3,format=uint32,source=ramp,value=100,step=10 "
                      "module=4,format=float32,source=sine,value=5,amp=2,period=8,decimals=3"));
    // The clock is fixed at 2.0. The counter returns its value and then adds the step (10, then
    // 15). The bits rotate left by 1 per read, so 0x81 becomes 0x102 (bytes 02 01). The ramp gives
    // 100 + 10 × 2 = 120.
    sim.SetClock([] { return 2.0; });
    auto data = [&](uint8_t a) {
        const RawReply r = sim.AnswerFrame(Ramec(a));
        return std::array<uint8_t, 4>{r.bytes.at(4), r.bytes.at(5), r.bytes.at(6), r.bytes.at(7)};
    };
    EXPECT_EQ(data(1), (std::array<uint8_t, 4>{10, 0, 0, 0}));
    EXPECT_EQ(data(1), (std::array<uint8_t, 4>{15, 0, 0, 0}));
    EXPECT_EQ(data(2), (std::array<uint8_t, 4>{0x81, 0, 0, 0}));
    EXPECT_EQ(data(2), (std::array<uint8_t, 4>{0x02, 0x01, 0, 0}));
    EXPECT_EQ(data(3), (std::array<uint8_t, 4>{120, 0, 0, 0}));
    EXPECT_EQ(data(4), EncodeValue(Format::Float32, 7.0, 3)); // 5 + 2 sin(pi/2)
}

TEST(SimAnswer, FaultsOnTheRawReply) {
    const Bytes dobra = Zakladni(5, 2, 0, {7, 0, 0, 0});
    struct Case {
        const char* fault;
        Bytes bytes;
        uint32_t delay_ms;
    };
    // Flipping bit 0 of byte 9, the CRC's high byte, gives the crc fault's reply.
    Bytes spatna_crc = dobra;
    spatna_crc[9] ^= 0x01;
    Bytes falesny = {5, 0, 7};
    falesny.insert(falesny.end(), dobra.begin(), dobra.end());
    Bytes smeti = {0x55, 0x55, 0x55, 0x55};
    smeti.insert(smeti.end(), dobra.begin(), dobra.end());
    // The faults produce these replies. Garbage n=4 puts four 0x55 bytes before the good reply. A
    // false start puts 5, 0, 7 before it. Truncated keeps the first 4 bytes. Late keeps the bytes
    // but delays them by 250 ms. The error kind sets status 0x81 with a freshly computed CRC. A
    // fault aimed at module 6 leaves module 5 alone, while * applies to every module.
    const Case cases[] = {
        {"", dobra, 0},
        {"fault=5,kind=silence", {}, 0},
        {"fault=5,kind=garbage,n=4", smeti, 0},
        {"fault=5,kind=falsestart", falesny, 0},
        {"fault=5,kind=crc", spatna_crc, 0},
        {"fault=5,kind=truncated,n=4", Bytes(dobra.begin(), dobra.begin() + 4), 0},
        {"fault=5,kind=late,n=250", dobra, 250},
        {"fault=5,kind=error,n=0x81", Zakladni(5, 2, 0x81, {7, 0, 0, 0}), 0},
        {"fault=6,kind=silence", dobra, 0},
        {"fault=*,kind=crc", spatna_crc, 0},
    };
    for (const Case& c : cases) {
        Simulator sim;
        ASSERT_TRUE(sim.Configure(std::string("module=5,perif=2,format=uint32,value=7 ") + c.fault))
            << c.fault;
        const RawReply r = sim.AnswerFrame(Ramec(5, 0, 2));
        EXPECT_EQ(r.bytes, c.bytes) << c.fault;
        EXPECT_EQ(r.delay_ms, c.delay_ms) << c.fault;
    }
}

TEST(SimAnswer, RequestsThatGetNoReply) {
    Simulator sim;
    ASSERT_TRUE(sim.Configure("module=5,perif=2"));
    Bytes zla = Ramec(5, 0, 2);
    zla[9] ^= 0xFF;
    EXPECT_TRUE(sim.AnswerFrame(zla).bytes.empty());            // wrong CRC
    EXPECT_TRUE(sim.AnswerFrame(Ramec(5, 0, 3)).bytes.empty()); // no such peripheral
    EXPECT_TRUE(sim.AnswerFrame(Ramec(6, 0, 2)).bytes.empty()); // no such module
    EXPECT_TRUE(sim.AnswerFrame(Bytes(zla.begin(), zla.begin() + 9)).bytes.empty());
    // Function 0xCE gets a 522-byte reply and 0xCF a 10-byte one. Requests() counts all six
    // frames, including the four that got no reply.
    EXPECT_EQ(sim.AnswerFrame(Ramec(5, 0xCE, 2)).bytes.size(), 522u);
    EXPECT_EQ(sim.AnswerFrame(Ramec(5, 0xCF, 2)).bytes.size(), 10u);
    EXPECT_EQ(sim.Requests(), 6u);
}

TEST(SimAnswer, FaultWindow) {
    Simulator sim;
    // The first request is answered, the next two hit the silent window of after=1 and count=2,
    // and later requests are answered again.
    ASSERT_TRUE(sim.Configure("module=5 fault=5,kind=silence,after=1,count=2"));
    const bool answered[] = {true, false, false, true, true};
    for (bool a : answered)
        EXPECT_EQ(!sim.AnswerFrame(Ramec(5)).bytes.empty(), a);
}

TEST(SimDelegated, TransactionsAsADeviceReportsThem) {
    struct Case {
        const char* config;
        uint32_t repeats;
        uint32_t code, made, status;
        uint8_t d0;
    };
    // Late by 150 ms against a 100 ms timeout counts as a timeout (code 4), while 50 ms late gets
    // through. Truncation also ends as code 4. With count=1, only the first try is silent, so one
    // repeat brings a good answer. The error kind keeps the data and returns status 0x81.
    const Case cases[] = {
        {"module=5,format=uint32,value=9", 2, 0, 0, 0, 9},
        {"module=5,format=uint32,value=9 fault=5,kind=silence", 2, 4, 2, 0, 0},
        {"module=5,format=uint32,value=9 fault=5,kind=crc", 1, 9, 1, 0, 0},
        {"module=5,format=uint32,value=9 fault=5,kind=truncated", 0, 4, 0, 0, 0},
        {"module=5,format=uint32,value=9 fault=5,kind=late,n=150", 0, 4, 0, 0, 0},
        {"module=5,format=uint32,value=9 fault=5,kind=late,n=50", 0, 0, 0, 0, 9},
        {"module=5,format=uint32,value=9 fault=5,kind=silence,count=1", 2, 0, 1, 0, 9},
        {"module=5,format=uint32,value=9 fault=5,kind=error", 0, 0, 0, 0x81, 9},
        {"module=5,format=uint32,value=9 fault=5,kind=falsestart", 0, 0, 0, 0, 9},
    };
    for (const Case& c : cases) {
        Simulator sim;
        ASSERT_TRUE(sim.Configure(c.config));
        const uint8_t req[8] = {5, 0, 0, 0, 0, 0, 0, 0};
        const Delegated d = sim.Transact(req, 9600, 100, c.repeats);
        EXPECT_EQ(d.code, c.code) << c.config;
        EXPECT_EQ(d.repeats, c.made) << c.config;
        EXPECT_EQ(d.status, c.status) << c.config;
        EXPECT_EQ(d.data[0], c.d0) << c.config;
        if (c.code == 4) {
            // A timeout costs the full timeout for each try: with 2 repeats, 100 × (2 + 1) = 300
            // ms.
            EXPECT_EQ(d.line_ms, 100u * (c.made + 1)) << c.config;
        }
    }
    // A 0xCA request brings back 16 data bytes.
    Simulator sim;
    ASSERT_TRUE(sim.Configure("module=5,format=uint32,value=1"));
    const uint8_t req[8] = {5, 0xCA, 0, 0, 0, 0, 0, 0};
    const Delegated d = sim.Transact(req, 115200, 100, 0);
    ASSERT_EQ(d.code, 0u);
    EXPECT_EQ(d.data[0], 1);
    EXPECT_EQ(d.data[15], 15);
    EXPECT_EQ(d.line_ms, 3u); // 32 characters at 115200 Bd: 3.3 ms
}

TEST(SimCollector, FramesFromAByteStream) {
    // The two noise bytes before the first frame are discarded, and frames are found across the
    // 7-byte read boundaries. The 0xCD frame is 266 bytes long. Partial() being false means no
    // bytes are left over after the second frame.
    const Bytes a = Ramec(5), b = Ramec(6, 0xCD);
    Bytes stream = {0x00, 0x13}; // line noise before the first frame
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), b.begin(), b.end());
    FrameCollector fc;
    std::vector<Bytes> frames;
    // In pieces of 7 bytes, as reads return them.
    for (std::size_t i = 0; i < stream.size(); i += 7) {
        const std::size_t n = std::min<std::size_t>(7, stream.size() - i);
        fc.Feed(std::span<const uint8_t>(stream.data() + i, n),
                [&](std::span<const uint8_t> f) { frames.emplace_back(f.begin(), f.end()); });
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], a);
    EXPECT_EQ(frames[1], b);
    EXPECT_EQ(b.size(), 266u);
    EXPECT_FALSE(fc.Partial());
}

} // namespace
