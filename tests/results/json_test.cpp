/*
 * Checks the JSON text written for a space result: key order, number forms, and when an absent
 * part is written as null or left out. small_room builds one result by hand, which is written
 * whole and compared with a golden file or changed first to test a single rule. Other tests call
 * the field writers directly. Those add a key and its value to an object that is already open, so
 * the calls stand between begin_object and end_object. The last test rounds the result before
 * writing it.
 */
#include "results/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace oreth::results {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The golden files are laid out for reading; whitespace outside strings carries no meaning.
std::string compact(const std::string& text) {
    // Copies the text without whitespace, except inside strings, where a blank is content. The
    // notes contain such blanks, so dropping them there would break the comparison.
    std::string out;
    bool in_string = false;
    // Set after a backslash inside a string, so that the next character is taken literally. In
    // \"second\" the escaped quotes therefore do not end the string, and an escaped backslash does
    // not escape the quote after it.
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            out += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '"') in_string = true;
        out += c;
    }
    return out;
}

std::string golden(const std::string& name) {
    std::ifstream in(std::string(ORETH_TEST_DATA) + "/results/" + name);
    // A fatal assertion cannot be used in a function that returns a value. With a missing file the
    // test goes on with empty text, and this line gives the file name in the log.
    EXPECT_TRUE(in) << name;
    std::stringstream s;
    s << in.rdbuf();
    return compact(s.str());
}

// Statistics of a single point: average, minimum and maximum are all v, and both uniformities are
// 1. At v = 0 the quotients have no value and stay absent, as for the floor of small_room.
Stats flat(double v) {
    Stats s{1, v, v, v, std::nullopt, std::nullopt};
    if (v > 0.0) s.u0 = s.ud = 1.0;
    return s;
}

// Builds a one-row grid. The averages are passed in, not computed from the values, and flat counts
// one point, so the caller should give one present value per series with the same number as its
// average.
GridResult one_grid(double height, PointMm origin, PointMm spacing, std::size_t nx,
                    std::vector<std::optional<double>> initial, std::vector<std::optional<double>> maintained,
                    double avg, double maintained_avg) {
    GridResult g;
    g.height_mm = height;
    g.origin_mm = origin;
    g.spacing_mm = spacing;
    g.nx = nx;
    g.ny = 1;
    g.initial = std::move(initial);
    g.maintained = std::move(maintained);
    g.stats = {flat(avg), flat(maintained_avg)};
    return g;
}

// Sets the numbers by hand without any calculation, so they need not agree with each other
// physically. The golden file depends on these values, so a change here has to be made there as
// well.
SpaceResult small_room() {
    SpaceResult r;
    r.work_plane = one_grid(800.0, {500.0, 250.0}, {1000.0, 500.0}, 2, {500.0, std::nullopt},
                            {400.0, std::nullopt}, 500.0, 400.0);
    r.floor = one_grid(0.0, {1000.0, 250.0}, {2000.0, 500.0}, 1, {0.0}, {0.0}, 0.0, 0.0);

    BandResult band;
    band.bottom_mm = 1000.0;
    band.top_mm = 2000.0;
    // The first position is inside a solid: its values are NaN and its flag is true. The
    // statistics below cover only the real value, 120.5 and its maintained 96.4.
    band.walls.push_back(BandWall{0, 2, 1, {kNaN, 120.5}, {kNaN, 96.4}, {true, false}});
    band.stats = {flat(120.5), flat(96.4)};
    r.wall_band = band;

    r.surfaces.floor = {250.0, 200.0};
    r.surfaces.walls = {100.25, 80.2};
    r.surfaces.ceiling = {50.0, 40.0};
    r.surfaces.per_wall = {{100.25, 80.2}, {0.0, 0.0}};

    r.interreflection = InterreflectionResult{12, 800.0, 7, 1.5e-7, true, 0.00025};
    r.energy = {3000.0, 2900.5, 2500.25, 0.123456789};
    r.maintenance = {0.8, 0.9, 1.0, 0.9, 1.0};

    // The exact values follow the lamp factor: 0.81 × 500 = 405 for the work plane, and 0.81 × 250
    // = 202.5 for the floor surface.
    ExactMaintained exact;
    exact.lamp_factor = 0.81;
    exact.rsmf = 1.0;
    exact.work_plane = {{405.0, std::nullopt}, flat(405.0)};
    exact.floor = {{0.0}, flat(0.0)};
    exact.surfaces = {202.5, 81.2, 40.5};
    r.maintained_exact = exact;

    // The observer has no rating and carries a reason instead, and the overall rating is left
    // unset too.
    GlareResult glare;
    glare.observers.push_back(
        GlareObserver{0, {1000.0, 500.0}, 90.0, std::nullopt, GlareReason::DarkBackground, 0.0, 1});
    glare.lights_without_size = {"L1"};
    r.glare = glare;

    // The third field, the power density, is left absent so that an optional number inside a
    // present record is covered.
    r.power = {30.0, 1.0, std::nullopt, 1};
    r.points = PointsResult{{321.5, kNaN}, {257.2, kNaN}, {false, true}};
    // The quotes in the second note have to be escaped on output.
    r.notes = {"first note", "say \"second\""};

    space::LightReport l1;
    l1.id = "L1";
    l1.photometry = "generic";
    l1.shape = "point";
    l1.lumens = 1000.0;
    l1.luminous = 0.25;  // never written
    // Only this light has file lumens and a tilt report, so the two lights cover these optional
    // fields both absent and present.
    space::LightReport l2;
    l2.id = "L2";
    l2.photometry = "file";
    l2.shape = "rect";
    l2.lumens = 2000.0;
    l2.file_lumens = 1800.0;
    l2.tilt = space::TiltReport{1, 45.0, 0.9};
    r.lights = {l1, l2};
    return r;
}

