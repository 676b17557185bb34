#pragma once
// Decoding of the modules' four data bytes, scaling, and the value texts.
// TextHodnoty is the one formatter of value texts in the program: the polling
// thread, the window and qxlog all show numbers through it.

#include <cstdint>
#include <string>

#include "task/Regional.h"
#include "task/Uloha.h"

// D0..D3 as a little-endian unsigned 32-bit number (D0 least significant).
uint32_t DekodujUint32(uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3);

// The modules' own "float32" (not IEEE): a 23-bit magnitude in D0..D2 with
// the sign in bit 7 of D2, and the number of decimal places in the low 7 bits
// of D3. The value is divided by 10 once per decimal place, each quotient
// rounded to double, exactly as the modules' other software does; one
// division by a power of ten can differ in the last bit.
double DekodujFloat32(uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3);

// The integer stored for a "uint32" channel: x rounded to the nearest integer
// with exact halves to the even neighbour, as a signed 64-bit integer, of
// which the low 32 bits are kept (so -1.0 gives 4294967295). Values beyond
// the 64-bit range keep the low 32 bits of the exact integer; NaN gives 0.
uint32_t ZaokrouhliNaUint32(double x);

// Value text: fixed-point with exactly `desetiny` digits after the decimal
// separator of the regional settings, rounded half away from zero on the
// number taken to 16 significant digits, no thousands separators, a leading
// minus for negative numbers (never for a number that rounds to zero). A
// number whose integer part needs more than 16 digits is written as a
// mantissa of at most 16 significant digits, "E", a signed exponent
// ("1,5E+17"). Infinite and NaN values, which a scaling constant can make,
// read "INF", "-INF" and "NAN". Negative `desetiny` counts as 0.
std::string TextHodnoty(double x, int32_t desetiny, const RegionalSettings& rs);

// The live fields of one channel that a read changes.
struct TZivaHodnota {
    uint32_t Hodnota_uint32 = 0;
    double Hodnota_float32 = 0.0;
    uint32_t Hodnota_bool32 = 0;
    std::string HodnotaS = "0";
    uint8_t Status = 0;
    uint32_t KodChyby = 0;
};

TZivaHodnota ZivaHodnota(const TKanal& k);
void UlozZivouHodnotu(TKanal& k, TZivaHodnota&& h);

// A successful read: decode D0..D3 by the channel's Format, scale with K and
// Q or mask and shift, set the value fields, the text and Status 0. A Format
// that is none of "uint32", "float32", "bool32" (compared exactly) leaves the
// value fields and the text alone.
void DekodujHodnotu(const TKanal& k, const uint8_t data[4], const RegionalSettings& rs,
                    TZivaHodnota& h);

// The same for a Modbus channel: data[0..3] hold its raw value little-endian
// (bus/DavkyModbus.h). "uint16", "int16", "uint32" and "int32" scale like
// "uint32" and store in Hodnota_uint32; "float32" is IEEE single precision
// (a bit read as 0 or 1); "bool" and "bool32" mask and shift like "bool32".
void DekodujHodnotuModbus(const TKanal& k, const uint8_t data[4], const RegionalSettings& rs,
                          TZivaHodnota& h);

// A failed read with channel status `status`: with chybovaHodnota 0
// ("nulovat hodnotu") the value is zeroed ("uint32" and "bool32" show "0",
// "float32" shows zero with its decimals); with any other value
// ("ponechat předchozí hodnotu") value and text stay. Status = status,
// KodChyby = kod (the full code; 0 counts as status).
void ChybaHodnoty(const TKanal& k, uint8_t status, int32_t chybovaHodnota,
                  const RegionalSettings& rs, TZivaHodnota& h, uint32_t kod = 0);
