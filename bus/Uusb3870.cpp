/*
 * Drives the USB-3870 converter through the dynamically loaded D2XX library. UsbSestavZpravu and
 * UsbRozeberOdpoved build and check the nibble-coded messages. Vymen sends one message and
 * collects its answer through the library. Opening loads the library, then Vyhledej picks a device
 * from the FTDI list, and OtevriPrevodnik opens, resets and purges it and requires it to identify
 * itself. Transakce identifies the converter before each bus order, reopens it once if it is
 * silent, and turns the 25-byte answer into code, status, line time and data for the journal. TUsb
 * hands these steps to the shared driver skeleton, and UsbSeznamZarizeni lists the FTDI devices
 * with a throwaway state.
 */
#include "bus/Uusb3870.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "bus/Hodiny.h"
#include "bus/Knihovna.h"

// ---------------------------------------------------------------------------
// Message framing

namespace {

// Splits a byte into two values, low nibble first. 0xA7 becomes 7, then 10, and p moves on by two.
void PridejNibbly(uint8_t*& p, uint8_t b) {
    *p++ = b & 15;
    *p++ = static_cast<uint8_t>(b >> 4);
}

uint8_t Doplnek(unsigned sum) {
    // The value that brings the 8-bit sum to zero. A sum of 0x2F4 has low byte 0xF4 and gives
    // 0x0C. A sum whose low byte is 0 gives 256, which the cast turns into 0.
    return static_cast<uint8_t>(256u - (sum & 255u));
}

constexpr uint32_t kRychlosti[] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

size_t UsbSestavZpravu(uint8_t command, uint16_t number, const uint8_t* payload,
                       size_t payload_bytes, uint8_t* out) {
    // Refused because 2 * payload_bytes must fit the one-byte nibble count: 127 bytes give 254
    // nibbles.
    if (payload_bytes > UsbMaxPayload) return 0;
    uint8_t* p = out;
    *p++ = 0xFF;
    *p++ = 0xFF;
    // The 16-bit number goes out lowest nibble first: 0x1234 becomes 4, 3, 2, 1.
    for (int i = 0; i < 4; ++i)
        *p++ = (number >> (4 * i)) & 15;
    *p++ = 0;
    *p++ = 0;
    PridejNibbly(p, command);
    PridejNibbly(p, 0);
    PridejNibbly(p, static_cast<uint8_t>(2 * payload_bytes));
    unsigned sum = 0;
    // The header check covers bytes 0..13 as written, the FF FF start mark included.
    for (int i = 0; i < 14; ++i)
        sum += out[i];
    PridejNibbly(p, Doplnek(sum));
    // A message without payload stops after the header check, with no payload check.
    if (payload_bytes == 0) return UsbDelkaHlavicky;
    sum = 0;
    for (size_t i = 0; i < payload_bytes; ++i) {
        // The payload check sums the nibbles as sent, not the bytes: 0xA7 adds 7 + 10 = 17.
        sum += (payload[i] & 15u) + (payload[i] >> 4);
        PridejNibbly(p, payload[i]);
    }
    PridejNibbly(p, Doplnek(sum));
    return static_cast<size_t>(p - out);
}

// The position in kRychlosti is the index the converter expects, so 19200 gives 5.
uint8_t UsbIndexRychlosti(uint32_t baud) {
    for (uint8_t i = 0; i < std::size(kRychlosti); ++i)
        if (kRychlosti[i] == baud) return i;
    return 4;
}

bool UsbRychlostPlatna(uint32_t baud) {
    for (uint32_t r : kRychlosti)
        if (r == baud) return true;
    return false;
}

void UsbObjednavka(uint32_t baud, uint32_t timeout_ms, uint32_t opakovani, const uint8_t* request,
                   uint8_t payload[UsbDelkaObjednavky]) {
    payload[0] = UsbIndexRychlosti(baud);
    // The timeout goes as two bytes, low first. Anything above 65535 ms loses its high bits, and
    // repeats keep only the low 4 bits.
    payload[1] = static_cast<uint8_t>(timeout_ms);
    payload[2] = static_cast<uint8_t>(timeout_ms >> 8);
    payload[3] = static_cast<uint8_t>(opakovani & 15);
    std::memcpy(payload + 4, request, 8);
}

uint32_t UsbRozeberOdpoved(const uint8_t* answer, size_t length, uint16_t number, uint8_t* out) {
    // The header check is verified by adding its two nibbles to the sum of bytes 0..13. A sound
    // header gives a low byte of exactly 0.
    if (length < UsbDelkaHlavicky) return UsbChybaRead;
    unsigned sum = 0;
    for (int i = 0; i < 14; ++i)
        sum += answer[i];
    sum += answer[14] + 16u * answer[15];
    if ((sum & 255u) != 0 || answer[0] != 0xFF || answer[1] != 0xFF) return UsbChybaRead;
    // The message number is rebuilt from the four nibbles. An answer to any other request is
    // treated as a read error.
    uint32_t cislo = answer[2] + (answer[3] << 4) + (answer[4] << 8) + (answer[5] << 12);
    if (cislo != number) return UsbChybaRead;
    std::memcpy(out, answer, UsbDelkaHlavicky);
    // The payload length in nibbles, rebuilt from two nibbles and truncated to a byte. 0 means a
    // bare header, which is returned as copied.
    size_t p = static_cast<uint8_t>(answer[12] + 16u * answer[13]);
    if (p == 0) return KodOK;
    // The length field comes from the converter; an answer that claims more
    // than arrived is short, not a licence to read beyond it.
    if (length < UsbDelkaHlavicky + p + 2) return UsbChybaRead;
    const uint8_t* data = answer + UsbDelkaHlavicky;
    sum = 0;
    for (size_t i = 0; i < p; ++i)
        sum += data[i];
    sum += data[p] + 16u * data[p + 1];
    if ((sum & 255u) != 0) return UsbChybaRead;
    // Each pair of nibbles, low first, is folded back into a byte over out[0..]. This overwrites
    // the header copied just above, so callers see payload bytes from index 0.
    for (size_t i = 0; i < p / 2; ++i)
        out[i] = static_cast<uint8_t>(data[2 * i] + 16u * data[2 * i + 1]);
    return KodOK;
}

void UsbTextIdentifikace(const uint8_t* payload, uint8_t text[16]) {
    // Payload bytes 9..11 are replaced by the fixed " v." and bytes 12..15 are kept, giving
    // exactly 16 characters with no terminator.
    std::memcpy(text, payload, 9);
    std::memcpy(text + 9, " v.", 3);
    std::memcpy(text + 12, payload + 12, 4);
}

// ---------------------------------------------------------------------------
// Codes and texts

namespace {

// Per the header, base + 0..12 are the shared codes, so the list of texts begins at 313.
constexpr uint32_t kBaze = 300;
constexpr std::string_view kVlastniTexty[] = {
    "Interface access error",                         // 313
    "USB-3870 module not found",                      // 314
    "USB-3870 module not open",                       // 315
    "Interface already opened",                       // 316
    "FTD2XX library error",                           // 317
    "FTD2XX library error (FT_CreateDeviceInfoList)", // 318
    "FTD2XX library error (FT_GetDeviceInfoDetail)",  // 319
    "FTD2XX library error (FT_Open)",                 // 320
    "FTD2XX library error (FT_ResetDevice)",          // 321
    "FTD2XX library error (FT_Purge)",                // 322
    "FTD2XX library error (FT_SetTimeouts)",          // 323
    "FTD2XX library error (FT_Close)",                // 324
    "FTD2XX library error (FT_Write)",                // 325
    "FTD2XX library error (FT_GetQueueStatus)",       // 326
    "FTD2XX library error (FT_Read)",                 // 327
    "USB-3870 access error",                          // 328
    "FTD2XX.dll library not found",                   // 329
    "FTD2XX.dll library error",                       // 330
    "File access error",                              // 331
};
constexpr TRozsahKodu kRozsah{kBaze, kVlastniTexty};

constexpr uint32_t kVerze = 300;
// Read and write timeouts set on the device at open, separate from Par_USBTimeout, which limits
// the wait for an answer.
constexpr uint32_t kTimeoutZarizeni_ms = 1000;
constexpr uint32_t kPurgeRxTx = FtPurgeRx | FtPurgeTx;
// An all-ones handle from Open is refused just like a nonzero status.
const FtHandle kNeplatnyHandle = reinterpret_cast<FtHandle>(~uintptr_t{0});

// Runs a call into the library; any exception it lets out is that call's
// failure. (A hardware fault inside foreign code is not caught: on Linux there
// is no safe way to resume after one.)
template <class F> bool Chraneno(F&& f) {
    try {
        return f();
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// The library

void UvolniKnihovnu(TDataUSB& d) {
    // The function table is cleared before the library is closed, so no entry is left pointing
    // into an unloaded file.
    d.FT = TFunkceFT{};
    ZavriKnihovnu(d.FT_LibHandle);
}

uint32_t NactiKnihovnu(TDataUSB& d) {
    d.FT = TFunkceFT{};
    TFunkceFT& f = d.FT;
    // Every name is looked up, also the two the driver never calls.
    auto nacti = [&](const std::string& soubor) {
        return OtevriSVstupy(
            d.FT_LibHandle, soubor,
            TKnihovna{UsbKnihovnaNenalezena, UsbChybaKnihovny, "FTD2XX", &d.Pricina},
            Vstup("FT_CreateDeviceInfoList", f.CreateDeviceInfoList),
            Vstup("FT_GetDeviceInfoList", f.GetDeviceInfoList),
            Vstup("FT_GetDeviceInfoDetail", f.GetDeviceInfoDetail),
            Vstup("FT_ListDevices", f.ListDevices), Vstup("FT_Open", f.Open),
            Vstup("FT_Close", f.Close), Vstup("FT_Read", f.Read), Vstup("FT_Write", f.Write),
            Vstup("FT_ResetDevice", f.ResetDevice), Vstup("FT_Purge", f.Purge),
            Vstup("FT_SetTimeouts", f.SetTimeouts), Vstup("FT_GetQueueStatus", f.GetQueueStatus));
    };
    // The configured vendor file is tried first, and Knihovna records whichever file was tried
    // last.
    uint32_t k = nacti(d.Par.Zarizeni.FTD2XX);
    d.Knihovna = d.Par.Zarizeni.FTD2XX;
    // Without the vendor's library the converter is reached through the
    // kernel's own FTDI driver. A vendor library that loads but lacks a
    // function is reported as such, not passed over.
    if (k == UsbKnihovnaNenalezena && !d.Par.Zarizeni.FTD2XXJadro.empty()) {
        // The first failure's reason is saved because the second attempt overwrites Pricina.
        const std::string prvni = d.Pricina.Duvod;
        k = nacti(d.Par.Zarizeni.FTD2XXJadro);
        d.Knihovna = d.Par.Zarizeni.FTD2XXJadro;
        // Neither loads: both reasons.
        if (k == UsbKnihovnaNenalezena) d.Pricina.Duvod = prvni + "; " + d.Pricina.Duvod;
    }
    return k;
}

// ---------------------------------------------------------------------------
// Messages

// Reads `count` waiting bytes and drops them, never more than the receive
// buffer at a time.
uint32_t Zahod(TDataUSB& d, uint32_t count) {
    while (count > 0) {
        // Reads happen in chunks of at most VelikostBufferu bytes into Prijem. 5000 waiting bytes
        // with a 2048-byte buffer take three reads.
        uint32_t kus = std::min<uint32_t>(count, VelikostBufferu);
        uint32_t precteno = 0;
        if (!Chraneno([&] { return d.FT.Read(d.ZarizeniFT, d.Prijem, kus, &precteno) == 0; }))
            return UsbChybaRead;
        if (precteno == 0) break; // the queue shrank under us: nothing more to drop
        count -= std::min(precteno, count);
    }
    return KodOK;
}

uint32_t Posli(TDataUSB& d, uint8_t command, uint16_t number, const uint8_t* payload,
               size_t payload_bytes) {
    // Sized for the largest possible message, so any payload allowed by UsbSestavZpravu fits on
    // the stack.
    uint8_t zprava[UsbDelkaZpravy(UsbMaxPayload)];
    size_t delka = UsbSestavZpravu(command, number, payload, payload_bytes, zprava);
    uint32_t zapsano = 0;
    bool ok = Chraneno([&] {
        return d.FT.Write(d.ZarizeniFT, zprava, static_cast<uint32_t>(delka), &zapsano) == 0;
    });
    // A short write counts as a failure just like a library error.
    if (!ok || zapsano < delka) return UsbChybaWrite;
    return KodOK;
}

bool Fronta(TDataUSB& d, uint32_t& count) {
    count = 0;
    return Chraneno([&] { return d.FT.GetQueueStatus(d.ZarizeniFT, &count) == 0; });
}

// One message out and its answer of `ocekavano` bytes back. out holds at
// least UsbMaxPayload + 1 bytes and gets the rebuilt answer.
uint32_t Vymen(TDataUSB& d, uint8_t command, uint16_t number, const uint8_t* payload,
               size_t payload_bytes, size_t ocekavano, uint8_t* out) {
    // Clears the first 100 bytes of out, so a failing exchange leaves zeros behind.
    std::memset(out, 0, 100);
    // Only an opened device is used. OtevriPrevodnik sets Otevreno before its identification for
    // this reason.
    if (d.Otevreno != 1) return UsbNenalezen; // no device to talk to
    uint32_t count = 0;
    // Anything already waiting is drained before sending, so a late answer to an earlier message
    // cannot be mistaken for this one.
    if (!Fronta(d, count)) return UsbChybaQueue;
    if (count > 0)
        if (uint32_t k = Zahod(d, count)) return k;
    if (uint32_t k = Posli(d, command, number, payload, payload_bytes)) return k;
    // With no answer expected, the exchange ends once the write succeeds.
    if (ocekavano == 0) return KodOK;

    uint64_t start = MonotonniMs();
    // Polls the queue every millisecond until the expected byte count has arrived or
    // Par_USBTimeout has passed since the send.
    for (;;) {
        if (!Fronta(d, count)) return UsbChybaQueue;
        if (count >= ocekavano || MonotonniMs() - start > d.Par_USBTimeout) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (count < ocekavano) {
        d.Pricina.Zapamatuj(UsbChybaOdezvy, {}, {}, 0,
                            "bez odpovědi do " + std::to_string(d.Par_USBTimeout) + " ms");
        return UsbChybaOdezvy;
    }
    // The count is asked for again because more bytes may have arrived after the loop ended.
    if (!Fronta(d, count)) return UsbChybaQueue;
    uint32_t chci = std::min<uint32_t>(count, VelikostBufferu);
    uint32_t precteno = 0;
    if (!Chraneno([&] { return d.FT.Read(d.ZarizeniFT, d.Prijem, chci, &precteno) == 0; }))
        return UsbChybaRead;
    // Fewer bytes than the queue reported counts as a read error.
    if (precteno < chci) return UsbChybaRead;
    uint32_t k = UsbRozeberOdpoved(d.Prijem, precteno, number, out);
    // Whatever waits beyond the buffer is no part of any answer we expect;
    // dropping it reuses the buffer, so only after the answer is taken.
    if (count > chci)
        if (uint32_t z = Zahod(d, count - chci)) return z;
    return k;
}

// Identification carries message number 0 and no payload. Its 50-byte answer holds 16 payload
// bytes, which become the 16-character text.
bool Identifikuj(TDataUSB& d, uint8_t text[16]) {
    uint8_t out[UsbMaxPayload + 1];
    if (Vymen(d, UsbPrikazIdentifikace, 0, nullptr, 0, UsbDelkaIdentifikace, out) != KodOK)
        return false;
    UsbTextIdentifikace(out, text);
    return true;
}

// ---------------------------------------------------------------------------
// Finding, opening and closing the converter

void ZavriPrevodnik(TDataUSB& d) {
    // The library is called only when the device is open, but every field is reset in any case, so
    // calling this twice is harmless.
    if (d.Otevreno == 1) Chraneno([&] { return d.FT.Close(d.ZarizeniFT) == 0; });
    d.ZarizeniFT = nullptr;
    d.Index = 0;
    d.TypFW = PrazdnyText16();
    d.VyrCislo = PrazdnyText16();
    d.Otevreno = 0;
}

uint32_t Vyhledej(TDataUSB& d, int& nalezeno) {
    uint32_t pocet = 0;
    // Any nonzero FT_STATUS is an error, and its value is kept in the reason text.
    if (const FtStatus st = d.FT.CreateDeviceInfoList(&pocet)) {
        d.Pricina.Zapamatuj(UsbChybaCreateList, {}, {}, 0, "FT_STATUS " + std::to_string(st));
        return UsbChybaCreateList;
    }
    if (pocet < 1) {
        d.Pricina.Zapamatuj(UsbNenalezen, {}, {}, 0, "knihovna nevidí žádné zařízení FTDI");
        return UsbNenalezen;
    }
    uint32_t prevodniku = 0, obsazenych = 0;
    for (uint32_t i = 0; i < pocet; ++i) {
        uint32_t flags = 0, type = 0, id = 0, loc = 0;
        char serial[16 + 1]{};
        char popis[64 + 1]{};
        FtHandle h = nullptr;
        if (const FtStatus st =
                d.FT.GetDeviceInfoDetail(i, &flags, &type, &id, &loc, serial, popis, &h)) {
            d.Pricina.Zapamatuj(UsbChybaDetail, {}, {}, 0, "FT_STATUS " + std::to_string(st));
            return UsbChybaDetail;
        }
        // The library fills zero-terminated texts; the extra byte keeps a
        // missing terminator from running on.
        serial[16] = 0;
        popis[64] = 0;
        // Only devices described exactly as "USB-3870" count as converters.
        if (std::strcmp(popis, "USB-3870") != 0) continue;
        ++prevodniku;
        // Converters already opened elsewhere are counted, so the reason can say another program
        // has them, and are skipped.
        if ((flags & FtFlagOpened) != 0) {
            ++obsazenych;
            continue;
        }
        // With detection 0, the first free converter is taken and up to 8 serial characters are
        // copied into VyrCislo.
        if (d.Par_Detekce == 0) {
            d.VyrCislo = PrazdnyText16();
            for (size_t k = 0; k < 8 && serial[k] != 0; ++k)
                d.VyrCislo[k] = static_cast<uint8_t>(serial[k]);
            nalezeno = static_cast<int>(i);
            break;
        }
        // By serial number the loop goes on, so the last free converter that matches wins.
        // Par_Serial is a decimal text built from a number in Nacti.
        if (d.Par_Serial == serial) nalezeno = static_cast<int>(i);
    }
    // Finding nothing is not an error here: only a reason is recorded, and the caller tells it
    // apart by nalezeno staying negative.
    if (nalezeno < 0) {
        // Why none was taken, as far as the list tells.
        std::string duvod;
        if (prevodniku == 0)
            duvod = "mezi zařízeními FTDI (" + std::to_string(pocet) + ") není převodník USB-3870";
        else if (obsazenych == prevodniku)
            duvod = "převodník USB-3870 používá jiný program";
        else
            duvod = "žádný volný převodník USB-3870 s výrobním číslem " + d.Par_Serial;
        d.Pricina.Zapamatuj(UsbNenalezen, {}, {}, 0, duvod);
    }
    return KodOK;
}

uint32_t OtevriPrevodnik(TDataUSB& d) {
    d.Otevreno = 0;
    int nalezeno = -1;
    uint32_t k = KodOK;
    try {
        k = Vyhledej(d, nalezeno);
    } catch (...) {
        k = UsbChybaPristupu;
    }
    if (k != KodOK) return k;
    if (nalezeno < 0) return UsbNenalezen;

    try {
        FtHandle h = nullptr;
        if (const FtStatus st = d.FT.Open(nalezeno, &h); st != 0 || h == kNeplatnyHandle) {
            d.Pricina.Zapamatuj(UsbChybaOpen, {}, {}, 0, "FT_STATUS " + std::to_string(st));
            return UsbChybaOpen;
        }
        d.ZarizeniFT = h;
        // Only the low 32 bits of the pointer-wide handle are kept, for display.
        d.Index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
        // From here the device is ours: every way out closes it again.
        d.Otevreno = 1;
        if (d.FT.ResetDevice(h) != 0)
            k = UsbChybaReset;
        else if (d.FT.Purge(h, kPurgeRxTx) != 0)
            k = UsbChybaPurge;
        else if (d.FT.SetTimeouts(h, kTimeoutZarizeni_ms, kTimeoutZarizeni_ms) != 0)
            k = UsbChybaTimeouts;
        else {
            uint8_t text[16];
            // A device that opens but does not answer the identification is not accepted as the
            // converter.
            if (!Identifikuj(d, text)) {
                k = UsbNenalezen;
                d.Pricina.Zapamatuj(UsbNenalezen, {}, {}, 0, "převodník se neohlásil");
            } else
                std::memcpy(d.TypFW.data(), text, 16);
        }
    } catch (...) {
        k = UsbNenalezen;
    }
    if (k != KodOK) {
        ZavriPrevodnik(d);
        return k;
    }
    // The opening time is recorded only after a full success.
    d.CasSpusteni = CasOtevreni(d.Par.Regional, LocalNow());
    return KodOK;
}

// One transaction through the converter, its journal entry opened.
uint32_t Transakce(TDataUSB& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                   uint32_t* kod) {
    uint8_t pozadavek[8];
    // A local copy that is read again after reply has been written. The request's bytes stay as
    // they came in, even where the caller's buffers overlap.
    std::memcpy(pozadavek, request, 8);

    uint32_t k = KodOK, status_modulu = 0, opak = 0, doba = 0;
    uint8_t text[16];
    // Every bus order is preceded by an identification, which shows whether the converter is still
    // there.
    bool identifikovan = Identifikuj(d, text);
    if (!identifikovan) {
        // A silent converter may have been unplugged and plugged in again:
        // take it up afresh within this state.
        ZavriPrevodnik(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Its result is not checked: the second identification decides, and Vymen refuses to talk
        // to a device that did not open.
        OtevriPrevodnik(d);
        identifikovan = Identifikuj(d, text);
    }
    if (!identifikovan) {
        k = UsbNenalezen;
        // A more specific not-found reason from the reopen is kept rather than overwritten.
        if (d.Pricina.Kod != UsbNenalezen)
            d.Pricina.Zapamatuj(UsbNenalezen, {}, {}, 0,
                                "převodník neodpovídá ani po novém otevření");
        std::memset(reply, 0, 100);
    } else {
        // The counter keeps rising past 65535, and only its low 16 bits become the message number.
        uint16_t cislo = static_cast<uint16_t>(d.ZpravaID);
        ++d.ZpravaID;
        uint8_t objednavka[UsbDelkaObjednavky];
        UsbObjednavka(d.Baud, d.Timeout, d.Opakovani, pozadavek, objednavka);
        k = Vymen(d, UsbPrikazObjednavka, cislo, objednavka, sizeof objednavka, UsbDelkaOdpovedi,
                  reply);
        if (k != KodOK) {
            std::memset(reply, 0, 100);
        } else {
            // Layout of the 25-byte answer: 0 is the code, 1..2 the line time in ms (low byte
            // first), 3 the repeats, 8 the module status and 9..24 the data. Bytes 4..7 are left
            // unread.
            k = reply[0];
            status_modulu = reply[8];
            // Milliseconds to tenths: bytes 0x2C, 0x01 give 300 ms, stored as 3000.
            doba = (reply[2] * 256u + reply[1]) * 10u;
            opak = reply[3];
            std::memmove(reply, reply + 9, 16);
            // Unless the request's function byte equals FunkceCteni16, only the first 4 data bytes
            // are kept and the rest of the 100-byte reply is zeroed.
            if (pozadavek[1] != FunkceCteni16) std::memset(reply + 4, 0, 96);
        }
    }
    // DobaUSB keeps the longest line time seen. The journal entry is closed on every path,
    // failures included.
    if (doba > d.DobaUSB) d.DobaUSB = doba;
    ZurnalUkonci(d, k, status_modulu, opak, doba, DobaOdZacatku(d), reply);
    *status = status_modulu;
    *kod = k;
    return k;
}

// The USB converter's driver as the skeleton takes it.
struct TUsb {
    using TData = TDataUSB;
    static constexpr uint32_t Verze = kVerze;
    static constexpr TRozsahKodu Rozsah = kRozsah;

    static bool PlatnaRychlost(uint32_t baud) { return UsbRychlostPlatna(baud); }
    static void Nacti(TDataUSB& d, const TPar& par) {
        d.Par_Detekce = par.Slot[0];
        d.Par_Serial = std::to_string(par.Slot[1]);
        // A configured timeout of 0 means the default of 1500 ms.
        d.Par_USBTimeout = par.Slot[2] == 0 ? 1500 : par.Slot[2];
    }
    static uint32_t Otevri(TDataUSB& d) {
        const uint32_t k = NactiKnihovnu(d);
        // The converter is searched for only after the library and all its functions have loaded.
        return k == KodOK ? OtevriPrevodnik(d) : k;
    }
    static void Uvolni(TDataUSB& d) {
        if (d.Otevreno == 1) ZavriPrevodnik(d);
        UvolniKnihovnu(d);
    }
    static uint32_t Prenos(TDataUSB& d, const uint8_t* request, uint8_t* reply, uint32_t* status,
                           uint32_t* kod) {
        return Transakce(d, request, reply, status, kod);
    }
    static void Zavri(TDataUSB& d) {
        ZavriPrevodnik(d);
        UvolniKnihovnu(d);
    }
};

} // namespace

// Lists every FTDI device the library sees, not only converters, using a temporary state. The
// library is released again once it has loaded, on every path.
uint32_t UsbSeznamZarizeni(const TZarizeni& zarizeni, std::vector<TZarizeniFTDI>& out,
                           TPricina* pricina, std::string* knihovna) {
    out.clear();
    TDataUSB d;
    d.Par.Zarizeni = zarizeni;
    uint32_t k = NactiKnihovnu(d);
    if (knihovna) *knihovna = d.Knihovna;
    if (k != KodOK) {
        if (pricina) *pricina = d.Pricina;
        return k;
    }
    try {
        uint32_t pocet = 0;
        // A failing list call leaves k set, so the loop does not run and the code is returned
        // after the library is released.
        if (d.FT.CreateDeviceInfoList(&pocet) != 0) k = UsbChybaCreateList;
        for (uint32_t i = 0; k == KodOK && i < pocet; ++i) {
            TZarizeniFTDI z;
            char serial[16 + 1]{};
            char popis[64 + 1]{};
            FtHandle h = nullptr;
            if (d.FT.GetDeviceInfoDetail(i, &z.Priznaky, &z.Typ, &z.Id, &z.LocId, serial, popis,
                                         &h) != 0) {
                k = UsbChybaDetail;
                break;
            }
            z.Index = i;
            z.SerioveCislo = serial;
            z.Popis = popis;
            out.push_back(std::move(z));
        }
    } catch (...) {
        k = UsbChybaPristupu;
    }
    UvolniKnihovnu(d);
    return k;
}

const TOvladac OvladacUusb3870 = Ovladac<TUsb>();
