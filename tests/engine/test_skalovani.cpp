// Scaling of a value by K and Q: the product is rounded to double, then the
// sum is, as two separate steps. A fused multiply-add (which compilers form
// on processors that have one unless told not to) rounds once and gives
// another number. The expected values are literals, worked out with the two
// roundings.
//
// Built twice: as part of the engine's tests, and with the scaling compiled
// for a processor with fused multiply-add (test_skalovani_fma).
#include <gtest/gtest.h>

#include "engine/Hodnoty.h"

namespace {

TEST(Skalovani, ProductAndSumAreRoundedApart) {
#if defined(QX_SKALOVANI_FMA) && (defined(__x86_64__) || defined(__i386__))
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this processor has no fused multiply-add";
#endif
    TKanal k = VychoziKanaly()[0];
    k.Format = "float32";
    k.KonstK = 0.1;
    k.KonstQ = -0.3;
    k.Desetiny = 3;
    const uint8_t tri[4] = {3, 0, 0, 0}; // 3.0 with no decimal places
    TZivaHodnota h = ZivaHodnota(k);
    DekodujHodnotu(k, tri, RegionalSettings::Czech(), h);
    // 3 x 0.1 rounds to 0.30000000000000004, less 0.3 is 2^-54; fused, the
    // exact product less 0.3 would be 2^-55.
    EXPECT_EQ(h.Hodnota_float32, 5.551115123125783e-17);
}

} // namespace
