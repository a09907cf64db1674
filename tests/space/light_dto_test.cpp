/*
 * Checks how the JSON for one light is read into its structure, including the nested shape,
 * photometry and luminous size. Objects and positional arrays are both accepted, and the tests
 * require the two forms to give equal values. Shape and photometry are chosen by a "kind" tag,
 * which may come after the values it governs; those values are therefore interpreted only once the
 * whole object or array has been read. This decides both which unknown keys are tolerated and
 * which column an error reports. Small helpers wrap a fragment in an otherwise valid light, so
 * each test varies one part.
 */
#include "space/light_dto.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "support/read_cases.h"

namespace oreth::space {
namespace {

using testing::expect_read_failures;
using testing::read_ok;
using photometry::TableDto;

// A minimal valid photometry value. It is spliced into larger JSON texts, so it has to remain a
// complete object.
constexpr const char* kGeneric = R"({"kind":"generic","profile":"lambertian","beamDeg":120})";

// Builds a light from the required keys alone, so the remaining ones take their defaults. The
// argument is inserted as raw JSON, not as a quoted string, which lets callers pass an object, an
// array or a scalar.
std::string light_with_shape(const std::string& shape) {
    return R"({"id":"L1","shape":)" + shape + R"(,"mountingHeightMm":2800,"dimming":1,"photometry":)" + kGeneric + "}";
}

// The counterpart for photometry, with the simplest shape, a point, which needs nothing besides
// its kind.
std::string light_with_photometry(const std::string& photometry) {
    return R"({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":)" + photometry + "}";
}

// Nested values are read through a whole light and not on their own, so the tests cover the same
// path that a request's light takes.
ShapeDto shape_of(const std::string& shape) { return read_ok<LightDto>(light_with_shape(shape)).shape; }
PhotometryDto photometry_of(const std::string& p) { return read_ok<LightDto>(light_with_photometry(p)).photometry; }

// Absent keys fall into two groups. Position, lumens, watts and luminous become empty optionals,
// so a caller can tell that they were not given. Rotation, tilt and cove become 0, 0 and false,
// which cannot be told apart from the same values written out.
TEST(LightDto, ObjectWithRequiredKeysTakesDefaults) {
    const LightDto l = read_ok<LightDto>(light_with_shape(R"({"kind":"point"})"));
    EXPECT_EQ(l.id, "L1");
    EXPECT_TRUE(std::holds_alternative<ShapeDto::Point>(l.shape.value));
    EXPECT_EQ(l.position, std::nullopt);
    // The JSON has the integer 2800; whole numbers are accepted where a double is expected.
    EXPECT_EQ(l.mounting_height_mm, 2800.0);
    EXPECT_EQ(l.rotation_deg, 0.0);
    EXPECT_EQ(l.tilt_deg, 0.0);
    EXPECT_EQ(l.dimming, 1.0);
    EXPECT_EQ(l.lumens, std::nullopt);
    const auto* g = std::get_if<PhotometryDto::Generic>(&l.photometry.value);
    // Stops the test when another alternative is held, because the lines below dereference the
    // pointer.
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->profile, photometry::GenericProfile::Lambertian);
    EXPECT_EQ(g->beam_deg, 120.0);
    EXPECT_FALSE(l.cove);
    EXPECT_EQ(l.watts, std::nullopt);
    EXPECT_EQ(l.luminous, std::nullopt);
}

TEST(LightDto, ReadsEveryKeyInAnyOrder) {
    // The keys appear in exactly the reverse of their declared order. The values also cover other
    // spellings: 2.5e3 for 2500, a position written as an array, and null for lumens and for the
    // luminous width, both of which read as absent. Photometry text of "x" is accepted, so reading
    // a light does not parse the file's contents.
    const LightDto l = read_ok<LightDto>(
        R"({"luminous":{"lengthMm":600,"widthMm":null},"watts":12.5,"cove":true,"photometry":{"kind":"file","format":"ldt","text":"x"},)"
        R"("lumens":null,"dimming":0.5,"tiltDeg":15,"rotationDeg":-90,"mountingHeightMm":2.5e3,"position":[1,2],)"
        R"("shape":{"kind":"rect","lengthMm":600,"widthMm":300},"id":"a"})");
    // The values follow the order in which the members are declared, so 2500, -90, 15 and 0.5 are
    // height, rotation, tilt and dimming. Swapping two such members of the same type would still
    // compile but change what this expects.
    const LightDto want{"a", {ShapeDto::Rect{600, 300}}, PointMm{1, 2}, 2500, -90, 15, 0.5, std::nullopt,
                        {PhotometryDto::File{photometry::FileFormat::Ldt, "x"}}, true, 12.5,
                        LuminousDto{std::nullopt, 600.0, std::nullopt}};
    EXPECT_EQ(l, want);
}

