/*
 * Checks the glare rating from light sources to the final figure. samples turns emitters into
 * points with an area, terms reduces those an observer can see to luminance, solid angle and
 * position index, and rate combines the terms with the reflected light into a UGR value or a
 * reason for having none. space_glare is run on a whole room for the list of lights without a
 * size. The areas list runs parallel to the emitters, one optional entry each.
 */
#include "glare/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "direct/frame.h"
#include "photometry/table.h"

namespace oreth::glare::scene {
namespace {

using geom::V3;

// Nothing blocks the view here, so a missing term comes from the geometry and not from an
// obstacle.
struct Open final : room::Sight {
    bool visible(const V3&, const V3&) const noexcept override { return true; }
};

std::shared_ptr<const photometry::IntensityTable> flat_table() {
    auto t = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, 90.0, 180.0},
                                              {100.0, 100.0, 100.0});
    return std::make_shared<const photometry::IntensityTable>(std::move(t).value());
}

// A 0.6 m square facing down at `centre` whose intensity is `cd` candela in every direction.
direct::Emitter square(V3 centre, double cd) {
    direct::Emitter e;
    e.table = flat_table();
    // Dividing by the table's own sample makes the intensity cd whatever values the table holds.
    // The angle is arbitrary because the table is flat.
    e.scale = cd / e.table->sample(0.0, 45.0);
    e.shape = direct::Rect{centre, direct::Frame{}, 0.6, 0.6};
    e.id = "sq";
    return e;
}

const Observer kEye{0, V3{0, 0, 1.2}, V3{1, 0, 0}};

TEST(Glare, SingleLuminaireMatchesHandComputation) {
    const direct::Emitter e = square(V3{2, 0, 2.8}, 2000.0);
    // No area is given: the square's own 0.6 by 0.6 m is used.
    const std::vector<std::optional<double>> areas{std::nullopt};
    const auto all = samples({&e, 1}, areas);
    ASSERT_EQ(all.size(), 1u);
    const auto t = terms(Open{}, kEye, all);
    ASSERT_EQ(t.size(), 1u);
    // d = (2, 0, 1.6), D = 6.56; cos γ = 1.6/√6.56; A = 0.36 cos γ
    const double sigma = std::atan2(1.6, 2.0) * 180.0 / M_PI;
    EXPECT_NEAR(sigma, 38.6598, 1e-4);
    EXPECT_NEAR(t[0].position, 5.09124, 1e-5);
    // cos γ = 0.6247 and A = 0.2249 m², so L = 2000 / 0.2249. The solid angle below is A / D =
    // 0.2249 / 6.56.
    EXPECT_NEAR(t[0].luminance, 8893.23, 1e-2);
    EXPECT_NEAR(t[0].omega, 0.034282, 1e-6);
    const GlareObserver r = rate(kEye, t, 100.0);
    ASSERT_TRUE(r.ugr.has_value());
    EXPECT_FALSE(r.reason.has_value());
    // S = L²ω/p² is about 104600 and the background Lb is 31.83, so 8 log10(0.25 S / Lb) = 8
    // log10(821.5) = 23.317.
    EXPECT_NEAR(*r.ugr, 23.3170, 1e-4);
    EXPECT_NEAR(r.background, 100.0 / M_PI, 1e-12);
    EXPECT_EQ(r.sources, 1u);
    EXPECT_DOUBLE_EQ(r.view_deg, 0.0);
}

TEST(Glare, SourceBelowEyeLevelIsNotInView) {
    const direct::Emitter e = square(V3{2, 0, 1.0}, 2000.0);
    const std::vector<std::optional<double>> areas{std::nullopt};
    const auto t = terms(Open{}, kEye, samples({&e, 1}, areas));
    EXPECT_TRUE(t.empty());
    const GlareObserver r = rate(kEye, t, 100.0);
    EXPECT_FALSE(r.ugr.has_value());
    EXPECT_EQ(r.reason, GlareReason::NoSourceInView);
}

TEST(Glare, DarkBackgroundIsCheckedFirst) {
    const direct::Emitter e = square(V3{2, 0, 2.8}, 2000.0);
    const std::vector<std::optional<double>> areas{std::nullopt};
    const auto t = terms(Open{}, kEye, samples({&e, 1}, areas));
    ASSERT_EQ(t.size(), 1u);
    // A background of about 1e-6 still counts as dark. NaN compares false with any number, so the
    // check has to be phrased to catch it. The source count is reported all the same.
    for (double reflected : {0.0, 1e-6 * M_PI, std::nan(""), -5.0}) {
        SCOPED_TRACE(reflected);
        const GlareObserver r = rate(kEye, t, reflected);
        EXPECT_FALSE(r.ugr.has_value());
        EXPECT_EQ(r.reason, GlareReason::DarkBackground);
        EXPECT_EQ(r.sources, 1u);
    }
}

