#pragma once
// QX_BENCH_SHORT=1 asks a benchmark for its fewest rounds: a few seconds in
// all, every figure still printed (noisier). CI runs each benchmark once that
// way, so a broken benchmark is seen without spending minutes on it.

#include <cstdlib>
#include <cstring>

inline bool KratkyBeh() {
    const char* s = std::getenv("QX_BENCH_SHORT");
    return s && *s && std::strcmp(s, "0") != 0;
}

// The full count, or the short one under QX_BENCH_SHORT=1.
template <class T> T PodleBehu(T plny, T kratky) {
    return KratkyBeh() ? kratky : plny;
}

#include <cstdio>

// One line per target, in one form, so scripts/test can gather the missed
// ones at its end: "target <what>: met" or
// "target <what>: MISSED (<figure> against <limit>)". The figure and the
// limit are given as texts, in the units the benchmark already prints.
inline bool HlasCil(const char* co, bool splnen, const char* hodnota, const char* mez) {
    if (splnen)
        std::printf("target %s: met\n", co);
    else
        std::printf("target %s: MISSED (%s against %s)\n", co, hodnota, mez);
    std::fflush(stdout);
    return splnen;
}

// The common case: a figure that must be at least (or at most) a limit.
inline bool HlasCilCislo(const char* co, double hodnota, double mez, bool aspon,
                         const char* jednotka = "") {
    char h[64], m[64];
    std::snprintf(h, sizeof h, "%.3g%s", hodnota, jednotka);
    std::snprintf(m, sizeof m, "%s %.3g%s", aspon ? ">=" : "<=", mez, jednotka);
    return HlasCil(co, aspon ? hodnota >= mez : hodnota <= mez, h, m);
}
