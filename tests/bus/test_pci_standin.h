#pragma once
// The card drivers' tests hold the stand-in card library open for the whole
// test, so the configuration given to it survives the driver's own loading
// and unloading of the same file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "bus/Ovladac.h"

class StandInLibrary {
  public:
    explicit StandInLibrary(const char* path) : m_path(path) {
        m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_configure =
                reinterpret_cast<int (*)(const char*)>(dlsym(m_handle, "qxsim_configure"));
            m_log = reinterpret_cast<const char* (*)()>(dlsym(m_handle, "qxsim_card_log"));
        }
    }
    ~StandInLibrary() {
        if (m_handle) {
            if (m_configure) m_configure("");
            dlclose(m_handle);
        }
    }
    StandInLibrary(const StandInLibrary&) = delete;
    StandInLibrary& operator=(const StandInLibrary&) = delete;

    bool Loaded() const { return m_handle && m_configure && m_log; }
    // Cards and modules; true when the library understood the text.
    bool Configure(const std::string& text) {
        return m_configure && m_configure(text.c_str()) == 0;
    }
    // The library calls (and register accesses) since the last look.
    std::string TakeLog() { return m_log ? std::string(m_log()) : std::string(); }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
    void* m_handle = nullptr;
    int (*m_configure)(const char*) = nullptr;
    const char* (*m_log)() = nullptr;
};
