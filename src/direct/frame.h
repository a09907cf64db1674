#pragma once

#include "geom/poly2.h"

namespace oreth::direct {

/// The photometric frame of an emitter or of one segment of a line emitter: unit vectors `axis`
/// (gamma 0), `c0` (C-plane 0 at gamma 90) and `c90` = `axis` × `c0`. A direction v leaving the
/// emitter has gamma = the angle between v and `axis` and C = atan2(v·c90, v·c0) in degrees,
/// plus 360 when negative.
struct Frame {
    geom::V3 axis{0.0, 0.0, -1.0};
    geom::V3 c0{1.0, 0.0, 0.0};
    geom::V3 c90{0.0, -1.0, 0.0};

    friend bool operator==(const Frame&, const Frame&) = default;
};

/// The frame of a point, rect or disk light turned `rotation_deg` counter-clockwise seen from
/// above (0 = C0 along +x) and tilted `tilt_deg` away from straight down toward the plan
/// direction of the rotation: axis (cos r sin t, sin r sin t, −cos t), c0 (cos r cos t,
/// sin r cos t, sin t), c90 = axis × c0.
[[nodiscard]] Frame point_frame(double rotation_deg, double tilt_deg) noexcept;

/// The frame of a straight piece of a line light running along the plan unit direction `d`,
/// tilted `tilt_deg` to the left of the direction of travel: axis (−d.y sin t, d.x sin t,
/// −cos t), c0 (d.x, d.y, 0), c90 = axis × c0.
[[nodiscard]] Frame segment_frame(geom::P2 d, double tilt_deg) noexcept;

}  // namespace oreth::direct