TEST(LightDto, ArrayFormTakesDefaultsUpToTheNextRequiredValue) {
    // Nine values end with the photometry, the last required one. Cove, watts and luminous are
    // left off the end and take their defaults, which makes the result equal to the object form.
    const std::string nine = std::string(R"(["L1",{"kind":"point"},null,2800,0,0,1,null,)") + kGeneric + "]";
    const LightDto l = read_ok<LightDto>(nine);
    EXPECT_EQ(l, read_ok<LightDto>(light_with_shape(R"({"kind":"point"})")));
    // Seven values end at dimming. Lumens, the eighth, has a default and is filled in; photometry,
    // the ninth, has none, so reading stops there. The reported length of 8 is therefore the
    // number of places filled, by input or by default, and not the seven values written.
    const std::string seven = R"(["L1",{"kind":"point"},null,2800,0,0,1])";
    auto r = json::parse<LightDto>(seven);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().description, "invalid length 8, expected struct LightDto with 12 elements");
}

// Each case holds the JSON text, the expected description, and the line and column, both counted
// from 1. The column is usually that of the last character read: in {"id":5} the 5 stands at
// column 7, and {"id":null} fails at column 10, the end of null. A missing key is known only at
// the closing brace, so its column is there. An unknown or repeated key of the light itself is
// reported at the end of that key, before its value is read.
TEST(LightDto, ReportsFaultsWithTheirPosition) {
    // Tagged values report differently. A fault in the tag, such as the kind "star", has the tag's
    // own column, but a fault in the rest of the body has the column of its closing brace or
    // bracket: the repeated diameterMm in a disk gives 68, where the object ends. Lengths in
    // tagged arrays leave out the tag, so ["disk"] has length 0. Surplus values give "trailing
    // characters" for a light or luminous array and "invalid length" inside a tagged one. Null is
    // refused for rotationDeg and cove, although leaving those keys out is fine.
    expect_read_failures<LightDto>({
        {R"j({"id":"a","shape":{"kind":"point"},"mountingHeightMm":2800})j", "missing field `dimming`", 1, 59},
        {R"j({"shape":{"kind":"point"}})j", "missing field `id`", 1, 26},
        {R"j({"id":"a","Lumens":1000})j", "unknown field `Lumens`, expected one of `id`, `shape`, `position`, `mountingHeightMm`, `rotationDeg`, `tiltDeg`, `dimming`, `lumens`, `photometry`, `cove`, `watts`, `luminous`", 1, 18},
        {R"j({"id":"a","dimming":1,"dimming":1})j", "duplicate field `dimming`", 1, 31},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"rotationDeg":null})j", "invalid type: null, expected f64", 1, 159},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"tiltDeg":"5"})j", R"j(invalid type: string "5", expected f64)j", 1, 154},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"cove":null})j", "invalid type: null, expected a boolean", 1, 152},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"cove":1})j", "invalid type: integer `1`, expected a boolean", 1, 149},
        {R"j({"id":5})j", "invalid type: integer `5`, expected a string", 1, 7},
        {R"j({"id":null})j", "invalid type: null, expected a string", 1, 10},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"luminous":{"diameterMm":100,"depthMm":1}})j", "unknown field `depthMm`, expected one of `diameterMm`, `lengthMm`, `widthMm`", 1, 179},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"luminous":{"diameterMm":100,"diameterMm":1}})j", "duplicate field `diameterMm`", 1, 182},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"luminous":5})j", "invalid type: integer `5`, expected struct LuminousDto", 1, 153},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"luminous":[1,2,3,4]})j", "trailing characters", 1, 160},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120},"position":[1]})j", "invalid length 1, expected struct PointMm with 2 elements", 1, 155},
        {R"j(["a",{"kind":"point"},null,2800,0])j", "invalid length 6, expected struct LightDto with 12 elements", 1, 34},
        {R"j(["a",{"kind":"point"},null,2800])j", "invalid length 6, expected struct LightDto with 12 elements", 1, 32},
        {R"j(["a",{"kind":"point"}])j", "invalid length 3, expected struct LightDto with 12 elements", 1, 22},
        {"[]", "invalid length 0, expected struct LightDto with 12 elements", 1, 2},
        {R"j(["a",{"kind":"point"},null,2800,0,0,1])j", "invalid length 8, expected struct LightDto with 12 elements", 1, 38},
        {R"j(["a",{"kind":"point"},null,2800,0,0,1,null,{"kind":"generic","profile":"lambertian","beamDeg":120},false,null,null,1])j", "trailing characters", 1, 116},
        {R"j("L1")j", R"j(invalid type: string "L1", expected struct LightDto)j", 1, 4},
        {R"j({"id":"L1","shape":{"kind":"star"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "unknown variant `star`, expected one of `point`, `line`, `rect`, `disk`", 1, 33},
        {R"j({"id":"L1","shape":{"kind":"Point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "unknown variant `Point`, expected one of `point`, `line`, `rect`, `disk`", 1, 34},
        {R"j({"id":"L1","shape":{"kind":5},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid type: integer `5`, expected variant identifier", 1, 28},
        {R"j({"id":"L1","shape":{"kind":"point","kind":"line"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "duplicate field `kind`", 1, 41},
        {R"j({"id":"L1","shape":{"diameterMm":100},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `kind`", 1, 37},
        {R"j({"id":"L1","shape":[],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `kind`", 1, 21},
        {R"j({"id":"L1","shape":"point","mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", R"j(invalid type: string "point", expected internally tagged enum ShapeDto)j", 1, 26},
        {R"j({"id":"L1","shape":null,"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid type: null, expected internally tagged enum ShapeDto", 1, 23},
        {R"j({"id":"L1","shape":{"kind":"line"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `path`", 1, 34},
        {R"j({"id":"L1","shape":{"kind":"rect"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `lengthMm`", 1, 34},
        {R"j({"id":"L1","shape":{"kind":"rect","widthMm":100},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `lengthMm`", 1, 48},
        {R"j({"id":"L1","shape":{"kind":"disk"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `diameterMm`", 1, 34},
        {R"j({"id":"L1","shape":{"kind":"disk","diameterMm":100,"diameterMm":100},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "duplicate field `diameterMm`", 1, 68},
        {R"j({"id":"L1","shape":{"kind":"disk","diameterMm":"big"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", R"j(invalid type: string "big", expected f64)j", 1, 53},
        {R"j({"id":"L1","shape":{"kind":"line","path":[[0,0],[1,2,3]]},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 3, expected 2 elements in sequence", 1, 57},
        {R"j({"id":"L1","shape":{"kind":"line","path":[[0,0],[1]]},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 1, expected struct PointMm with 2 elements", 1, 53},
        {R"j({"id":"L1","shape":{"kind":"line","path":[[0,0],{"x":1}]},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "missing field `y`", 1, 57},
        {R"j({"id":"L1","shape":{"kind":"line","path":null},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid type: null, expected a sequence", 1, 46},
        {R"j({"id":"L1","shape":{"kind":"line","path":[],"closed":null},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid type: null, expected a boolean", 1, 58},
        {R"j({"id":"L1","shape":{"kind":"line","path":[],"widthMm":true},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid type: boolean `true`, expected f64", 1, 59},
        {R"j({"id":"L1","shape":["point",1],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 1, expected 0 elements in sequence", 1, 30},
        {R"j({"id":"L1","shape":["rect",1000],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 1, expected struct variant ShapeDto::Rect with 2 elements", 1, 32},
        {R"j({"id":"L1","shape":["rect",1000,200,5],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 3, expected 2 elements in sequence", 1, 38},
        {R"j({"id":"L1","shape":["disk"],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 0, expected struct variant ShapeDto::Disk with 1 element", 1, 27},
        {R"j({"id":"L1","shape":["line"],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 0, expected struct variant ShapeDto::Line with 3 elements", 1, 27},
        {R"j({"id":"L1","shape":["line",[],false,null,1],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid length 4, expected 3 elements in sequence", 1, 43},
        {R"j({"id":"L1","shape":[7],"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "invalid type: integer `7`, expected variant identifier", 1, 21},
        {R"j({"id":"L1","shape":{"kind":"disk","diameterMm":100,},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})j", "trailing comma", 1, 52},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"file","format":"ies"}})j", "missing field `text`", 1, 115},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"magic"}})j", "unknown variant `magic`, expected one of `generic`, `file`, `table`", 1, 100},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"Lambertian","beamDeg":120}})j", "unknown variant `Lambertian`, expected one of `cosine-power`, `lambertian`, `batwing`, `washer`, `up-down`, `pendant`, `step`, `picture`, `cabinet`, `line-washer`", 1, 140},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"washer"}})j", "missing field `beamDeg`", 1, 122},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"file","format":"txt","text":""}})j", "unknown variant `txt`, expected `ies` or `ldt`", 1, 125},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"file","format":"ies","text":5}})j", "invalid type: integer `5`, expected a string", 1, 124},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"table"}})j", "missing field `table`", 1, 101},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"table","table":{"symmetry":"rotational","cDeg":[0],"gammaDeg":[0,90]}}})j", "missing field `cdPerKlm`", 1, 164},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":["generic","washer"]})j", "invalid length 1, expected struct variant PhotometryDto::Generic with 2 elements", 1, 105},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":["table"]})j", "invalid length 0, expected struct variant PhotometryDto::Table with 1 element", 1, 94},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":["file","ies"]})j", "invalid length 1, expected struct variant PhotometryDto::File with 2 elements", 1, 99},
        {R"j({"id":"L1","shape":{"kind":"point"},"mountingHeightMm":2800,"dimming":1,"photometry":7})j", "invalid type: integer `7`, expected internally tagged enum PhotometryDto", 1, 86},
    });
}

