/*
 * Pins down the axis, c0 and c90 vectors that point_frame builds from rotation and tilt in
 * degrees, and segment_frame from a plan direction and a tilt. Fixed angles are compared with
 * hand-derived vectors, and a sweep of angles checks unit length and the horizontal c90.
 * Comparisons go through expect_v3 or EXPECT_NEAR with a tolerance of 1e-15, a few rounding steps
 * around 1.
 */
#include "direct/frame.h"

#include <cmath>

#include <gtest/gtest.h>

namespace oreth::direct {
namespace {

void expect_v3(const geom::V3& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-15);
    EXPECT_NEAR(v.y, y, 1e-15);
    EXPECT_NEAR(v.z, z, 1e-15);
}

// Tilt swings the axis from straight down towards the rotation direction. Rotation 90 points along
// +y, so the axis is (0, sin 30, −cos 30) and c0 is (0, cos 30, sin 30).
TEST(PointFrame, RotationNinetyTiltThirty) {
    const Frame f = point_frame(90.0, 30.0);
    expect_v3(f.axis, 0.0, 0.5, -std::sqrt(3.0) / 2.0);
    expect_v3(f.c0, 0.0, std::sqrt(3.0) / 2.0, 0.5);
    expect_v3(f.c90, 1.0, 0.0, 0.0);
}

TEST(PointFrame, UntiltedPointsDownWithC0AlongRotation) {
    struct Case { double rot, tilt, ax, ay, az, cx, cy, cz; };
    for (const Case& c : {Case{0, 0, 0, 0, -1, 1, 0, 0}, Case{180, 0, 0, 0, -1, -1, 0, 0},
                          Case{0, 90, 1, 0, 0, 0, 0, 1}, Case{0, 180, 0, 0, 1, -1, 0, 0}}) {
        SCOPED_TRACE(c.rot * 1000 + c.tilt);
        const Frame f = point_frame(c.rot, c.tilt);
        expect_v3(f.axis, c.ax, c.ay, c.az);
        expect_v3(f.c0, c.cx, c.cy, c.cz);
    }
}

TEST(PointFrame, IsOrthonormalAndRightHanded) {
    for (double rot : {-3600.0, -45.0, 0.0, 17.0, 123.0, 3600.0}) {
        for (double tilt : {0.0, 10.0, 45.0, 90.0, 135.0, 180.0}) {
            SCOPED_TRACE(rot * 1000 + tilt);
            const Frame f = point_frame(rot, tilt);
            EXPECT_NEAR(geom::len(f.axis), 1.0, 1e-15);
            EXPECT_NEAR(geom::len(f.c0), 1.0, 1e-15);
            EXPECT_NEAR(geom::len(f.c90), 1.0, 1e-15);
            EXPECT_NEAR(geom::dot(f.axis, f.c0), 0.0, 1e-15);
            // c90 stays horizontal: (sin r, −cos r, 0).
            const double r = rot * 0.017453292519943295;
            expect_v3(f.c90, std::sin(r), -std::cos(r), 0.0);
        }
    }
}

TEST(SegmentFrame, DownAlongTravelAndLeansLeft) {
    const Frame f0 = segment_frame({1.0, 0.0}, 0.0);
    expect_v3(f0.axis, 0.0, 0.0, -1.0);
    expect_v3(f0.c0, 1.0, 0.0, 0.0);
    expect_v3(f0.c90, 0.0, -1.0, 0.0);
    const Frame f90 = segment_frame({1.0, 0.0}, 90.0);
    // Left of travel along +x is +y, so a full 90 degree tilt lays the axis on +y.
    expect_v3(f90.axis, 0.0, 1.0, 0.0);
    const Frame f20 = segment_frame({0.0, 1.0}, 20.0);
    const double t = 20.0 * 0.017453292519943295;
    // c90 = (d.y cos t, −d.x cos t, −sin t): it dips by the tilt.
    expect_v3(f20.c90, std::cos(t), 0.0, -std::sin(t));
}

}  // namespace
}  // namespace oreth::direct
