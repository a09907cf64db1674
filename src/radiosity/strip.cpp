/*
 * Integrates the form factor from a line of light to a patch, for light that follows a pure
 * cosine. `lambertian` tells whether a table has that shape, `exitance` gives the strength that
 * scales the result, and `path_factor` integrates with an explicit stack of segment pieces.
 * Partial sight of the patch ends the integration without a value, so a caller has to handle an
 * empty result.
 */
#include "radiosity/strip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "radiosity/formfactor.h"

namespace oreth::radiosity::strip {

namespace {

using geom::V3;

constexpr double kG1 = 0.21132486540518708;
constexpr double kG2 = 0.7886751345948129;
constexpr double kPi = 3.141592653589793;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int kMaxSplitDepth = 23;

struct Piece {
    double t0;
    double t1;
    int depth;
};

enum class Seen { None, All, Some };

Seen probes_seen(const V3& x, const mesh::Patch& patch, const room::Room& room) {
    std::size_t seen = 0;
    for (const V3& q : patch.probes)
        if (room.visible(x, q)) ++seen;
    // Comes before the comparison with the probe count, so a patch without probes counts as
    // unseen.
    if (seen == 0) return Seen::None;
    return seen == patch.probes.size() ? Seen::All : Seen::Some;
}

}  // namespace

bool lambertian(const photometry::IntensityTable& table) noexcept {
    if (table.symmetry() != photometry::Symmetry::Rotational) return false;
    const std::vector<double>& values = table.values();
    const std::vector<double>& gamma = table.gamma_deg();
    if (values.empty() || !(values[0] > 0.0)) return false;
    const double i0 = values[0];
    const std::size_t n = std::min(values.size(), gamma.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double cosine = i0 * std::max(std::cos(gamma[k] * kRadiansPerDegree), 0.0);
        // The negated comparison also rejects a not-a-number value.
        if (!(std::abs(values[k] - cosine) <= i0 * 1e-9)) return false;
    }
    return true;
}

double exitance(const ::oreth::direct::Emitter& emitter) noexcept {
    if (!emitter.table) return 0.0;
    return emitter.scale * kPi * emitter.table->sample(0.0, 0.0);
}

std::optional<double> path_factor(const ::oreth::direct::Path& path, const mesh::Patch& patch,
                                  const room::Room& room, std::vector<V3>& scratch) {
    double total = 0.0;
    const V3 c = patch.centroid;
    const double near = patch.size * 0.125;
    for (const ::oreth::direct::Segment& s : path.segments) {
        const V3 a = s.start;
        const V3 ab = s.end - s.start;
        const V3 m = s.frame.axis;
        double seg = 0.0;
        // Splitting leaves one waiting piece per level, so the deepest level, 24, needs at most 25
        // entries.
        std::array<Piece, 26> stack{};
        std::size_t top = 0;
        stack[top++] = Piece{0.0, 1.0, 0};
        while (top > 0) {
            const Piece piece = stack[top - 1];
            const V3 A = a + ab * piece.t0;
            const V3 D = ab * (piece.t1 - piece.t0);
            const double l = s.length * (piece.t1 - piece.t0);
            if (piece.depth <= kMaxSplitDepth) {
                const double dd = geom::dot(D, D);
                double t = 0.0;
                if (dd > 0.0) t = std::clamp(geom::dot(c - A, D) / dd, 0.0, 1.0);
                const V3 x = A + D * t;
                // The floor of an eighth of the patch size lets splitting end for points that lie
                // within the patch's radius.
                const double dist = std::max(geom::len(c - x) - patch.radius, near);
                // With `dist` 3, a piece of length 2 is split (3 < 6) but one of length 1 is not
                // (3 < 3 fails).
                if (dist < 3.0 * l) {
                    const double mid = (piece.t0 + piece.t1) / 2.0;
                    // The far half takes the piece's slot and the near half goes on top, so pieces
                    // are summed from the segment's start to its end.
                    stack[top - 1] = Piece{mid, piece.t1, piece.depth + 1};
                    stack[top++] = Piece{piece.t0, mid, piece.depth + 1};
                    continue;
                }
            }
            --top;
            const double weight = l * 0.5;
            for (double g : {kG1, kG2}) {
                const V3 X = A + D * g;
                double f = formfactor::point_to_polygon(X, m, patch.polygon, scratch);
                for (const std::vector<V3>& hole : patch.holes)
                    f -= formfactor::point_to_polygon(X, m, hole, scratch);
                f = std::max(f, 0.0);
                // Dropping zero factors before the probes saves sight tests and keeps a point that
                // adds nothing from ending the integration.
                if (!(f > 0.0)) continue;
                const Seen seen = probes_seen(X, patch, room);
                if (seen == Seen::Some) return std::nullopt;
                if (seen == Seen::All) seg += weight * f;
            }
        }
        total += seg;
    }
    return total;
}

}  // namespace oreth::radiosity::strip
