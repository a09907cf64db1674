/*
 * Checks the conversion of a whole request into a model: which inputs are refused and in what
 * order, which limits are still accepted, how millimetres become metres, and how coves, notes and
 * overlapping items are resolved. Tests take the shared office, apply a small change and build the
 * model; the cove tests also call the pocket search directly with rings in metres. The order of
 * checks and the order of notes are both part of the expected behaviour, so moving a step can
 * break tests even if each result is right by itself.
 */
#include "space/model.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <limits>

#include <gtest/gtest.h>

#include "base/format.h"
#include "room/ring.h"
#include "space/cove.h"
#include "support/room_builders.h"
#include "support/space_requests.h"

namespace oreth::space {
namespace {

using test::office;
using test::rect_mm;

using Change = std::function<void(SpaceRequest&)>;

// Without openings the false ceiling covers the whole room, so the soffit limits the height
// everywhere.
DropDto drop_mm(double mm, std::vector<std::vector<PointMm>> openings = {}) {
    DropDto d;
    d.mm = mm;
    d.openings = std::move(openings);
    return d;
}

TEST(FromRequest, AcceptsThePlainOffice) {
    auto m = SpaceModel::from_request(office());
    ASSERT_TRUE(m.ok()) << m.error().field << ": " << m.error().message;
    EXPECT_EQ(m->settings.work_plane, 0.8);
    EXPECT_EQ(m->settings.border, 0.0);
    EXPECT_EQ(m->room.ceiling, 3.0);
    EXPECT_EQ(m->room.soffit, 3.0);
    EXPECT_EQ(m->reflectance.per_wall.size(), 4u);
    // The plain office has no lights, so the emitters, notes and power seen in later tests come
    // from what those tests add.
    EXPECT_TRUE(m->emitters.empty());
    EXPECT_TRUE(m->notes.empty());
    EXPECT_EQ(m->installed_w, 0.0);
}

// Each row sets one or more faults; the first in the fixed order of checks must win.
TEST(FromRequest, StopsAtTheFirstFaultInTheFixedOrder) {
    // An empty message means that the wording is not compared, while the kind and field still are.
    struct Case {
        const char* what;
        Change change;
        InputErrorKind::Tag kind;
        const char* field;
        const char* message;
    };
    const auto R = InputErrorKind::Range;
    const auto G = InputErrorKind::Geometry;
    const auto N = InputErrorKind::NotFound;
    // Several rows sit right at a limit. A drop of 2200 mm puts the soffit at 3000 - 2200 = 800
    // mm, exactly on the work plane, and is refused, so the soffit has to stay above it.
    const std::vector<Case> cases = {
        {"outline before height",
         [](SpaceRequest& r) {
             // Both the outline and the height are wrong here. The outline must be reported, which
             // fixes the order of the two checks.
             r.outline = {{0, 0}, {1000, 0}};
             r.ceiling_height_mm = 100;
         },
         G, "outline", "2 points (at least 3)"},
        {"height", [](SpaceRequest& r) { r.ceiling_height_mm = 499.9; }, R, "ceilingHeightMm", "499.9 (must be 500\u2013100000)"},
        {"ceiling reflectance before walls",
         [](SpaceRequest& r) {
             // The ceiling and wall values are both out of range, and the ceiling is the first to
             // be checked.
             r.reflectance.ceiling = -0.1;
             r.reflectance.walls = 0.951;
         },
         R, "reflectance.ceiling", "-0.1 (must be 0 \u2264 \u03c1 \u2264 0.95)"},
        {"walls reflectance", [](SpaceRequest& r) { r.reflectance.walls = 0.951; }, R, "reflectance.walls",
         "0.951 (must be 0 \u2264 \u03c1 \u2264 0.95)"},
        {"work plane against the recomputed ceiling",
         [](SpaceRequest& r) {
             // The upper limit is taken from the ceiling in metres and turned back into
             // millimetres, so 1001 appears as 1001.0000000000001. Comparing with the raw input
             // would change the message.
             r.ceiling_height_mm = 1001;
             r.settings.work_plane_mm = 1002;
         },
         R, "settings.workPlaneMm", "1002 (must be 0\u20131001.0000000000001)"},
        {"maintenance factor", [](SpaceRequest& r) { r.settings.maintenance_factor = 0; }, R, "settings.maintenanceFactor",
         "0 (must be 0 < MF \u2264 1)"},
        {"maintenance factors",
         [](SpaceRequest& r) { r.settings.maintenance = MaintenanceDto{0.9, 1.5, 0.9, 0.9}; }, R,
         "settings.maintenance.lsf", "1.5 (must be 0 < x \u2264 1)"},
        {"maintenance product",
         [](SpaceRequest& r) {
             // The factors multiply to 0.9⁴ ≈ 0.6561, so a stated total of 0.65 is about 0.006
             // off. Both ways of giving the factor may be used together, but they must agree.
             r.settings.maintenance_factor = 0.65;
             r.settings.maintenance = MaintenanceDto{0.9, 0.9, 0.9, 0.9};
         },
         R, "settings.maintenanceFactor", "0.65 differs from LLMF\u00b7LSF\u00b7LMF\u00b7RSMF = 0.6561000000000001"},
        {"grid", [](SpaceRequest& r) { r.settings.grid_mm = 5; }, R, "settings.gridMm", "5 (must be 10\u201310000)"},
        {"display", [](SpaceRequest& r) { r.settings.display_mm = 2001; }, R, "settings.displayMm", "2001 (must be 20\u20132000)"},
        {"patch", [](SpaceRequest& r) { r.settings.patch_mm = 99; }, R, "settings.patchMm", "99 (must be 100\u20135000)"},
        {"border", [](SpaceRequest& r) { r.settings.border_mm = -1; }, R, "settings.borderMm", "-1 (must be 0\u201310000)"},
        {"wall band top", [](SpaceRequest& r) { r.settings.wall_band = WallBandDto{1000, 1000.5}; }, R,
         "settings.wallBand.topMm", "1000.5 (must be 1001\u20133000)"},
        {"tolerance", [](SpaceRequest& r) { r.settings.tolerance = 0; }, R, "settings.tolerance", "0 (must be > 0)"},
        {"iterations", [](SpaceRequest& r) { r.settings.max_iterations = 10001; }, R, "settings.maxIterations",
         "10001 (at most 10000)"},
        {"drop depth", [](SpaceRequest& r) { r.ceiling_drop = drop_mm(3000); }, R, "ceilingDrop.mm", "3000 (must be 1\u20132999)"},
        {"drop to the work plane", [](SpaceRequest& r) { r.ceiling_drop = drop_mm(2200); }, R, "ceilingDrop.mm",
         "the false ceiling comes down to the work plane"},
        {"opening polygon", [](SpaceRequest& r) { r.ceiling_drop = drop_mm(400, {{{0, 0}, {1000, 0}}}); }, G,
         "ceilingDrop.openings[0]", "2 points (at least 3)"},
        {"opening outside",
         [](SpaceRequest& r) { r.ceiling_drop = drop_mm(400, {rect_mm(5000, 1000, 6002, 2000)}); }, G,
         "ceilingDrop.openings[0]", "the opening runs outside the space outline"},
        {"openings overlapping",
         [](SpaceRequest& r) {
             // The two squares share the area from 1500 to 2000 mm in both directions. The later
             // opening is named, since it is compared with those before it.
             r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 2000, 2000), rect_mm(1500, 1500, 2500, 2500)});
         },
         G, "ceilingDrop.openings[1]", "overlaps another ceiling opening"},
        {"opening inside another",
         [](SpaceRequest& r) {
             // No edges cross when one opening lies wholly inside the other, so a test for
             // crossing edges alone would let this through.
             r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 3000, 3000), rect_mm(1500, 1500, 2500, 2500)});
         },
         G, "ceilingDrop.openings[1]", "overlaps another ceiling opening"},
        {"cove without pocket",
         [](SpaceRequest& r) {
             // The cove follows an edge of the opening, which makes a pocket necessary. The error
             // points to the missing pocket and names the light in its text.
             r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 3000, 3000)});
             r.lights.push_back(test::cove_mm({{1000, 1000}, {3000, 1000}}, 2700));
         },
         N, "covePocket", "lights[0] is a cove along a ceiling opening; give its pocket"},
        {"pocket depth before apertures",
         [](SpaceRequest& r) {
             // The pocket depth and the aperture's edge 9 are both wrong. The pocket is reported,
             // so apertures must be checked after it.
             r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 3000, 3000)});
             r.cove_pocket = CovePocketDto{100, 10};
             r.lights.push_back(test::cove_mm({{1000, 1000}, {3000, 1000}}, 2700));
             r.apertures.push_back(ApertureDto{9, 0, 1000, 0, 2000});
         },
         R, "covePocket.depthMm", "10 (must be 25\u20132000)"},
        {"aperture clamped, the next one too long",
         [](SpaceRequest& r) {
             // Wall 0 is now 4000 mm long and a 1 mm excess is tolerated. The first aperture ends
             // at 4000.5 and is accepted, while the second starts at 4001.5, beyond 4001, and is
             // refused under index 1.
             r.outline = rect_mm(0, 0, 4000, 3000);
             r.apertures.push_back(ApertureDto{0, 1000, 4000.5, 0, 2000});
             r.apertures.push_back(ApertureDto{0, 4001.5, 4002.5, 0, 2000});
         },
         R, "apertures[1].fromMm", "4001.5 (must be 0\u20134001)"},
        {"apertures before per-wall values",
         [](SpaceRequest& r) {
             // Edges count from 0, so 4 is one past the last of four walls. The list with a single
             // wall value is wrong too, but it is checked later.
             r.apertures.push_back(ApertureDto{4, 0, 1000, 0, 2000});
             r.reflectance.per_wall = std::vector<std::optional<double>>{0.5};
         },
         N, "apertures[0].edge", "4 (the outline has 4 edges)"},
        {"per-wall count", [](SpaceRequest& r) { r.reflectance.per_wall = std::vector<std::optional<double>>{0.5, {}, 0.5}; },
         R, "reflectance.perWall", "3 values for 4 walls"},
        {"per-wall value",
         [](SpaceRequest& r) { r.reflectance.per_wall = std::vector<std::optional<double>>{0.5, {}, 0.96, 0.5}; }, R,
         "reflectance.perWall[2]", "0.96 (must be 0 \u2264 \u03c1 \u2264 0.95)"},
        {"item reflectance",
         [](SpaceRequest& r) {
             // The shared furniture value of 0.5 is valid; the item's own value has to be checked
             // separately and is reported under the item.
             r.furniture = FurnitureDto{0.5, {test::box_mm(1000, 1000, 500, 500, 700)}};
             r.furniture->items[0].reflectance = 0.96;
         },
         R, "furniture.items[0].reflectance", "0.96 (must be 0 \u2264 \u03c1 \u2264 0.95)"},
        {"furniture position beyond the bound",
         [](SpaceRequest& r) { r.furniture = FurnitureDto{0.5, {test::box_mm(1e300, 1000, 500, 500, 700)}}; }, R,
         "furniture.items[0].position", "coordinates must be finite and within \u00b11e8 mm"},
        {"obstacle coordinate",
         [](SpaceRequest& r) {
             // The second corner, at 1e9 mm, is finite but beyond the limit of 1e8, so a check for
             // finite values would not be enough.
             r.obstacles.push_back(test::obstacle_mm({{0, 0}, {1e9, 0}, {0, 1000}}));
         },
         R, "obstacles[0].outline[1]", "coordinates must be finite and within \u00b11e8 mm"},
        {"fixed item reflectance before the wall band",
         [](SpaceRequest& r) {
             // The false ceiling puts the soffit at 2600 mm, which makes the band top of 2700 a
             // second fault. The item's reflectance must be reported before it.
             r.ceiling_drop = drop_mm(400);
             r.settings.wall_band = WallBandDto{1000, 2700};
             r.fixed_items.push_back(test::fixed_mm(rect_mm(0, 0, 1000, 600), 900));
             r.fixed_items[0].reflectance = 0.96;
         },
         R, "fixedItems[0].reflectance", "0.96 (must be 0\u20130.95)"},
        {"room build before the wall band",
         [](SpaceRequest& r) {
             // The box of 2800 mm rises above the soffit at 2600, so the room itself cannot be
             // built. This comes before the band's check against the soffit, although the band is
             // wrong as well.
             r.ceiling_drop = drop_mm(400);
             r.settings.wall_band = WallBandDto{1000, 2700};
             r.furniture = FurnitureDto{0.5, {test::box_mm(1000, 1000, 500, 500, 2800)}};
         },
         G, "furniture.items[0]", ""},
        {"wall band above the soffit",
         [](SpaceRequest& r) {
             // The band passes the earlier range check, which goes up to the ceiling at 3000. It
             // fails later against the soffit, so the band is tested twice with different limits.
             r.ceiling_drop = drop_mm(400);
             r.settings.wall_band = WallBandDto{1000, 2700};
         },
         R, "settings.wallBand.topMm", "2700 mm is above the soffit"},
        {"point outside", [](SpaceRequest& r) { r.points.push_back(PointDto{6500, 1000, 800}); }, G, "points[0]",
         "outside the space"},
        {"point above the soffit",
         [](SpaceRequest& r) {
             // The first point is under the opening and may go up to 3000 mm, so 2900 passes. The
             // second is under the false ceiling, where 2600 is the limit; index 1 in the field
             // shows that the first was accepted.
             r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 3000, 3000)});
             r.points.push_back(PointDto{2000, 2000, 2900});
             r.points.push_back(PointDto{4000, 2000, 2700});
         },
         R, "points[1].z", "2700 (must be 0\u20132600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a new office, so changes do not add up from row to row.
        SpaceRequest r = office();
        c.change(r);
        auto m = SpaceModel::from_request(r);
        ASSERT_FALSE(m.ok());
        EXPECT_EQ(m.error().kind.tag(), c.kind);
        EXPECT_EQ(m.error().field, c.field);
        if (*c.message != '\0') {
            EXPECT_EQ(m.error().message, c.message);
        }
    }
}

