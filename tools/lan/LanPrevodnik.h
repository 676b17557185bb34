#pragma once
// Emulator of the QX-3870U LAN converter: a UDP endpoint on 127.0.0.1 that
// answers "[TYP]", "[VERZE]" and "[AIBUS2]" lines with the modules of the
// module simulator behind it.
//
// Besides the module simulator's items, its configuration takes
//
//   lanfault=KIND[,module=A][,n=N][,count=C][,after=S]
//       A fault of the converter on bus requests to module address A
//       (default every address); "noident" applies to the identification
//       queries instead. after: the first S such requests go unharmed;
//       count: then C are faulted (default: no end). Kinds:
//         silence    no reply
//         previous   first a well-formed reply to the previous message
//                    number, then the right one
//         check      the check of the reply is wrong
//         lowercase  the check is written in lower case
//         nonhex     a data character is not a hex digit (check still right)
//         code       the converter reports code N (default 4)
//         noident    "[TYP]" and "[VERZE]" go unanswered
//
//   port=P
//       The UDP port to bind (default 0: one the system picks; Port() and
//       the program's first line tell which).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/sim/Simulator.h"

namespace qxsim {

enum class LanFaultKind { Silence, Previous, Check, Lowercase, NonHex, Code, NoIdent };

struct LanFault {
    int module = -1; // -1: every address
    LanFaultKind kind = LanFaultKind::Silence;
    uint32_t n = 4;
    int64_t count = -1;
    uint64_t after = 0;
    uint64_t seen = 0;
};

struct LanConfig {
    Config modules;
    std::vector<LanFault> faults;
    uint16_t port = 0;
};

// Parses the whole configuration text (module simulator items, lanfault=,
// port=). False with a message naming the bad word; cfg is then unchanged.
bool ParseLanConfig(std::string_view text, LanConfig& cfg, std::string* error = nullptr);

// The converter's answer to one received line: zero, one or two datagrams.
// Pure apart from the simulator and the fault counters it advances.
std::vector<std::string> AnswerLine(Simulator& sim, std::vector<LanFault>& faults,
                                    std::string_view datagram);

class LanConverter {
  public:
    explicit LanConverter(Simulator& sim);
    ~LanConverter();
    LanConverter(const LanConverter&) = delete;
    LanConverter& operator=(const LanConverter&) = delete;

    void SetFaults(std::vector<LanFault> faults);
    // Binds 127.0.0.1:port (0: any free port) and starts answering.
    bool Start(uint16_t port = 0, std::string* error = nullptr);
    uint16_t Port() const { return m_port; }
    void Stop();
    // Datagrams received so far.
    uint64_t Received() const { return m_received.load(); }

  private:
    void Run();

    Simulator& m_sim;
    std::mutex m_mutex; // guards m_faults
    std::vector<LanFault> m_faults;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::atomic<uint64_t> m_received{0};
    std::thread m_thread;
};

} // namespace qxsim
