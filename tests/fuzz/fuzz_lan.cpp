// The LAN converter's reply parser on arbitrary datagrams: any length, any
// byte. It must give 0, 5 or 9 and never read past the reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bus/Uqx3870u.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t request[8] = {5, 0, 2, 0, 0, 0, 0, 0};
    static const std::string line = LanRadekPozadavku(0x01020304, 9600, 200, 2, request);
    // The fuzzer's bytes follow the right echo half of the time, so the
    // check and hex fields get reached.
    std::string reply;
    if (size > 0 && (data[0] & 1)) reply = line.substr(0, 16);
    if (size > 1) reply.append(reinterpret_cast<const char*>(data + 1), size - 1);
    TOdpovedLAN out;
    uint32_t k = LanRozeberOdpoved(reply, line, out);
    if (k != 0 && k != 5 && k != 9) __builtin_trap();
    if (k == 0 && (reply.size() < 68 || out.Kod > 255 || out.DobaLinky_ms > 65535))
        __builtin_trap();
    return 0;
}
