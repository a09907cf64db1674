/*
 * Pins the random number stream to fixed values, so that a change in seeding or stepping shows up
 * at once. A stream is built from seed, job and batch, which are folded into one word that fills
 * the four state words; next() then steps the state and uniform() maps each output to a double.
 */
#include "montecarlo/stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace oreth::montecarlo {
namespace {

TEST(Stream, SeedsAndStepsAsPublished) {
    const Stream s0(0, 0, 0);
    EXPECT_EQ(s0.state()[0], 0xe220a8397b1dcdafull);
    EXPECT_EQ(s0.state()[1], 0x6e789e6aa1b965f4ull);
    EXPECT_EQ(s0.state()[2], 0x06c45d188009454full);
    EXPECT_EQ(s0.state()[3], 0xf88bb8a8724c81ecull);
    Stream a = s0;
    EXPECT_EQ(a.next(), 0x99ec5f36cb75f2b4ull);

    // Seed 1, job 0, batch 0: x = 1, so the first word is the finaliser of 1 + the golden step.
    Stream s1(1, 0, 0);
    EXPECT_EQ(s1.state()[0], Stream::mix(1 + 0x9e3779b97f4a7c15ull));
    EXPECT_EQ(s1.state()[0], 0x910a2dec89025cc1ull);
    EXPECT_EQ(s1.next(), 0xb3f2af6d0fc710c5ull);
}

TEST(Stream, JobAndBatchEnterThroughWrappingProducts) {
    // x = seed ⊕ job·K1 ⊕ batch·K2: the same x from two different triples gives the same stream.
    const std::uint64_t k1 = 0x9fb21c651e98df25ull, k2 = 0xa24baed4963ee407ull;
    // Both products exceed 64 bits. Unsigned arithmetic wraps modulo 2^64, so the result is well
    // defined.
    const std::uint64_t job = 123456789, batch = 42;
    Stream a(0, job, batch);
    Stream b((job * k1) ^ (batch * k2), 0, 0);
    EXPECT_EQ(a.state(), b.state());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.next(), b.next());
    // Swapping job and batch must matter, which the two different multipliers ensure.
    EXPECT_NE(Stream(1, 1, 0).state(), Stream(1, 0, 1).state());
    EXPECT_NE(Stream(1, 0, 0).state(), Stream(1, 1, 0).state());
}

TEST(Stream, UniformKeepsTheTop53BitsAndNeverReachesOne) {
    EXPECT_EQ(Stream::to_unit(std::numeric_limits<std::uint64_t>::max()), 1.0 - 0x1.0p-53);
    EXPECT_EQ(Stream::to_unit(0), 0.0);
    // The low 11 bits are dropped: 0x7ff is 2047 and shifts to 0, while 0x800 is 2048 and shifts
    // to 1, the smallest step of 2^-53.
    EXPECT_EQ(Stream::to_unit(0x7ffull), 0.0);
    EXPECT_EQ(Stream::to_unit(0x800ull), 0x1.0p-53);
    Stream s(3, 0, 0);
    Stream t(3, 0, 0);
    for (int i = 0; i < 1000; ++i) {
        const double u = s.uniform();
        EXPECT_EQ(u, Stream::to_unit(t.next()));
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

}  // namespace
}  // namespace oreth::montecarlo
