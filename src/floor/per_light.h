#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "floor/direct.h"

namespace oreth::floor::geometry {

/// One luminaire's direct light per unit of its luminous scale, as a memo holds it.
using Stored = std::shared_ptr<const std::vector<double>>;

/// Per-light direct light through a memo of the floor geometry, light by light in reach order:
/// the keys are looked up together; a luminaire found is not computed again, a missing one is
/// computed by `compute(reach)` (lx per floor patch or receiver) with no lock held and divided
/// by its scale. `add(i, stored, s)` then receives reach i's stored list and scale s, in reach
/// order, so the caller sums stored × s light by light (a repeat gives the same bits, hit or
/// miss). The lists of scale > 0 are stored afterwards under the memo's rules; a luminaire of
/// scale ≤ 0 is neither computed nor stored and adds nothing. `memo` provides
/// `find(keys) -> list of Stored`, `remember(items)` and its byte budget `kMaxBytes`; computed
/// lists are handed to it in batches of at most that many bytes (one list at least).
template <class Memo, class Compute, class Add>
void per_light(const Memo& memo, std::span<const direct::Reach> reaches, Compute&& compute, Add&& add) {
    std::vector<std::vector<std::uint64_t>> keys;
    keys.reserve(reaches.size());
    for (const direct::Reach& r : reaches) keys.push_back(direct::light_key(r));
    const std::vector<Stored> found = memo.find(keys);

    // Lists set aside for the memo are handed over whenever they reach the memo's byte budget:
    // more could not be kept anyway, and holding them all would double the floor's light.
    std::vector<std::pair<std::vector<std::uint64_t>, Stored>> aside;
    std::uint64_t aside_bytes = 0;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        const double s = reaches[i].emitter->scale;
        if (!(s > 0.0)) continue;
        if (i < found.size() && found[i]) {
            add(i, std::span<const double>(*found[i]), s);
            continue;
        }
        std::vector<double> values = compute(reaches[i]);
        for (double& v : values) v /= s;
        Stored stored = std::make_shared<const std::vector<double>>(std::move(values));
        add(i, std::span<const double>(*stored), s);
        const std::uint64_t bytes = std::uint64_t{8} * stored->size();
        if (!aside.empty() && aside_bytes + bytes > Memo::kMaxBytes) {
            memo.remember(std::move(aside));
            aside.clear();
            aside_bytes = 0;
        }
        aside_bytes += bytes;
        aside.emplace_back(std::move(keys[i]), std::move(stored));
    }
    if (!aside.empty()) memo.remember(std::move(aside));
}

}  // namespace oreth::floor::geometry
