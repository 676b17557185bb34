#pragma once
// Every interface kind as a rig for the bus tests: each puts the module
// simulator behind its own front end (pseudo-terminal, stand-in FTD2XX
// library, the converter on a pseudo-terminal reached through the library on
// the kernel's FTDI driver, UDP converter emulator, stand-in card libraries)
// and opens a handle on it through the dispatcher. The libraries' paths come
// from the test target (QX_FTD2XX_STANDIN, QX_FTD2XX_KERNEL,
// QX_OX9162_STANDIN, QX_OX952_STANDIN).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bus/Rozhrani.h"
#include "tests/common/Proces.h"
#include "tools/lan/LanPrevodnik.h"
#include "tools/sim/Simulator.h"
#include "tools/usb/UsbPrevodnik.h"
#include "tools/usb/UsbStrom.h"

class Rig {
  public:
    virtual ~Rig() = default;
    virtual uint8_t Kind() const = 0;
    // Puts modules (module simulator items) behind the interface; false with
    // a failure recorded when that cannot be done.
    virtual bool Prepare(const std::string& modules) = 0;
    // The open parameter block that reaches the prepared interface.
    virtual TPar Par() const = 0;
    // Prepare, then open into h; false with a failure recorded.
    bool Open(const std::string& modules, HNDL& h) {
        if (!Prepare(modules)) return false;
        const uint32_t k = OtevriRozhrani(Kind(), &h, Par());
        EXPECT_EQ(k, 0u);
        return k == 0;
    }
};

class SerialRig : public Rig {
  public:
    uint8_t Kind() const override { return KodCOM; }
    bool Prepare(const std::string& modules) override {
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
        return true;
    }
    TPar Par() const override {
        TPar par;
        par.Slot[0] = 9;
        par.Zarizeni.ComPorty[9] = m_pty->Path();
        return par;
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
    bool Prepare(const std::string& modules) override {
        if (!m_lib) {
            ADD_FAILURE() << dlerror();
            return false;
        }
        auto configure = reinterpret_cast<int (*)(const char*)>(dlsym(m_lib, "qxsim_configure"));
        if (!configure || configure(("ftdi=USB-3870,serial=1 " + modules).c_str()) != 0) {
            ADD_FAILURE() << "stand-in FTD2XX library not configured";
            return false;
        }
        return true;
    }
    TPar Par() const override {
        TPar par;
        par.Zarizeni.FTD2XX = QX_FTD2XX_STANDIN;
        return par;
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
    bool Prepare(const std::string& modules) override {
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
        return true;
    }
    TPar Par() const override {
        TPar par;
        par.Zarizeni.FTD2XX = QX_FTD2XX_KERNEL;
        return par;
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
    bool Prepare(const std::string& modules) override {
        std::string error;
        if (!m_sim.Configure(modules, &error) || !m_conv.Start(0, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return true;
    }
    TPar Par() const override {
        TPar par;
        par.Adresa = "127.0.0.1";
        par.Slot[1] = m_conv.Port();
        par.Slot[2] = 1000;
        return par;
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
    bool Prepare(const std::string& modules) override {
        if (!m_lib) {
            ADD_FAILURE() << dlerror();
            return false;
        }
        auto configure = reinterpret_cast<int (*)(const char*)>(dlsym(m_lib, "qxsim_configure"));
        if (!configure || configure(modules.c_str()) != 0) {
            ADD_FAILURE() << "stand-in card library not configured";
            return false;
        }
        return true;
    }
    TPar Par() const override {
        TPar par;
        par.Zarizeni.OX9162 = m_path;
        par.Zarizeni.OX952 = m_path;
        return par;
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

inline const RigKind kRigs[] = {
    {"serial port", [] { return std::make_unique<SerialRig>(); }},
    {"USB converter", [] { return std::make_unique<UsbRig>(); }},
    {"USB converter on the kernel driver", [] { return std::make_unique<KernelUsbRig>(); }},
    {"LAN converter", [] { return std::make_unique<LanRig>(); }},
    {"PCI-3870 card", [] { return std::make_unique<CardRig>(KodPCI3870, QX_OX9162_STANDIN); }},
    {"PCI-3890U card", [] { return std::make_unique<CardRig>(KodPCI3890U, QX_OX952_STANDIN); }},
};
