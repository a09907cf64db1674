#include "floor/sparse.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/parallel.h"

namespace oreth::floor::sparse {

namespace {

// Rows handed to one task of a product. Any slicing gives the same bits (each row is summed by
// one thread); this one keeps a task at about one row block of a dense space.
constexpr std::size_t kRowGrain = 32;

bool by_column(const Entry& a, const Entry& b) noexcept { return a.first < b.first; }

// Sorts a row by column (stable) and sums entries of equal column in their input order, in place.
void merge_row(std::vector<Entry>& row) {
    std::stable_sort(row.begin(), row.end(), by_column);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (kept > 0 && row[kept - 1].first == row[k].first) {
            row[kept - 1].second += row[k].second;
        } else {
            row[kept++] = row[k];
        }
    }
    row.resize(kept);
}

void release(std::vector<Entry>& row) { std::vector<Entry>().swap(row); }

// One row's sum from +0.0 in stored order, every column below the vector's length.
inline double dot(const std::uint32_t* c, const double* v, std::size_t n, const double* x) noexcept {
    double s = 0.0;
    for (std::size_t k = 0; k < n; ++k) s += v[k] * x[c[k]];
    return s;
}

// The same, leaving out columns at or past `len`.
inline double dot_checked(const std::uint32_t* c, const double* v, std::size_t n, const double* x,
                          std::size_t len) noexcept {
    double s = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        if (c[k] < len) s += v[k] * x[c[k]];
    return s;
}

// Rows [b, e): kLanes rows at a time side by side over their common length, each still one
// running sum in column order, so that the additions of one row need not wait on each other;
// then each row's rest alone. Two entries of a row are read per step, their columns as one
// word and their values as one pair, which saves loads; the products are the same and are
// added one after the other.
constexpr std::size_t kLanes = 8;

using Pair = double __attribute__((vector_size(16)));

void dot_rows(const Sparse& m, const double* x, std::size_t b, std::size_t e, double* out) noexcept {
    const std::size_t* st = m.starts.data();
    const std::uint32_t* c = m.columns.data();
    const double* v = m.values.data();
    std::size_t r = b;
    for (; r + kLanes <= e; r += kLanes) {
        std::size_t common = st[r + 1] - st[r];
        for (std::size_t l = 1; l < kLanes; ++l) common = std::min(common, st[r + l + 1] - st[r + l]);
        std::size_t o[kLanes];
        double a[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l) {
            o[l] = st[r + l];
            a[l] = 0.0;
        }
        const std::size_t even = common & ~std::size_t{1};
        for (std::size_t k = 0; k < even; k += 2) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                std::uint64_t cc;
                __builtin_memcpy(&cc, c + o[l] + k, sizeof cc);
                Pair vv;
                __builtin_memcpy(&vv, v + o[l] + k, sizeof vv);
                constexpr bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
                const std::uint32_t first = static_cast<std::uint32_t>(little ? cc : cc >> 32);
                const std::uint32_t second = static_cast<std::uint32_t>(little ? cc >> 32 : cc);
                const Pair xx = {x[first], x[second]};
                const Pair p = vv * xx;
                a[l] += p[0];
                a[l] += p[1];
            }
        }
        for (std::size_t l = 0; l < kLanes; ++l) {
            double s = a[l];
            for (std::size_t q = o[l] + even; q < st[r + l + 1]; ++q) s += v[q] * x[c[q]];
            out[r + l] = s;
        }
    }
    for (; r < e; ++r) out[r] = dot(c + st[r], v + st[r], st[r + 1] - st[r], x);
}

}  // namespace

Sparse Sparse::from_rows(Rows rows) {
    Sparse m;
    std::size_t total = 0;
    for (const std::vector<Entry>& row : rows) total += row.size();
    m.starts.reserve(rows.size() + 1);
    m.columns.reserve(total);
    m.values.reserve(total);
    m.starts.push_back(0);
    for (std::vector<Entry>& row : rows) {
        merge_row(row);
        for (const Entry& en : row) {
            m.columns.push_back(en.first);
            m.values.push_back(en.second);
            if (std::size_t{en.first} + 1 > m.bound) m.bound = std::size_t{en.first} + 1;
        }
        m.starts.push_back(m.columns.size());
        release(row);
    }
    return m;
}