TEST(FromRequest, AcceptsTheEdgesOfEachRange) {
    const std::vector<std::pair<const char*, Change>> cases = {
        {"height 500", [](SpaceRequest& r) {
             // The work plane moves to the floor because the office's 800 mm would lie above a
             // ceiling of 500 mm.
             r.ceiling_height_mm = 500;
             r.settings.work_plane_mm = 0;
         }},
        {"height 100000", [](SpaceRequest& r) { r.ceiling_height_mm = 100000; }},
        {"reflectance 0.95 and -0", [](SpaceRequest& r) {
             // Negative zero compares equal to zero, so it must pass the lower limit; a test of
             // the sign bit would refuse it.
             r.reflectance.walls = 0.95;
             r.reflectance.floor = -0.0;
         }},
        {"maintenance product within 1e-6", [](SpaceRequest& r) {
             // In floating point the product is 0.6561000000000001, not 0.6561. An exact
             // comparison would refuse this, hence the small tolerance.
             r.settings.maintenance_factor = 0.6561;
             r.settings.maintenance = MaintenanceDto{0.9, 0.9, 0.9, 0.9};
         }},
        {"iterations 10000", [](SpaceRequest& r) { r.settings.max_iterations = 10000; }},
        {"iterations 0", [](SpaceRequest& r) { r.settings.max_iterations = 0; }},
        {"band of 1 mm", [](SpaceRequest& r) { r.settings.wall_band = WallBandDto{1000, 1001}; }},
        {"band to the soffit", [](SpaceRequest& r) {
             // The band ends exactly at the soffit of 3000 - 400 = 2600 mm, so equality has to be
             // accepted.
             r.ceiling_drop = drop_mm(400);
             r.settings.wall_band = WallBandDto{1000, 2600};
         }},
        {"point under an opening up to the ceiling", [](SpaceRequest& r) {
             // Under the opening a point may lie at the ceiling itself, 400 mm above the soffit
             // around it.
             r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 3000, 3000)});
             r.points.push_back(PointDto{2000, 2000, 3000});
         }},
        {"opening touching the outline", [](SpaceRequest& r) {
             // The openings share edges with the outline and stand 500 mm apart. Touching the
             // outline is no overrun, so the inside test has to include the boundary.
             r.ceiling_drop = drop_mm(400, {rect_mm(0, 0, 1000, 1000), rect_mm(1500, 0, 2000, 1000)});
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        SpaceRequest r = office();
        change(r);
        auto m = SpaceModel::from_request(r);
        EXPECT_TRUE(m.ok()) << m.error().field << ": " << m.error().message;
    }
}

