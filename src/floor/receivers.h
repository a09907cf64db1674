#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "floor/mesh.h"
#include "floor/sight.h"
#include "floor/sparse.h"
#include "floor/spec.h"
#include "floor/zones.h"
#include "geom/poly2.h"
#include "radiosity/patch.h"
#include "radiosity/points.h"
#include "world/world.h"

namespace oreth::floor::receivers {

using geom::V3;

/// The working lists of one worker of the receiver loop, reused from patch to patch: the clip
/// buffer of the point-to-polygon factor and the sight test from the receiver to the patch.
struct Scratch {
    std::vector<V3> clip;
    sight::Sight sight;
};

/// The form factor from a receiver at x (unit normal n) to a patch of another zone, seen through
/// `world`: 0 unless x lies more than 1e-9 m in front of the patch and the patch not more than
/// its radius behind the receiver's plane; otherwise the share of the patch's sample points open
/// from 1e-6 m in front of x times the point-to-polygon factor of the patch less its holes
/// (never negative). `scratch` holds the working lists.
[[nodiscard]] double receiver_factor(const world::World& world, const radiosity::patch::Patch& patch, const V3& x,
                                     const V3& n, Scratch& scratch);

/// `receiver_factor` with sight tested against the faces `blocking` only, which must hold every
/// face of the world that can block a segment from 1e-6 m in front of x to the patch's sample
/// points (such as `sight::between` of hull points of both): the same answer with less work.
[[nodiscard]] double receiver_factor(std::span<const sight::Blocker> blocking, const radiosity::patch::Patch& patch,
                                     const V3& x, const V3& n, Scratch& scratch);

/// The receiver rows of space `s`: per receiver (in order) its positive factors to the floor
/// patches of its own zone, by the space's own sight test, then to the patches of every other
/// zone that it reaches through the portals (`receiver_factor`), in zone order. One column per
/// floor patch. Receivers run on the data-parallel pool; the result does not depend on the
/// number of threads.
[[nodiscard]] sparse::Sparse space_rows(const spec::FloorModel& model, const zones::Layout& layout,
                                        const mesh::FloorMesh& mesh, std::size_t s,
                                        std::span<const radiosity::points::Receiver> receivers);

}  // namespace oreth::floor::receivers
