#pragma once

// Built rooms and hand-made face lists for radiosity tests and benchmarks.

#include <utility>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "room/build.h"
#include "room/face.h"
#include "support/room_builders.h"

namespace oreth::test {

/// Builds a room from its description; a failure leaves an empty room (tests check the faces).
inline room::Room build_room(const room::RoomSpec& spec) {
    auto r = room::Room::build(spec);
    if (!r.ok()) return room::Room{};
    return std::move(r).value();
}

/// A room around hand-made faces: the plan outline and the occluders of `faces`.
inline room::Room room_around(std::vector<geom::P2> outline, std::vector<room::Face> faces) {
    room::Room r;
    r.outline = geom::Outline::make(std::move(outline));
    r.faces = std::move(faces);
    r.occluders = room::Occluders::of(r.faces);
    return r;
}

/// A horizontal face over the plan rectangle [x0, x1] x [y0, y1] at height z, facing up or down.
inline room::Face level_face(room::FaceKind kind, double x0, double y0, double x1, double y1, double z, bool up) {
    const room::FaceFrame frame{geom::V3{0, 0, z}, geom::V3{1, 0, 0}, geom::V3{0, up ? 1.0 : -1.0, 0},
                                geom::V3{0, 0, up ? 1.0 : -1.0}};
    const double s = up ? 1.0 : -1.0;
    return room::Face::make(kind, 0, frame, rect(x0, s * y0, x1, s * y1), {});
}

/// The L-shaped plan used by the visibility tests: a 6 x 2 m wing and a 2 x 3 m wing.
inline std::vector<geom::P2> l_plan() {
    return {geom::P2{0, 0}, geom::P2{6, 0}, geom::P2{6, 2}, geom::P2{2, 2}, geom::P2{2, 5}, geom::P2{0, 5}};
}

/// A U-shaped plan: a 6 x 1 m base with two 2 x 3 m prongs.
inline std::vector<geom::P2> u_plan() {
    return {geom::P2{0, 0}, geom::P2{6, 0}, geom::P2{6, 4}, geom::P2{4, 4},
            geom::P2{4, 1}, geom::P2{2, 1}, geom::P2{2, 4}, geom::P2{0, 4}};
}

/// A 20 m long plan whose far side is a saw-tooth of 80 edges, 0.25 m wide and 1 m deep: more
/// walls that a segment inside it can cross than a 64-bit set holds.
inline std::vector<geom::P2> saw_plan() {
    std::vector<geom::P2> pts{geom::P2{0, 0}, geom::P2{20, 0}};
    for (int k = 0; k <= 80; ++k) pts.push_back(geom::P2{20.0 - 0.25 * k, k % 2 == 0 ? 6.0 : 5.0});
    return pts;
}

}  // namespace oreth::test
