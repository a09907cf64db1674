/*
 * Turns the lights of one floor that stand in a given space into the lights of a space request.
 * take walks the candidate positions, drops lights that are hidden, outside the space or wholly in
 * an inner room, finds the fixture through a Catalogue and passes both to make, which works out
 * shape, flux, power and luminous size. The Catalogue must be built from the same fixture list
 * that take receives, since it hands back positions in that list. The first error ends the work,
 * and no partial result is returned.
 */
#include "document/light.h"

#include <cmath>

#include "base/format.h"

namespace oreth::document::light {

namespace {

using geom::P2;
using photometry::GenericProfile;

bool usable_size(const std::optional<double>& v) { return v && *v > 0.0 && std::isfinite(*v); }

// A closed path adds the segment from the last point back to the first, which the modulo provides;
// zero points are handled apart because n - 1 would wrap around. Points (0, 0), (3000, 0), (3000,
// 4000) give 7000 open and 12000 closed.
double path_length_mm(const std::vector<space::PointMm>& path, bool closed) {
    double total = 0.0;
    const std::size_t n = path.size();
    const std::size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
    for (std::size_t i = 0; i < segments; ++i) {
        const space::PointMm& a = path[i];
        const space::PointMm& b = path[(i + 1) % n];
        total += std::hypot(b.x - a.x, b.y - a.y);
    }
    return total;
}

std::string label_of(std::size_t floor_at, std::size_t k) {
    return "doc.floors[" + std::to_string(floor_at) + "].lights[" + std::to_string(k) + "]";
}

bool exchanges_sides(GenericProfile p) {
    return p == GenericProfile::Washer || p == GenericProfile::Step || p == GenericProfile::Picture;
}

}  // namespace

Catalogue::Catalogue(const std::vector<DocFixture>& fixtures) {
    first_.reserve(fixtures.size());
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const DocFixture& f = fixtures[i];
        // emplace leaves an existing entry alone, which makes the first fixture of an id win. The
        // hidden test runs for duplicates too, so a later track fixture of 0 lm hides the id even
        // when find returns an earlier, lit one. The keys are views into the fixtures' own id
        // strings.
        first_.emplace(f.id, i);
        if (f.family == "track" && f.photometry.lumens == 0.0) hidden_.insert(f.id);
    }
}

std::optional<std::size_t> Catalogue::find(const std::string& id) const {
    const auto it = first_.find(id);
    if (it == first_.end()) return std::nullopt;
    return it->second;
}

bool Catalogue::hidden(const std::string& id) const { return hidden_.find(id) != hidden_.end(); }

