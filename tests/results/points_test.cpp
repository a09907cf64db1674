/*
 * Checks which receivers points() derives from a space model and in what order it lists them. Each
 * test adjusts an office request, turns it into a model through model_of and reads the returned
 * grids, masks and receiver list, or the error. The ordering test switches on the optional groups
 * and walks the whole list with one running index, so the counts, the grids and the list must
 * agree with each other. The last test calls display_spacing directly, without a model.
 */
#include "results/points.h"

#include <gtest/gtest.h>

#include <cmath>

#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::results::points {
namespace {

using geom::V3;

space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    return std::move(m).value();
}

// The outline is in millimetres. At 1 m spacing it gives 10 x 5 = 50 cells per grid, and the
// tests' indices and counts rely on that.
space::SpaceRequest office_10x5() {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 10000, 5000);
    return r;
}

TEST(Points, DefaultOfficeHasWorkPlaneAndFloorGridsOnly) {
    const auto m = model_of(office_10x5());
    auto p = points(m);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->work_plane.nx, 10u);
    EXPECT_EQ(p->work_plane.ny, 5u);
    EXPECT_DOUBLE_EQ(p->work_plane.height, 0.8);
    EXPECT_DOUBLE_EQ(p->floor.height, 0.0);
    EXPECT_DOUBLE_EQ(p->floor.spacing, 1.0);
    EXPECT_FALSE(p->band.has_value());
    EXPECT_FALSE(p->display.has_value());
    ASSERT_TRUE(p->activity.has_value());  // border 0.5: 9 x 4 m at its own default, 0.2 × 5^log10(9) m
    EXPECT_EQ(p->activity->nx, 10u);
    EXPECT_EQ(p->activity->ny, 5u);
    // The spacing is about 0.93 m, and 9 / 0.93 = 9.7 and 4 / 0.93 = 4.3 go up to 10 and 5 cells.
    // The real cells are therefore 0.9 x 0.8 m, smaller than the spacing.
    EXPECT_NEAR(p->activity->spacing, 0.2 * std::pow(5.0, std::log10(9.0)), 1e-15);
    EXPECT_TRUE(p->observers.empty());
    // Work plane, floor and activity area hold 50 receivers each, so their blocks start at 0, 50
    // and 100.
    ASSERT_EQ(p->receivers.size(), 50u + 50u + 50u);
    EXPECT_EQ(p->receivers[0], (Receiver{V3{0.5, 0.5, 0.8}, V3{0, 0, 1}}));
    EXPECT_EQ(p->receivers[50], (Receiver{V3{0.5, 0.5, 0.0}, V3{0, 0, 1}}));
    EXPECT_NEAR(p->receivers[100].point.x, 0.95, 1e-15);  // 0.5 + 0.9 / 2
    EXPECT_NEAR(p->receivers[100].point.y, 0.9, 1e-15);   // 0.5 + 0.8 / 2
}

TEST(Points, ActivityAreaDisappearsInASmallRoom) {
    space::SpaceRequest r = test::office();
    // A 0.5 m border on both sides of 0.9 m leaves less than nothing, so the activity area is
    // absent, yet the call succeeds.
    r.outline = test::rect_mm(0, 0, 900, 900);
    auto p = points(model_of(r));
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p->activity.has_value());
}

// Unlike the activity area, a work plane without any area left is an error that names the setting.
TEST(Points, WorkPlaneBorderErrorIsReturned) {
    space::SpaceRequest r = test::office();
    r.settings.border_mm = 3000;
    auto p = points(model_of(r));
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error().field, "settings.borderMm");
    EXPECT_EQ(p.error().message, "the border leaves no work-plane area");
}

TEST(Points, TallFurnitureMasksBothGridsButRaisedFixedItemOnlyTheWorkPlane) {
    space::SpaceRequest r = office_10x5();
    space::FurnitureDto f;
    f.reflectance = 0.5;
    f.items.push_back(test::box_mm(1500, 1500, 1000, 1000, 1200));  // over the cell (1.5, 1.5)
    r.furniture = f;
    r.fixed_items.push_back(test::fixed_mm(test::rect_mm(7000, 2000, 8000, 3000), 1000, {}, 500));
    const auto m = model_of(r);
    auto p = points(m);
    ASSERT_TRUE(p.ok());
    // Masks are indexed ix + nx * iy with nx = 10: cell (1, 1) is entry 11, and cell (7, 2) is
    // entry 27.
    EXPECT_FALSE(p->work_plane.mask[1 + 10 * 1]);
    EXPECT_FALSE(p->floor.mask[1 + 10 * 1]);
    EXPECT_FALSE(p->work_plane.mask[7 + 10 * 2]);  // (7.5, 2.5) at 0.8 m: inside 0.5 … 1.5 m
    EXPECT_TRUE(p->floor.mask[7 + 10 * 2]);        // at the floor it is free
}

