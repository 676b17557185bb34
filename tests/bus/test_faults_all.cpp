// One table of module faults run through every interface kind: whatever
// carries the transaction (the serial port driver itself, or a converter
// that runs the line), the channel read must come out the same.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "tests/bus/Rigy.h"

namespace {

// One fault scenario, run identically on every rig kind. Its items are appended to module 5's own
// configuration, and the expected fields are what both the read and the driver's journal must show
// afterwards.
struct FaultCase {
    const char* name;
    const char* fault; // module simulator items added to the module
    uint8_t status;    // CtiKanal's status (low 8 bits of the code)
    uint8_t parametr;  // module status byte on success
    uint8_t d0;        // first data byte
    uint32_t chyb;     // failed transactions in the journal
    uint32_t opak;     // repeats made (one repeat allowed)
};

// The rows read against the single repeat allowed at NastavRozhrani below. A silent module uses
// that repeat and still fails: status 4, one failed transaction, opak 1. With count=1 the repeat
// gets the answer: status 0, no failure, opak 1. A module's own error code comes back in parametr,
// while status stays 0 and the data still arrive.
const FaultCase kFaults[] = {
    {"healthy module", "", 0, 0, 0x2A, 0, 0},
    {"silent module", "fault=5,kind=silence", 4, 0, 0, 1, 1},
    {"module error code", "fault=5,kind=error,n=0x81", 0, 0x81, 0x2A, 0, 0},
    {"bad reply", "fault=5,kind=crc", 9, 0, 0, 1, 1},
    {"stray bytes before the reply", "fault=5,kind=garbage,n=4", 0, 0, 0x2A, 0, 0},
    {"module answering the repeat", "fault=5,kind=silence,count=1", 0, 0, 0x2A, 0, 1},
};

TEST(FaultsAllKinds, EveryKindReportsTheSameOutcome) {
    // A fresh rig is made for each fault, so a fault configured for one row cannot leak into the
    // next.
    for (const RigKind& kind : kRigs) {
        for (const FaultCase& f : kFaults) {
            SCOPED_TRACE(std::string(kind.name) + ": " + f.name);
            std::unique_ptr<Rig> rig = kind.make();
            HNDL h = nullptr;
            // A rig that cannot be opened here is skipped, not failed. Module 5 answers a uint32
            // of 42, which is where the expected d0 of 0x2A comes from.
            if (!rig->Open(std::string("module=5,format=uint32,value=42 ") + f.fault, h)) continue;
            // 115200 baud, 400 ms timeout, one repeat. The repeat count is what the opak column of
            // the table depends on.
            ASSERT_EQ(NastavRozhrani(rig->Kind(), h, 115200, 400, 1), 0u);

            // 0xEE seeds show that CtiKanal wrote every output, including the zeroes it must give
            // on failure.
            uint8_t parametr = 0xEE, d0 = 0xEE, d1 = 0xEE, d2 = 0xEE, d3 = 0xEE, status = 0xEE;
            TBuffer reply{};
            CtiKanal(rig->Kind(), h, 5, 0, 0, parametr, d0, d1, d2, d3, status, reply.data());
            EXPECT_EQ(status, f.status);
            EXPECT_EQ(parametr, f.parametr);
            EXPECT_EQ(d0, f.d0);
            // 42 fits in the first byte, so the upper three bytes are zero both on success and on
            // failure.
            EXPECT_EQ(d1 | d2 | d3, 0);
            const TDataZaklad* diag = DiagnostikaRozhrani(rig->Kind(), h);
            ASSERT_NE(diag, nullptr);
            // One CtiKanal call counts as one sent transaction, even when it was repeated.
            EXPECT_EQ(diag->Diag_CelkemSend, 1u);
            EXPECT_EQ(diag->Diag_CelkemChyb, f.chyb);
            // Journal entry 0 must hold the same status the caller got, and the number of repeats
            // made.
            EXPECT_EQ(diag->Diag_PosledniZ[0].StatusP, f.status);
            EXPECT_EQ(diag->Diag_PosledniZ[0].Opak, f.opak);
            EXPECT_EQ(ZavriRozhrani(rig->Kind(), &h), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Every driver's checks of its arguments and its texts, through the driver
// table on each rig: nil handles give the kind's handle error (x12), nil
// buffers on an open handle its parameter error (x11), neither touches the
// caller's status and code nor counts a transaction; Nastav takes the rates,
// timeouts and repeats the kind allows (1: rate, 2: timeout or repeats) and a
// refused setting leaves the last accepted one; the code texts.

struct NastavCase {
    uint32_t baud, timeout_ms, opakovani, kod;
};
struct TextCase {
    uint32_t kod;
    const char* text;
};
// The expected behaviour of one kind: its nil-handle and nil-parameter codes, an ordered list of
// settings to try, and code texts to check.
struct DriverCase {
    uint8_t kind;
    uint32_t chybaHandle, chybaParametru;
    std::vector<NastavCase> nastav;
    std::vector<TextCase> texty;
};

// In each settings list the last row with code 0 is what the diagnostics must show. For KodCOM
// that is 115200 baud, 1 ms, 0 repeats, so the minimum timeout and zero repeats are accepted.
// Every kind refuses a timeout of 0 or 10001 and 16 repeats, and accepts 10000 and 15. Codes from
// outside the kind's own hundred, such as 613 for KodPCI3870, read as "Unknown error code".
const DriverCase kDrivers[] = {
    {KodCOM,
     112,
     111,
     {{14400, 200, 2, 1},
      {0, 200, 2, 1},
      {9600, 0, 2, 2},
      {9600, 10001, 2, 2},
      {9600, 200, 16, 2},
      {19200, 500, 3, 0},
      {600, 10000, 15, 0},
      {115200, 1, 0, 0}},
     {{0, "OK"},
      {9, "Reply CRC error"},
      {13, "File access error"},
      {14, "Unknown error code"},
      {100, "OK"},
      {104, "Timeout - no reply"},
      {110, "Memory allocation error"},
      {111, "Input parameters error"},
      {112, "Handle error"},
      {113, "Interface access error"},
      {114, "Library error (PurgeComm)"},
      {115, "Library error (WriteFile)"},
      {116, "Library error (ReadFile)"},
      {117, "Library error (GetCommState)"},
      {118, "Library error (SetCommState)"},
      {119, "Library error (SetCommTimeouts)"},
      {120, "File access error"},
      {121, "Unknown error code"},
      {99, "Unknown error code"}}},
    {KodUSB3870,
     312,
     311,
     {{600, 1, 0, 0},
      {115200, 10000, 15, 0},
      {230400, 100, 1, 1},
      {300, 100, 1, 1},
      {9600, 0, 1, 2},
      {9600, 10001, 1, 2},
      {9600, 100, 16, 2}},
     {{0, "OK"},
      {13, "File access error"},
      {305, "Timeout - incorrect reply"},
      {310, "Memory allocation error"},
      {312, "Handle error"},
      {314, "USB-3870 module not found"},
      {320, "FTD2XX library error (FT_Open)"},
      {327, "FTD2XX library error (FT_Read)"},
      {328, "USB-3870 access error"},
      {329, "FTD2XX.dll library not found"},
      {330, "FTD2XX.dll library error"},
      {331, "File access error"},
      {332, "Unknown error code"},
      {299, "Unknown error code"},
      {14, "Unknown error code"}}},
    {KodQX3870U,
     412,
     411,
     {{230400, 100, 1, 0},
      {460800, 100, 1, 0},
      {300, 100, 1, 1},
      {9600, 0, 1, 2},
      {9600, 10001, 1, 2},
      {9600, 10000, 15, 0},
      {9600, 100, 16, 2}},
     {{4, "Timeout - no reply"},
      {13, "File access error"},
      {405, "Timeout - incorrect reply"},
      {410, "Memory allocation error"},
      {411, "Input parameters error"},
      {412, "Handle error"},
      {413, "QX-3870 access error"},
      {414, "Network access error"},
      {415, "File access error"},
      {416, "Unknown error code"},
      {399, "Unknown error code"}}},
    {KodPCI3870,
     512,
     511,
     {{230400, 100, 1, 1},
      {300, 100, 1, 1},
      {9600, 0, 1, 2},
      {9600, 10001, 1, 2},
      {9600, 100, 16, 2},
      {600, 10000, 15, 0},
      {115200, 1, 0, 0}},
     {{0, "OK"},
      {4, "Timeout - no reply"},
      {13, "File access error"},
      {14, "Unknown error code"},
      {500, "OK"},
      {509, "Reply CRC error"},
      {510, "Memory allocation error"},
      {512, "Handle error"},
      {513, "Orbex_ox9162.dll library not found"},
      {514, "PCI-3870 card not found"},
      {515, "Interface already opened"},
      {516, "Orbex_ox9162.dll library error"},
      {520, "Orbex_ox9162.dll library error (CardsInSystem)"},
      {523, "Orbex_ox9162.dll library error (BAR4_BaseAdr)"},
      {524, "PCI-3870 card error"},
      {526, "PCI-3870 card error (mode)"},
      {529, "PCI-3870 card error (command)"},
      {530, "File access error"},
      {531, "Unknown error code"},
      {613, "Unknown error code"}}},
    {KodPCI3890U,
     612,
     611,
     {{300, 100, 1, 1},
      {1382400, 100, 1, 0},
      {230400, 100, 1, 0},
      {9600, 0, 1, 2},
      {9600, 10001, 1, 2},
      {9600, 100, 16, 2},
      {600, 10000, 15, 0}},
     {{0, "OK"},
      {7, "Reply parity error"},
      {13, "File access error"},
      {14, "Unknown error code"},
      {600, "OK"},
      {609, "Reply CRC error"},
      {610, "Memory allocation error"},
      {611, "Input parameters error"},
      {612, "Handle error"},
      {613, "Interface access error"},
      {614, "Orbex_ox952.dll library error"},
      {615, "PCI-3890U card not found"},
      {616, "Selected PCI-3890U card not found"},
      {617, "Orbex_ox952.dll library not found"},
      {618, "File access error"},
      {619, "Unknown error code"},
      {513, "Unknown error code"}}},
};

// A linear search. It throws if a rig reports a kind with no row in kDrivers, so a new kind fails
// its tests instead of passing without checks.
const DriverCase& Driver(uint8_t kind) {
    for (const DriverCase& d : kDrivers)
        if (d.kind == kind) return d;
    throw std::logic_error("no driver case for kind " + std::to_string(kind));
}

TEST(ArgumentsAllKinds, NilArgumentsAreRefusedAndTouchNothing) {
    for (const RigKind& kind : kRigs) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Rig> rig = kind.make();
        // Only prepared, not opened, because the first calls are made with no handle at all. A
        // kind that cannot be prepared here is skipped.
        if (!rig->Prepare("module=5,format=uint32,value=42")) continue;
        const DriverCase& c = Driver(rig->Kind());
        const TOvladac& o = *OvladacDruhu(rig->Kind());
        // The calls go to the kind's driver table directly rather than through the dispatcher, so
        // the driver's own argument checks are what is tested.
        EXPECT_EQ(o.Otevri(nullptr, rig->Par(), nullptr), c.chybaHandle);
        EXPECT_EQ(o.Nastav(nullptr, 9600, 100, 1), c.chybaHandle);
        TBuffer req{}, reply{};
        req[0] = 5;
        // The 77 sentinels reveal any write to the caller's status or code by a refused call.
        uint32_t status = 77, kod = 77;
        EXPECT_EQ(o.Prenos(nullptr, req.data(), reply.data(), &status, &kod), c.chybaHandle);
        EXPECT_EQ(status, 77u);
        EXPECT_EQ(kod, 77u);
        HNDL nic = nullptr;
        // Both a pointer to a null handle and a null pointer to the handle must be refused.
        EXPECT_EQ(o.Zavri(&nic), c.chybaHandle);
        EXPECT_EQ(o.Zavri(nullptr), c.chybaHandle);

        HNDL h = nullptr;
        ASSERT_EQ(o.Otevri(&h, rig->Par(), nullptr), 0u);
        // Each of the four buffers is left nil in turn on a valid handle. Afterwards kod must
        // still be 77, and the journal must show no transaction sent.
        EXPECT_EQ(o.Prenos(h, nullptr, reply.data(), &status, &kod), c.chybaParametru);
        EXPECT_EQ(o.Prenos(h, req.data(), nullptr, &status, &kod), c.chybaParametru);
        EXPECT_EQ(o.Prenos(h, req.data(), reply.data(), nullptr, &kod), c.chybaParametru);
        EXPECT_EQ(o.Prenos(h, req.data(), reply.data(), &status, nullptr), c.chybaParametru);
        EXPECT_EQ(kod, 77u);
        EXPECT_EQ(o.Diagnostika(h)->Diag_CelkemSend, 0u);
        EXPECT_EQ(o.Zavri(&h), 0u);
    }
}

TEST(ArgumentsAllKinds, NastavTakesWhatTheKindAllowsAndKeepsTheLastAccepted) {
    for (const RigKind& kind : kRigs) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Rig> rig = kind.make();
        HNDL h = nullptr;
        if (!rig->Open("module=5,format=uint32,value=42", h)) continue;
        const DriverCase& c = Driver(rig->Kind());
        // Tracks the last row the kind accepted. The assertion after the loop catches a table with
        // no accepted row, which would leave nothing to compare against.
        const NastavCase* posledni = nullptr;
        for (const NastavCase& n : c.nastav) {
            // Rows run in table order, so every refusal after an accepted setting checks that the
            // refused call left that setting in place. For KodUSB3870 the diagnostics must end at
            // 115200, 10000 ms and 15 repeats.
            EXPECT_EQ(NastavRozhrani(rig->Kind(), h, n.baud, n.timeout_ms, n.opakovani), n.kod)
                << n.baud << " " << n.timeout_ms << " " << n.opakovani;
            if (n.kod == 0) posledni = &n;
        }
        ASSERT_NE(posledni, nullptr);
        const TDataZaklad* d = DiagnostikaRozhrani(rig->Kind(), h);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Baud, posledni->baud);
        EXPECT_EQ(d->Timeout, posledni->timeout_ms);
        EXPECT_EQ(d->Opakovani, posledni->opakovani);
        EXPECT_EQ(ZavriRozhrani(rig->Kind(), &h), 0u);
    }
}

TEST(ArgumentsAllKinds, TextsOfTheCodes) {
    // Texts come straight from each driver table with no rig or handle, so this runs even where no
    // rig can be opened.
    for (const DriverCase& c : kDrivers) {
        SCOPED_TRACE(int(c.kind));
        for (const TextCase& t : c.texty)
            EXPECT_EQ(OvladacDruhu(c.kind)->TextKodu(t.kod), t.text) << t.kod;
    }
}

} // namespace
