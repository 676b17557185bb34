// One table of module faults run through every interface kind: whatever
// carries the transaction (the serial port driver itself, or a converter
// that runs the line), the channel read must come out the same.
//
// Each kind is a rig: it puts the module simulator behind its own front end
// (pseudo-terminal, stand-in FTD2XX library, the converter on a
// pseudo-terminal reached through the library on the kernel's FTDI driver,
// UDP converter emulator, stand-in card libraries) and opens a handle on it
// through the dispatcher.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/Rozhrani.h"
#include "tests/common/Proces.h"
#include "tools/lan/LanPrevodnik.h"
#include "tools/sim/Simulator.h"
#include "tools/usb/UsbPrevodnik.h"
#include "tools/usb/UsbStrom.h"

namespace {

class Rig {
public:
    virtual ~Rig() = default;
    virtual uint8_t Kind() const = 0;
    // Puts modules (module simulator items) behind the interface and opens
    // it into h; false with a failure recorded when that cannot be done.
    virtual bool Open(const std::string& modules, HNDL& h) = 0;
};

class SerialRig : public Rig {
public:
    uint8_t Kind() const override { return KodCOM; }
    bool Open(const std::string& modules, HNDL& h) override {
        std::string error;
        if (!m_sim.Configure(modules, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        m_pty = std::make_unique<qxsim::PtyServer>(m_sim);
        if (!m_pty->Start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        TPar par;
        par.Slot[0] = 9;
        par.Zarizeni.ComPorty[9] = m_pty->Path();
        uint32_t k = OtevriRozhrani(Kind(), &h, par);
        EXPECT_EQ(k, 0u);
        return k == 0;
    }

private:
    qxsim::Simulator m_sim;
    std::unique_ptr<qxsim::PtyServer> m_pty;
};

class UsbRig : public Rig {
public:
    UsbRig() { m_lib = dlopen(QX_FTD2XX_STANDIN, RTLD_NOW | RTLD_LOCAL); }
    ~UsbRig() override {
        if (m_lib) dlclose(m_lib);
    }
    uint8_t Kind() const override { return KodUSB3870; }
    bool Open(const std::string& modules, HNDL& h) override {
        if (!m_lib) {
            ADD_FAILURE() << dlerror();
            return false;
        }
        auto configure = reinterpret_cast<int (*)(const char*)>(dlsym(m_lib, "qxsim_configure"));
        if (!configure || configure(("ftdi=USB-3870,serial=1 " + modules).c_str()) != 0) {
            ADD_FAILURE() << "stand-in FTD2XX library not configured";
            return false;
        }
        TPar par;
        par.Zarizeni.FTD2XX = QX_FTD2XX_STANDIN;
        uint32_t k = OtevriRozhrani(Kind(), &h, par);
        EXPECT_EQ(k, 0u);
        return k == 0;
    }

private:
    void* m_lib = nullptr;
};

// The converter on a pseudo-terminal as ttyUSB0 of a sysfs and /dev tree of
// its own, reached through the library on the kernel's FTDI driver.
class KernelUsbRig : public Rig {
  public:
    KernelUsbRig() : m_root(qxtest::CistaSlozkaTestu("faults_usb_kernel_")), m_tree(m_root) {}
    ~KernelUsbRig() override {
        unsetenv("QX_SYSFS");
        unsetenv("QX_DEV");
        m_conv.Unplug();
        std::filesystem::remove_all(m_root);
    }
    uint8_t Kind() const override { return KodUSB3870; }
    bool Open(const std::string& modules, HNDL& h) override {
        std::string error;
        qxsim::UsbSerialDevice converter;
        converter.serial = "1";
        if (!m_sim.Configure(modules, &error) || !m_conv.Plug(&error) ||
            !m_tree.Plug(0, converter, m_conv.Path(), &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        setenv("QX_SYSFS", m_tree.Sysfs().c_str(), 1);
        setenv("QX_DEV", m_tree.Dev().c_str(), 1);
        TPar par;
        par.Zarizeni.FTD2XX = QX_FTD2XX_KERNEL;
        uint32_t k = OtevriRozhrani(Kind(), &h, par);
        EXPECT_EQ(k, 0u);
        return k == 0;
    }

  private:
    std::filesystem::path m_root;
    qxsim::UsbTree m_tree;
    qxsim::Simulator m_sim;
    qxsim::UsbPtyConverter m_conv{m_sim};
};

class LanRig : public Rig {
public:
    uint8_t Kind() const override { return KodQX3870U; }
    bool Open(const std::string& modules, HNDL& h) override {
        std::string error;
        if (!m_sim.Configure(modules, &error) || !m_conv.Start(0, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        TPar par;
        par.Adresa = "127.0.0.1";
        par.Slot[1] = m_conv.Port();
        par.Slot[2] = 1000;
        uint32_t k = OtevriRozhrani(Kind(), &h, par);
        EXPECT_EQ(k, 0u);
        return k == 0;
    }

private:
    qxsim::Simulator m_sim;
    qxsim::LanConverter m_conv{m_sim};
};

// A PCI card through its stand-in library, which serves the modules behind
// its port. The test holds the library open so its configuration outlives
// the driver's own loading and unloading.
class CardRig : public Rig {
public:
    CardRig(uint8_t kind, const char* library) : m_kind(kind), m_path(library) {
        m_lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    }
    ~CardRig() override {
        if (m_lib) dlclose(m_lib);
    }
    uint8_t Kind() const override { return m_kind; }
    bool Open(const std::string& modules, HNDL& h) override {
        if (!m_lib) {
            ADD_FAILURE() << dlerror();
            return false;
        }
        auto configure = reinterpret_cast<int (*)(const char*)>(dlsym(m_lib, "qxsim_configure"));
        if (!configure || configure(modules.c_str()) != 0) {
            ADD_FAILURE() << "stand-in card library not configured";
            return false;
        }
        TPar par;
        par.Zarizeni.OX9162 = m_path;
        par.Zarizeni.OX952 = m_path;
        uint32_t k = OtevriRozhrani(Kind(), &h, par);
        EXPECT_EQ(k, 0u);
        return k == 0;
    }

private:
    uint8_t m_kind;
    std::string m_path;
    void* m_lib = nullptr;
};

struct RigKind {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
};

const RigKind kRigs[] = {
    {"serial port", [] { return std::make_unique<SerialRig>(); }},
    {"USB converter", [] { return std::make_unique<UsbRig>(); }},
    {"USB converter on the kernel driver", [] { return std::make_unique<KernelUsbRig>(); }},
    {"LAN converter", [] { return std::make_unique<LanRig>(); }},
    {"PCI-3870 card", [] { return std::make_unique<CardRig>(KodPCI3870, QX_OX9162_STANDIN); }},
    {"PCI-3890U card", [] { return std::make_unique<CardRig>(KodPCI3890U, QX_OX952_STANDIN); }},
};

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