TEST(FromRequest, ConvertsSettingsAndReflectancesToMetres) {
    SpaceRequest r = office();
    r.settings.grid_mm = 250;
    r.settings.display_mm = 100;
    r.settings.patch_mm = 500;
    r.settings.border_mm = 500;
    r.settings.wall_band = WallBandDto{500, 2000};
    r.settings.interreflections = false;
    r.settings.glare = true;
    // An empty entry means that the wall has no value of its own. It stays empty in the model, as
    // the second wall shows, instead of being filled in with the general value.
    r.reflectance.per_wall = std::vector<std::optional<double>>{0.3, {}, {}, 0.4};
    r.furniture = FurnitureDto{0.45, {test::box_mm(1000, 1000, 500, 500, 700), test::box_mm(3000, 1000, 500, 500, 700)}};
    // Only the second item has its own reflectance, so the resolved list is 0.45 from the shared
    // value, then 0.25, in the order of the items.
    r.furniture->items[1].reflectance = 0.25;
    r.points.push_back(PointDto{1000, 2000, 800});
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().message;
    EXPECT_EQ(m->settings.grid, 0.25);
    EXPECT_EQ(m->settings.display, 0.1);
    EXPECT_EQ(m->settings.patch, 0.5);
    EXPECT_EQ(m->settings.border, 0.5);
    ASSERT_TRUE(m->settings.wall_band.has_value());
    EXPECT_EQ(m->settings.wall_band->second, 2.0);
    EXPECT_FALSE(m->settings.interreflections);
    EXPECT_TRUE(m->settings.glare);
    EXPECT_EQ(m->reflectance.per_wall[0], 0.3);
    EXPECT_FALSE(m->reflectance.per_wall[1].has_value());
    EXPECT_EQ(m->reflectance.furniture, 0.45);
    EXPECT_EQ(m->reflectance.furniture_items, (std::vector<double>{0.45, 0.25}));
    ASSERT_EQ(m->points.size(), 1u);
    EXPECT_EQ(m->points[0], (geom::V3{1.0, 2.0, 0.8}));
}

