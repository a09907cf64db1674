#pragma once

#include <optional>
#include <vector>

namespace oreth::radiosity::grade {

/// The mesh nodes of one face axis from `lo` to `hi` (metres), both ends included, increasing.
/// Without a usable `step` (absent, or not strictly between 0 and `size`) the span is cut into
/// max(ceil((hi − lo)/size − 1e-9), 1) equal intervals, so a span of exactly k sizes gives k.
/// With a step, cells grow from the step by doubling from both ends toward the middle, which is
/// divided uniformly; the last node is then exactly `hi`. A span that is not a finite, non-negative
/// number (an empty outline gives +∞ … −∞) has no nodes.
[[nodiscard]] std::vector<double> nodes(std::optional<double> step, double lo, double hi, double size);

}  // namespace oreth::radiosity::grade
