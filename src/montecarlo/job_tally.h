#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "montecarlo/tally.h"

namespace oreth::montecarlo {

/// The tallies of one photon job held compactly: per reached cell its direct and indirect flux in
/// a small open-addressing table, so that a job over a grid of hundreds of thousands of cells
/// works in a table the size of the cells it reached rather than one entry per cell. Each cell
/// holds the sum its additions give from 0.0 in order, exactly as `Counts` would. Reused from job
/// to job: `clear` keeps the storage, so tracing allocates only while the table grows.
class JobTally {
public:
    /// Empty tallies with room for a few dozen cells; the table grows as cells are reached.
    JobTally() { rehash(64); }

    /// Adds flux w to the direct tally of `cell`.
    void add_direct(std::size_t cell, double w) { slot(cell).direct += w; }
    /// Adds flux w to the indirect tally of `cell`.
    void add_indirect(std::size_t cell, double w) { slot(cell).indirect += w; }

    double escaped = 0.0;  ///< flux that reached an opening face, lm
    double lost = 0.0;     ///< flux that hit nothing or met a face from its back, lm

    /// The number of cells reached.
    [[nodiscard]] std::size_t reached() const noexcept { return order_.size(); }

    /// Calls f(cell, direct, indirect) for every reached cell, in the order first reached.
    template <class F>
    void for_each(F&& f) const {
        for (const std::uint32_t i : order_) f(static_cast<std::size_t>(slots_[i].key - 1), slots_[i].direct, slots_[i].indirect);
    }

    /// Adds this job into `batch` as `Counts::operator+=` adds one job's tallies: every reached
    /// cell below the batch's count, then escaped and lost.
    void fold_into(Counts& batch) const;

    /// Back to all zero, keeping the storage.
    void clear() noexcept;

private:
    struct Slot {
        std::uint64_t key = 0;  // cell + 1; 0 marks a free slot
        double direct = 0.0;
        double indirect = 0.0;
    };

    Slot& slot(std::size_t cell) {
        const std::uint64_t key = static_cast<std::uint64_t>(cell) + 1;
        for (std::size_t i = hash(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return s;
            if (s.key == 0) {
                if (2 * (order_.size() + 1) > slots_.size()) {
                    rehash(2 * slots_.size());
                    return slot(cell);
                }
                s.key = key;
                order_.push_back(static_cast<std::uint32_t>(i));
                return s;
            }
        }
    }
    [[nodiscard]] std::size_t hash(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_) & mask_;
    }
    void rehash(std::size_t size);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> order_;  // slots of the reached cells, in first-reach order
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
};

}  // namespace oreth::montecarlo
