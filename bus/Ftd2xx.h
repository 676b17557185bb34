#pragma once
// The FTDI D2XX functions the USB converter driver loads, in their Linux
// widths: DWORD and ULONG are 32-bit unsigned, a handle is a pointer and
// FT_Open's device number an int. The driver only takes their types from
// here and looks them up at run time; the libraries that serve it (the
// stand-in of the tests, the one on the kernel's FTDI driver) define them.

#include <cstdint>

using FtHandle = void*;
using FtStatus = uint32_t;

// Status values every function returns.
enum : FtStatus {
    FtOk = 0,
    FtInvalidHandle = 1,
    FtDeviceNotFound = 2,
    FtDeviceNotOpened = 3,
    FtIoError = 4,
    FtInsufficientResources = 5,
    FtInvalidParameter = 6,
    FtNotSupported = 17,
};

// FT_Purge's mask.
constexpr uint32_t FtPurgeRx = 1;
constexpr uint32_t FtPurgeTx = 2;
// FT_GetDeviceInfoDetail's flags.
constexpr uint32_t FtFlagOpened = 1;    // opened by someone, this program or another
constexpr uint32_t FtFlagHighSpeed = 2; // on a USB 2.0 high-speed link
// Set only by the library on the kernel's FTDI driver: whether another
// program holds the device could not be learned (FtFlagOpened then clear).
constexpr uint32_t FtFlagHoldUnknown = 0x100;
// FT_GetDeviceInfoDetail's texts, terminator included.
constexpr unsigned FtSerialBytes = 16;
constexpr unsigned FtDescriptionBytes = 64;

#define QX_FT_EXPORT __attribute__((visibility("default")))

extern "C" {
QX_FT_EXPORT FtStatus FT_CreateDeviceInfoList(uint32_t* count);
// Looked up by the driver, never called.
QX_FT_EXPORT FtStatus FT_GetDeviceInfoList(void* list, uint32_t* count);
QX_FT_EXPORT FtStatus FT_GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type,
                                             uint32_t* id, uint32_t* loc_id,
                                             char* serial /*FtSerialBytes*/,
                                             char* description /*FtDescriptionBytes*/,
                                             FtHandle* handle);
// Looked up by the driver, never called.
QX_FT_EXPORT FtStatus FT_ListDevices(void* arg1, void* arg2, uint32_t flags);
QX_FT_EXPORT FtStatus FT_Open(int index, FtHandle* handle);
QX_FT_EXPORT FtStatus FT_Close(FtHandle handle);
QX_FT_EXPORT FtStatus FT_Read(FtHandle handle, void* buffer, uint32_t count, uint32_t* done);
QX_FT_EXPORT FtStatus FT_Write(FtHandle handle, void* buffer, uint32_t count, uint32_t* done);
QX_FT_EXPORT FtStatus FT_ResetDevice(FtHandle handle);
QX_FT_EXPORT FtStatus FT_Purge(FtHandle handle, uint32_t mask);
QX_FT_EXPORT FtStatus FT_SetTimeouts(FtHandle handle, uint32_t read_ms, uint32_t write_ms);
QX_FT_EXPORT FtStatus FT_GetQueueStatus(FtHandle handle, uint32_t* count);
}