TEST(Points, ReceiverListFollowsTheFixedOrder) {
    space::SpaceRequest r = office_10x5();
    r.settings.wall_band = space::WallBandDto{500, 2500};
    r.settings.display_mm = 500;
    r.settings.glare = true;
    r.points = {space::PointDto{2000, 2000, 800}, space::PointDto{9990, 4990, 100}};
    r.obstacles.push_back(test::obstacle_mm(test::rect_mm(9500, 4500, 10000, 5000)));
    const auto m = model_of(r);
    auto p = points(m);
    ASSERT_TRUE(p.ok());
    const Points::Counts c = p->counts();
    ASSERT_TRUE(p->band.has_value());
    ASSERT_TRUE(p->display.has_value());
    // The second point, at (9.99, 4.99), lies in the corner obstacle. It keeps its flag here but
    // gets no receiver, so only one explicit point is counted.
    ASSERT_EQ(p->point_in_solid, (std::vector<bool>{false, true}));
    EXPECT_EQ(c.explicit_points, 1u);
    EXPECT_EQ(c.observers, 4u);
    const std::size_t total =
        c.work_plane + c.floor + c.band + c.activity + c.coarse + c.explicit_points + c.observers;
    ASSERT_EQ(p->receivers.size(), total);

    // k runs on through all groups and is never reset; a group that is missing, too long or
    // misplaced shifts every later comparison.
    std::size_t k = 0;
    for (std::size_t i = 0; i < c.work_plane; ++i, ++k) EXPECT_DOUBLE_EQ(p->receivers[k].point.z, 0.8);
    for (std::size_t i = 0; i < c.floor; ++i, ++k) EXPECT_DOUBLE_EQ(p->receivers[k].point.z, 0.0);
    for (const WallBand& w : *p->band)
        for (const Receiver& b : w.points) EXPECT_EQ(p->receivers[k++], b);
    const auto act = p->activity->points();
    for (const V3& a : act) EXPECT_EQ(p->receivers[k++].point, a);
    const auto coarse = p->display->coarse.points();
    for (const V3& a : coarse) {
        EXPECT_EQ(p->receivers[k].point, a);
        EXPECT_EQ(p->receivers[k++].normal, (V3{0, 0, 1}));
    }
    EXPECT_EQ(p->receivers[k++], (Receiver{V3{2.0, 2.0, 0.8}, V3{0, 0, 1}}));
    // An observer's receiver faces along the view direction, not upwards like those of the grids.
    for (const glare::Observer& o : p->observers) EXPECT_EQ(p->receivers[k++], (Receiver{o.eye, o.view}));
    EXPECT_EQ(k, total);

    // the band position in the corner solid has no receiver
    const WallBand& east = (*p->band)[1];  // from (10, 0) to (10, 5)
    EXPECT_EQ(east.ns, 5u);
    EXPECT_TRUE(east.in_solid[4]);
    EXPECT_FALSE(east.in_solid[3]);
}

TEST(Points, DisplaySpacingsFollowTheOutlineArea) {
    // 10 x 5 m: sqrt(50/20000) = 0.05, sqrt(50/4000) = 0.112 → coarse 0.15 unless the display is coarser
    const DisplaySpacing a = display_spacing(0.02, 50.0);
    EXPECT_DOUBLE_EQ(a.display, 0.05);
    EXPECT_DOUBLE_EQ(a.coarse, 0.15);
    const DisplaySpacing b = display_spacing(0.5, 50.0);
    EXPECT_DOUBLE_EQ(b.display, 0.5);
    EXPECT_DOUBLE_EQ(b.coarse, 0.5);
    // For a huge area both limits come from the area: sqrt(2e6 / 20000) = 10 and sqrt(2e6 / 4000)
    // = 22.4.
    const DisplaySpacing c = display_spacing(0.1, 2e6);
    EXPECT_DOUBLE_EQ(c.display, 10.0);
    EXPECT_NEAR(c.coarse, std::sqrt(500.0), 1e-12);
    // A NaN request must lose against the area limit instead of spreading into the result.
    const DisplaySpacing n = display_spacing(std::nan(""), 50.0);
    EXPECT_DOUBLE_EQ(n.display, 0.05);
}

}  // namespace
}  // namespace oreth::results::points
