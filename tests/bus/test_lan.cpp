// QX-3870U LAN converter driver: the datagram texts as pure functions, then
// the driver against the converter emulator on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bus/Rozhrani.h"
#include "bus/Uqx3870u.h"
#include "tools/lan/LanPrevodnik.h"

namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------
// Texts

TEST(LanText, DatagramLengths) {
    // A 5-character text plus CR LF makes 7 bytes, and the expected datagram carries two NUL bytes
    // more, 9 in all. The 7-character text makes 9 bytes and gets four NULs, 13 in all.
    EXPECT_EQ(LanDatagram("[TYP]"), "[TYP]\r\n\0\0"s);
    EXPECT_EQ(LanDatagram("[TYP]").size(), 9u);
    EXPECT_EQ(LanDatagram("[VERZE]"), "[VERZE]\r\n\0\0\0\0"s);
    EXPECT_EQ(LanDatagram("[VERZE]").size(), 13u);
    // 42 characters is the length of a request line (see the size assertion in RequestLineFields).
    // Plus CR LF that makes 44 bytes, and the datagram gets a single trailing NUL, 45 in all.
    std::string line(42, 'x');
    EXPECT_EQ(LanDatagram(line), line + "\r\n\0"s);
}

TEST(LanText, RequestLineOfTheConverterManualExample) {
    const uint8_t request[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Traced field by field: the tag is 8 characters, the message number 1 is "01000000", 9600 Bd
    // is index "04", and the 100 ms timeout (0x64) is "6400". The count 1 is "01", then the eight
    // request bytes in hex, and the two-character check.
    EXPECT_EQ(LanRadekPozadavku(1, 9600, 100, 1, request),
              "[AIBUS2]01000000046400010102030405060708CC");
}

TEST(LanText, RequestLineFields) {
    const uint8_t request[8] = {0x05, 0x00, 0x02, 0x00, 0xAB, 0xCD, 0xEF, 0x10};
    // Each argument is picked so that its byte order shows in the text. 0x12345678 comes out as
    // "78563412", 460800 Bd as index "0A", 0x1388 as "8813" and 15 as "0F".
    std::string line = LanRadekPozadavku(0x12345678, 460800, 0x1388, 15, request);
    ASSERT_EQ(line.size(), LanDelkaRadku);
    EXPECT_EQ(line.substr(8, 8), "78563412"); // least significant byte first
    EXPECT_EQ(line.substr(16, 2), "0A");      // 460800 Bd
    EXPECT_EQ(line.substr(18, 4), "8813");    // timeout low byte first
    EXPECT_EQ(line.substr(22, 2), "0F");
    EXPECT_EQ(line.substr(24, 16), "05000200ABCDEF10");
    // The check covers characters 8 to 39: everything after the 8-character tag up to the check
    // itself.
    EXPECT_EQ(line.substr(40, 2), LanKontrola(line.substr(8, 32)));
}

TEST(LanText, BaudIndexAndAcceptedRates) {
    struct Case {
        uint32_t baud;
        uint8_t index;
        bool accepted;
    };
    // Rates the converter does not take (300, 14400, 921600) still map to index 4, the 9600 Bd
    // index. Only LanRychlostPlatna tells them apart from 9600.
    const Case cases[] = {{600, 0, true},    {9600, 4, true},    {115200, 8, true},
                          {230400, 9, true}, {460800, 10, true}, {300, 4, false},
                          {14400, 4, false}, {921600, 4, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(LanIndexRychlosti(c.baud), c.index) << c.baud;
        EXPECT_EQ(LanRychlostPlatna(c.baud), c.accepted) << c.baud;
    }
}

// A reply line for the request line `line`, with a right check.
std::string Reply(const std::string& line, const std::string& fields) {
    // The first 16 characters are the tag and the echoed message number. The check is computed
    // over all text after the tag, so tampered fields still carry a matching check.
    std::string s = line.substr(0, 16) + fields;
    return s + LanKontrola(std::string_view(s).substr(8));
}

TEST(LanText, ReplyChecksInTheirOrder) {
    const uint8_t request[8] = {5, 0, 2, 0, 0, 0, 0, 0};
    const std::string line = LanRadekPozadavku(7, 9600, 200, 2, request);
    // code 00, line time 0x0123 ms, 1 repeat, 4 spare bytes, status 81, data.
    const std::string fields = "0023010100000000"
                               "81"
                               "102030405060708090A0B0C0D0E0F000";
    const std::string good = Reply(line, fields);
    // 68 characters = 16 of echo + 16 of fields + 2 of module status + 32 of data + 2 of check.
    ASSERT_EQ(good.size(), 68u);

    TOdpovedLAN out;
    // A trailing CR LF after the check is accepted. The line time "2301" is read low byte first,
    // giving 0x0123.
    ASSERT_EQ(LanRozeberOdpoved(good + "\r\n", line, out), 0u);
    EXPECT_EQ(out.Kod, 0u);
    EXPECT_EQ(out.DobaLinky_ms, 0x0123u);
    EXPECT_EQ(out.Opakovani, 1u);
    EXPECT_EQ(out.StatusModulu, 0x81u);
    EXPECT_EQ(out.Data[0], 0x10);
    EXPECT_EQ(out.Data[15], 0x00);

    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // A check with a letter in it, so that its lower case differs.
    std::string lowercase_check;
    // Character 13 of the fields lies in the spare bytes. Changing it alters the check but none of
    // the parsed values. The loop stops at the first check that contains a hex letter, which is
    // the only kind whose lower-case form differs.
    for (char spare = '0'; spare <= '9'; ++spare) {
        std::string f = fields;
        f[13] = spare;
        lowercase_check = Reply(line, f);
        if (lowercase_check.substr(66, 2) != lower(lowercase_check.substr(66, 2))) break;
    }
    ASSERT_NE(lowercase_check.substr(66, 2), lower(lowercase_check.substr(66, 2)));
    lowercase_check.replace(66, 2, lower(lowercase_check.substr(66, 2)));
    std::string wrong_echo = good;
    // Position 15 is the last digit of the echoed message number. Flipping it makes the echo
    // disagree with the request.
    wrong_echo[15] = wrong_echo[15] == '0' ? '1' : '0';
    std::string wrong_check = good;
    wrong_check[67] = wrong_check[67] == '0' ? '1' : '0';
    // Character 20 of the fields is the third data character. Reply recomputes the check over the
    // "G", so only the hex decoding can reject it.
    std::string nonhex = Reply(line, fields.substr(0, 20) + "G" + fields.substr(21));
    struct Case {
        const char* name;
        std::string reply;
        uint32_t kod;
    };
    // Together the codes show the order of the checks. A bad or short echo gives 5 before the
    // check is looked at, a bad or missing check gives 9, and non-hex data gives 5 only after a
    // check that matches. Lower-case data passes when the check was computed over that same text.
    const Case cases[] = {
        {"another message number", wrong_echo, 5},
        {"shorter than the echo", good.substr(0, 10), 5},
        {"wrong check", wrong_check, 9},
        {"check in lower case", lowercase_check, 9},
        {"cut short before the check", good.substr(0, 66), 9},
        {"non-hex data character with a right check", nonhex, 5},
        {"lower-case hex data with an upper-case check", Reply(line, lower(fields)), 0},
    };
    for (const Case& c : cases) {
        TOdpovedLAN o;
        EXPECT_EQ(LanRozeberOdpoved(c.reply, line, o), c.kod) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The driver against the emulator

// A port on 127.0.0.1 that nobody listens on (bound, then released).
uint16_t FreePort() {
    // Binding to port 0 lets the kernel pick a free port. getsockname reads it back, and closing
    // the socket leaves the port unbound.
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

class LanPrevodnik : public ::testing::Test {
  protected:
    // The emulator starts on port 0, so it gets an ephemeral port, which is then copied into
    // Slot[1]. Slot[2] is the reply wait in milliseconds, as the timing test below shows with 150.
    void Start(const std::string& config) {
        qxsim::LanConfig cfg;
        std::string error;
        ASSERT_TRUE(qxsim::ParseLanConfig(config, cfg, &error)) << error;
        m_sim.Configure(cfg.modules);
        m_conv.SetFaults(cfg.faults);
        ASSERT_TRUE(m_conv.Start(0, &error)) << error;
        ASSERT_NE(m_conv.Port(), 0);
        m_par.Adresa = "127.0.0.1";
        m_par.Slot[1] = m_conv.Port();
        m_par.Slot[2] = 300;
    }
    // Closes the driver handle before stopping the emulator, and only if a test left it open.
    void TearDown() override {
        if (m_h) OvladacUqx3870u.Zavri(&m_h);
        m_conv.Stop();
    }
    uint32_t Open() { return OvladacUqx3870u.Otevri(&m_h, m_par, nullptr); }
    const TDataLAN& Data() const {
        return *static_cast<const TDataLAN*>(OvladacUqx3870u.Diagnostika(m_h));
    }
    std::string TypFW() const { return std::string(Data().TypFW.begin(), Data().TypFW.end()); }

    struct Result {
        uint32_t returned, kod, status;
        TBuffer reply;
    };
    Result Transfer(uint8_t address, uint8_t function = 0) {
        TBuffer request{};
        request[0] = address;
        request[1] = function;
        // The 0xDEAD code and the 0xAB fill mark whatever the driver leaves untouched. Any
        // expected zero must therefore have been written by the driver.
        Result r{};
        r.kod = 0xDEAD;
        r.reply.fill(0xAB);
        r.returned = OvladacUqx3870u.Prenos(m_h, request.data(), r.reply.data(), &r.status, &r.kod);
        return r;
    }

    qxsim::Simulator m_sim;
    qxsim::LanConverter m_conv{m_sim};
    TPar m_par;
    HNDL m_h = nullptr;
};

TEST_F(LanPrevodnik, OpensIdentifiesReadsAndCloses) {
    Start("module=5,format=uint32,value=0x04030201");
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(Data().VerzeDLL, 302u);
    EXPECT_EQ(Data().Otevreno, 1u);
    EXPECT_EQ(TypFW(), "QX-3870U v. 1.05");
    ASSERT_EQ(OvladacUqx3870u.Nastav(m_h, 19200, 150, 3), 0u);

    Result r = Transfer(5);
    EXPECT_EQ(r.returned, 0u);
    EXPECT_EQ(r.kod, 0u);
    EXPECT_EQ(r.status, 0u);
    std::vector<uint8_t> expect(100, 0);
    // The emulator's uint32 value 0x04030201 arrives as bytes 01 02 03 04, low byte first. The
    // rest of the 100 returned bytes are zero, and byte 100 keeps the 0xAB fill.
    expect[0] = 1, expect[1] = 2, expect[2] = 3, expect[3] = 4;
    EXPECT_EQ(std::vector<uint8_t>(r.reply.begin(), r.reply.begin() + 100), expect);
    EXPECT_EQ(r.reply[100], 0xAB);
    // The bus transfer is message 1. It is also the newest journal entry, with the address byte 5
    // as the first byte sent.
    EXPECT_EQ(Data().ZpravaID, 1u);
    EXPECT_EQ(Data().Diag_PosledniZ[0].StatusP, 0u);
    EXPECT_EQ(Data().Diag_PosledniZ[0].Vyslano[0], 5);

    ASSERT_EQ(OvladacUqx3870u.Zavri(&m_h), 0u);
    EXPECT_EQ(m_h, nullptr);
}

TEST_F(LanPrevodnik, HostNameWorksLikeTheLiteral) {
    Start("module=5,format=uint32,value=77");
    m_par.Adresa = "localhost";
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(TypFW(), "QX-3870U v. 1.05");
    Result r = Transfer(5);
    EXPECT_EQ(r.kod, 0u);
    EXPECT_EQ(r.reply[0], 77);
}

TEST_F(LanPrevodnik, SilentIdentificationLeavesQuestionMarks) {
    Start("module=5 lanfault=noident");
    ASSERT_EQ(Open(), 0u);
    // The placeholder has the same 16 characters as "QX-3870U v. 1.05".
    EXPECT_EQ(TypFW(), "??? v. ???      ");
    EXPECT_EQ(Transfer(5).kod, 0u); // the bus still works
}

TEST_F(LanPrevodnik, OpenRejections) {
    Start("module=5");
    m_par.Adresa.clear();
    // The handle is preset to a non-null value so the test can see a failed open reset it. An
    // empty address gives 411 and a null handle pointer gives 412.
    m_h = reinterpret_cast<HNDL>(0x1);
    EXPECT_EQ(Open(), 411u);
    EXPECT_EQ(m_h, nullptr);
    EXPECT_EQ(OvladacUqx3870u.Otevri(nullptr, m_par, nullptr), 412u);
}

TEST_F(LanPrevodnik, ConverterFaults) {
    struct Case {
        const char* fault;
        uint32_t kod;
        uint32_t status;
        uint8_t first; // reply byte 0
    };
    const Case cases[] = {
        {"lanfault=check,count=1", 9, 0, 0},
        {"lanfault=lowercase,count=1", 9, 0, 0},
        {"lanfault=nonhex,count=1", 5, 0, 0},
        {"lanfault=code,n=7,count=1", 7, 0, 0x2A}, // the converter's data stays
        {"lanfault=previous,count=1", 0, 0, 0x2A}, // the late reply is skipped
        {"fault=5,kind=error,n=0x81", 0, 0x81, 0x2A},
        {"fault=5,kind=silence", 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Start("module=5,format=uint32,value=42 "s + c.fault);
        ASSERT_EQ(Open(), 0u);
        Result r = Transfer(5);
        EXPECT_EQ(r.returned, 0u);
        EXPECT_EQ(r.kod, c.kod);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reply[0], c.first);
        EXPECT_EQ(Data().Diag_CelkemChyb, c.kod ? 1u : 0u);
        EXPECT_EQ(Data().ZpravaID, 1u);
        if (c.kod) {
            EXPECT_EQ(Data().Diag_ChyboveZ[0].StatusP, c.kod);
        }
        // The fault was for one reply only (or the module's own).
        OvladacUqx3870u.Zavri(&m_h);
        m_conv.Stop();
    }
}

TEST_F(LanPrevodnik, SilentConverterCostsTheWaitAndStillCountsTheMessage) {
    Start("module=5 lanfault=silence");
    m_par.Slot[2] = 150;
    ASSERT_EQ(Open(), 0u);
    auto t0 = std::chrono::steady_clock::now();
    Result r = Transfer(5);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_EQ(r.kod, 413u);
    // The wait is counted in whole milliseconds of a clock read at its start.
    EXPECT_GE(ms, 148);
    EXPECT_EQ(Data().ZpravaID, 1u);
    // DobaUDP is in tenths of a millisecond: 148 ms is 1480.
    EXPECT_GE(Data().DobaUDP, 1480u);
}

TEST_F(LanPrevodnik, NoConverterAtThePortGives413) {
    // A refused port answers with ICMP; on the connected socket that is an
    // error, taken as nothing received.
    m_par.Adresa = "127.0.0.1";
    m_par.Slot[1] = FreePort();
    m_par.Slot[2] = 100;
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(TypFW(), "??? v. ???      ");
    // A transfer with nothing received still takes a message number, so the IDs run 1 and then 2.
    for (uint32_t i = 1; i <= 2; ++i) {
        Result r = Transfer(5);
        EXPECT_EQ(r.returned, 0u);
        EXPECT_EQ(r.kod, 413u);
        EXPECT_EQ(Data().ZpravaID, i);
    }
}

TEST_F(LanPrevodnik, UnresolvableAddressFailsEachSendWith414) {
    // A label longer than 63 characters fails in the resolver itself: no
    // query leaves the machine.
    m_par.Adresa = std::string(64, 'x') + ".invalid";
    m_par.Slot[1] = 5000;
    m_par.Slot[2] = 100;
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(TypFW(), "??? v. ???      ");
    EXPECT_EQ(Transfer(5).kod, 414u);
    EXPECT_EQ(Data().ZpravaID, 1u);
}

TEST_F(LanPrevodnik, LineTimeAboveTheMeasuredTimeRaisesDobaRoz) {
    // At 600 Bd the 20 characters of a transaction take 400 ms on the line;
    // the emulator reports that at once.
    Start("module=5 line=600");
    ASSERT_EQ(Open(), 0u);
    ASSERT_EQ(OvladacUqx3870u.Nastav(m_h, 600, 1000, 0), 0u);
    Result r = Transfer(5);
    ASSERT_EQ(r.kod, 0u);
    // The emulator answers at once, yet DobaUDP, Doba485 and DobaRoz all read 4000, i.e. the 400
    // ms line time in tenths of a millisecond.
    EXPECT_EQ(Data().DobaUDP, 4000u);
    EXPECT_EQ(Data().Diag_PosledniZ[0].Doba485, 4000u);
    EXPECT_EQ(Data().Diag_PosledniZ[0].DobaRoz, 4000u);
}

// ---------------------------------------------------------------------------
// Spoofing: a datagram from another local port carrying a well-formed reply

class FakeConverter {
  public:
    FakeConverter() {
        // Two loopback sockets on kernel-chosen ports. m_converter's port is the one given to the
        // driver, and m_other is the second sender.
        for (int* s : {&m_converter, &m_other}) {
            *s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(*s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_converter, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~FakeConverter() {
        // The thread uses both sockets, so it is joined before they are closed.
        if (m_thread.joinable()) m_thread.join();
        close(m_converter);
        close(m_other);
    }
    uint16_t Port() const { return m_port; }

    // Answers the next bus request: the other socket first sends a
    // well-formed reply with data 0xEE; the converter then answers with data
    // 0x11 unless told to keep quiet.
    void AnswerNext(bool converter_answers) {
        m_thread = std::thread([this, converter_answers] {
            char buf[256];
            sockaddr_in from{};
            for (;;) {
                socklen_t len = sizeof from;
                pollfd p{m_converter, POLLIN, 0};
                // With no datagram for 5 s the thread ends without sending anything, so the
                // destructor's join cannot hang.
                if (poll(&p, 1, 5000) <= 0) return;
                ssize_t n = recvfrom(m_converter, buf, sizeof buf, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
                // Only a request line of at least 42 characters is answered; other datagrams, such
                // as the identification sent at open, are skipped.
                if (n >= 42 && std::string_view(buf, 8) == "[AIBUS2]") break;
            }
            std::string line(buf, 42);
            auto reply = [&](const char* data) {
                // code, line time, repeats, spare bytes, module status
                std::string s = line.substr(0, 16) +
                                "00"
                                "0000"
                                "00"
                                "00000000"
                                "00" +
                                data;
                return s + LanKontrola(std::string_view(s).substr(8)) + "\r\n";
            };
            std::string spoof = reply("EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE");
            // The spoof goes from m_other to the driver's own address with a matching echo and
            // check, so only the sender's port differs.
            sendto(m_other, spoof.data(), spoof.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   sizeof from);
            if (!converter_answers) return;
            // The 20 ms pause makes sure the spoof arrives first.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::string real = reply("11111111111111111111111111111111");
            sendto(m_converter, real.data(), real.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   sizeof from);
        });
    }

  private:
    int m_converter = -1, m_other = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

TEST(LanSpoofing, ReplyFromAnotherPortIsNeverTaken) {
    for (bool converter_answers : {false, true}) {
        SCOPED_TRACE(converter_answers ? "converter answers after the spoof" : "converter silent");
        FakeConverter fake;
        TPar par;
        par.Adresa = "127.0.0.1";
        par.Slot[1] = fake.Port();
        par.Slot[2] = 300;
        HNDL h = nullptr;
        ASSERT_EQ(OvladacUqx3870u.Otevri(&h, par, nullptr), 0u); // identification goes unanswered
        fake.AnswerNext(converter_answers);
        TBuffer request{}, reply{};
        request[0] = 5;
        uint32_t status = 0, kod = 0;
        // Prenos returns 0 in both cases; the outcome is in kod. A silent converter gives 413 and
        // leaves the zeroed reply as it was, so the 0xEE spoof data never reaches it.
        ASSERT_EQ(OvladacUqx3870u.Prenos(h, request.data(), reply.data(), &status, &kod), 0u);
        if (converter_answers) {
            EXPECT_EQ(kod, 0u);
            EXPECT_EQ(reply[0], 0x11);
        } else {
            EXPECT_EQ(kod, 413u);
            EXPECT_EQ(reply[0], 0);
        }
        OvladacUqx3870u.Zavri(&h);
    }
}

} // namespace
