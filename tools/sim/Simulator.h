#pragma once
// The module simulator: one model of RS-485 measuring modules with a fault
// table, shared by every front end (the pseudo-terminal program qxsim, the
// UDP LAN converter, the stand-in FTD2XX and card libraries, in-process
// tests). Standard C++ and POSIX only.
//
// Configuration text: words separated by blanks or line ends; "#" starts a
// comment that runs to the end of the line. So a file holds one item a line
// and a shell passes one item a word. Items:
//
//   module=A[,perif=P][,format=F][,source=S][,value=V][,step=D][,amp=M]
//          [,period=T][,decimals=N][,rotate=R][,status=B]
//       A module at address A (0..255). perif: the peripheral it answers
//       (0..255, default "*" = any). format: uint32 | float32 | bool32
//       (default float32). source (default const):
//         const    value V
//         ramp     V + D per second since start
//         sine     V + M * sin(2 pi t / T), T seconds (default 60)
//         counter  V, then + D (default 1) for every read
//         bits     pattern V (0x.. allowed), rotated left by R bits per read
//       decimals: float32 decimal places sent (0..7, default 3; fewer when the
//       value needs them). status: module status byte of every reply.
//       Several modules may share an address with different perif.
//
//   fault=A,kind=K[,n=N][,count=C][,after=S]
//       A fault on every reply of address A (or "*": all addresses). kind:
//         silence     no reply
//         garbage     N stray bytes (default 3) before the reply
//         falsestart  the reply's first two head bytes, then the whole reply
//         crc         the reply's last byte changed
//         truncated   only the first N bytes (default 6) of the reply
//         late        the reply held back N ms (default 300)
//         error       module status byte N (default 0x81)
//       after: the first S replies go out unharmed; count: then C replies
//       are faulted and the fault ends (default: no end).
//
//   line=B
//       Emulate the time on the line at B baud: 12 bits a character (start,
//       8 data, parity, 2 stop), the request's and the reply's characters.
//       0 (default) answers at once.
//
//   clear
//       Remove every module and fault defined before it.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxsim {

enum class Format { Uint32, Float32, Bool32 };
enum class SourceKind { Constant, Ramp, Sine, Counter, Bits };

struct Module {
    uint8_t address = 1;
    int peripheral = -1; // -1: any
    Format format = Format::Float32;
    SourceKind source = SourceKind::Constant;
    double value = 0.0;
    double step = 1.0;
    double amplitude = 1.0;
    double period_s = 60.0;
    int decimals = 3;
    uint32_t rotate = 0;
    uint8_t status = 0;
};

enum class FaultKind { Silence, Garbage, FalseStart, WrongCrc, Truncated, Late, ModuleError };

struct Fault {
    int address = -1; // -1: every address
    FaultKind kind = FaultKind::Silence;
    uint32_t n = 0;     // stray bytes, bytes kept, ms held back, status byte
    int64_t count = -1; // -1: no end
    uint64_t after = 0;
};

struct Config {
    std::vector<Module> modules;
    std::vector<Fault> faults;
    uint32_t line_baud = 0;
};

// Parses configuration text into cfg, adding to what it holds ("clear"
// empties it). False with a message naming the bad word on an error; cfg is
// then unchanged.
bool ParseConfig(std::string_view text, Config& cfg, std::string* error = nullptr);

// The four data bytes a module sends for a value in a format: uint32 and
// bool32 little-endian; float32 the modules' own form (23-bit magnitude in
// D0..D2 with the sign in bit 7 of D2, decimal places in D3).
std::array<uint8_t, 4> EncodeValue(Format format, double value, int decimals);

// Line time in ms of a number of characters at a baud rate (12 bits each).
double LineTimeMs(uint32_t baud, std::size_t characters);

// A raw reply: bytes to send after a delay (the late fault and the line
// emulation). Empty bytes: silence.
struct RawReply {
    std::vector<uint8_t> bytes;
    uint32_t delay_ms = 0;
};

