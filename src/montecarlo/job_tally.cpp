/*
 * Keeps a photon job's sparse tallies in a hash table and adds them to a batch. The list of used
 * slots drives folding, clearing and growth, so their cost follows the cells reached.
 */
#include "montecarlo/job_tally.h"

#include <bit>
#include <utility>

namespace oreth::montecarlo {

void JobTally::fold_into(Counts& batch) const {
    const std::size_t cells = batch.cells();
    for (const std::uint32_t i : order_) {
        const Slot& s = slots_[i];
        const auto cell = static_cast<std::size_t>(s.key - 1);
        if (cell >= cells) continue;
        batch.add_direct(cell, s.direct);
        batch.add_indirect(cell, s.indirect);
    }
    batch.escaped += escaped;
    batch.lost += lost;
}

void JobTally::clear() noexcept {
    // Needs order_ intact, so the slots are reset before the list is emptied.
    for (const std::uint32_t i : order_) slots_[i] = Slot{};
    order_.clear();
    escaped = 0.0;
    lost = 0.0;
}

// size must be a power of two: 64 gives mask 63 and shift 58, leaving the top six bits of the hash
// product as the slot index.
void JobTally::rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    std::vector<std::uint32_t> old_order = std::move(order_);
    slots_.assign(size, Slot{});
    order_.clear();
    order_.reserve(size / 2);
    mask_ = size - 1;
    shift_ = 64u - static_cast<unsigned>(std::countr_zero(size));
    // Reinserted in first-reach order, so the order survives the growth.
    for (const std::uint32_t i : old_order) {
        const Slot& s = old[i];
        Slot& to = slot(static_cast<std::size_t>(s.key - 1));
        to.direct = s.direct;
        to.indirect = s.indirect;
    }
}

}  // namespace oreth::montecarlo