space::Result<space::LightDto> make(const DocLight& light, const DocFixture& fixture, std::size_t fixture_at,
                                    const std::map<std::string, space::SharedText>& files) {
    const std::string fixture_label = "doc.fixtures[" + std::to_string(fixture_at) + "]";
    const DocBody& body = fixture.body;
    const DocPhotometry& ph = fixture.photometry;
    const std::optional<DocOverrides>& over = light.overrides;
    // An override counts even when it is 0. l0 stays unscaled so that the watts below can follow
    // the same ratio as the lumens.
    const double l0 = over && over->lumens ? *over->lumens : ph.lumens;

    space::LightDto out;
    out.id = light.id;
    out.position = light.position;
    out.mounting_height_mm = light.mounting_height_mm;
    out.rotation_deg = light.rotation_deg;
    out.tilt_deg = light.tilt_deg;
    out.dimming = light.dimming;
    out.cove = fixture.family == "cove" || (fixture.mounting && *fixture.mounting == "cove");

    std::optional<GenericProfile> profile;
    // A photometric file leaves profile empty, so only the tilt can then make the sides of a
    // rectangular body change places.
    if (const auto* file = std::get_if<DocDistribution::File>(&ph.distribution.value)) {
        const auto it = files.find(file->file_id);
        if (it == files.end())
            return space::Err{space::InputError::not_found(
                "files." + file->file_id, base::fill("fixture '{}' needs this photometric file", {fixture.id}))};
        out.photometry.value = space::PhotometryDto::File{file->format, it->second};
    } else {
        const auto& generic = std::get<DocDistribution::Generic>(ph.distribution.value);
        const double beam = over && over->beam_deg ? *over->beam_deg : generic.beam_deg;
        GenericProfile p = generic.profile;
        // Lambertian is kept only for beams within 0.5 of 120; a beam of 90 goes out as
        // CosinePower with 90.
        if (p == GenericProfile::Lambertian && std::fabs(beam - 120.0) > 0.5) p = GenericProfile::CosinePower;
        out.photometry.value = space::PhotometryDto::Generic{p, beam};
        profile = generic.profile;
    }

    double lumens = l0;
    if (light.path) {
        const bool closed = light.closed.value_or(false);
        space::ShapeDto::Line line{*light.path, closed, std::nullopt};
        if (usable_size(body.width_mm)) line.width_mm = body.width_mm;
        out.shape.value = std::move(line);
        // Without per_metre the flux belongs to the whole light and is spread along the path: 1200
        // lm on 3000 mm become 400 lm per metre. The lower bound keeps a path of zero length from
        // dividing by zero.
        if (!ph.per_metre) lumens = l0 / std::max(path_length_mm(*light.path, closed) / 1000.0, 1e-9);
    } else if (ph.per_metre) {
        return space::Err{space::InputError::unsupported(fixture_label + ".photometry.perMetre",
                                                         "per-metre photometry needs a light with a path")};
    } else if (fixture.family == "panel" || body.shape == "panel") {
        // Presence alone picks the panel's shape, the diameter first; a width of 600 without a
        // length gives a 600 by 600 square.
        if (body.diameter_mm) {
            out.shape.value = space::ShapeDto::Disk{*body.diameter_mm};
        } else if (body.width_mm) {
            out.shape.value = space::ShapeDto::Rect{body.length_mm.value_or(*body.width_mm), *body.width_mm};
        } else {
            return space::Err{space::InputError::not_found(
                fixture_label + ".body", "a panel needs diameterMm, lengthMm and widthMm, or widthMm (square)")};
        }
    } else if (usable_size(body.length_mm) && usable_size(body.width_mm)) {
        // The rectangle's length runs along C0; a washer, step or picture profile and a tilted
        // light aim C0 across the body, so the sides change places.
        const bool across = (profile && exchanges_sides(*profile)) || !(std::fabs(light.tilt_deg) <= 1e-9);
        out.shape.value = across ? space::ShapeDto::Rect{*body.width_mm, *body.length_mm}
                                 : space::ShapeDto::Rect{*body.length_mm, *body.width_mm};
    } else {
        out.shape.value = space::ShapeDto::Point{};
    }
    out.lumens = lumens;

    std::optional<double> watts = over && over->watts ? over->watts : ph.watts;
    // Watts shrink or grow as the lumens did: 12 W with 1200 lm turned into 400 lm per metre
    // become 4 W per metre. With l0 at 0 there is no ratio, and the watts stay as given.
    if (watts && l0 > 0.0) *watts *= lumens / l0;
    out.watts = watts;

    if (usable_size(body.diameter_mm)) {
        out.luminous = space::LuminousDto{body.diameter_mm, std::nullopt, std::nullopt};
    } else if (usable_size(body.width_mm)) {
        out.luminous = space::LuminousDto{std::nullopt, usable_size(body.length_mm) ? body.length_mm : body.width_mm,
                                          body.width_mm};
    }
    return out;
}

space::Result<Taken> take(const DocFloor& floor, std::size_t floor_at, const std::vector<DocFixture>& fixtures,
                          const Catalogue& catalogue, const std::map<std::string, space::SharedText>& files,
                          std::span<const std::size_t> candidates, const OutlineIndex& space,
                          const solids::Rooms& rooms) {
    Taken out;
    std::vector<P2> points;
    for (const std::size_t k : candidates) {
        const DocLight& light = floor.lights[k];
        if (catalogue.hidden(light.fixture_id)) continue;
        if (!light.path) {
            const space::PointMm& p = light.position;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !space.holds(p.x / 1000.0, p.y / 1000.0, 0.001)) continue;
            const P2 at[1] = {{p.x, p.y}};
            if (rooms.hold_all(at)) continue;
        } else {
            std::size_t held = 0;
            for (const space::PointMm& p : *light.path)
                if (std::isfinite(p.x) && std::isfinite(p.y) && space.holds(p.x / 1000.0, p.y / 1000.0, 0.001)) ++held;
            if (held == 0) continue;
            // A corner that is not finite counts as not held, so it too leads to this error once
            // another corner is in the space.
            if (held != light.path->size())
                return space::Err{
                    space::InputError::geometry(label_of(floor_at, k) + ".path", "the path crosses the space boundary")};
            points.clear();
            for (const space::PointMm& p : *light.path) points.push_back({p.x, p.y});
            // One room has to hold every corner; a path running from an inner room into the space
            // around it is kept.
            if (rooms.hold_all(points)) continue;
        }
        std::string label = label_of(floor_at, k);
        // The lookup comes after the skips, so an unknown fixture id on a light outside this space
        // raises no error here.
        const std::optional<std::size_t> fixture_at = catalogue.find(light.fixture_id);
        if (!fixture_at)
            return space::Err{space::InputError::not_found(
                label + ".fixtureId", base::fill("no fixture '{}' in the document", {light.fixture_id}))};
        space::Result<space::LightDto> made = make(light, fixtures[*fixture_at], *fixture_at, files);
        if (!made.ok()) return space::Err{std::move(made).error()};
        out.lights.push_back(std::move(made).value());
        out.ids.push_back(light.id);
        out.labels.push_back(std::move(label));
    }
    return out;
}

}  // namespace oreth::document::light