// Three spellings of one line must read alike: tag first, tag last, and an array whose first
// element is the tag. With the tag last, the path arrives before it is known which shape it
// belongs to, so it has to be held back until then.
TEST(ShapeDto, KindMayComeAfterTheBody) {
    const ShapeDto first = shape_of(R"({"kind":"line","path":[[0,0],[1000,0]]})");
    EXPECT_EQ(shape_of(R"({"path":[[0,0],[1000,0]],"kind":"line"})"), first);
    // The array stops after the path, so closed and the width take the same defaults as missing
    // keys do.
    EXPECT_EQ(shape_of(R"(["line",[[0,0],[1000,0]]])"), first);
    const auto* line = std::get_if<ShapeDto::Line>(&first.value);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->path, (std::vector<PointMm>{{0, 0}, {1000, 0}}));
    EXPECT_FALSE(line->closed);
    // The width stays absent instead of becoming 0, so a line without a width differs from one
    // that states zero.
    EXPECT_EQ(line->width_mm, std::nullopt);
}

// Unknown keys inside a tagged body are ignored, whereas the light itself and its luminous part
// reject them. A misspelt optional key in a shape therefore goes unnoticed, and only a missing
// required one is reported.
TEST(ShapeDto, BodySkipsUnknownKeys) {
    EXPECT_EQ(shape_of(R"({"kind":"disk","diameterMm":150,"radiusMm":75})"), (ShapeDto{ShapeDto::Disk{150}}));
    // A point takes no values, so even diameterMm, which a disk needs, counts as unknown here and
    // is skipped along with the nested object.
    EXPECT_EQ(shape_of(R"({"kind":"point","diameterMm":150,"extra":{"a":[1]}})"), (ShapeDto{ShapeDto::Point{}}));
    // The tag alone is a complete point, while any further element is an error, as the failure
    // cases show for ["point",1].
    EXPECT_EQ(shape_of(R"(["point"])"), (ShapeDto{ShapeDto::Point{}}));
    EXPECT_EQ(shape_of(R"(["rect",1200,300])"), (ShapeDto{ShapeDto::Rect{1200, 300}}));
    // Points within a path also skip unknown keys, here z. A path of a single point is accepted,
    // so reading sets no minimum length, and a null width equals an absent one.
    EXPECT_EQ(shape_of(R"({"kind":"line","path":[{"x":0,"y":0,"z":1}],"closed":true,"widthMm":null})"),
              (ShapeDto{ShapeDto::Line{{{0, 0}}, true, std::nullopt}}));
    // After the tag the order is path, closed, width, and 40 fills the optional width as a double.
    EXPECT_EQ(shape_of(R"(["line",[[0,0],[1,-1]],true,40])"),
              (ShapeDto{ShapeDto::Line{{{0, 0}, {1, -1}}, true, 40.0}}));
}

