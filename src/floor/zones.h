#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/input_error.h"
#include "base/result.h"
#include "floor/mouth.h"
#include "floor/spec.h"
#include "room/face.h"
#include "world/world.h"

namespace oreth::floor::zones {

/// Where a zone comes from: a space of the floor (its zone index is its space index) or a
/// portal whose two mouths do not share a plane (a passage through a thick wall).
struct ZoneSource {
    enum class Kind : std::uint8_t { Space, Portal };
    Kind kind = Kind::Space;
    std::size_t index = 0;  ///< the space index, or the portal index

    /// The zone of space `i`.
    [[nodiscard]] static ZoneSource space(std::size_t i) noexcept { return {Kind::Space, i}; }
    /// The passage zone of portal `k`.
    [[nodiscard]] static ZoneSource portal(std::size_t k) noexcept { return {Kind::Portal, k}; }
    [[nodiscard]] bool is_space() const noexcept { return kind == Kind::Space; }
    [[nodiscard]] bool is_portal() const noexcept { return kind == Kind::Portal; }

    friend bool operator==(const ZoneSource&, const ZoneSource&) = default;
};

/// One zone of a floor: a space's room faces, or the four faces of a portal passage, with the
/// reflectance of every face.
struct Zone {
    ZoneSource source;
    std::vector<room::Face> faces;          ///< a space's room faces in room order; a passage's four faces
    std::vector<double> rho;                ///< reflectance of each face, same order
    std::vector<std::size_t> portal_faces;  ///< indices into `faces` of the openings a portal uses, portal order
};

/// An undirected edge of the portal graph: zones `a` and `b` see each other through `mouth`.
struct Join {
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t mouth = 0;

    friend bool operator==(const Join&, const Join&) = default;
};

/// A way between two zones: the mouths it crosses, in order from the start.
using Path = std::vector<std::size_t>;

/// The most joins a path crosses.
inline constexpr std::size_t kMaxPathJoins = 4;
/// The most partial paths a walk from one zone may take before the floor is refused.
inline constexpr std::size_t kMaxPartialPaths = 65536;

/// The zones, mouths and portal graph of a floor, with one world over every zone face except
/// the openings between spaces. Built once, then only read.
struct Layout {
    std::vector<Zone> zones;                ///< space zones in space order, then portal zones in portal order
    std::vector<mouth::MouthGeo> mouths;    ///< two per portal: 2k is side a, 2k + 1 side b of portal k
    std::vector<Join> joins;                ///< the portal graph
    world::World world{std::vector<room::Face>{}};  ///< all zone faces but each zone's `portal_faces`
};

/// The layout of a floor: one zone per space (a copy of its room's faces with their
/// reflectances), each portal's mouths after finding its aperture face in both spaces (side a
/// first), one join through a portal whose mouths share a plane (within 1 mm) or a passage zone
/// with two joins otherwise, and the world. Fails at "portals[k]" with not found "no such space"
/// or geometry "the portal has no aperture of its own in the space" for the first bad side, and
/// with a range error at "portals", "too many portal paths from one space (more than 65536)",
/// when a walk from some zone would take more than 65 536 partial paths.
[[nodiscard]] base::InputResult<Layout> layout(const spec::FloorModel& model);

/// One join seen from one of its zones: the zone at its other end and its mouth.
struct Adjacent {
    std::size_t zone = 0;
    std::size_t mouth = 0;
};

/// The joins of each zone as `Adjacent` entries, in ascending join order; a join with the same
/// zone at both ends is left out. The list has one entry per zone up to the largest named by the
/// joins, and at least `zones` entries.
[[nodiscard]] std::vector<std::vector<Adjacent>> adjacency(std::span<const Join> joins, std::size_t zones);

/// The recursive step of `paths`: from zone `at` (already in `visited`, `path` the mouths so
/// far), appends to `out` a copy of `path` for every simple way on to `goal` of at most `limit`
/// mouths in all, depth first in join order.
void walk(const std::vector<std::vector<Adjacent>>& adjacent, std::size_t at, std::size_t goal, std::size_t limit,
          std::vector<std::size_t>& visited, Path& path, std::vector<Path>& out);

/// Every simple path (no zone twice) of at most four joins from `start` to `goal`, depth first in
/// the order of `joins`; none from a zone to itself.
[[nodiscard]] std::vector<Path> paths(std::span<const Join> joins, std::size_t start, std::size_t goal);

/// `paths` from `start` to every zone at once, by one walk: entry g holds the paths to zone g
/// (entry `start` is empty). The list has one entry per zone named by the joins, at least `zones`.
[[nodiscard]] std::vector<std::vector<Path>> paths_from(std::span<const Join> joins, std::size_t zones,
                                                        std::size_t start);

/// The number of partial paths (paths of one to four joins, to any zone) a walk from `start`
/// takes, counted up to `cap` + 1 at most.
[[nodiscard]] std::size_t partial_paths(std::span<const Join> joins, std::size_t start, std::size_t cap);

/// The most patches one zone may have, the most a floor may have, and the most form-factor
/// entries Σ cells² its blocks may hold.
inline constexpr std::uint64_t kMaxZonePatches = 5000;
inline constexpr std::uint64_t kMaxFloorPatches = 50000;
inline constexpr std::uint64_t kMaxFloorEntries = 25000000;
/// The most receivers × patches the receiver rows of one space, or of all spaces together, may hold.
inline constexpr std::uint64_t kMaxReceiverPatches = 25000000;

/// Checks the size of a floor before anything is meshed. The cells of each zone are counted at
/// its patch size (a space zone's own `sizes[s]`, a passage the smaller of its two spaces'),
/// leaving out its portal faces. Fails with a range error at "options.patchMm" for the first
/// zone over 5000 cells ("{} patches (at most 5000); use larger patches"), then a floor over
/// 50 000 cells, then Σ cells² over 25 000 000; with interreflections on, then at
/// "doc.settings.gridMm" for the first space whose `receivers[s]` × cells pass 25 000 000, then
/// for the sum of those products over the spaces. Counts saturate instead of wrapping.
[[nodiscard]] base::InputResult<base::Unit> check_size(const Layout& layout, std::span<const double> sizes,
                                                       std::span<const std::size_t> receivers,
                                                       bool interreflections);

}  // namespace oreth::floor::zones
