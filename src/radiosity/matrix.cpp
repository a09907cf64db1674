#include "radiosity/matrix.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <tbb/enumerable_thread_specific.h>

#include "base/parallel.h"
#include "radiosity/balance.h"
#include "radiosity/pair.h"
#include "radiosity/visibility.h"

namespace oreth::radiosity::matrix {

namespace {

/// Rows and columns per tile of the triangle passes: a 64 × 64 tile of doubles stays in cache.
constexpr std::size_t tile = 64;

/// Fills the upper triangle of the n × n buffer with the pairs' exchanges G_ij (j > i) and the
/// rest with zeros; row i writes only row i.
void exchanges(const mesh::Mesh& mesh, const room::Room& room, std::vector<double>& values) {
    const std::size_t n = mesh.patches.size();
    values.assign(n * n, 0.0);
    const visibility::PlanWalls walls(room.outline, mesh);
    const std::optional<visibility::SiteTable> table = visibility::site_visibility(room.outline, mesh.sites, walls);
    const visibility::OccluderIndex index(room);
    const pair::Context ctx{mesh, room, table ? &*table : nullptr, index, walls};
    tbb::enumerable_thread_specific<pair::Scratch> scratch;
    double* out = values.data();
    base::parallel_for(n, [&](std::size_t i) {
        pair::Scratch& s = scratch.local();
        double* row = out + i * n;
        for (std::size_t j = i + 1; j < n; ++j) row[j] = pair::exchange(ctx, i, j, s);
    });
}

/// Writes every strictly lower entry (r, c), c < r, as lower(G_cr, c, r) from the upper triangle,
/// in tiles, rows split between workers; each row then sees its entries in increasing column
/// order, so `row_end(r)` may finish a per-row sum that `lower` started.
template <class Lower, class RowEnd>
void fill_lower(std::vector<double>& values, std::size_t n, Lower lower, RowEnd row_end) {
    double* v = values.data();
    const std::size_t blocks = (n + tile - 1) / tile;
    base::parallel_for(blocks, [&](std::size_t rb) {
        const std::size_t r0 = rb * tile;
        const std::size_t r1 = std::min(n, r0 + tile);
        for (std::size_t c0 = 0; c0 < r1; c0 += tile) {
            const std::size_t c1 = std::min(r1, c0 + tile);
            for (std::size_t r = r0; r < r1; ++r) {
                double* row = v + r * n;
                const std::size_t ce = std::min(c1, r);
                for (std::size_t c = c0; c < ce; ++c) row[c] = lower(v[c * n + r], c, r);
            }
        }
        for (std::size_t r = r0; r < r1; ++r) row_end(r);
    });
}

/// Rewrites every strictly upper entry (r, c), c > r, as upper(G_rc, r, c); row r writes only row r.
template <class Upper>
void fill_upper(std::vector<double>& values, std::size_t n, Upper upper) {
    double* v = values.data();
    base::parallel_for(n, [&](std::size_t r) {
        double* row = v + r * n;
        for (std::size_t c = r + 1; c < n; ++c) row[c] = upper(row[c], r, c);
    });
}

std::vector<double> areas_of(const mesh::Mesh& mesh) {
    std::vector<double> a;
    a.reserve(mesh.patches.size());
    for (const patch::Patch& p : mesh.patches) a.push_back(p.area);
    return a;
}

}  // namespace

RawRows raw_rows(const mesh::Mesh& mesh, const room::Room& room) {
    RawRows out;
    out.n = mesh.patches.size();
    exchanges(mesh, room, out.values);
    const std::vector<double> a = areas_of(mesh);
    fill_lower(
        out.values, out.n, [&](double g, std::size_t, std::size_t r) { return g / a[r]; }, [](std::size_t) {});
    fill_upper(out.values, out.n, [&](double g, std::size_t r, std::size_t) { return g / a[r]; });
    return out;
}

FormFactors form_factors(const mesh::Mesh& mesh, const room::Room& room) {
    FormFactors out;
    const std::size_t n = mesh.patches.size();
    out.n = n;
    if (n == 0) return out;
    exchanges(mesh, room, out.values);
    const std::vector<double> a = areas_of(mesh);

    // The raw row sums Σ_j F_rj in j order: the lower part (F_rc = G_cr/A_r) accumulates while the
    // lower triangle is turned into the reciprocal exchange, the upper part (F_rc = G_rc/A_r)
    // afterwards from the row itself, which that pass leaves untouched.
    std::vector<double> sums(n, 0.0);
    const double* v = out.values.data();
    fill_lower(
        out.values, n,
        [&](double g, std::size_t c, std::size_t r) {
            const double f_cr = g / a[c];
            const double f_rc = g / a[r];
            sums[r] += f_rc;
            return (a[c] * f_cr + a[r] * f_rc) * 0.5;
        },
        [&](std::size_t r) {
            const double* row = v + r * n;
            double sum = sums[r];
            for (std::size_t c = r + 1; c < n; ++c) sum += row[c] / a[r];
            sums[r] = sum;
        });
    double err = 0.0;
    for (const double s : sums) err = std::max(err, std::fabs(s - 1.0));
    out.row_error = err;

    fill_upper(out.values, n, [&](double g, std::size_t r, std::size_t c) {
        const double f_rc = g / a[r];
        const double f_cr = g / a[c];
        return (a[r] * f_rc + a[c] * f_cr) * 0.5;
    });

    balance::balance(out.values, n, a);
    return out;
}

}  // namespace oreth::radiosity::matrix
