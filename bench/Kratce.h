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