// Cove pockets: a ceiling at 3000 mm with a 400 mm false ceiling and a 2 m x 2 m raised opening.
SpaceRequest cove_office(std::vector<PointMm> path, double mounting_mm, double drop_mm_value = 100, bool closed = false) {
    // The soffit lies at 2600 mm and the pocket is 200 mm deep. The drop_mm_value argument is the
    // wanted lip, so a test can ask for more than the pocket can hold.
    SpaceRequest r = office();
    r.ceiling_drop = drop_mm(400, {rect_mm(1000, 1000, 3000, 3000)});
    r.cove_pocket = CovePocketDto{drop_mm_value, 200};
    r.lights.push_back(test::cove_mm(std::move(path), mounting_mm, closed));
    return r;
}

TEST(Coves, FollowAnOpeningWithinSixCentimetres) {
    // The path runs at y = 1050 mm, 50 mm from the opening's edge at 1000, and still counts as
    // following it. The later path at 1070 is 70 mm away and is treated as a bare strip, with a
    // note instead of an error.
    auto near = cove::coves(cove_office({{1500, 1050}, {2500, 1050}}, 2700), {room::Ring::make(test::rect(1, 1, 3, 3))}, 3.0, 0.4);
    ASSERT_TRUE(near.ok());
    ASSERT_EQ(near->pockets.size(), 1u);
    // pocket_of leads from a light's index to its pocket's index, which is how the two lists stay
    // connected.
    EXPECT_EQ(near->pocket_of[0], 0u);
    EXPECT_EQ(near->pockets[0].name, "lights[0]");
    EXPECT_EQ(near->pockets[0].depth, 0.2);
    EXPECT_TRUE(near->notes.empty());

    auto m = SpaceModel::from_request(cove_office({{1500, 1070}, {2500, 1070}}, 2700));
    ASSERT_TRUE(m.ok()) << m.error().message;
    EXPECT_EQ(m->notes, (std::vector<std::string>{
                            "lights[0]: the cove follows no raised ceiling opening; computed as a bare strip"}));
}

