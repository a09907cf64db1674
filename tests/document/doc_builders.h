/*
 * Builds document records in memory, without JSON, by setting the members the tests care about and
 * leaving the rest at their defaults. A test starts from base_request, which joins a fixture, a
 * space and a floor, then changes the floor in place through floor0. Nothing here checks ids, so a
 * light must be given the id of a fixture that is in the document, such as "G".
 */
#pragma once

// Small project documents for the adapter's tests: one floor "F1" whose first space "S1" is a
// rectangle, with helpers for fixtures, lights, walls and other spaces.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/adapter.h"

namespace oreth::document::test {

inline space::PointMm mm(double x, double y) { return space::PointMm{x, y}; }

// With x0 < x1 and y0 < y1 the corners run counter-clockwise when y points up. The first corner is
// not repeated at the end.
inline std::vector<space::PointMm> rect(double x0, double y0, double x1, double y1) {
    return {mm(x0, y0), mm(x1, y0), mm(x1, y1), mm(x0, y1)};
}

inline DocSpace space_of(std::string id, std::vector<space::PointMm> outline) {
    DocSpace s;
    s.id = std::move(id);
    s.outline = std::move(outline);
    s.ceiling.height_mm = 3000;
    s.reflectance = space::ReflectanceDto{0.7, 0.5, 0.2, std::nullopt};
    return s;
}

inline DocFixture generic_fixture(std::string id, photometry::GenericProfile profile, double beam, double lumens) {
    DocFixture f;
    f.id = std::move(id);
    f.family = "downlight";
    f.body.shape = "round";
    f.photometry.lumens = lumens;
    f.photometry.distribution.value = DocDistribution::Generic{profile, beam};
    return f;
}

// The file id is just stored; no photometry file is opened here.
inline DocFixture file_fixture(std::string id, std::string file_id, double lumens) {
    DocFixture f;
    f.id = std::move(id);
    f.family = "linear";
    f.body.shape = "box";
    f.photometry.lumens = lumens;
    f.photometry.distribution.value = DocDistribution::File{photometry::FileFormat::Ies, std::move(file_id)};
    return f;
}

inline DocLight light_at(std::string id, std::string fixture, double x, double y) {
    DocLight l;
    l.id = std::move(id);
    l.fixture_id = std::move(fixture);
    l.position = mm(x, y);
    l.mounting_height_mm = 2800;
    l.dimming = 1.0;
    return l;
}

inline DocWall wall(std::string id, space::PointMm a, space::PointMm b, double thickness) {
    DocWall w;
    w.id = std::move(id);
    w.a = a;
    w.b = b;
    w.thickness_mm = thickness;
    return w;
}

/// A request for space "S1" (0..10000 × 0..8000 mm) of floor "F1", one generic fixture "G".
inline DocRequest base_request() {
    DocRequest r;
    r.doc.schema = "tolvanes.project/1";
    r.doc.settings = DocSettings{800, 0.8, std::nullopt};
    r.doc.fixtures.push_back(generic_fixture("G", photometry::GenericProfile::CosinePower, 60, 1000));
    DocFloor f;
    f.id = "F1";
    f.spaces.push_back(space_of("S1", rect(0, 0, 10000, 8000)));
    r.doc.floors.push_back(std::move(f));
    r.floor_id = "F1";
    r.space_id = "S1";
    return r;
}

// Needs at least one floor, which base_request supplies. Adding floors afterwards may move the
// vector's storage and leave this reference dangling.
inline DocFloor& floor0(DocRequest& r) { return r.doc.floors[0]; }

}  // namespace oreth::document::test
