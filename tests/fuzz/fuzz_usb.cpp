// The USB converter's answer parser on arbitrary bytes: it must never read
// past the answer it was given nor write past its output, whatever the
// length field claims.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bus/Uusb3870.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
    // An exact-size copy, so any read beyond the answer is caught.
    std::vector<uint8_t> answer(data + 2, data + size);
    uint8_t out[UsbMaxPayload + 1];
    uint32_t k = UsbRozeberOdpoved(answer.data(), answer.size(), number, out);
    if (k != 0 && k != UsbChybaRead) __builtin_trap();
    // A sound answer re-framed with its own number must parse the same way.
    if (k == 0 && answer.size() >= UsbDelkaHlavicky) {
        size_t p = static_cast<uint8_t>(answer[12] + 16u * answer[13]);
        if (p > 0 && p % 2 == 0) {
            uint8_t msg[UsbDelkaZpravy(UsbMaxPayload)];
            size_t n = UsbSestavZpravu(0, number, out, p / 2, msg);
            uint8_t again[UsbMaxPayload + 1];
            if (UsbRozeberOdpoved(msg, n, number, again) != 0) __builtin_trap();
            if (std::memcmp(again, out, p / 2) != 0) __builtin_trap();
        }
    }
    return 0;
}
