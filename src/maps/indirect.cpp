#include "maps/indirect.h"

#include <cmath>
#include <cstdint>

#include "geom/poly2.h"
#include "radiosity/points.h"

namespace oreth::maps::indirect {

namespace {

struct Pick {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    double w = 0.0;
};

Pick pick(double centre, double origin, double cell, std::uint64_t n) noexcept {
    const double a = (centre - origin) / cell - 0.5;
    if (a <= 0.0 || n == 1) return {0, 0, 0.0};
    const double last = static_cast<double>(n - 1);
    if (a >= last) return {n - 1, n - 1, 0.0};
    if (!(a > 0.0)) return {0, 0, 0.0};  // not a number
    const double f = std::floor(a);
    const auto lo = static_cast<std::uint64_t>(f);
    return {lo, lo + 1, a - f};
}

std::vector<radiosity::points::Receiver> receivers(const room::Face& face, std::span<const P2> at) {
    std::vector<radiosity::points::Receiver> out;
    out.reserve(at.size());
    for (const P2& p : at) out.push_back({face.at(p.x, p.y), face.normal});
    return out;
}

bool near_hole(const room::Face& face, P2 p) noexcept {
    for (const auto& hole : face.holes)
        if (geom::boundary_distance(hole, p.x, p.y) < 0.3) return true;
    return false;
}

}  // namespace

std::vector<double> interpolate(const TexelGrid& coarse, std::span<const double> values, const TexelGrid& fine) {
    std::vector<double> out;
    out.reserve(fine.size());
    const auto value = [&](std::uint64_t k, std::uint64_t j) {
        const std::uint64_t i = j * coarse.nu + k;
        return i < values.size() ? values[i] : 0.0;
    };
    for (std::uint64_t j = 0; j < fine.nv; ++j) {
        for (std::uint64_t k = 0; k < fine.nu; ++k) {
            const P2 c = fine.centre(k, j);
            const Pick u = pick(c.x, coarse.origin.x, coarse.cell.x, coarse.nu);
            const Pick v = pick(c.y, coarse.origin.y, coarse.cell.y, coarse.nv);
            const double g00 = value(u.lo, v.lo), g01 = value(u.hi, v.lo);
            const double g10 = value(u.lo, v.hi), g11 = value(u.hi, v.hi);
            const double lo = g00 + u.w * (g01 - g00);
            out.push_back(lo + v.w * ((g10 + u.w * (g11 - g10)) - lo));
        }
    }
    return out;
}

std::vector<double> reflected(const radiosity::mesh::Mesh& mesh, const room::Room& room, std::size_t face_index,
                              const TexelGrid& fine, std::span<const double> exitance) {
    const room::Face& face = room.faces[face_index];
    bool any = false;
    for (const double x : exitance) {
        if (x != 0.0) {  // NaN counts as light
            any = true;
            break;
        }
    }
    if (!any) return std::vector<double>(fine.size(), 0.0);

    const TexelGrid coarse = TexelGrid::coarse(face, fine);
    const std::vector<P2> at = coarse.dilated(face);
    const std::vector<double> gathered = radiosity::points::gather(mesh, room, receivers(face, at), exitance);
    std::vector<double> out = interpolate(coarse, gathered, fine);

    if (face.kind == room::FaceKind::Floor && !face.holes.empty()) {
        const std::vector<P2> points = fine.dilated(face);
        std::vector<std::size_t> exact;
        std::vector<P2> exact_at;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (near_hole(face, points[i])) {
                exact.push_back(i);
                exact_at.push_back(points[i]);
            }
        }
        if (!exact.empty()) {
            const std::vector<double> v = radiosity::points::gather(mesh, room, receivers(face, exact_at), exitance);
            for (std::size_t i = 0; i < exact.size() && i < v.size() && exact[i] < out.size(); ++i) out[exact[i]] = v[i];
        }
    }
    return out;
}

}  // namespace oreth::maps::indirect
