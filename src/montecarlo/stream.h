#pragma once

#include <array>
#include <cstdint>

namespace oreth::montecarlo {

/// The random stream of one photon job: xoshiro256** seeded through the SplitMix64 finaliser
/// from (seed, job, batch). Every random decision of a run is drawn from such streams, so a run
/// depends only on its options and its scene, never on the number of threads. Owned by one job;
/// never shared.
class Stream {
public:
    /// The stream of job `job` of batch `batch`: x = seed ⊕ job·0x9fb21c651e98df25 ⊕
    /// batch·0xa24baed4963ee407 (wrapping), state word k − 1 the SplitMix64 finaliser of
    /// x + k·0x9e3779b97f4a7c15 for k = 1…4.
    Stream(std::uint64_t seed, std::uint64_t job, std::uint64_t batch) noexcept {
        const std::uint64_t x = seed ^ (job * 0x9fb21c651e98df25ull) ^ (batch * 0xa24baed4963ee407ull);
        for (std::uint64_t k = 1; k <= 4; ++k) s_[k - 1] = mix(x + k * 0x9e3779b97f4a7c15ull);
    }

    /// The next 64 random bits (xoshiro256**); advances the stream.
    std::uint64_t next() noexcept {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    /// One `next` as a double in [0, 1): its top 53 bits × 2^−53 (at most 1 − 2^−53).
    double uniform() noexcept { return to_unit(next()); }

    /// The uniform double of 64 random bits: (bits >> 11) × 2^−53.
    [[nodiscard]] static constexpr double to_unit(std::uint64_t bits) noexcept {
        return static_cast<double>(bits >> 11) * 0x1.0p-53;
    }

    /// The four state words s0…s3.
    [[nodiscard]] const std::array<std::uint64_t, 4>& state() const noexcept { return s_; }

    /// The SplitMix64 finaliser.
    [[nodiscard]] static constexpr std::uint64_t mix(std::uint64_t z) noexcept {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    static constexpr std::uint64_t rotl(std::uint64_t v, int k) noexcept { return (v << k) | (v >> (64 - k)); }

    std::array<std::uint64_t, 4> s_{};
};

}  // namespace oreth::montecarlo