Sparse Sparse::from_upper(Rows upper) {
    const std::size_t n = upper.size();
    // Own (upper) part of each row after merging, and the count of entries mirrored into it.
    std::vector<std::size_t> mirrored(n, 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<Entry>& row = upper[i];
        std::erase_if(row, [i](const Entry& en) { return std::size_t{en.first} < i; });
        merge_row(row);
        total += row.size();
        for (const Entry& en : row) {
            const std::size_t j = en.first;
            if (j == i) continue;
            // A column past the rows mirrors into no row: it stays in the upper row only.
            if (j < n) {
                ++mirrored[j];
                ++total;
            }
        }
    }
    Sparse m;
    m.starts.resize(n + 1);
    m.columns.resize(total);
    m.values.resize(total);
    m.starts[0] = 0;
    for (std::size_t i = 0; i < n; ++i) m.starts[i + 1] = m.starts[i] + mirrored[i] + upper[i].size();
    // Next free place of each row's mirrored part; rows k are handed out in ascending order, so
    // each row's mirrored entries end up in ascending column order before its own.
    std::vector<std::size_t> next(m.starts.begin(), m.starts.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t own = m.starts[i] + mirrored[i];
        for (const Entry& en : upper[i]) {
            m.columns[own] = en.first;
            m.values[own] = en.second;
            ++own;
            if (std::size_t{en.first} + 1 > m.bound) m.bound = std::size_t{en.first} + 1;
            const std::size_t j = en.first;
            if (j != i && j < n) {
                m.columns[next[j]] = static_cast<std::uint32_t>(i);
                m.values[next[j]] = en.second;
                ++next[j];
            }
        }
        release(upper[i]);
    }
    return m;
}

RowView Sparse::row(std::size_t i) const noexcept {
    const std::size_t b = starts[i];
    const std::size_t e = starts[i + 1];
    return {std::span<const std::uint32_t>(columns.data() + b, e - b), std::span<const double>(values.data() + b, e - b)};
}

std::vector<double> Sparse::mat_vec(std::span<const double> x) const {
    const std::size_t n = rows();
    std::vector<double> y(n);
    if (n == 0) return y;
    if (bound <= x.size()) {
        base::parallel_slices(n, kRowGrain, [&](std::size_t b, std::size_t e) { dot_rows(*this, x.data(), b, e, y.data()); });
    } else {
        base::parallel_slices(n, kRowGrain, [&](std::size_t b, std::size_t e) {
            for (std::size_t r = b; r < e; ++r)
                y[r] = dot_checked(columns.data() + starts[r], values.data() + starts[r], starts[r + 1] - starts[r],
                                   x.data(), x.size());
        });
    }
    return y;
}

Balanced balance(Sparse& matrix, std::span<const double> areas) {
    constexpr std::size_t kMaxSteps = 300;
    const std::size_t n = std::min(matrix.rows(), areas.size());
    Balanced out;
    std::vector<double> v(matrix.rows(), 1.0);
    while (out.steps < kMaxSteps) {
        const std::vector<double> w = matrix.mat_vec(v);
        double d = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            if (!(w[k] > 0.0)) continue;
            const double r = areas[k] / (w[k] * v[k]);
            v[k] = v[k] * std::pow(r, 0.75);
            d = std::fmax(d, std::fabs(r - 1.0));
        }
        ++out.steps;
        out.error = d;
        if (d < 1e-9) {
            out.converged = true;
            break;
        }
    }
    const std::size_t* starts = matrix.starts.data();
    const std::uint32_t* columns = matrix.columns.data();
    double* values = matrix.values.data();
    base::parallel_slices(n, kRowGrain, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            const double vk = v[k];
            const double ak = areas[k];
            for (std::size_t p = starts[k]; p < starts[k + 1]; ++p) values[p] = values[p] * vk * v[columns[p]] / ak;
        }
    });
    return out;
}

}  // namespace oreth::floor::sparse
