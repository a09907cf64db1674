#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/input_error.h"
#include "floor/points.h"
#include "floor/types.h"
#include "geom/outline.h"
#include "radiosity/solve.h"
#include "results/points.h"
#include "results/types.h"

namespace oreth::floor::spec {
struct FloorModel;
}
namespace oreth::floor::geometry {
class FloorCache;
class FloorGeometry;
}

namespace oreth::floor::compute {

/// The largest default patch edge of a space of a floor, metres.
inline constexpr double kMaxDefaultPatch = 0.3;

/// The patch size of one space of a floor (metres): the given one unchanged, else the
/// single-space default (0.25 … 5 m from area, perimeter and height) lowered to at most 0.3 m.
[[nodiscard]] double patch_size(const geom::Outline& outline, double ceiling, std::optional<double> given) noexcept;

/// Everything the per-space step reads, all made by `compute_floor` and only read here. Lists
/// over floor patches follow the floor numbering; lists over floor receivers follow the floor
/// receiver order (space by space: its `Points` receivers, then its display points).
struct SpaceInputs {
    const spec::FloorModel& model;
    std::span<const results::points::Points> points;  ///< one per space
    const geometry::FloorGeometry& geometry;
    std::span<const double> receiver_direct;  ///< direct lx at every floor receiver, all lights
    std::span<const std::size_t> offsets;     ///< first floor receiver of every space, then the total
    std::span<const double> e;                ///< direct lx on every floor patch, all lights
    std::span<const double> own;              ///< direct lx on every floor patch from its own space's lights
    const radiosity::solve::Solution& solution;
    std::span<const double> exitance;  ///< ρ × B per floor patch
    const std::optional<results::InterreflectionResult>& interreflection;
    const std::optional<types::FloorExact>& exact;
    bool interreflections = false;  ///< the floor's switch (the first space's)
};

/// The complete result of space `k` of the floor and the light it receives from the other
/// spaces: its receivers and its patches (those with a floor index) taken out of the floor
/// solution, assembled like a single space and checked for finiteness. Fails only with the
/// numeric error of that check.
[[nodiscard]] base::InputResult<types::FloorSpace> space_result(const SpaceInputs& in, std::size_t k);

/// The solved light of a floor before the per-space results: lists over floor patches follow
/// the floor numbering, lists over floor receivers the floor receiver order.
struct FloorSolved {
    std::vector<results::points::Points> points;  ///< one per space
    std::vector<double> sizes;                    ///< patch size per space, metres
    std::shared_ptr<const geometry::FloorGeometry> geometry;
    points::FloorReceivers receivers;
    std::vector<double> receiver_direct;  ///< direct lx at every floor receiver, all lights
    std::vector<double> e;                ///< direct lx on every floor patch, all lights
    std::vector<double> own;              ///< direct lx on every floor patch from its own space's lights
    radiosity::solve::Solution solution;
    std::vector<double> exitance;  ///< ρ × B per floor patch
    std::optional<types::FloorExact> exact;
    bool interreflections = false;
    bool cache_hit = false;
};

/// The light of every floor patch and receiver: receivers and patch sizes per space, the size
/// limits, the floor geometry from `cache` (built outside its lock on a miss), per-light direct
/// light through the portals summed light by light in luminaire order (remembered per light in
/// the geometry), one interreflection solve over all floor patches and, when the first space
/// has maintenance factors, a second with ρ × rsmf. Fails as `compute_floor` does before the
/// results.
[[nodiscard]] base::InputResult<FloorSolved> solve_floor(const spec::FloorModel& model, geometry::FloorCache& cache);

/// Computes the artificial light of every space of a floor together: receivers and patch sizes
/// per space, the size limits, the floor geometry from `cache` (built outside its lock on a
/// miss), per-light direct light through the portals (remembered per light in the geometry),
/// one interreflection solve over all floor patches (a second with ρ × rsmf when the first
/// space has maintenance factors), then every space's result and the floor's figures. Fails
/// with "the floor has no spaces" at "floorId", a space's receiver error, a size limit, a
/// portal error of the layout, or the numeric error of a non-finite result.
[[nodiscard]] base::InputResult<types::FloorComputed> compute_floor(const spec::FloorModel& model,
                                                                    geometry::FloorCache& cache);

}  // namespace oreth::floor::compute
