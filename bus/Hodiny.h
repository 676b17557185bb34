#pragma once
// The bus's clock: time of day in milliseconds for the journal and the gap
// between exchanges, monotonic time for waits and durations, and the time
// texts of the journal and of an open.

#include <cstdint>
#include <string>

#include "task/Regional.h"

constexpr uint32_t MsZaDen = 86'400'000u;

// Milliseconds since local midnight, now.
uint32_t CasDneMs();
// The same for a given local time.
uint32_t CasDneMs(const CivilTime& t);
// Milliseconds from an earlier CasDneMs value to now, across one midnight.
uint32_t UplynuloMs(uint32_t od);
// The same arithmetic with "now" given (unsigned 32-bit, now capped at one day).
uint32_t UplynuloMs(uint32_t od, uint32_t ted);

// Monotonic milliseconds for waits and durations (never jumps with the wall
// clock, so a clock change cannot cut a reply wait short).
uint64_t MonotonniMs();
// Monotonic microseconds, for durations journalled in tenths of a millisecond.
uint64_t MonotonniUs();

// "14:03:07.045": the long time of the regional settings, a point and the
// milliseconds as exactly three digits.
std::string CasSMs(const RegionalSettings& rs, const CivilTime& t);
// ".045": CasSMs's tail after the long time.
std::string TextMs(int ms);
// Appends TextMs(ms) to text, without a text of its own (the journal stamps
// every transaction with it).
void PridejTextMs(std::string& text, int ms);

// "Date and time" text of an open (CasSpusteni).
std::string CasOtevreni(const RegionalSettings& rs, const CivilTime& t);
