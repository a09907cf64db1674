#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "radiosity/cache.h"
#include "radiosity/mesh.h"
#include "radiosity/patch.h"
#include "results/exact.h"
#include "results/points.h"
#include "results/types.h"
#include "room/face.h"
#include "space/error.h"
#include "space/model.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::results::compute {

/// The most patches one space may have.
inline constexpr std::size_t kMaxPatches = 5000;
/// The most receivers × patches the receiver factors of one space may hold.
inline constexpr std::uint64_t kMaxReceiverPatches = 25000000;

/// The solved light of one space, as the result assembly reads it (lx). Lists over patches
/// follow mesh order; lists over receivers follow the fixed receiver order of `Points`.
struct Light {
    std::vector<double> patch;      ///< total (direct + interreflected) per patch; the direct light without interreflections
    std::vector<double> total;      ///< per receiver, direct + reflected
    std::vector<double> reflected;  ///< the interreflected part per receiver; zeros without interreflections
    std::vector<double> display;    ///< one per usable fine display cell, cell order; empty without a display grid
    std::optional<ExactLight> exact;                       ///< present iff the settings carry maintenance factors
    std::optional<InterreflectionResult> interreflection;  ///< absent iff interreflections are off
};

/// The space's own mesh, used when interreflections are off.
struct Own {
    radiosity::mesh::Mesh mesh;
};
/// The shared cached geometry, used when interreflections are on.
struct Cached {
    std::shared_ptr<const radiosity::cache::Geometry> geometry;
};
/// Where the patch list of a solved space lives.
using Patches = std::variant<Own, Cached>;

/// The patch list of `p`: the own mesh's patches or the cached geometry's.
[[nodiscard]] std::span<const radiosity::patch::Patch> patch_list(const Patches& p) noexcept;

/// Everything the solve of one space computed.
struct Solved {
    points::Points points;
    std::vector<double> rho;     ///< reflectance per patch, patch order
    std::vector<double> direct;  ///< direct illuminance per patch (lx), patch order
    Light light;
    Patches patches;
    bool cache_hit = false;  ///< the geometry came from the cache (always false without interreflections)
};

/// The finished, unrounded result of one space with the cache flag.
struct Computed {
    SpaceResult result;
    bool cache_hit = false;
};

/// The patch size (metres): the given one, else sqrt((2A + HP) / 500) for outline area A,
/// perimeter P (from −0.0, closing edge included) and ceiling height H, kept within 0.25 … 5.
[[nodiscard]] double patch_size(const geom::Outline& outline, double ceiling, std::optional<double> given) noexcept;

/// The number of grid cells of every face at patch size `s`, from the node lists alone
/// (saturating instead of wrapping).
[[nodiscard]] std::uint64_t patch_count(const std::vector<room::Face>& faces, double s);

/// Fails with a `Range` error at "settings.patchMm" when `count` exceeds 5000.
[[nodiscard]] space::Result<base::Unit> check_patches(std::uint64_t count);

/// Fails with a `Range` error at "settings.gridMm" when receivers × patches overflows or
/// exceeds 25 000 000.
[[nodiscard]] space::Result<base::Unit> check_receivers(std::uint64_t receivers, std::uint64_t count);

/// The reflectance of one face by its kind and index (the wall's outline edge, the furniture box,
/// the fixed item): floor, ceiling (also risers and coves), the wall's own value or the walls', 0
/// for apertures, the furniture item's or the furniture block's (else 0), the walls' for solids
/// and portals, the fixed item's or the walls'.
[[nodiscard]] double face_reflectance(const space::Reflectances& r, room::FaceKind kind, std::size_t index) noexcept;

/// The reflectance of every patch by its face kind and index (`face_reflectance`): floor, ceiling (also risers and
/// coves), the wall's own value or the walls', 0 for apertures, the furniture item's or the
/// furniture block's (else 0), the walls' for solids and portals, the fixed item's or the walls'.
[[nodiscard]] std::vector<double> reflectances(const space::SpaceModel& model,
                                               std::span<const radiosity::patch::Patch> patches);

/// The reflected light at the cells of the display's coarse grid (`p.display` must be set):
/// none where the coarse mask is off, else the next of the `reflected` values that follow the
/// work-plane, floor, band and activity receivers, none past the coarse receivers or the list.
[[nodiscard]] std::vector<std::optional<double>> coarse_reflected(const points::Points& p,
                                                                  std::span<const double> reflected);

/// Direct illuminance (lx) at every receiver from all the model's emitters in order, the room as
/// sight test, each sum from −0.0. Receivers run in parallel; the values do not depend on the
/// number of threads.
[[nodiscard]] std::vector<double> receiver_direct(const space::SpaceModel& model,
                                                  std::span<const points::Receiver> receivers);

/// Computes all light of one space: the receivers, the patch size and limits, the radiosity
/// geometry taken from `cache` or built and inserted, direct light on patches and at receivers,
/// the interreflection solve, reflected light at receivers, the second solve with the room
/// surface factor when maintenance factors are given, and the fine display values. Fails with
/// the first error of the receivers, or with the patch or receiver-times-patch limit; a
/// geometry built before a later failure stays in the cache.
[[nodiscard]] space::Result<Solved> solve_space(const space::SpaceModel& model, radiosity::cache::GeometryCache& cache);

/// `solve_space`, the result assembly and the finiteness check: the unrounded result of the
/// space and whether its geometry came from the cache, or the first error.
[[nodiscard]] space::Result<Computed> compute_space(const space::SpaceModel& model,
                                                    radiosity::cache::GeometryCache& cache);

}  // namespace oreth::results::compute
