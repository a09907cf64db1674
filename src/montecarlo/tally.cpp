/*
 * Walks the touched list to copy, merge, read out and clear sparse tallies. The list and the seen
 * bits must agree: a set bit means the cell is listed and its pair is initialised.
 */
#include "montecarlo/tally.h"

namespace oreth::montecarlo {

Counts::Counts(std::size_t cells)
    : cells_(cells), pairs_(new double[2 * cells]), seen_((cells + 63) / 64, 0) {}

Counts::Counts(const Counts& other)
    : escaped(other.escaped),
      lost(other.lost),
      cells_(other.cells_),
      pairs_(new double[2 * other.cells_]),
      seen_(other.seen_),
      touched_(other.touched_) {
    // Pairs of untouched cells are uninitialised, so only listed ones may be read.
    for (std::size_t c : touched_) {
        pairs_[2 * c] = other.pairs_[2 * c];
        pairs_[2 * c + 1] = other.pairs_[2 * c + 1];
    }
}

Counts& Counts::operator=(const Counts& other) {
    // The copy is built before it is moved in, so a failed allocation leaves this object
    // unchanged.
    if (this != &other) *this = Counts(other);
    return *this;
}

std::vector<double> Counts::direct_values() const {
    std::vector<double> out(cells_, 0.0);
    for (std::size_t c : touched_) out[c] = pairs_[2 * c];
    return out;
}

std::vector<double> Counts::indirect_values() const {
    std::vector<double> out(cells_, 0.0);
    for (std::size_t c : touched_) out[c] = pairs_[2 * c + 1];
    return out;
}

Counts& Counts::operator+=(const Counts& other) {
    for (std::size_t c : other.touched_) {
        if (c >= cells_) continue;
        double* v = value(c);
        v[0] += other.pairs_[2 * c];
        v[1] += other.pairs_[2 * c + 1];
    }
    escaped += other.escaped;
    lost += other.lost;
    return *this;
}

void Counts::clear() noexcept {
    // Each set bit in the word belongs to a touched cell, so the whole word can go: cells 3 and 70
    // zero words 0 and 1.
    for (std::size_t c : touched_) seen_[c >> 6] = 0;
    touched_.clear();
    escaped = 0.0;
    lost = 0.0;
}

}  // namespace oreth::montecarlo
