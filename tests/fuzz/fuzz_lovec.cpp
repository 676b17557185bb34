// Arbitrary byte streams into the reply hunter and the reply check, as the
// serial driver feeds them: whatever arrives, the hunter stays inside its
// buffer, completes only on a frame that starts with the request's head and
// has the length the function code asks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bus/Ramec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    uint8_t request[MaxDelkaRamce]{};
    std::memcpy(request, data, 3);
    data += 3;
    size -= 3;
    uint8_t reply[MaxDelkaRamce];
    TLovecOdpovedi lovec;
    lovec.Zacni(request, reply);
    std::size_t i = 0;
    for (; i < size; ++i)
        if (lovec.Vloz(data[i])) break;
    if (lovec.Pocet > lovec.Delka || lovec.Delka != DelkaOdpovedi(request[1])) std::abort();
    if (lovec.Hotovo()) {
        if (std::memcmp(reply, request, 3) != 0) std::abort();
        const uint32_t kod = KontrolaOdpovedi(reply, lovec.Delka);
        if (kod != 0 && kod != 9) std::abort();
        // A frame the check accepts carries its own CRC.
        const uint16_t crc = Crc16(reply, lovec.Delka - 2);
        if ((kod == 0) !=
            (reply[lovec.Delka - 2] == (crc & 0xFF) && reply[lovec.Delka - 1] == (crc >> 8)))
            std::abort();
    } else if (i != size) {
        std::abort();
    }
    return 0;
}
