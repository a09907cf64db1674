/*
 * Chains directed pieces end to start into closed rings, and separately thins the points of one
 * ring until none is redundant. The two steps judge points differently: rings matches end points
 * by exact bits with no tolerance, while clean works with distances. Chaining can yield rings of
 * one or two points, which clean rejects.
 */
#include "geom/trace.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "base/order.h"

namespace oreth::geom::trace {
namespace {

// Exact bit pattern of a point: points meet only when they are the same doubles, and the two
// zeros are different points here.
struct Key {
    std::uint64_t x;
    std::uint64_t y;
    friend bool operator==(const Key&, const Key&) = default;
};

Key key_of(P2 p) noexcept { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) ^ (k.y * 0xC2B2AE3D27D4EB4Full);
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }
};

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

std::optional<std::vector<std::vector<P2>>> rings(std::span<const split::Piece> pieces) {
    const auto n = static_cast<std::uint32_t>(pieces.size());
    // Pieces starting at one point form a chain through `next`, in piece order.
    std::unordered_map<Key, std::uint32_t, KeyHash> head;
    head.reserve(pieces.size());
    std::vector<std::uint32_t> next(n, kNone);
    // Walking backwards and putting each piece at the front leaves every chain in ascending order.
    // If pieces 0 and 2 share a start, 2 becomes the head first, then 0 replaces it with next[0] =
    // 2.
    for (std::uint32_t i = n; i-- > 0;) {
        auto [it, fresh] = head.try_emplace(key_of(pieces[i].start), i);
        if (!fresh) {
            next[i] = it->second;
            it->second = i;
        }
    }

    std::vector<char> used(n, 0);
    std::vector<std::vector<P2>> out;
    for (std::uint32_t first = 0; first < n; ++first) {
        if (used[first]) continue;
        std::vector<P2> ring;
        const Key start = key_of(pieces[first].start);
        std::uint32_t cur = first;
        for (;;) {
            used[cur] = 1;
            ring.push_back(pieces[cur].start);
            const Key end = key_of(pieces[cur].end);
            // Tested before the lookup, so a ring closes on its first return to the start even if
            // other free pieces leave from there.
            if (end == start) break;
            const auto it = head.find(end);
            if (it == head.end()) return std::nullopt;
            const P2 d = (pieces[cur].end - pieces[cur].start);
            std::uint32_t best = kNone;
            double best_angle = 0.0;
            for (std::uint32_t c = it->second; c != kNone; c = next[c]) {
                if (used[c]) continue;
                const P2 dc = (pieces[c].end - pieces[c].start);
                const double angle = std::atan2(cross(d, dc), dot(d, dc));
                // Heading east, a candidate going north scores +π/2 and one going south -π/2, so
                // north wins.
                if (best == kNone || base::total_cmp(angle, best_angle) >= 0) {
                    best = c;
                    best_angle = angle;
                }
            }
            // Gives up the whole result, including rings already closed.
            if (best == kNone) return std::nullopt;
            cur = best;
        }
        out.push_back(std::move(ring));
    }
    return out;
}

bool clean(std::vector<P2>& ring) {
    if (ring.size() < 3) return false;
    for (;;) {
        const std::size_t n = ring.size();
        std::size_t victim = n;
        for (std::size_t i = 0; i < n; ++i) {
            const P2 prev = ring[(i + n - 1) % n];
            const P2 p = ring[i];
            const P2 next = ring[(i + 1) % n];
            const double back = len((p - prev));
            if (back < split::kWeld) {
                victim = i;
                break;
            }
            const double reach = std::fmax(back, len((next - p)));
            // The cross product is twice the area of the triangle prev, p, next. It also vanishes
            // where the path doubles back on itself, so spikes are removed too.
            if (std::fabs(cross((p - prev), (next - prev))) <= 1e-9 * reach) {
                victim = i;
                break;
            }
        }
        if (victim == n) return true;
        // Tested before the erase, so a rejected ring still holds its last three points.
        if (n - 1 < 3) return false;
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(victim));
    }
}

}  // namespace oreth::geom::trace
