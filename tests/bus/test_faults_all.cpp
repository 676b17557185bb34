// One table of module faults run through every interface kind: whatever
// carries the transaction (the serial port driver itself, or a converter
// that runs the line), the channel read must come out the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bus/Rozhrani.h"
#include "tests/bus/Rigy.h"

namespace {

struct FaultCase {
    const char* name;
    const char* fault;        // module simulator items added to the module
    uint8_t status;           // CtiKanal's status (low 8 bits of the code)
    uint8_t parametr;         // module status byte on success
    uint8_t d0;               // first data byte
    uint32_t chyb;            // failed transactions in the journal
    uint32_t opak;            // repeats made (one repeat allowed)
};

const FaultCase kFaults[] = {
    {"healthy module", "", 0, 0, 0x2A, 0, 0},
    {"silent module", "fault=5,kind=silence", 4, 0, 0, 1, 1},
    {"module error code", "fault=5,kind=error,n=0x81", 0, 0x81, 0x2A, 0, 0},
    {"bad reply", "fault=5,kind=crc", 9, 0, 0, 1, 1},
    {"stray bytes before the reply", "fault=5,kind=garbage,n=4", 0, 0, 0x2A, 0, 0},
    {"module answering the repeat", "fault=5,kind=silence,count=1", 0, 0, 0x2A, 0, 1},
};

TEST(FaultsAllKinds, EveryKindReportsTheSameOutcome) {
    for (const RigKind& kind : kRigs) {
        for (const FaultCase& f : kFaults) {
            SCOPED_TRACE(std::string(kind.name) + ": " + f.name);
            std::unique_ptr<Rig> rig = kind.make();
            HNDL h = nullptr;
            if (!rig->Open(std::string("module=5,format=uint32,value=42 ") + f.fault, h)) continue;
            ASSERT_EQ(NastavRozhrani(rig->Kind(), h, 115200, 400, 1), 0u);

            uint8_t parametr = 0xEE, d0 = 0xEE, d1 = 0xEE, d2 = 0xEE, d3 = 0xEE, status = 0xEE;
            TBuffer reply{};
            CtiKanal(rig->Kind(), h, 5, 0, 0, parametr, d0, d1, d2, d3, status, reply.data());
            EXPECT_EQ(status, f.status);
            EXPECT_EQ(parametr, f.parametr);
            EXPECT_EQ(d0, f.d0);
            EXPECT_EQ(d1 | d2 | d3, 0);
            const TDataZaklad* diag = DiagnostikaRozhrani(rig->Kind(), h);
            ASSERT_NE(diag, nullptr);
            EXPECT_EQ(diag->Diag_CelkemSend, 1u);
            EXPECT_EQ(diag->Diag_CelkemChyb, f.chyb);
            EXPECT_EQ(diag->Diag_PosledniZ[0].StatusP, f.status);
            EXPECT_EQ(diag->Diag_PosledniZ[0].Opak, f.opak);
            EXPECT_EQ(ZavriRozhrani(rig->Kind(), &h), 0u);
        }
    }
}

}  // namespace