TEST(SpaceResultJson, WritesEveryKeyInOrderAsTheGoldenFile) {
    EXPECT_EQ(to_json(small_room()), golden("small_room.json"));
}

// Absent parts follow two rules. Activity area, display, exact maintained values, glare and points
// disappear together with their key, while the wall band, the interreflection and the single
// maintenance factors stay as null. Empty lists are written as [].
TEST(SpaceResultJson, LeavesOutOptionalPartsAndWritesNullWhereThePartSaysSo) {
    SpaceResult r = small_room();
    r.wall_band.reset();
    r.interreflection.reset();
    r.maintained_exact.reset();
    r.glare.reset();
    r.points.reset();
    r.maintenance = {0.8, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    r.notes.clear();
    r.lights.clear();
    const std::string text = to_json(r);
    // "points" alone is also a key of every stats object.
    for (const char* gone : {"\"activityArea\"", "\"display\"", "\"maintainedExact\"", "\"glare\"",
                             "\"points\":{", "\"points\":null"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(text.find(gone), std::string::npos);
    }
    // Including the next key in the search also checks that the null stands in the right place.
    EXPECT_NE(text.find("\"wallBand\":null,\"surfaces\""), std::string::npos);
    EXPECT_NE(text.find("\"interreflection\":null,\"energy\""), std::string::npos);
    EXPECT_NE(text.find("\"maintenance\":{\"factor\":0.8,\"llmf\":null,\"lsf\":null,\"lmf\":null,\"rsmf\":null}"),
              std::string::npos);
    EXPECT_NE(text.find("\"notes\":[],\"lights\":[]}"), std::string::npos);
}

TEST(SpaceResultJson, WritesActivityAreaAndDisplayBetweenWorkPlaneAndFloor) {
    SpaceResult r = small_room();
    r.activity_area = one_grid(800.0, {1.0, 2.0}, {3.0, 4.0}, 1, {7.0}, {5.6}, 7.0, 5.6);
    r.display = one_grid(800.0, {1.0, 2.0}, {3.0, 4.0}, 1, {9.0}, {7.2}, 9.0, 7.2);
    const std::string text = to_json(r);
    const auto wp = text.find("\"workPlane\"");
    const auto act = text.find("\"activityArea\"");
    const auto disp = text.find("\"display\"");
    // The heightMm key ties the match to the floor grid, since a bare floor key could belong to
    // another record.
    const auto fl = text.find("\"floor\":{\"heightMm\"");
    ASSERT_NE(act, std::string::npos);
    ASSERT_NE(disp, std::string::npos);
    EXPECT_LT(wp, act);
    EXPECT_LT(act, disp);
    EXPECT_LT(disp, fl);
}

// The expected text starts at the null that ends the work-plane values and runs through their
// statistics into the next key, so it proves that nothing is written in between.
TEST(SpaceResultJson, ExactActivityAreaSitsBetweenWorkPlaneAndFloor) {
    std::optional<ExactMaintained> m = small_room().maintained_exact;
    m->activity_area = ExactGrid{{1.5}, flat(1.5)};
    json::Writer w;
    w.begin_object();
    write_maintained_exact(w, m);
    w.end_object();
    EXPECT_NE(w.str().find("null]"
                           ",\"stats\":{\"points\":1,\"avg\":405.0,\"min\":405.0,\"max\":405.0,\"u0\":1.0,\"ud\":1.0}},"
                           "\"activityArea\":{\"values\":[1.5],"),
              std::string::npos)
        << w.str();
}

// The writers themselves give null for an absent record. Leaving out the key for glare, points and
// exact maintained values is therefore decided in to_json, before the writer is reached.
TEST(SpaceResultJson, FieldWritersOfAbsentRecordsWriteNull) {
    json::Writer w;
    w.begin_object();
    write_interreflection(w, std::nullopt);
    write_maintained_exact(w, std::nullopt);
    write_glare(w, std::nullopt);
    write_points(w, std::nullopt);
    write_wall_band(w, std::nullopt);
    w.end_object();
    EXPECT_EQ(w.str(),
              R"({"interreflection":null,"maintainedExact":null,"glare":null,"points":null,"wallBand":null})");
}

TEST(SpaceResultJson, NumbersInTheWritersForms) {
    struct Case {
        double v;
        const char* text;
    };
    // Whole numbers keep a decimal part, exponents have no padding and negative zero keeps its
    // sign. JSON has no form for infinity or NaN, so both become null.
    for (const Case& c : {Case{500.0, "500.0"}, Case{1.5e-7, "1.5e-7"}, Case{-0.0, "-0.0"}, Case{0.1, "0.1"},
                          Case{std::numeric_limits<double>::infinity(), "null"}, Case{kNaN, "null"}}) {
        SCOPED_TRACE(c.text);
        json::Writer w;
        w.begin_object();
        write_energy(w, EnergyResult{c.v, 0.0, 0.0, 0.0});
        w.end_object();
        EXPECT_EQ(w.str(), std::string(R"({"energy":{"emittedLm":)") + c.text +
                               R"(,"directOnSurfacesLm":0.0,"absorbedLm":0.0,"escapedLm":0.0}})");
    }
}

// These two static functions must give the same keys in the same order as the writers used for a
// single space.
TEST(SpaceResultJson, FloorWideEnergyAndInterreflectionFields) {
    json::Writer w;
    w.begin_object();
    SpaceResult::serialize_energy_field(w, EnergyResult{1.0, 2.0, 3.0, 4.0});
    SpaceResult::serialize_interreflection_field(w, InterreflectionResult{3, 250.0, 2, 0.5, false, 0.0});
    w.end_object();
    EXPECT_EQ(w.str(),
              R"({"energy":{"emittedLm":1.0,"directOnSurfacesLm":2.0,"absorbedLm":3.0,"escapedLm":4.0},)"
              R"("interreflection":{"patches":3,"patchSizeMm":250.0,"iterations":2,"residual":0.5,)"
              R"("converged":false,"formFactorRowError":0.0}})");
}

// The counts 0 and 3 have no decimal part, while the whole-valued doubles beside them, such as
// 12.0, keep theirs.
TEST(SpaceResultJson, CountsAreIntegers) {
    json::Writer w;
    w.begin_object();
    write_power(w, PowerResult{12.0, 4.0, 3.0, 0});
    write_tilt_geometry(w, 3);
    w.end_object();
    EXPECT_EQ(w.str(),
              R"({"power":{"installedW":12.0,"floorAreaM2":4.0,"lpdWPerM2":3.0,"lightsWithoutWatts":0},"geometry":3})");
}

// The first observer has a rating and a null reason, the second a reason and a null rating. The
// eye height of 1200.0 is not set by this test, yet it must appear in the output.
TEST(SpaceResultJson, GlareReasonsAndRatings) {
    GlareResult g;
    g.ugr = 19.25;
    g.observers.push_back(GlareObserver{2, {1.0, 2.0}, -90.0, 19.25, std::nullopt, 12.5, 3});
    g.observers.push_back(GlareObserver{3, {0.5, 0.0}, 0.0, std::nullopt, GlareReason::NoSourceInView, 1.0, 0});
    json::Writer w;
    w.begin_object();
    write_glare(w, g);
    w.end_object();
    EXPECT_EQ(w.str(),
              R"({"glare":{"ugr":19.25,"eyeHeightMm":1200.0,"observers":[)"
              R"({"wall":2,"eyeMm":{"x":1.0,"y":2.0},"viewDeg":-90.0,"ugr":19.25,"reason":null,"background":12.5,"sources":3},)"
              R"({"wall":3,"eyeMm":{"x":0.5,"y":0.0},"viewDeg":0.0,"ugr":null,"reason":"noSourceInView","background":1.0,"sources":0}],)"
              R"("lightsWithoutSize":[]}})");
}

TEST(SpaceResultJson, RoundedResultKeepsFullPrecisionOnlyWhereThePartsSay) {
    SpaceResult r = small_room();
    // 0.125 is exact in binary, so it is a true tie at two decimals. The expected 0.13 and -0.13
    // show ties going away from zero. The escaped light, 1 / 3, must keep all its digits.
    r.energy = {1000.0 / 3.0, 0.125, -0.125, 1.0 / 3.0};
    r.points = PointsResult{{1.0 / 3.0}, {2.0 / 3.0}, {false}};
    r.interreflection->residual = 1.0 / 3.0;
    // The density is 3.3333 / 96.00004, about 0.03472, and is kept to three decimals as 0.035,
    // while power and area get two.
    r.power = {10.0 / 3.0, 96.00004, 10.0 / 3.0 / 96.00004, 0};
    // rounded is called on the moved result, so r is given up here and must not be read
    // afterwards.
    const std::string text = to_json(std::move(r).rounded());
    EXPECT_NE(text.find(R"("energy":{"emittedLm":333.33,"directOnSurfacesLm":0.13,"absorbedLm":-0.13,)"
                        R"("escapedLm":0.3333333333333333})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("points":{"initial":[0.3333333333333333],"maintained":[0.6666666666666666]})"),
              std::string::npos);
    EXPECT_NE(text.find(R"("residual":0.3333333333333333)"), std::string::npos);
    EXPECT_NE(text.find(R"("power":{"installedW":3.33,"floorAreaM2":96.0,"lpdWPerM2":0.035,"lightsWithoutWatts":0})"),
              std::string::npos);
}

}  // namespace
}  // namespace oreth::results