TEST(PhotometryDto, ReadsTheThreeSources) {
    // The tag stands last here, so photometry may hold its values back until the kind is known,
    // just as shapes do.
    EXPECT_EQ(photometry_of(R"({"beamDeg":40,"profile":"washer","kind":"generic"})"),
              (PhotometryDto{PhotometryDto::Generic{photometry::GenericProfile::Washer, 40}}));
    // A profile may also be written as an object with its name as the single key and null as the
    // value; it reads the same as the plain string.
    EXPECT_EQ(photometry_of(R"({"kind":"generic","profile":{"line-washer":null},"beamDeg":60})"),
              (PhotometryDto{PhotometryDto::Generic{photometry::GenericProfile::LineWasher, 60}}));
    // Positional form: the tag, then the profile, then the beam angle. Neither of the last two has
    // a default, so leaving out the angle is an error.
    EXPECT_EQ(photometry_of(R"(["generic","cosine-power",30])"),
              (PhotometryDto{PhotometryDto::Generic{photometry::GenericProfile::CosinePower, 30}}));
    // The text is kept exactly, with the JSON escape turned into a real newline. One header line
    // is enough here because nothing interprets the contents at this stage.
    EXPECT_EQ(photometry_of(R"({"kind":"file","format":"ies","text":"IESNA:LM-63-2002\n"})"),
              (PhotometryDto{PhotometryDto::File{photometry::FileFormat::Ies, "IESNA:LM-63-2002\n"}}));
    // The table has three C angles and two gamma angles, so cdPerKlm holds three rows of two
    // values, one row for each C angle. The key "name" matches no member and is skipped.
    const PhotometryDto t = photometry_of(
        R"({"kind":"table","table":{"symmetry":"bilateralC0","name":"x","cDeg":[0,90,180],"gammaDeg":[0,90],)"
        R"("cdPerKlm":[[100,50],[100,40],[100,30]]}})");
    const auto* table = std::get_if<PhotometryDto::Table>(&t.value);
    // Without this check, a different photometry kind would make the next line dereference a null
    // pointer.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->table, (TableDto{photometry::Symmetry::BilateralC0, {0, 90, 180}, {0, 90},
                                      {{100, 50}, {100, 40}, {100, 30}}}));
    // Both levels may be arrays at once: the outer one holds the tag and the table, and the inner
    // one the symmetry, both angle lists and the rows, in that order.
    EXPECT_EQ(photometry_of(R"(["table",["bilateralC0",[0,90,180],[0,90],[[100,50],[100,40],[100,30]]]])"), t);
}

