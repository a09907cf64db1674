#pragma once

#include <cstddef>
#include <vector>

#include "direct/emitter.h"
#include "geom/poly2.h"
#include "montecarlo/stream.h"
#include "montecarlo/table.h"

namespace oreth::montecarlo {

using geom::V3;

/// A photon as it leaves a light: origin (metres) and unit direction.
struct Photon {
    V3 origin;
    V3 direction;
};

/// One emitting light: its shape (position or path segments, frame, sizes), its flux and the
/// index of its direction table among the run's tables.
struct Source {
    direct::Shape shape;
    double flux = 0.0;         ///< lumens
    double path_length = 0.0;  ///< sum of the segment lengths of a path, metres; 0 otherwise
    std::size_t table = 0;     ///< index into `Sources::tables`
};

/// The emission tables of a run: the lights that emit, chosen in proportion to their flux, and
/// one direction table per distinct intensity distribution. Built once per run, then only read;
/// any number of jobs may emit from one without locks.
class Sources {
public:
    /// The sources of `emitters` in order. Flux = scale × 1000 lm (× the summed segment lengths
    /// for a path); an emitter whose flux is not a positive finite number, or whose table is
    /// missing or has fewer than two gamma angles, is left out. Emitters sharing a table, or
    /// holding equal ones, share one direction table.
    explicit Sources(const std::vector<direct::Emitter>& emitters);

    /// Draws one photon (there must be at least one source): a light by flux (one draw), a point
    /// on it (none for a point, one along a path, two on a rectangle or disk), then a direction
    /// from its table (`TableSampler::draw`) turned into the light's (or the chosen segment's)
    /// frame. Allocates nothing.
    [[nodiscard]] Photon emit(Stream& stream) const noexcept;

    /// The emitting lights, in emitter order.
    [[nodiscard]] const std::vector<Source>& sources() const noexcept { return sources_; }
    /// The running sums of the sources' flux, lumens.
    [[nodiscard]] const std::vector<double>& cdf() const noexcept { return cdf_; }
    /// The distinct direction tables.
    [[nodiscard]] const std::vector<TableSampler>& tables() const noexcept { return tables_; }
    /// The total flux of the sources, lumens (0 without sources).
    [[nodiscard]] double total() const noexcept { return total_; }
    /// True when nothing emits.
    [[nodiscard]] bool empty() const noexcept { return sources_.empty(); }

private:
    std::vector<Source> sources_;
    std::vector<double> cdf_;
    std::vector<TableSampler> tables_;
    double total_ = 0.0;
};

}  // namespace oreth::montecarlo
