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
/// rest with zeros; row i writes only row i, all of it, so the buffer is first touched by the
/// workers rather than zeroed by one thread beforehand.
void exchanges(const mesh::Mesh& mesh, const room::Room& room, base::BulkVector<double>& values) {
    const std::size_t n = mesh.patches.size();
    values.clear();
    values.resize(n * n);
    const visibility::PlanWalls walls(room.outline, mesh);
    const std::optional<visibility::SiteTable> table = visibility::site_visibility(room.outline, mesh.sites, walls);
    const visibility::OccluderIndex index(room);
    const pair::Context ctx{mesh, room, table ? &*table : nullptr, index, walls};
    tbb::enumerable_thread_specific<pair::Scratch> scratch;
    double* out = values.data();
    base::parallel_for(n, [&](std::size_t i) {
        pair::Scratch& s = scratch.local();
        double* row = out + i * n;
        std::fill(row, row + i + 1, 0.0);
        for (std::size_t j = i + 1; j < n; ++j) row[j] = pair::exchange(ctx, i, j, s);
    });
}

/// Writes every strictly lower entry (r, c), c < r, as lower(G_cr, c, r) from the upper triangle,
/// in tiles, rows split between workers; each row then sees its entries in increasing column
/// order, so `row_end(r)` may finish a per-row sum that `lower` started.
template <class Lower, class RowEnd>
void fill_lower(base::BulkVector<double>& values, std::size_t n, Lower lower, RowEnd row_end) {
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
void fill_upper(base::BulkVector<double>& values, std::size_t n, Upper upper) {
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

void dot_rows(const double* m, std::size_t len, const double* x, std::size_t n, std::size_t begin, std::size_t end,
              double* out) noexcept {
    std::size_t r = begin;
    for (; r + 8 <= end && (r + 8) * n <= len; r += 8) {
        const double* r0 = m + r * n;
        const double* r1 = r0 + n;
        const double* r2 = r1 + n;
        const double* r3 = r2 + n;
        const double* r4 = r3 + n;
        const double* r5 = r4 + n;
        const double* r6 = r5 + n;
        const double* r7 = r6 + n;
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0, a7 = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double xj = x[j];
            a0 += r0[j] * xj;
            a1 += r1[j] * xj;
            a2 += r2[j] * xj;
            a3 += r3[j] * xj;
            a4 += r4[j] * xj;
            a5 += r5[j] * xj;
            a6 += r6[j] * xj;
            a7 += r7[j] * xj;
        }
        out[r] = a0;
        out[r + 1] = a1;
        out[r + 2] = a2;
        out[r + 3] = a3;
        out[r + 4] = a4;
        out[r + 5] = a5;
        out[r + 6] = a6;
        out[r + 7] = a7;
    }
    for (; r < end; ++r) {
        const std::size_t first = std::min(r * n, len);
        const std::size_t last = std::min(first + n, len);
        const double* a = m + first;
        double s = 0.0;
        for (std::size_t j = 0; j < last - first; ++j) s += a[j] * x[j];
        out[r] = s;
    }
}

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
