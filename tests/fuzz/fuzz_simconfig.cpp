// The simulator's configuration text comes from files, the command line and
// the environment: any text either parses or is refused with a message, and a
// simulator configured from it answers any frame without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/sim/Simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first half is the configuration, the rest a request frame.
    const std::size_t half = size / 2;
    const std::string_view text(reinterpret_cast<const char*>(data), half);
    qxsim::Config cfg;
    std::string error;
    if (!qxsim::ParseConfig(text, cfg, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    qxsim::Simulator sim(cfg);
    sim.SetClock([] { return 1.5; });
    (void)sim.AnswerFrame(std::span<const uint8_t>(data + half, size - half));
    if (size - half >= 8) (void)sim.Transact(data + half, 9600, 100, 2);
    return 0;
}