TEST(Glare, TinyRatioGivesTheLogarithmFloor) {
    const std::vector<Term> t{Term{1e-3, 1e-3, 1.0}};  // S = 1e-9: nothing in view
    EXPECT_EQ(rate(kEye, t, 100.0).reason, GlareReason::NoSourceInView);
    const std::vector<Term> small{Term{1.0, 1e-5, 1.0}};  // S = 1e-5, 0.25 S / Lb below 1e-6
    // 0.25 · 1e-5 / 31.83 is about 8e-8, which is raised to 1e-6, and 8 log10(1e-6) = -48.
    EXPECT_DOUBLE_EQ(*rate(kEye, small, 100.0).ugr, -48.0);
}

TEST(Glare, LinesAreCutIntoHalfMetrePieces) {
    direct::Emitter line;
    line.table = flat_table();
    line.scale = 1.0;
    direct::Path path;
    path.segments.push_back(direct::Segment{V3{0, 1, 2.5}, V3{3, 1, 2.5}, 3.0, direct::Frame{}});
    path.segments.push_back(direct::Segment{V3{3, 1, 2.5}, V3{3, 1.3, 2.5}, 0.3, direct::Frame{}});
    line.shape = path;
    // For a line the area is per metre of length: a 0.5 m piece gets 0.05.
    const std::vector<std::optional<double>> areas{0.1};
    const auto s = samples({&line, 1}, areas);
    // Six pieces come from the 3 m segment and one from the 0.3 m segment. Cutting restarts at
    // each segment, a piece's point is its middle and its weight is its length.
    ASSERT_EQ(s.size(), 7u);
    EXPECT_DOUBLE_EQ(s[0].point.x, 0.25);
    EXPECT_DOUBLE_EQ(s[0].weight, 0.5);
    EXPECT_DOUBLE_EQ(s[0].area, 0.05);
    EXPECT_DOUBLE_EQ(s[6].point.y, 1.15);
    EXPECT_DOUBLE_EQ(s[6].weight, 0.3);
    EXPECT_TRUE(s[6].sized);
}

direct::Emitter point_light(std::string id, double scale) {
    direct::Emitter e;
    e.table = flat_table();
    e.scale = scale;
    e.id = std::move(id);
    e.shape = direct::Point{V3{1, 1, 2.5}, direct::Frame{}};
    return e;
}

TEST(Glare, LightsWithoutSizeListsUnsizedPointsAndLinesThatGiveLight) {
    std::vector<direct::Emitter> em;
    em.push_back(point_light("p", 1.0));
    em.push_back(point_light("dark", 0.0));
    em.push_back(point_light("sized", 1.0));
    em.push_back(square(V3{2, 2, 2.5}, 100.0));
    // "dark" gives no light, "sized" has an area and the square has its own, which leaves "p" to
    // be listed.
    const std::vector<std::optional<double>> areas{std::nullopt, std::nullopt, 0.01, std::nullopt};
    const room::Room room;
    const GlareResult g = space_glare(room, em, areas, {}, {});
    ASSERT_EQ(g.lights_without_size.size(), 1u);
    EXPECT_EQ(g.lights_without_size[0], "p");
    EXPECT_FALSE(g.ugr.has_value());
    EXPECT_DOUBLE_EQ(g.eye_height_mm, 1200.0);
}

TEST(Glare, UnsizedPointUsesTheFloorArea) {
    direct::Emitter point;
    point.table = flat_table();
    point.scale = 1000.0 / point.table->sample(0.0, 0.0);
    point.shape = direct::Point{V3{2, 0, 2.8}, direct::Frame{}};
    const std::vector<std::optional<double>> areas{std::nullopt};
    const auto t = terms(Open{}, kEye, samples({&point, 1}, areas));
    ASSERT_EQ(t.size(), 1u);
    // The fallback area of 0.005 m² is used as it is, not reduced by cos γ as the square's is:
    // 1000 / 0.005 = 200000.
    EXPECT_NEAR(t[0].luminance, 1000.0 / 0.005, 1e-6);
    EXPECT_NEAR(t[0].omega, 0.005 / 6.56, 1e-12);
}

}  // namespace
}  // namespace oreth::glare::scene
