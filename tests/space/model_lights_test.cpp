/*
 * Follows lights through the complete conversion of a request into a model, where photometry,
 * room, cove pockets, notes and installed power come together. The requests start from the shared
 * office and replace its lights, and the tests read the emitters and reports, which are parallel
 * to the request's list. Failures are recognised by the field path, which names the light at
 * fault.
 */
#include "space/model.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/format.h"
#include "space/light_geom.h"
#include "support/space_requests.h"

namespace oreth::space {
namespace {

/// An LM-63-2002 text in metres with a rotational 0-90 degree table and a 600 x 600 mm opening.
std::string ies_text() {
    // No lumens are taken for granted from this text; the tests read the file's own value back
    // from the report, so the table can change without new expected numbers.
    return "IESNA:LM-63-2002\n[TEST] model lights\nTILT=NONE\n1 1000 1 3 1 1 2 0.6 0.6 0\n1 1 10\n0 45 90\n0\n"
           "100 80 0\n";
}

LightDto light_at(double x, double y, PhotometryDto photometry, std::optional<double> lumens) {
    LightDto l;
    // The id is the same for each light made here, so the requests with several lights also show
    // that repeated ids are accepted.
    l.id = std::string(2, 'L');
    l.shape = ShapeDto{ShapeDto::Point{}};
    l.position = PointMm{x, y};
    // The height stays below the office ceiling of 3000 mm, so a failure does not come from the
    // mounting.
    l.mounting_height_mm = 2800;
    l.dimming = 1.0;
    l.lumens = lumens;
    l.photometry = std::move(photometry);
    return l;
}

PhotometryDto file() { return PhotometryDto{PhotometryDto::File{photometry::FileFormat::Ies, ies_text()}}; }

TEST(ModelLights, SameFileSharedAcrossLights) {
    SpaceRequest r = test::office();
    r.lights = {light_at(1000, 1000, file(), std::nullopt), light_at(3000, 1000, file(), std::nullopt)};
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().field << ": " << m.error().message;
    ASSERT_EQ(m->emitters.size(), 2u);
    EXPECT_EQ(m->emitters[0].table.get(), m->emitters[1].table.get());
    // With no lumens in the request, the report must show exactly the file's own value.
    EXPECT_EQ(m->reports[0].lumens, *m->reports[0].file_lumens);
    EXPECT_NEAR(*m->reports[1].luminous, 0.36, 1e-15);
}

TEST(ModelLights, ScaleNoteOnlyBeyondOnePercent) {
    // A first model is built just to learn the file's lumens. The lights below can then be set
    // relative to that value.
    SpaceRequest probe = test::office();
    probe.lights = {light_at(1000, 1000, file(), std::nullopt)};
    const double F = *SpaceModel::from_request(probe)->reports[0].file_lumens;
    SpaceRequest r = test::office();
    // The three lights ask for the file's own output, about 3.3 percent more and about 0.67
    // percent more. The second alone crosses the one percent limit and gets a note.
    r.lights = {light_at(1000, 1000, file(), F), light_at(2000, 1000, file(), F * 31 / 30),
                light_at(3000, 1000, file(), F * 151 / 150)};
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().message;
    std::vector<std::string> scale;
    // Filtering by phrase keeps the count independent of other notes the model may add.
    for (const std::string& n : m->notes)
        if (n.find("scale the measured file") != std::string::npos) scale.push_back(n);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0], base::fill("lights[1]: {} lm scale the measured file's distribution (the file itself gives {} lm)",
                                   {base::fixed(F * 31 / 30, 0), base::fixed(F, 0)}));
}

TEST(ModelLights, LineOfTwoMetresAtTenWattsPerMetre) {
    SpaceRequest r = test::office();
    LightDto l = light_at(0, 0, PhotometryDto{PhotometryDto::Generic{photometry::GenericProfile::CosinePower, 60}}, 500);
    l.position.reset();
    l.shape = ShapeDto{ShapeDto::Line{{{1000, 2000}, {3000, 2000}}, false, std::nullopt}};
    l.watts = 10;
    r.lights = {l};
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().message;
    // Watts of a line count per metre: 10 × 2 m = 20.
    EXPECT_EQ(m->installed_w, 20.0);
    // At 20 mm the emitter is split into two lines with 4 m in total. The power must still follow
    // the 2 m of the request, or it would double.
    std::get<ShapeDto::Line>(r.lights[0].shape.value).width_mm = 20;
    auto wide = SpaceModel::from_request(r);
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(std::get<direct::Path>(wide->emitters[0].shape).segments.size(), 2u);
    EXPECT_EQ(wide->installed_w, 20.0);
}

TEST(ModelLights, BadSecondLightFailsAtItsPhotometryText) {
    SpaceRequest r = test::office();
    r.lights = {light_at(1000, 1000, file(), std::nullopt),
                light_at(2000, 1000, PhotometryDto{PhotometryDto::File{photometry::FileFormat::Ies, "garbage"}},
                         std::nullopt)};
    auto m = SpaceModel::from_request(r);
    ASSERT_FALSE(m.ok());
    // The prefix ends without a dot here, so an error at the text as a whole is accepted as well
    // as one at a place within it.
    EXPECT_EQ(m.error().field.rfind("lights[1].photometry.text", 0), 0u) << m.error().field;
}

TEST(ModelLights, CoveLaidAlongItsPocketStrip) {
    SpaceRequest r = test::office();
    // The opening is 2 m × 2 m and the closed cove runs along its edge, so the light's own length
    // is 8 m.
    r.ceiling_drop = DropDto{400, {test::rect_mm(1000, 1000, 3000, 3000)}};
    r.cove_pocket = CovePocketDto{100, 200};
    LightDto cove = test::cove_mm(test::rect_mm(1000, 1000, 3000, 3000), 2700, true);
    cove.id = std::string(4, 'c');
    cove.dimming = 1.0;
    cove.lumens = 500;
    cove.photometry = PhotometryDto{PhotometryDto::Generic{photometry::GenericProfile::CosinePower, 60}};
    r.lights = {cove};
    auto m = SpaceModel::from_request(r);
    ASSERT_TRUE(m.ok()) << m.error().field << ": " << m.error().message;
    ASSERT_EQ(m->room.strips.size(), 1u);
    const room::Strip& strip = m->room.strips[0];
    const auto& path = std::get<direct::Path>(m->emitters[0].shape);
    ASSERT_FALSE(path.segments.empty());
    for (const direct::Segment& s : path.segments) EXPECT_EQ(s.start.z, strip.height);
    const double l_strip = light_geom::path_length(strip.path, strip.closed);
    EXPECT_GT(l_strip, 8.0);  // the strip runs outside the opening's edge
    // The output of 8 m at 0.5 per metre is spread over the longer strip, so the scale falls below
    // 0.5. The comparison is exact, and the brackets repeat the order of multiplication and
    // division that it relies on.
    EXPECT_EQ(m->emitters[0].scale, (8.0 * (1.0 * 0.5)) / l_strip);
    // A cove is reported as a line, with its lumens still per metre of its own path.
    EXPECT_EQ(m->reports[0].shape, "line");
    EXPECT_EQ(m->reports[0].lumens, 500.0);
}

}  // namespace
}  // namespace oreth::space
