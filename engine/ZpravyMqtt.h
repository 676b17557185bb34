#pragma once
// The messages the publisher sends for each sample, as UTF-8 JSON built
// without the process locale:
//
//   <prefix>/sample  {"task": "Kotelna", "index": 12, "time": "2026-12-15T09:07:49.500+01:00",
//                     "channels": [{"ch": 0, "name": "Teplota kotle", "value": 17.54, "code": 0},
//                     ...]}
//   <prefix>/ch/<K>  {"time": ..., "value": ..., "code": ...}   (retained)
//
// "value" is the channel's scaled value exactly as the archive holds it (the
// value text with the channel's decimals, its decimal separator a point), so
// a consumer sees the same number as the archive; null when the read failed
// or the value has no number form (INF, NAN). "code" is the channel's status
// byte, 0 for a good read. "index" is the sample's index in the archive.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "task/Uloha.h"

// One sample as the publisher keeps it: what the messages need of the
// archive's sample, taken on the thread that wrote it. The value texts lie
// one after another in Hodnoty; channel k's ends at Konce[k].
struct TVzorekMqtt {
    uint32_t Index = 0;
    std::array<uint16_t, 7> DatumCas{}; // local date and time as the archive stamped it
    int32_t PosunUtc_s = 0;             // local time minus UTC at that moment, seconds
    int32_t PocetKanalu = 0;
    std::string Hodnoty;
    std::array<uint32_t, MaxKanalu + 1> Konce{};
    std::array<uint8_t, MaxKanalu + 1> Status{};

    std::string_view Hodnota(int32_t k) const {
        const uint32_t od = k == 0 ? 0 : Konce[size_t(k) - 1];
        return std::string_view(Hodnoty).substr(od, Konce[size_t(k)] - od);
    }
};

// Local time minus UTC at instant t, seconds (3600 for CET, 7200 for CEST).
int32_t PosunUtc(std::time_t t);

// Appends s as a JSON string: quoted, with ", \ and control characters
// escaped; a byte sequence that is not UTF-8 becomes U+FFFD.
void PridejTextJson(std::string& out, std::string_view s);

// Appends a value text written with decimal separator `oddelovac` as a JSON
// number ("-1,50" gives -1.50, "1,5E+17" gives 1.5E+17), or null when the
// text has no number form.
void PridejCisloJson(std::string& out, std::string_view hodnotaS, char oddelovac);

// Appends v as a JSON number in its shortest form; null when it is not finite.
void PridejCisloJson(std::string& out, double v);

// Appends "2026-12-15T09:07:49.500+01:00": the local stamp with milliseconds
// and its offset from UTC.
void PridejCasIso(std::string& out, const std::array<uint16_t, 7>& datumCas, int32_t posunUtc_s);

// The <prefix>/sample message of v into out (replacing what it held).
// `nazvy` holds the channels' names, entry k for channel k.
void ZpravaVzorku(std::string& out, std::string_view uloha, const std::vector<std::string>& nazvy,
                  const TVzorekMqtt& v, char oddelovac);

// The retained <prefix>/ch/<k> message of channel k of v into out.
void ZpravaKanalu(std::string& out, const TVzorekMqtt& v, int32_t k, char oddelovac);
