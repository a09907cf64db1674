/*
 * Covers the Monte Carlo options on their way in and the answer on its way out. Options are read
 * from JSON into a DTO, where shape faults stop them, and then pass through checked, which tests
 * ranges and yields the values used for the run. Results are collected by of_cells, which computes
 * averages before anything is rounded, and are then rounded and serialized. Messages, field paths
 * and output text are compared exactly, as clients may depend on them.
 */
#include "montecarlo/answer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/read.h"
#include "support/read_cases.h"

namespace oreth::montecarlo {
namespace {

TEST(MonteCarloDto, DefaultsFillEveryAbsentKey) {
    // An empty array is accepted just as an empty object is, because every field of this type has
    // a default. The coat type has a required field and refuses an empty array further down.
    for (std::string_view text : {"{}", "[]"}) {
        SCOPED_TRACE(text);
        const MonteCarloDto dto = testing::read_ok<MonteCarloDto>(text);
        auto o = dto.checked("montecarlo");
        ASSERT_TRUE(o.ok());
        EXPECT_EQ(o->photons, 4'000'000u);
        EXPECT_EQ(o->seed, 1u);
        EXPECT_EQ(o->batches, 16u);
        EXPECT_EQ(o->direct, DirectMode::Exact);
        // Coats have no default values: without input the floor, walls and ceiling all stay
        // uncoated.
        EXPECT_FALSE(o->floor || o->walls || o->ceiling);
    }
}

TEST(MonteCarloDto, ReadsObjectAndArrayForms) {
    // The seed is the largest 64-bit value, which would lose digits if the reader passed it
    // through a double. The direct mode is given in its object form, a variant name with a null
    // body.
    const MonteCarloDto a = testing::read_ok<MonteCarloDto>(
        R"({"photons":20000,"seed":18446744073709551615,"batches":4,"direct":{"traced":null},)"
        R"("gloss":{"floor":{"roughness":0.5},"walls":null,"ceiling":[0.2,2]}})");
    EXPECT_EQ(a.photons, 20000u);
    EXPECT_EQ(a.seed, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(a.batches, 4u);
    EXPECT_EQ(a.direct, DirectMode::Traced);
    // Only the roughness was given, so the refractive index of 1.5 is the default. The ceiling
    // uses the array form instead, with roughness first and ior second.
    EXPECT_EQ(a.gloss.floor, (CoatDto{0.5, 1.5}));
    EXPECT_FALSE(a.gloss.walls);
    EXPECT_EQ(a.gloss.ceiling, (CoatDto{0.2, 2.0}));

    // Array elements fill the fields in the order photons, seed, batches, direct, gloss. The array
    // may end early, and the rest, here gloss, takes its default.
    const MonteCarloDto b = testing::read_ok<MonteCarloDto>(R"([20000, 7, 3, "traced"])");
    EXPECT_EQ(b.photons, 20000u);
    EXPECT_EQ(b.seed, 7u);
    EXPECT_EQ(b.batches, 3u);
    EXPECT_EQ(b.direct, DirectMode::Traced);
    EXPECT_EQ(b.gloss, GlossDto{});

    // Null is allowed for a single coat and means none. Null for the whole gloss object is a shape
    // fault, as the next test shows.
    const MonteCarloDto c = testing::read_ok<MonteCarloDto>(R"({"gloss":{"floor":null}})");
    EXPECT_FALSE(c.gloss.floor);
}

TEST(MonteCarloDto, ShapeFaultsGiveTheReadersMessages) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // Shape faults cover wrong types, unknown, repeated or missing keys and wrong lengths. Range
    // limits play no part yet: -1 photons fails here only because the type is unsigned, whereas 5
    // photons would be read without complaint.
    for (const Case& c : {
             Case{R"({"direct":"Exact"})", "unknown variant `Exact`, expected `exact` or `traced`"},
             Case{R"({"gloss":null})", "invalid type: null, expected struct GlossDto"},
             Case{R"({"photon":5})",
                  "unknown field `photon`, expected one of `photons`, `seed`, `batches`, `direct`, `gloss`"},
             Case{R"({"seed":1,"seed":2})", "duplicate field `seed`"},
             Case{R"({"gloss":{"walls":[]}})", "invalid length 0, expected struct CoatDto with 2 elements"},
             Case{R"({"gloss":{"walls":{"ior":1.2}}})", "missing field `roughness`"},
             Case{R"({"gloss":{"walls":{"roughness":0.2,"gloss":1}}})",
                  "unknown field `gloss`, expected `roughness` or `ior`"},
             Case{R"({"gloss":{"roof":{"roughness":0.2}}})",
                  "unknown field `roof`, expected one of `floor`, `walls`, `ceiling`"},
             Case{R"({"photons":-1})", "invalid value: integer `-1`, expected u64"},
             Case{R"({"photons":1.5})", "invalid type: floating point `1.5`, expected u64"},
             Case{R"({"batches":"4"})", "invalid type: string \"4\", expected usize"},
             Case{R"({"gloss":{"walls":{"roughness":"x"}}})", "invalid type: string \"x\", expected f64"},
             Case{"5", "invalid type: integer `5`, expected struct MonteCarloDto"},
             Case{"null", "invalid type: null, expected struct MonteCarloDto"},
             Case{R"({"gloss":{"walls":5}})", "invalid type: integer `5`, expected struct CoatDto"},
             Case{R"([1,2,3,"exact",{},6])", "trailing characters"},
         }) {
        SCOPED_TRACE(c.text);
        // Parses directly instead of through read_ok, since a failure is the wanted outcome and
        // its description is needed.
        auto r = json::parse<MonteCarloDto>(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description, c.message);
    }
}

TEST(MonteCarloDto, CheckedReportsTheFirstRangeFault) {
    auto dto = [](std::string_view text) { return testing::read_ok<MonteCarloDto>(text); };
    struct Case {
        std::string_view body;
        std::string_view prefix;
        // A case without a field expects success, and its message is then not looked at.
        std::string_view field;  // empty: passes
        std::string_view message;
    };
    // Limits are tested on both sides: 10000 and 200000000 photons pass, 9999 and 200000001 do
    // not. Where two values are wrong the order of checks decides, photons before batches and
    // floor before ceiling. A coat message names both figures even if just one is out of range, so
    // roughness 0 is reported together with ior 1.5.
    for (const Case& c : {
             Case{R"({"photons":10000})", "montecarlo", "", ""},
             Case{R"({"photons":200000000})", "montecarlo", "", ""},
             Case{R"({"photons":9999})", "montecarlo", "montecarlo.photons", "9999 (must be 10 000\u2013200 000 000)"},
             Case{R"({"photons":200000001})", "montecarlo", "montecarlo.photons",
                  "200000001 (must be 10 000\u2013200 000 000)"},
             Case{R"({"photons":5,"batches":1})", "montecarlo", "montecarlo.photons",
                  "5 (must be 10 000\u2013200 000 000)"},
             Case{R"({"batches":1})", "options.montecarlo", "options.montecarlo.batches", "1 (must be 2\u201364)"},
             Case{R"({"batches":64})", "montecarlo", "", ""},
             Case{R"({"batches":65})", "montecarlo", "montecarlo.batches", "65 (must be 2\u201364)"},
             Case{R"({"gloss":{"walls":{"roughness":0}}})", "options.montecarlo", "options.montecarlo.gloss.walls",
                  "roughness 0 (0.01\u20131), ior 1.5 (1\u20133)"},
             Case{R"({"gloss":{"floor":{"roughness":2,"ior":1.5},"ceiling":{"roughness":0.5,"ior":4}}})",
                  "montecarlo", "montecarlo.gloss.floor", "roughness 2 (0.01\u20131), ior 1.5 (1\u20133)"},
             Case{R"({"gloss":{"ceiling":{"roughness":0.5,"ior":0.99}}})", "montecarlo", "montecarlo.gloss.ceiling",
                  "roughness 0.5 (0.01\u20131), ior 0.99 (1\u20133)"},
             Case{R"({"gloss":{"floor":{"roughness":0.01,"ior":1},"walls":{"roughness":1,"ior":3}}})", "montecarlo",
                  "", ""},
         }) {
        SCOPED_TRACE(c.body);
        // The prefix goes in front of the field path, so the same options can be reported under
        // different places in a document.
        auto o = dto(c.body).checked(c.prefix);
        if (c.field.empty()) {
            EXPECT_TRUE(o.ok()) << o.error().field << ": " << o.error().message;
            // Goes on to the next case, because the checks below read an error that a passing case
            // does not have.
            continue;
        }
        ASSERT_FALSE(o.ok());
        EXPECT_EQ(o.error().kind, base::InputErrorKind::Range);
        EXPECT_EQ(o.error().code(), "range");
        // Range faults carry status 422 along with the code, so both are part of what must stay
        // stable.
        EXPECT_EQ(o.error().status(), 422);
        EXPECT_EQ(o.error().field, c.field);
        EXPECT_EQ(o.error().message, c.message);
    }
}

TEST(MonteCarloDto, NanCoatFailsEveryComparison) {
    // Built by hand because JSON text cannot express not-a-number. A test for too small or too
    // large would be false for it, so the range check has to ask whether the value lies inside the
    // limits.
    MonteCarloDto d;
    d.gloss.walls = CoatDto{std::nan(""), 1.5};
    auto o = d.checked("montecarlo");
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error().field, "montecarlo.gloss.walls");
    EXPECT_EQ(o.error().message, "roughness NaN (0.01\u20131), ior 1.5 (1\u20133)");
}

TEST(MonteCarloDto, CheckedCopiesAndSquaresRoughness) {
    const MonteCarloDto d = testing::read_ok<MonteCarloDto>(
        R"({"photons":50000,"seed":9,"batches":8,"direct":"traced","gloss":{"floor":{"roughness":0.5,"ior":1.5},)"
        R"("ceiling":{"roughness":0.01}}})");
    auto o = d.checked("montecarlo");
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(o->photons, 50000u);
    EXPECT_EQ(o->seed, 9u);
    EXPECT_EQ(o->batches, 8u);
    EXPECT_EQ(o->direct, DirectMode::Traced);
    // The DTO's roughness is squared to give the coat's alpha: 0.5 becomes 0.25, which is exact in
    // binary, so plain equality works. The refractive index is copied unchanged.
    EXPECT_EQ(o->floor, (Coat{0.25, 1.5}));
    EXPECT_FALSE(o->walls);
    ASSERT_TRUE(o->ceiling);
    // 0.01 squared is not exactly the double nearest to 0.0001, so this comparison allows a few
    // units in the last place. The input also sits on the lower roughness limit.
    EXPECT_DOUBLE_EQ(o->ceiling->alpha, 1e-4);
}

TEST(McAnswer, WritesKeysInOrderRoundedFromUnroundedCells) {
    // Halves go away from zero; the averages come from the unrounded cells.
    const McGrid g = McGrid::of_cells({0.125, std::nullopt, 0.375}, {0.0625, std::nullopt, 0.0005},
                                      {std::nullopt, 1.005, 2.0});
    // The empty cell is left out of both sum and count: (0.125 + 0.375) / 2 = 0.25. Averaging the
    // rounded cells 0.13 and 0.38 would give 0.255 instead.
    EXPECT_DOUBLE_EQ(g.eavg_mc, 0.25);
    EXPECT_DOUBLE_EQ(g.eavg_radiosity, 1.5025);
    McAnswer a;
    a.photons = 40960;
    a.direct = DirectMode::Traced;
    a.emitted_lm = 1000.0;
    a.escaped_lm = 12.345678;
    // Infinity stands in for a figure that JSON cannot hold, and is expected as null in the text.
    a.lost_lm = std::numeric_limits<double>::infinity();
    a.work_plane = g;
    json::Writer w;
    a.rounded().serialize(w);
    // Means and radiosity keep two decimals and standard errors three, so 0.0625 becomes 0.063.
    // The value 1.005 is stored slightly below the half and therefore goes down to 1.0. The light
    // flows are not rounded at all, as 12.345678 shows.
    EXPECT_EQ(w.str(),
              R"({"photons":40960,"direct":"traced","emittedLm":1000.0,"escapedLm":12.345678,"lostLm":null,)"
              R"("workPlane":{"mean":[0.13,null,0.38],"standardError":[0.063,null,0.001],)"
              R"("radiosity":[null,1.0,2.0],"eavgMc":0.25,"eavgRadiosity":1.5}})");
}

TEST(McGrid, EmptyOrMaskedOutGridAveragesZeroAndNonFiniteIsNull) {
    // A cell without a value is skipped, but not-a-number takes part in the average and spoils it,
    // so the mean comes out as null. The empty radiosity list averages to zero.
    const McGrid g = McGrid::of_cells({std::nullopt, std::nan("")}, {std::nullopt, 1.0}, {});
    EXPECT_EQ(g.eavg_radiosity, 0.0);
    json::Writer w;
    g.rounded().serialize(w);
    EXPECT_EQ(w.str(), R"({"mean":[null,null],"standardError":[null,1.0],"radiosity":[],"eavgMc":null,)"
                       R"("eavgRadiosity":0.0})");
    // With no cells there is nothing to divide by, and the average must be a plain 0 and not the
    // not-a-number that 0 / 0 would give.
    const McGrid none = McGrid::of_cells({}, {}, {});
    EXPECT_EQ(none.eavg_mc, 0.0);
}

}  // namespace
}  // namespace oreth::montecarlo