TEST(Coves, RaiseTheFaceOntoThePocketFloorAndCutTheLip) {
    // Mounting at 2600 mm leaves no space above the soffit. The board needs 12 mm, so its base
    // goes to 2612, and with the face 3 mm above the base it ends at 2615, a rise of 15 mm.
    auto raised = cove::coves(cove_office({{1000, 1000}, {3000, 1000}}, 2600), {room::Ring::make(test::rect(1, 1, 3, 3))}, 3.0, 0.4);
    ASSERT_TRUE(raised.ok());
    EXPECT_EQ(raised->notes, (std::vector<std::string>{
                                 "lights[0]: strip face raised 15 mm onto the pocket floor (mounting 2600 mm meets the "
                                 "2600 mm soffit; the board needs 12 mm)"}));
    // The comparison is exact, so the expected value is written as the same subtraction and
    // addition rather than as 2.612.
    EXPECT_EQ(raised->pockets[0].base, 3.0 - 0.4 + 0.012);

    // A lip of 500 mm would pass the ceiling. It may reach 3000 - 30 = 2970 mm at most, and the
    // base is at 2800 - 3 = 2797, which leaves the 173 mm of the note.
    auto cut = cove::coves(cove_office({{1000, 1000}, {3000, 1000}}, 2800, 500), {room::Ring::make(test::rect(1, 1, 3, 3))}, 3.0, 0.4);
    ASSERT_TRUE(cut.ok());
    ASSERT_EQ(cut->notes.size(), 1u);
    EXPECT_EQ(cut->notes[0], "lights[0]: lip cut to 173 mm to leave a 30 mm slot");
    // The stored lip is the height of its upper edge above the floor, while the note gives its
    // size measured from the base.
    EXPECT_EQ(cut->pockets[0].lip, 3.0 - 0.03);

    // At 2990 mm the base would be at 2987, already above the 2970 mm where the lip must end, so
    // cutting the lip cannot help and the light is refused.
    auto none = SpaceModel::from_request(cove_office({{1000, 1000}, {3000, 1000}}, 2990));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind.tag(), InputErrorKind::Geometry);
    EXPECT_EQ(none.error().field, "lights[0].mountingHeightMm");
    EXPECT_EQ(none.error().message, "no room for the strip in the cove pocket");
}

