#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geom/poly2.h"
#include "results/stats.h"

namespace oreth::json {
class Writer;
}

namespace oreth::maps {

using geom::P2;
using geom::V3;

/// The texel map of one room face. Lengths in millimetres, illuminances in lx; every per-texel
/// list runs row by row (v outer, u inner).
struct SurfaceMap {
    std::size_t face = 0;                  ///< position in the room's face list
    std::string kind;                      ///< "floor", "ceiling", "wall", "riser", "cove", "aperture", "furniture", "fixed"
    std::optional<std::size_t> wall;       ///< wall number, for walls and apertures
    std::optional<std::size_t> furniture;  ///< box number, for furniture faces
    std::optional<std::size_t> obstacle;   ///< the request obstacle a solid face was made from
    double reflectance = 0.0;
    V3 origin;  ///< frame origin, mm
    V3 u;       ///< unit axes of the face frame
    V3 v;
    V3 normal;
    std::vector<P2> outline;             ///< in (u, v), mm
    std::vector<std::vector<P2>> holes;  ///< in (u, v), mm
    P2 corner;                           ///< lower corner of the texel grid, mm
    P2 texel;                            ///< texel size along u and v, mm
    std::uint64_t nu = 0;                ///< texels along u (0 for a face without texels)
    std::uint64_t nv = 0;                ///< texels along v
    std::vector<double> initial;         ///< nu × nv values
    std::vector<double> maintained;      ///< initial × maintenance factor
    results::Series<results::Stats> stats;  ///< over the texels whose centre lies on the face
};

/// What the maps report of one light: its intensity averaged over the C-planes.
struct LensInfo {
    std::string id;
    std::vector<double> cd;  ///< 73 values: candela at gamma 0, 2.5, …, 180°, each the mean over 72 C-planes
    std::string kind;        ///< "point", "line", "rect" or "disk"
    double lumens = 0.0;
    double peak_cd = 0.0;
    V3 axis;                 ///< the aiming axis
    double gamma_step_deg = 2.5;
};

/// The surface maps of one space.
struct Maps {
    std::vector<SurfaceMap> surfaces;  ///< one per room face, face order
    std::vector<LensInfo> lights;      ///< one per emitter, model order
    double texel_mm = 0.0;             ///< the base texel size
    double maintenance_factor = 1.0;
    std::uint64_t texels = 0;          ///< total number of texel values over all surfaces

    /// The maps with their figures rounded half away from zero for output: texel size, frame
    /// origins, grid corners and texel sizes to 0.0001 mm; outline and hole points to 0.01 mm;
    /// texel values, stats averages, minima and maxima, lumens, peaks and candela to 0.01; the
    /// uniformities to 0.0001. Axes, counts and the maintenance factor are kept bit for bit.
    [[nodiscard]] Maps rounded() &&;

    /// Writes the maps object {"texelMm", "maintenanceFactor", "texels", "surfaces", "lights"};
    /// a non-finite number goes out as null.
    void serialize(json::Writer& w) const;
};

}  // namespace oreth::maps
