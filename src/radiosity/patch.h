#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/poly2.h"
#include "room/face.h"

namespace oreth::radiosity::patch {

using geom::V3;

/// One radiosity element: a grid cell of a face clipped to the face polygon, less the face's
/// holes. Never changes after meshing.
struct Patch {
    room::FaceKind kind = room::FaceKind::Floor;  ///< kind of the source face
    std::size_t index = 0;                         ///< the source face's `index`
    std::vector<V3> polygon;                       ///< clipped cell polygon, 3-D, ≥ 3 corners
    std::vector<std::vector<V3>> holes;            ///< the face's holes inside this cell, 3-D
    std::vector<V3> samples;  ///< interior sample points, 1e-6 m off the face along the normal
    std::vector<V3> probes;   ///< samples, then the corners pulled 2 % toward the centroid, off the face
    std::size_t face = 0;     ///< position of the source face in the room's face list
    V3 centroid;              ///< area centroid of the clipped region, on the face plane
    V3 normal;                ///< the face's unit normal
    double area = 0.0;        ///< net area, m²
    double size = 0.0;        ///< larger side of the grid cell, m
    double radius = 0.0;      ///< half the cell diagonal, m
    double u_min = 0.0;
    double v_min = 0.0;
    double u_max = 0.0;
    double v_max = 0.0;
    V3 min;                   ///< 3-D box of `polygon`
    V3 max;
    std::size_t site = 0;     ///< index of the plan site in the mesh's `sites`
    bool full = false;        ///< the cell lies wholly inside the face, no hole touches it

    /// The cell area (u_max − u_min)(v_max − v_min), m².
    [[nodiscard]] double cell_area() const noexcept { return (u_max - u_min) * (v_max - v_min); }
};

/// Clears `out` and fills it with the points of the patch's cell at the given u and v fractions
/// (u outer, v inner) that lie on the face: every point for a full patch, otherwise those inside
/// the face outline and outside its holes. When none qualifies, exactly one point is returned:
/// on a holed face the midpoint of the widest inside span found on seven scan lines of the cell,
/// else the centroid. `face` must be the patch's source face. Points lie on the face plane.
/// Allocates only when `out` must grow.
void lay(const Patch& p, std::span<const double> us, std::span<const double> vs, const room::Face& face,
         std::vector<V3>& out);

/// Midpoint rule: `lay` with the fractions (i + 0.5)/n, i = 0 … n − 1, on each axis (nu, nv ≥ 1).
void samples(const Patch& p, std::size_t nu, std::size_t nv, const room::Face& face, std::vector<V3>& out);

/// Two-point Gauss rule per sub-cell: `lay` with the fractions (i + 0.21132486540518708)/n and
/// (i + 0.7886751345948129)/n for each i on each axis (nu, nv ≥ 1).
void gauss_samples(const Patch& p, std::size_t nu, std::size_t nv, const room::Face& face, std::vector<V3>& out);

}  // namespace oreth::radiosity::patch
