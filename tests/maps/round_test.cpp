/*
 * Checks how finished maps are prepared for output, first the rounding and then the JSON text.
 * Rounding works on a filled sample whose figures sit on or close to the half of a step, so a
 * wrong number of decimals or a wrong direction shows at once. Serialization is tested on a
 * separate set of already short figures and compared as one whole string, which fixes key order,
 * number format and the treatment of absent values.
 */
#include "maps/round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/writer.h"
#include "maps/types.h"

namespace oreth::maps {
namespace {

// The figures are picked for their last digits and do not describe a consistent surface; the
// maximum below is even smaller than the minimum. Each one tests its own field's rounding.
Maps sample_maps() {
    Maps m;
    m.texel_mm = 50.000049;
    m.maintenance_factor = 0.8123456789;
    m.texels = 2;
    SurfaceMap s;
    s.face = 3;
    s.kind = "wall";
    s.wall = 1;
    s.reflectance = 0.5;
    s.origin = {1000.00005, 0.123449, -2.00004};
    s.u = {0.1234567891, 0.0, 0.0};
    s.v = {0.0, 0.0, 1.0};
    s.normal = {0.0, -1.0, 0.0};
    s.outline = {{0.0, 0.0}, {4000.005, 0.0}, {4000.005, 2500.0049}};
    s.holes = {{{1.115, 2.0}}};
    s.corner = {0.00005, 1.00004};
    s.texel = {25.00005, 24.99994};
    s.nu = 2;
    s.nv = 1;
    // One ordinary value and one not-a-number, to show that rounding leaves the latter as it is.
    s.initial = {12.345, NAN};
    s.maintained = {9.875, -0.005};
    // The last member is left empty here and set in the next line, so both states of the optional
    // figure pass through rounding.
    s.stats.initial = results::Stats{1, 12.345, 12.345, 12.345, 1.00005, std::nullopt};
    s.stats.maintained = results::Stats{1, 9.876, 9.875, 9.8749, 0.99994, 0.5};
    m.surfaces.push_back(s);
    LensInfo l;
    l.id = "L1";
    l.kind = "rect";
    // The round brackets matter: they make two entries of 100.005, while braces would make a list
    // holding 2 and 100.005.
    l.cd = std::vector<double>(2, 100.005);
    l.lumens = 3999.995;
    l.peak_cd = 412.3449;
    l.axis = {0.0, 0.1234567891, -1.0};
    m.lights.push_back(l);
    return m;
}

TEST(MapsRounded, RoundsEachFigureToItsStep) {
    const Maps r = sample_maps().rounded();
    // Lengths of texels, corners and origins keep four decimals, so 50.000049 drops to 50.
    // Outlines, holes, illuminances and light figures keep two.
    EXPECT_EQ(r.texel_mm, 50.0);
    // The maintenance factor, like the direction vectors further down, must come through with all
    // its digits.
    EXPECT_EQ(r.maintenance_factor, 0.8123456789);
    const SurfaceMap& s = r.surfaces[0];
    EXPECT_EQ(s.origin.x, 1000.0001);
    EXPECT_EQ(s.origin.y, 0.1234);
    EXPECT_EQ(s.origin.z, -2.0);
    EXPECT_EQ(s.u.x, 0.1234567891);
    EXPECT_EQ(s.outline[1].x, 4000.01);
    EXPECT_EQ(s.outline[2].y, 2500.0);
    EXPECT_EQ(s.holes[0][0].x, 1.12);
    EXPECT_EQ(s.corner.x, 0.0001);
    EXPECT_EQ(s.corner.y, 1.0);
    EXPECT_EQ(s.texel.x, 25.0001);
    EXPECT_EQ(s.texel.y, 24.9999);
    EXPECT_EQ(s.initial[0], 12.35);
    // Not-a-number never equals itself, so it needs isnan in place of a comparison.
    EXPECT_TRUE(std::isnan(s.initial[1]));
    EXPECT_EQ(s.maintained[0], 9.88);
    // Halves move away from zero on the negative side too: -0.005 becomes -0.01, not 0.
    EXPECT_EQ(s.maintained[1], -0.01);
    EXPECT_EQ(s.stats.initial.avg, 12.35);
    // The uniformity ratios keep four decimals where the illuminances beside them keep two, so
    // 1.00005 becomes 1.0001.
    EXPECT_EQ(s.stats.initial.u0, 1.0001);
    EXPECT_FALSE(s.stats.initial.ud);
    // 9.8749 lies just under the half and goes down to 9.87, while 9.875 in the maintained values
    // above goes up to 9.88.
    EXPECT_EQ(s.stats.maintained.max, 9.87);
    EXPECT_EQ(s.stats.maintained.u0, 0.9999);
    EXPECT_EQ(s.nu, 2u);
    const LensInfo& l = r.lights[0];
    EXPECT_EQ(l.lumens, 4000.0);
    EXPECT_EQ(l.peak_cd, 412.34);
    EXPECT_EQ(l.cd[0], 100.01);
    EXPECT_EQ(l.axis.y, 0.1234567891);
    // The sample never sets this step, so the check covers its default surviving the copy.
    EXPECT_EQ(l.gamma_step_deg, 2.5);
}

TEST(MapsJson, WritesKeysInOrderAndLeavesOutAbsentIndices) {
    Maps m;
    m.texel_mm = 50.0;
    m.maintenance_factor = 0.8;
    m.texels = 2;
    SurfaceMap s;
    // The floor belongs to no wall, so its wall index stays unset and the key must be missing from
    // the output instead of being null.
    s.face = 0;
    s.kind = "floor";
    s.reflectance = 0.2;
    s.origin = {0.0, 0.0, 0.0};
    s.u = {1.0, 0.0, 0.0};
    s.v = {0.0, 1.0, 0.0};
    s.normal = {0.0, 0.0, 1.0};
    s.outline = {{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}};
    s.corner = {0.0, 0.0};
    s.texel = {50.0, 50.0};
    s.nu = 2;
    s.nv = 1;
    s.initial = {1.5, NAN};
    s.maintained = {1.2, NAN};
    s.stats.initial = results::Stats{1, 1.5, 1.5, 1.5, 1.0, 1.0};
    s.stats.maintained = results::Stats{1, 1.2, 1.2, 1.2, 1.0, 1.0};
    m.surfaces.push_back(s);
    // The second surface sets only its face, kind and wall. Everything else shows what defaults
    // look like in the output: zero vectors, empty lists and a zero grid.
    SurfaceMap a;
    a.face = 1;
    a.kind = "aperture";
    a.wall = 2;
    m.surfaces.push_back(a);
    LensInfo l;
    l.id = "a";
    l.kind = "point";
    l.lumens = 1000.0;
    l.peak_cd = 300.0;
    l.axis = {0.0, 0.0, -1.0};
    // JSON has no infinity or not-a-number, so this entry must come out as null, as must the
    // second texel of the floor.
    l.cd = {300.0, INFINITY};
    m.lights.push_back(l);

    json::Writer w;
    // Serialized without rounding first, so the text shows the stored figures as they are.
    m.serialize(w);
    const std::string stats1 = R"({"points":1,"avg":1.5,"min":1.5,"max":1.5,"u0":1.0,"ud":1.0})";
    const std::string stats2 = R"({"points":1,"avg":1.2,"min":1.2,"max":1.2,"u0":1.0,"ud":1.0})";
    // Statistics over no points keep zeros for the plain figures but null for both ratios.
    const std::string stats0 = R"({"points":0,"avg":0.0,"min":0.0,"max":0.0,"u0":null,"ud":null})";
    const std::string origin = R"("originMm":{"x":0.0,"y":0.0,"z":0.0})";
    // The adjacent literals join into one string without spaces or line breaks. The key texels
    // occurs twice with different meanings: a total count at the top and a grid object in each
    // surface.
    const std::string expected =
        R"({"texelMm":50.0,"maintenanceFactor":0.8,"texels":2,"surfaces":[)"
        R"({"face":0,"kind":"floor","reflectance":0.2,"frame":{)" + origin +
        R"(,"u":{"x":1.0,"y":0.0,"z":0.0},"v":{"x":0.0,"y":1.0,"z":0.0},"normal":{"x":0.0,"y":0.0,"z":1.0}},)"
        R"("outline":[{"x":0.0,"y":0.0},{"x":100.0,"y":0.0},{"x":100.0,"y":50.0}],"holes":[],)"
        R"("texels":{"cornerMm":{"x":0.0,"y":0.0},"texelMm":{"x":50.0,"y":50.0},"nu":2,"nv":1},)"
        R"("initial":[1.5,null],"maintained":[1.2,null],"stats":{"initial":)" + stats1 + R"(,"maintained":)" +
        stats2 + R"(}},)"
        R"({"face":1,"kind":"aperture","wall":2,"reflectance":0.0,"frame":{)" + origin +
        R"(,"u":{"x":0.0,"y":0.0,"z":0.0},"v":{"x":0.0,"y":0.0,"z":0.0},"normal":{"x":0.0,"y":0.0,"z":0.0}},)"
        R"("outline":[],"holes":[],"texels":{"cornerMm":{"x":0.0,"y":0.0},"texelMm":{"x":0.0,"y":0.0},"nu":0,"nv":0},)"
        R"("initial":[],"maintained":[],"stats":{"initial":)" + stats0 + R"(,"maintained":)" + stats0 + R"(}}],)"
        R"("lights":[{"id":"a","kind":"point","lumens":1000.0,"peakCd":300.0,"axis":{"x":0.0,"y":0.0,"z":-1.0},)"
        R"("gammaStepDeg":2.5,"cd":[300.0,null]}]})";
    EXPECT_EQ(w.str(), expected);
}

}  // namespace
}  // namespace oreth::maps
