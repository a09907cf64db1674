#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace oreth::montecarlo {

/// The tallies of one photon job, or of a batch once its jobs are merged: per cell the flux
/// (lumens) of photons that crossed the grid plane over it on their first flight (direct) and
/// after at least one scattering (indirect), and the flux that escaped through openings and that
/// was lost.
///
/// Only the cells a photon reached are stored: a job touches a few thousand of possibly
/// hundreds of thousands of cells, so making, merging and clearing cost the touched cells, not
/// the whole set. Every cell reads as the sum its additions give from 0.0 in order, exactly
/// as a full list per cell would hold it.
class Counts {
public:
    /// All tallies zero over `cells` cells.
    explicit Counts(std::size_t cells);
    Counts(const Counts& other);
    Counts& operator=(const Counts& other);
    Counts(Counts&&) noexcept = default;
    Counts& operator=(Counts&&) noexcept = default;
    ~Counts() = default;

    /// Adds flux w to the direct tally of `cell` (which must be below `cells()`).
    void add_direct(std::size_t cell, double w) { value(cell)[0] += w; }
    /// Adds flux w to the indirect tally of `cell` (which must be below `cells()`).
    void add_indirect(std::size_t cell, double w) { value(cell)[1] += w; }

    double escaped = 0.0;  ///< flux that reached an opening face, lm
    double lost = 0.0;     ///< flux that hit nothing or met a face from its back, lm

    /// The direct tally of `cell` (0 for a cell never reached or past the end).
    [[nodiscard]] double direct(std::size_t cell) const noexcept { return read(cell, 0); }
    /// The indirect tally of `cell`.
    [[nodiscard]] double indirect(std::size_t cell) const noexcept { return read(cell, 1); }
    /// The number of cells.
    [[nodiscard]] std::size_t cells() const noexcept { return cells_; }
    /// The cells reached so far, in the order they were first reached.
    [[nodiscard]] std::span<const std::size_t> touched() const noexcept { return touched_; }
    /// The direct tallies of every cell, in cell order.
    [[nodiscard]] std::vector<double> direct_values() const;
    /// The indirect tallies of every cell, in cell order.
    [[nodiscard]] std::vector<double> indirect_values() const;

    /// Adds `other` in place: per cell direct and indirect, then escaped and lost. Each cell
    /// gets exactly the sum a full per-cell list would (x + 0.0 is x for the non-negative
    /// tallies a run makes, and the first addition to a cell starts from 0.0). `other` must
    /// have the same cell count; cells past this one's count are ignored.
    Counts& operator+=(const Counts& other);
    /// The same as `*this += other`.
    void merge(const Counts& other) { *this += other; }

    /// Back to all zero, keeping the storage.
    void clear() noexcept;

private:
    // The (direct, indirect) pair of a cell, made 0.0 on the first reach. The list of reached
    // cells grows by doubling, so a job allocates only a handful of times.
    double* value(std::size_t cell) {
        double* v = &pairs_[2 * cell];
        std::uint64_t& word = seen_[cell >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (cell & 63);
        if ((word & bit) == 0) {
            word |= bit;
            v[0] = 0.0;
            v[1] = 0.0;
            touched_.push_back(cell);
        }
        return v;
    }
    [[nodiscard]] bool seen(std::size_t cell) const noexcept {
        return cell < cells_ && (seen_[cell >> 6] >> (cell & 63) & 1u) != 0;
    }
    [[nodiscard]] double read(std::size_t cell, int k) const noexcept { return seen(cell) ? pairs_[2 * cell + k] : 0.0; }

    std::size_t cells_ = 0;
    // Per cell (direct, indirect); only entries of cells in `touched_` hold values, the rest is
    // never read, so the storage is left uninitialised.
    std::unique_ptr<double[]> pairs_;
    std::vector<std::uint64_t> seen_;  // one bit per cell: reached
    std::vector<std::size_t> touched_;
};

}  // namespace oreth::montecarlo
