/*
 * Builds photometric frames from angles in degrees, taking c90 as a cross product so that it is
 * perpendicular to the other two vectors.
 */
#include "direct/frame.h"

#include <cmath>

namespace oreth::direct {

namespace {
constexpr double kRad = 0.017453292519943295;
}  // namespace

Frame point_frame(double rotation_deg, double tilt_deg) noexcept {
    const double r = rotation_deg * kRad;
    const double t = tilt_deg * kRad;
    const double cr = std::cos(r), sr = std::sin(r), ct = std::cos(t), st = std::sin(t);
    Frame f;
    // With both angles 0 this gives axis (0, 0, −1), c0 (1, 0, 0) and c90 (0, −1, 0).
    f.axis = {cr * st, sr * st, -ct};
    f.c0 = {cr * ct, sr * ct, st};
    f.c90 = geom::cross(f.axis, f.c0);
    return f;
}

Frame segment_frame(geom::P2 d, double tilt_deg) noexcept {
    const double t = tilt_deg * kRad;
    const double ct = std::cos(t), st = std::sin(t);
    Frame f;
    // `d` must have unit length, or the frame's vectors lose theirs.
    f.axis = {-d.y * st, d.x * st, -ct};
    f.c0 = {d.x, d.y, 0.0};
    f.c90 = geom::cross(f.axis, f.c0);
    return f;
}

}  // namespace oreth::direct
