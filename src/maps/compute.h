#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "direct/emitter.h"
#include "maps/grid.h"
#include "maps/options.h"
#include "maps/types.h"
#include "radiosity/cache.h"
#include "radiosity/mesh.h"
#include "results/types.h"
#include "space/error.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::maps {

/// The space result beside its surface maps, with the two durations and the cache flag.
struct MapsComputed {
    results::SpaceResult result;
    Maps maps;
    double solve_ms = 0.0;  ///< the space solve, result assembly and finiteness check
    double maps_ms = 0.0;   ///< building the maps after that check
    bool cache_hit = false;
};

/// Solves the space as the space route does (solve, assembly, finiteness check) and samples
/// its light on a texel grid over every face: direct light from every emitter plus the
/// interreflected light gathered from the radiosity solution. The texel size comes from
/// `MapOptions::texel_for` before anything is computed. Fails with the texel-cap error or the
/// first error of the solve, unchanged; the per-texel sums run on the data-parallel pool and
/// do not depend on the number of threads.
[[nodiscard]] space::Result<MapsComputed> compute_maps(const space::SpaceModel& model,
                                                       radiosity::cache::GeometryCache& cache,
                                                       const MapOptions& options, std::string_view prefix);

/// The surface maps of a solved space at base texel `base` (m): one `SurfaceMap` per room face
/// and one `LensInfo` per emitter. `patches` is the solve's patch mesh and `exitance` each
/// patch's reflected exitance (all zeros without interreflections).
[[nodiscard]] Maps build_maps(const space::SpaceModel& model, const radiosity::mesh::Mesh& patches,
                              std::span<const double> exitance, double base);

/// Direct illuminance (lx) at each sample of the face with index `face`: per emitter in front
/// of the face, the sight test restricted to the occluders between the emitter and the face
/// (the face itself left out); the sum over emitters in model order from −0.0. Samples run in
/// parallel.
[[nodiscard]] std::vector<double> face_direct(const space::SpaceModel& model, std::size_t face,
                                              std::span<const Sample> samples);

/// The lens record of one emitter: candela at gamma 0, 2.5, …, 180° averaged over 72 C-planes
/// 5° apart, the shape's kind, lumens, peak candela and aiming axis.
[[nodiscard]] LensInfo lens(const direct::Emitter& emitter);

/// The reflectance the radiosity solve gives the face's patches.
[[nodiscard]] double face_reflectance(const space::SpaceModel& model, const room::Face& face) noexcept;

}  // namespace oreth::maps