TEST(Coves, ClosedPathsTakeTheWholeRingAndReversedPathsSwap) {
    const std::vector<room::Ring> rings{room::Ring::make(test::rect(1, 1, 3, 3))};
    auto closed = cove::coves(cove_office({{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}}, 2700, 100, true), rings,
                              3.0, 0.4);
    ASSERT_TRUE(closed.ok());
    // No stretch means that the pocket runs round the whole ring, which is the case for a closed
    // path.
    EXPECT_FALSE(closed->pockets[0].stretch.has_value());

    auto along = cove::coves(cove_office({{1500, 1000}, {2500, 1000}}, 2700), rings, 3.0, 0.4);
    ASSERT_TRUE(along.ok());
    // The edge runs from x = 1 to 3 m and the cove from 1.5 to 2.5, so 0.5 m stays free at either
    // end and the stretch is 0.5 to 1.5.
    EXPECT_EQ(along->pockets[0].stretch, (room::Stretch{0.5, 1.5}));
    auto against = cove::coves(cove_office({{2500, 1000}, {1500, 1000}}, 2700), rings, 3.0, 0.4);
    ASSERT_TRUE(against.ok());
    // Drawing the path backwards gives the same stretch, lower end first. Without the swap the
    // range would be reversed.
    EXPECT_EQ(against->pockets[0].stretch, (room::Stretch{0.5, 1.5}));
}

