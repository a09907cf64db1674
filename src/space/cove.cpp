/*
 * Turns the cove strips of a request into pockets along the ceiling openings they follow. Each
 * usable strip is matched to the nearest ring, its face and lip heights are fitted between soffit
 * and ceiling, and an open strip also gets the stretch of the ring it covers. Adjustments are
 * reported as notes, while bad input ends the whole call with an error. Request lengths are in
 * millimetres; rings, heights and results are in metres.
 */
#include "space/cove.h"

#include <cmath>
#include <limits>

#include "base/format.h"
#include "geom/poly2.h"

namespace oreth::space::cove {

namespace {

using geom::P2;

/// The largest distance of any path point to its nearest edge of the ring.
double distance_to(const std::vector<P2>& path, const oreth::room::Ring& ring) {
    const std::size_t n = ring.points.size();
    // A ring without points leaves the distance infinite, so it can never be chosen.
    double worst = 0.0;
    for (const P2 p : path) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t e = 0; e < n; ++e) {
            const double d = geom::segment_foot(p, ring.points[e], ring.points[(e + 1) % n]).distance;
            if (d < nearest) nearest = d;
        }
        if (nearest > worst || std::isnan(nearest)) worst = nearest;
    }
    return worst;
}

}  // namespace

Result<Coves> coves(const SpaceRequest& request, const std::vector<oreth::room::Ring>& rings, double ceiling,
                    double depth) {
    Coves out;
    out.pocket_of.assign(request.lights.size(), std::nullopt);
    for (std::size_t i = 0; i < request.lights.size(); ++i) {
        const LightDto& light = request.lights[i];
        const auto* line = std::get_if<ShapeDto::Line>(&light.shape.value);
        if (line == nullptr || !light.cove) continue;
        // This also guarantees that path[1] exists when the direction of an open strip is read
        // below.
        if (line->path.size() < (line->closed ? 3u : 2u)) continue;
        bool finite = true;
        for (const PointMm& p : line->path) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        if (!finite) continue;

        const std::string name = "lights[" + std::to_string(i) + "]";
        std::vector<P2> path;
        path.reserve(line->path.size());
        for (const PointMm& p : line->path) path.push_back(P2{p.x * 0.001, p.y * 0.001});

        std::optional<std::size_t> chosen;
        double best = 0.0;
        for (std::size_t k = 0; k < rings.size(); ++k) {
            const double d = distance_to(path, rings[k]);
            // Every path point must lie within 60 mm of the ring; the negated test also turns away
            // NaN. On equal distances the earlier ring stays chosen.
            if (!(d < 0.06)) continue;
            if (!chosen || d < best) {
                chosen = k;
                best = d;
            }
        }
        if (!chosen) {
            out.notes.push_back(name + ": the cove follows no raised ceiling opening; computed as a bare strip");
            continue;
        }
        // Asked only once a strip has met an opening, so requests whose coves are all bare strips
        // need no pocket.
        if (!request.cove_pocket) {
            return Err{InputError::not_found("covePocket", name + " is a cove along a ceiling opening; give its pocket")};
        }
        const CovePocketDto& pocket = *request.cove_pocket;
        if (auto r = error::within("covePocket.depthMm", pocket.depth_mm, 25.0, 2000.0); !r) return Err{r.error()};
        if (auto r = error::within("covePocket.dropMm", pocket.drop_mm, 10.0, 2000.0); !r) return Err{r.error()};

        const double soffit = ceiling - depth;
        const double m = light.mounting_height_mm;
        // The light step takes a cove's height from its strip and never looks at the mounting
        // height again, so a value that is not a number would end up in the room's faces.
        if (!std::isfinite(m)) {
            auto r = error::within(name + ".mountingHeightMm", m, 0.0, ceiling / 0.001);
            return Err{std::move(r).error()};
        }
        double face = m * 0.001 - 0.003;
        // With a ceiling of 2.8 and a depth of 0.2 the soffit is 2.6; a mounting height of 2600 mm
        // gives a face of 2.597, raised by 15 mm to 2.612. The 1e-9 keeps rounding from causing a
        // raise and a note.
        if (face < soffit + 0.012 - 1e-9) {
            const double old = face;
            face = soffit + 0.012;
            out.notes.push_back(base::fill(
                "{}: strip face raised {} mm onto the pocket floor (mounting {} mm meets the {} mm soffit; the board needs {} mm)",
                {name, base::fixed((soffit + 0.012 - old) / 0.001, 0), base::fixed(m, 0), base::fixed(soffit / 0.001, 0),
                 base::fixed(12.0, 0)}));
        }
        double lip = face + pocket.drop_mm * 0.001;
        // Continuing that example, a drop of 200 mm would put the lip at 2.812, so it is cut to
        // 2.77, which is 158 mm above the face.
        if (lip > ceiling - 0.03) {
            lip = ceiling - 0.03;
            out.notes.push_back(base::fill("{}: lip cut to {} mm to leave a {} mm slot",
                                           {name, base::fixed((ceiling - 0.03 - face) / 0.001, 0), base::fixed(30.0, 0)}));
        }
        // The drop is at least 10 mm, so only a cut lip can fail here: the face then lies 33 mm or
        // less below the ceiling.
        if (lip <= face + 0.003) {
            return Err{InputError::geometry(name + ".mountingHeightMm", "no room for the strip in the cove pocket")};
        }

        const oreth::room::Ring& ring = rings[*chosen];
        std::optional<oreth::room::Stretch> stretch;
        if (!line->closed) {
            const double a = ring.project(path.front().x, path.front().y).position;
            const double b = ring.project(path.back().x, path.back().y).position;
            const double c = ring.project(path[1].x, path[1].y).position;
            // The second point tells which way the strip runs. On a 10 m ring with a = 9, c = 9.5
            // gives w = 0.5 and keeps the order a to b; c = 8.5 gives -0.5, wrapped to 9.5, over
            // half the ring, so the ends are swapped.
            double w = std::fmod(c - a, ring.perimeter);
            if (w < 0.0) w += std::fabs(ring.perimeter);
            stretch = (w > ring.perimeter / 2.0) ? oreth::room::Stretch{b, a} : oreth::room::Stretch{a, b};
        }
        // Taken before the push, the size is the index the new pocket will have.
        out.pocket_of[i] = out.pockets.size();
        oreth::room::Pocket p;
        p.stretch = stretch;
        p.name = name;
        p.opening = *chosen;
        p.depth = pocket.depth_mm * 0.001;
        p.base = face;
        p.lip = lip;
        out.pockets.push_back(std::move(p));
    }
    return out;
}

}  // namespace oreth::space::cove
