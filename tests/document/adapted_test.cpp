/*
 * Checks how an error field naming part of a space request is turned back into the path of the
 * document element behind it. Adapted holds one label per light, aperture, furniture item and
 * obstacle, plus a label for the space. relabel swaps an indexed prefix for its label, sends
 * settings and options to their own roots, and puts what remains under the space. indexed is the
 * lookup step for one such list, tested alone at the end.
 */
#include "document/adapted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oreth::document {
namespace {

// The adapted space at position 1 of floor 0; its second light from document light 4, its
// first aperture from opening 2, its fourth furniture item from piece 7, its second obstacle
// from space 3.
Adapted labelled() {
    // Request indices and document indices differ on purpose here: request light 1 is document
    // light 4, so a relabelling that merely kept the index would fail.
    Adapted a;
    a.light_labels = {"doc.floors[0].lights[0]", "doc.floors[0].lights[4]"};
    a.aperture_labels = {"doc.floors[0].plan.openings[2]"};
    a.furniture_labels = {"doc.floors[0].furniture[0]", "doc.floors[0].furniture[1]", "doc.floors[0].furniture[5]",
                          "doc.floors[0].furniture[7]"};
    a.obstacle_labels = {"doc.floors[0].plan.columns[0]", "doc.floors[0].spaces[3]"};
    a.space_label = "doc.floors[0].spaces[1]";
    return a;
}

TEST(Relabel, NamesTheDocumentElementEachFieldCameFrom) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A trace of the second case: index 1 picks "doc.floors[0].lights[4]", the tail
    // ".shape.path[3]" shortens to ".path[3]", and the two are joined. Furniture has four labels,
    // so index 4 misses and falls back to the options, whereas a missed light or obstacle falls
    // back to the space.
    const Case cases[] = {
        {"lights[1].mountingHeightMm", "doc.floors[0].lights[4].mountingHeightMm"},
        {"lights[1].shape.path[3]", "doc.floors[0].lights[4].path[3]"},
        {"lights[+1].dimming", "doc.floors[0].lights[4].dimming"},
        {"lights[9].dimming", "doc.floors[0].spaces[1].lights[9].dimming"},
        {"apertures[0].sillMm", "doc.floors[0].plan.openings[2].sillMm"},
        {"furniture.items[3].size", "doc.floors[0].furniture[7].size"},
        {"furniture.reflectance", "options.furniture.reflectance"},
        {"obstacles[1]", "doc.floors[0].spaces[3]"},
        {"settings.workPlaneMm", "doc.settings.workPlaneMm"},
        {"settings.maintenanceFactor", "doc.settings.maintenanceFactor"},
        {"settings.gridMm", "doc.settings.gridMm"},
        {"settings.displayMm", "options.displayMm"},
        {"settings.wallBand.topMm", "options.wallBand.topMm"},
        {"options.montecarlo.photons", "options.montecarlo.photons"},
        {"points[2].z", "options.points[2].z"},
        {"ceilingHeightMm", "doc.floors[0].spaces[1].ceiling.heightMm"},
        {"ceilingDrop.openings[0]", "doc.floors[0].spaces[1].ceiling.drop.openings[0]"},
        {"covePocket.depthMm", "doc.floors[0].spaces[1].ceiling.covePocket.depthMm"},
        {"outline[3]", "doc.floors[0].spaces[1].outline[3]"},
        {"fixedItems[0].heightMm", "doc.floors[0].spaces[1].fixedItems[0].heightMm"},
        {"reflectance.perWall[2]", "doc.floors[0].spaces[1].reflectance.perWall[2]"},
        // Indices that are no unsigned machine word, or no index at all, fall to the space.
        {"lights[18446744073709551616].x", "doc.floors[0].spaces[1].lights[18446744073709551616].x"},
        {"lights[18446744073709551615].x", "doc.floors[0].spaces[1].lights[18446744073709551615].x"},
        {"lights[-1].x", "doc.floors[0].spaces[1].lights[-1].x"},
        {"lights[].x", "doc.floors[0].spaces[1].lights[].x"},
        {"lights[+].x", "doc.floors[0].spaces[1].lights[+].x"},
        {"lights[ 1].x", "doc.floors[0].spaces[1].lights[ 1].x"},
        {"lights[0x1].x", "doc.floors[0].spaces[1].lights[0x1].x"},
        {"lights[]", "doc.floors[0].spaces[1].lights[]"},
        {"lights[0", "doc.floors[0].spaces[1].lights[0"},
        {"", "doc.floors[0].spaces[1]."},
        // Every ".shape.path" of the tail is the document light's path; leading zeros are digits.
        {"lights[01].shape.path[0].shape.path", "doc.floors[0].lights[4].path[0].path"},
        // A settings member that merely begins like a document setting still counts as one.
        {"settings.gridMmX", "doc.settings.gridMmX"},
        {"settings.", "options."},
        {"furniture.items[4].size", "options.furniture.items[4].size"},
        {"obstacles[2].outline", "doc.floors[0].spaces[1].obstacles[2].outline"},
        {"fixedItems[0].ceilingHeightMm.covePocket", "doc.floors[0].spaces[1].fixedItems[0].ceiling.heightMm.ceiling.covePocket"},
    };
    // Only the field is compared here, so the range kind and the message "m" are arbitrary.
    const Adapted a = labelled();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(a.relabel(space::InputError::range(c.in, "m")).field, c.out);
    }
}

TEST(Relabel, KeepsKindMessageAndPhotometricLine) {
    const Adapted a = labelled();
    base::PhotometryError pe{base::PhotometryErrorKind::NotANumber, "verticalAngles", 17, "not a number: x"};
    const space::InputError e = space::InputError::photometry("lights[1].photometry.text", pe);
    const space::InputError r = a.relabel(e);
    EXPECT_EQ(r.field, "doc.floors[0].lights[4].photometry.text.verticalAngles");
    EXPECT_EQ(r.kind, e.kind);
    EXPECT_EQ(r.message, e.message);
    EXPECT_EQ(r.line(), std::optional<std::uint64_t>(17));
    EXPECT_EQ(r.code(), e.code());

    // The same must hold for an error built without a photometric cause.
    const space::InputError n = a.relabel(space::InputError::numeric("outline[0]", "value nan is not finite"));
    EXPECT_EQ(n.kind, space::InputErrorKind::Numeric);
    EXPECT_EQ(n.message, "value nan is not finite");
}

// On a match the result is the label followed by whatever comes after the bracket: "lights[1].x"
// gives "B" plus ".x". A miss is nullopt, not an empty string, so the caller can tell it apart and
// choose a fallback.
TEST(Indexed, NeedsThePrefixACloseAndAnIndexInRange) {
    const std::vector<std::string> labels = {"A", "B"};
    EXPECT_EQ(indexed("lights[1].x", "lights[", labels), "B.x");
    EXPECT_EQ(indexed("lights[1]", "lights[", labels), "B");
    // Two labels make 1 the last valid index; 2 is the first one out of range.
    EXPECT_EQ(indexed("lights[2].x", "lights[", labels), std::nullopt);
    EXPECT_EQ(indexed("light[1].x", "lights[", labels), std::nullopt);
    EXPECT_EQ(indexed("lights[1.x", "lights[", labels), std::nullopt);
    EXPECT_EQ(indexed("lights[1].x", "lights[", {}), std::nullopt);
    // The shortening of ".shape.path" is plain text replacement with no word boundary, so
    // ".shape.paths" becomes ".paths" as well.
    EXPECT_EQ(indexed("lights[1].shape.paths", "lights[", labels), "B.paths");
}

}  // namespace
}  // namespace oreth::document
