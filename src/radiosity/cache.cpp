/*
 * Gives reusable radiosity geometries their identity, contents and size. geometry_key turns the
 * inputs into words and fnv1a hashes them, the two things LruList looks entries up by. build fills
 * a Geometry, and direct then works through a memo: it looks emitters up under the lock,
 * integrates the missing ones without it, and stores them under it again. Because bytes includes
 * the memo, a listed geometry can grow, and evictions works from sizes read once at an insertion.
 */
#include "radiosity/cache.h"

#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <utility>

#include "radiosity/direct.h"
#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "radiosity/points.h"

namespace oreth::radiosity::cache {

namespace {

constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kPrime = 0x100000001b3ULL;
constexpr std::size_t kMemoLimit = 1024;

// The test subtracts from the maximum because a + b itself would already have wrapped.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::vector<std::uint64_t> geometry_key(const room::Room& room, std::span<const points::Receiver> receivers,
                                        double size) {
    std::vector<std::uint64_t> key;
    key.reserve(room.key.size() + 2 + 6 * receivers.size());
    key.insert(key.end(), room.key.begin(), room.key.end());
    // Bits are compared, not values: the smallest difference in size makes another key, and so
    // does 0.0 against -0.0 in a coordinate.
    key.push_back(std::bit_cast<std::uint64_t>(size));
    key.push_back(static_cast<std::uint64_t>(receivers.size()));
    for (const points::Receiver& r : receivers) {
        for (double v : {r.point.x, r.point.y, r.point.z, r.normal.x, r.normal.y, r.normal.z})
            key.push_back(std::bit_cast<std::uint64_t>(v));
    }
    return key;
}

std::uint64_t fnv1a(std::span<const std::uint64_t> key) noexcept {
    std::uint64_t h = kOffsetBasis;
    for (std::uint64_t w : key) {
        for (int b = 0; b < 8; ++b) {
            // Shifting the word gives the same byte order on any machine, and the unsigned product
            // wraps modulo 2^64. Equal hashes do not prove equal keys, so LruList compares the
            // keys as well.
            h ^= (w >> (8 * b)) & 0xffU;
            h *= kPrime;
        }
    }
    return h;
}

std::shared_ptr<Geometry> Geometry::build(const room::Room& room, std::span<const points::Receiver> receivers,
                                          double size, std::span<const ::oreth::direct::Emitter> emitters) {
    // The mesh must be complete first, since the three tasks read it at the same time; each then
    // fills a different part: factors, receivers and the memo.
    auto g = std::make_shared<Geometry>(mesh::mesh_faces(room.faces, size), matrix::FormFactors{}, std::vector<double>{});
    // The three depend only on the mesh; side by side, each one's tail leaves no worker idle.
    tbb::parallel_invoke([&] { g->factors = matrix::form_factors(g->mesh, room); },
                         [&] { g->receivers = points::receiver_factors(g->mesh, room, receivers); },
                         [&] { (void)g->direct(emitters, room); });
    return g;
}

std::uint64_t Geometry::bytes() const {
    std::size_t memo = 0;
    {
        // The lock covers only the memo count; the other sizes are read without it because no
        // method changes them after build.
        const std::lock_guard<std::mutex> hold(memo_lock_);
        memo = memo_.size();
    }
    const std::uint64_t words = static_cast<std::uint64_t>(factors.values.size()) +
                                static_cast<std::uint64_t>(memo) * static_cast<std::uint64_t>(mesh.patches.size()) +
                                static_cast<std::uint64_t>(receivers.size());
    return 8 * words;
}

std::vector<std::uint64_t> memo_key(const ::oreth::direct::Emitter& emitter) {
    std::vector<std::uint64_t> key = emitter.key();
    // Emitters that differ only in scale share one key this way; the size test keeps a shorter key
    // from being written past its end.
    if (key.size() > 3) key[3] = 0;
    return key;
}

std::vector<double> Geometry::direct(std::span<const ::oreth::direct::Emitter> emitters,
                                     const room::Room& room) const {
    const std::size_t n = mesh.patches.size();
    std::vector<std::vector<std::uint64_t>> keys;
    keys.reserve(emitters.size());
    for (const auto& e : emitters) keys.push_back(memo_key(e));

    // An empty slot means not remembered. Holding the shared pointer keeps a vector alive even if
    // another thread clears the memo before the sums below.
    std::vector<std::shared_ptr<const std::vector<double>>> units(emitters.size());
    {
        const std::lock_guard<std::mutex> hold(memo_lock_);
        for (std::size_t i = 0; i < emitters.size(); ++i) {
            const auto it = memo_.find(keys[i]);
            if (it != memo_.end()) units[i] = it->second;
        }
    }

    std::vector<std::size_t> missing;
    std::vector<const ::oreth::direct::Emitter*> todo;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        if (units[i]) continue;
        missing.push_back(i);
        todo.push_back(&emitters[i]);
    }
    if (!todo.empty()) {
        // Two threads that miss the same emitter may both integrate it; the later store then
        // replaces the earlier one.
        const std::vector<std::vector<double>> computed = radiosity::direct::emitters_direct(mesh, todo, room);
        std::vector<MemoItem> items;
        for (std::size_t k = 0; k < missing.size(); ++k) {
            const std::size_t i = missing[k];
            const double scale = emitters[i].scale;
            // Guards the division below; a scale that is not a number also ends in the zero
            // branch.
            if (scale > 0.0) {
                std::vector<double> unit(computed[k].size());
                // A patch value of 300 at scale 2 is kept as 150, so a later scale of 3 gives 450
                // without integrating again.
                for (std::size_t p = 0; p < unit.size(); ++p) unit[p] = computed[k][p] / scale;
                units[i] = std::make_shared<const std::vector<double>>(std::move(unit));
                items.emplace_back(keys[i], units[i]);
            } else {
                units[i] = std::make_shared<const std::vector<double>>(n, 0.0);
            }
        }
        remember(missing.size(), std::move(items));
    }