// Each dimension is optional by itself. Reading accepts none, one or several of them and does not
// ask for a combination that makes sense as a size.
TEST(LuminousDto, NullAndMissingTrailingValuesAreAbsent) {
    auto read = [](const std::string& luminous) {
        // Position 1 lies just after the opening brace, so the luminous key becomes the first in
        // the light and the comma separates it from the id. This works because the light's keys
        // may come in any order.
        return read_ok<LightDto>(light_with_shape(R"({"kind":"point"})").insert(1, R"("luminous":)" + luminous + ","))
            .luminous;
    };
    // Null leaves the whole value absent, while the empty array on the next line gives a present
    // value with no dimensions. Code that tests for presence sees these as different.
    EXPECT_EQ(read("null"), std::nullopt);
    EXPECT_EQ(read("[]"), (LuminousDto{}));
    // The array order is diameter, length, width. A single 100 is thus the diameter, and setting
    // the others without it takes a leading null, as in the next case.
    EXPECT_EQ(read("[100]"), (LuminousDto{100.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(read("[null,600,300]"), (LuminousDto{std::nullopt, 600.0, 300.0}));
    // In an object, a null diameter and an omitted length both read as absent.
    EXPECT_EQ(read(R"({"widthMm":300,"diameterMm":null})"), (LuminousDto{std::nullopt, std::nullopt, 300.0}));
}

}  // namespace
}  // namespace oreth::space