// A cove's height comes from its pocket's strip alone, so a mounting height that is not a
// number must stop the request here rather than reach the room's faces.
TEST(Coves, RejectANonFiniteMountingHeight) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Every comparison with NaN is false, so a check that looks for values below or above the
    // range would let it pass; it has to ask whether the value lies inside.
    for (const double m : {nan, -inf, inf}) {
        SCOPED_TRACE(m);
        auto r = SpaceModel::from_request(cove_office({{1500, 1000}, {2500, 1000}}, m));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind.tag(), InputErrorKind::Range);
        EXPECT_EQ(r.error().field, "lights[0].mountingHeightMm");
        EXPECT_EQ(r.error().message, base::num(m) + " (must be 0\u20133000)");
    }
}

TEST(Coves, PassOverLightsThatAreNoUsableCoves) {
    // Three lights that get no pocket: a path with a single point, a path with a coordinate that
    // is not a number, and a good path whose cove flag is off.
    SpaceRequest r = cove_office({{1000, 1000}}, 2700);
    r.lights.push_back(test::cove_mm({{1000, 1000}, {std::numeric_limits<double>::quiet_NaN(), 1000}}, 2700));
    r.lights.push_back(test::cove_mm({{1000, 1000}, {3000, 1000}}, 2700));
    r.lights.back().cove = false;
    auto c = cove::coves(r, {room::Ring::make(test::rect(1, 1, 3, 3))}, 3.0, 0.4);
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c->pockets.empty());
    // There is an entry for each light even when none has a pocket, so the light's index can be
    // used without a search.
    EXPECT_EQ(c->pocket_of.size(), 3u);
    EXPECT_TRUE(c->notes.empty());
}

TEST(FromRequest, GathersNotesCovesFirstThenObstaclesThenFixedItems) {
    // The items are added in the reverse of the expected order: fixed item, obstacle, cove. The
    // order of the notes must therefore come from the model's own steps, not from this test.
    SpaceRequest r = office();
    r.fixed_items.push_back(test::fixed_mm(rect_mm(7000, 0, 8000, 600), 900, "shelf"));
    r.obstacles.push_back(test::obstacle_mm(rect_mm(7000, 0, 8000, 600), "column"));
    // The office has no opening here, so the cove becomes a bare strip and no pocket is asked for.
    r.lights.push_back(test::cove_mm({{1000, 1000}, {3000, 1000}}, 2700));
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().message;
    EXPECT_EQ(m->notes, (std::vector<std::string>{
                            "lights[0]: the cove follows no raised ceiling opening; computed as a bare strip",
                            "column: lies outside the space; left out",
                            "shelf: outside the space; left out",
                        }));
}

