#pragma once

#include <array>
#include <vector>

#include "geom/poly2.h"
#include "room/face.h"
#include "room/spec.h"
#include "room/walls.h"
#include "base/input_error.h"

namespace oreth::room {

/// True when two convex plan polygons overlap by more than 1e-10 m across every separating
/// axis (the unit normals of both polygons' edges); polygons that only touch do not overlap.
[[nodiscard]] bool footprints_overlap(std::span<const geom::P2> a, std::span<const geom::P2> b) noexcept;

/// Appends the aperture cuts, then for every non-excluded box its checks (inside the outline,
/// below the soffit, no overlap with earlier boxes), its faces (top, bottom when raised, free
/// sides) and the cuts of its sides that stand against a wall.
[[nodiscard]] base::InputResult<base::Unit> add_boxes(const RoomSpec& spec, double soffit, std::vector<Face>& faces,
                                                  std::vector<Cut>& cuts);

/// A horizontal face at height z over a plan polygon, facing up or down.
[[nodiscard]] Face horizontal(FaceKind kind, std::size_t index, double z, bool up, std::vector<geom::P2> outline,
                              std::vector<std::vector<geom::P2>> holes);

}  // namespace oreth::room