    std::vector<std::vector<double>> contributions(emitters.size());
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const double scale = emitters[i].scale;
        // Each slot is filled by now, either from the memo or by the loop above, so the pointer is
        // not null.
        const std::vector<double>& unit = *units[i];
        contributions[i].resize(unit.size());
        for (std::size_t p = 0; p < unit.size(); ++p) contributions[i][p] = scale * unit[p];
    }
    return radiosity::direct::sum_direct(n, contributions);
}

std::size_t Geometry::memo_size() const {
    const std::lock_guard<std::mutex> hold(memo_lock_);
    return memo_.size();
}

std::shared_ptr<const std::vector<double>> Geometry::remembered(const std::vector<std::uint64_t>& key) const {
    const std::lock_guard<std::mutex> hold(memo_lock_);
    const auto it = memo_.find(key);
    return it == memo_.end() ? nullptr : it->second;
}

void Geometry::remember(std::size_t computed, std::vector<MemoItem> items) const {
    const std::lock_guard<std::mutex> hold(memo_lock_);
    // Entries go all at once, not by age: with 1020 remembered and 5 computed, the memo is emptied
    // before the new ones are stored.
    if (computed + memo_.size() > kMemoLimit) memo_.clear();
    for (MemoItem& item : items) memo_.insert_or_assign(std::move(item.first), std::move(item.second));
}

std::size_t evictions(std::span<const std::uint64_t> counted, std::size_t max_entries,
                      std::uint64_t max_bytes) noexcept {
    // The total of the entries from each position to the back, from the counted figures only:
    // removing the front subtracts exactly what it added, and a sum that would pass 2^64 stays
    // at the largest word instead of wrapping.
    std::vector<std::uint64_t> rest(counted.size() + 1, 0);
    for (std::size_t i = counted.size(); i-- > 0;) rest[i] = saturating_add(rest[i + 1], counted[i]);
    // With sizes 5, 4 and 3, a byte limit of 7 and room for three entries, the totals are 12, 7
    // and 3: one entry goes, and 7 does not pass the limit. Requiring two remaining entries keeps
    // the newest even when it alone is too large, and makes an empty list return 0.
    std::size_t front = 0;
    while (counted.size() - front >= 2 && (counted.size() - front > max_entries || rest[front] > max_bytes)) ++front;
    return front;
}

}  // namespace oreth::radiosity::cache