TEST(FromRequest, PutsLightNotesAfterTheRoomNotesAndScaleNotesLast) {
    // The test data directory comes from a macro set by the build, so the test does not depend on
    // the working directory.
    std::ifstream in(std::string(ORETH_TEST_DATA) + "/ies/rotational_2002.ies");
    std::stringstream text;
    text << in.rdbuf();
    LightDto lamp;
    lamp.id = "down";
    // The lamp stands inside the column below, which covers 2000 to 2500 by 1000 to 1500 mm, and
    // so gets the note about blocked light.
    lamp.position = PointMm{2250, 1250};
    lamp.mounting_height_mm = 2500;
    lamp.dimming = 1.0;
    // A value far from the file's own output is needed to get the scale note.
    lamp.lumens = 100000;
    lamp.photometry.value = PhotometryDto::File{photometry::FileFormat::Ies, text.str()};

    SpaceRequest r = office();
    r.lights.push_back(test::cove_mm({{1000, 1000}, {3000, 1000}}, 2700));
    r.lights.push_back(lamp);
    r.obstacles.push_back(test::obstacle_mm(rect_mm(2000, 1000, 2500, 1500), "column"));
    r.obstacles.push_back(test::obstacle_mm(rect_mm(7000, 0, 8000, 600), "outside"));
    r.fixed_items.push_back(test::fixed_mm(rect_mm(7000, 0, 8000, 600), 900, "shelf"));
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().field << ": " << m.error().message;
    ASSERT_EQ(m->reports.size(), 2u);
    ASSERT_TRUE(m->reports[1].file_lumens.has_value());
    // The file's lumens are read from the report, so the expected text follows the test file if it
    // changes.
    const std::string scale = "lights[1]: 100000 lm scale the measured file's distribution (the file itself gives " +
                              base::fixed(*m->reports[1].file_lumens, 0) + " lm)";
    // Notes on the room come first, in the order coves, obstacles, fixed items; then follow the
    // notes on placing the lights, and the scale notes are last.
    EXPECT_EQ(m->notes, (std::vector<std::string>{
                            "lights[0]: the cove follows no raised ceiling opening; computed as a bare strip",
                            "outside: lies outside the space; left out",
                            "shelf: outside the space; left out",
                            "lights[1]: stands inside a pillar or an inner room; its light is blocked",
                            scale,
                        }));
    // A blocked light gets a note but keeps its emitter, so emitters still match the request's
    // lights by index.
    EXPECT_EQ(m->emitters.size(), 2u);
    // Neither the cove nor the lamp states its watts, and both are counted, so the installed power
    // can be recognised as incomplete.
    EXPECT_EQ(m->lights_without_watts, 2u);
}

TEST(FromRequest, ExcludesEachBoxOnceWhetherASolidOrAFixedItemTakesIt) {
    SpaceRequest r = office();
    // The first box overlaps both the obstacle and the first fixed item, the second box overlaps
    // the second fixed item, and the third stands free. The first is the case in which a box could
    // be excluded twice.
    r.furniture = FurnitureDto{0.5, {test::box_mm(1000, 1000, 1000, 1000, 700), test::box_mm(4000, 1000, 1000, 1000, 700),
                                     test::box_mm(2500, 3000, 400, 400, 700)}};
    r.obstacles.push_back(test::obstacle_mm(rect_mm(500, 500, 1500, 1500)));
    r.fixed_items.push_back(test::fixed_mm(rect_mm(500, 500, 1500, 1500), 1000));
    r.fixed_items.push_back(test::fixed_mm(rect_mm(3500, 500, 4500, 1500), 1000));
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().message;
    EXPECT_EQ(m->room.solids.size(), 1u);
    // Two fixed items are requested but one reflectance remains, so this list follows the items
    // kept in the room and must not be indexed by the request's positions.
    EXPECT_EQ(m->reflectance.fixed_items.size(), 1u);
}

}  // namespace
}  // namespace oreth::space