// One delegated transaction as a device running the line would report it.
struct Delegated {
    uint32_t code = 0;    // 0, 4 no (complete) reply in time, 9 bad CRC
    uint32_t line_ms = 0; // time the line would have taken, all attempts
    uint32_t repeats = 0; // repeats made
    uint8_t status = 0;   // module status byte
    std::array<uint8_t, 16> data{};
};

class Simulator {
  public:
    explicit Simulator(Config cfg = {});

    // Replaces the configuration (counters of faults and modules restart).
    void Configure(Config cfg);
    // ParseConfig over an empty configuration, then Configure. False on error.
    bool Configure(std::string_view text, std::string* error = nullptr);
    Config Configuration() const;

    // Seconds since start for ramp and sine; tests may pin it.
    void SetClock(std::function<double()> seconds);

    // Answers one complete request frame as it came off the line (CRC
    // included). Frames with a wrong CRC, unknown modules: silence.
    RawReply AnswerFrame(std::span<const uint8_t> frame);

    // Answers the 8 basic request bytes the way a device that runs the line
    // would: frames the request, asks the module, hunts and checks the reply,
    // repeats up to repeats times on failure. Takes no time itself.
    Delegated Transact(const uint8_t request[8], uint32_t baud, uint32_t timeout_ms,
                       uint32_t repeats);

    // Requests answered (or left silent) so far, valid or not.
    uint64_t Requests() const;
    // Baud rate of the line emulation, 0 when off.
    uint32_t LineBaud() const;

  private:
    RawReply AnswerLocked(std::span<const uint8_t> frame);

    mutable std::mutex m_mutex;
    Config m_cfg;
    std::vector<uint64_t> m_reads;      // per module
    std::vector<uint64_t> m_fault_seen; // per fault: replies it applied to
    uint64_t m_requests = 0;
    std::function<double()> m_clock;
};

// Collects request frames from a byte stream (the pseudo-terminal front end):
// bytes go in as they arrive, whole frames come out. A frame is taken when
// its length (by function code) is complete; a frame with a wrong CRC is
// dropped by the simulator.
class FrameCollector {
  public:
    // Feeds bytes; calls on_frame for each complete frame.
    void Feed(std::span<const uint8_t> bytes,
              const std::function<void(std::span<const uint8_t>)>& on_frame);
    // Drops a partial frame (the line was quiet too long).
    void Reset() { m_buf.clear(); }
    bool Partial() const { return !m_buf.empty(); }

  private:
    std::vector<uint8_t> m_buf;
};

// A pseudo-terminal pair for a front end that plays a device on it.
struct PtyPair {
    int master = -1;
    int slave = -1;   // the terminal side, held open as well
    std::string path; // the terminal side's path, for the program that uses it
};
// Opens a pair. Its terminal side is held open too, so that the pair
// outlives a program closing and reopening it, and starts out raw, as a
// serial line does. False with a message; nothing is left open then.
bool OpenPtyPair(PtyPair& pair, std::string* error = nullptr);
// Writes all bytes to the master side, waiting while it is full; gives up
// when the terminal side is gone (the bytes are lost, as on a cut line).
void WriteToPty(int master, const uint8_t* p, std::size_t n);

// The pseudo-terminal front end in process: opens a pseudo-terminal pair and
// answers on the master side from a thread, until Stop or destruction.
class PtyServer {
  public:
    explicit PtyServer(Simulator& sim);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pair and starts answering. False with a message on failure.
    bool Start(std::string* error = nullptr);
    // Path of the terminal side that a driver opens.
    const std::string& Path() const { return m_path; }
    // Stops answering and closes the master: the terminal side then behaves
    // like an unplugged adapter (reads and writes fail with EIO).
    void Stop();

  private:
    void Run();

    Simulator& m_sim;
    int m_master = -1;
    int m_slave = -1;         // held open so the pair outlives a driver's close
    int m_pipe[2] = {-1, -1}; // wakes the thread to stop
    std::string m_path;
    void* m_thread = nullptr; // std::thread, kept out of the header
};

} // namespace qxsim
