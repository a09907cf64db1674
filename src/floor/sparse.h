#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/bulk.h"

namespace oreth::floor::sparse {

/// One stored entry of a row as it is handed in: (column, value).
using Entry = std::pair<std::uint32_t, double>;
/// Rows as they are handed in, one list of entries per row.
using Rows = std::vector<std::vector<Entry>>;

/// The stored columns and values of one row, equally long.
struct RowView {
    std::span<const std::uint32_t> columns;
    std::span<const double> values;
};

/// A compressed-row matrix of doubles with 32-bit columns, each row's columns strictly
/// ascending. All three lists empty is the matrix without rows. Only read once finished; any
/// number of threads may read it at once.
struct Sparse {
    base::BulkVector<std::size_t> starts;     ///< rows + 1 entries from 0, never decreasing (or none)
    base::BulkVector<std::uint32_t> columns;  ///< column of each stored entry
    base::BulkVector<double> values;          ///< value of each stored entry
    std::size_t bound = 0;                    ///< one past the largest column stored; 0 without entries

    /// The matrix of `rows`: each row's entries sorted by column (stable), entries of equal
    /// column summed in their input order. An empty row stays an empty row; no rows give
    /// starts [0]. Each input row is freed once copied.
    [[nodiscard]] static Sparse from_rows(Rows rows);

    /// The symmetric matrix whose upper triangle is `upper`: row i lists (j, G) with j ≥ i, and
    /// every entry with j > i also stands as (i, G) in row j. Equal to `from_rows` of the full
    /// rows (row i: the mirrored entries (k, G) of the rows k < i in row order, then its own),
    /// without ever holding them. Entries below the diagonal (j < i) are a caller's fault and are
    /// dropped. Each input row is freed once used.
    [[nodiscard]] static Sparse from_upper(Rows upper);

    /// The number of rows: |starts| − 1, 0 when `starts` is empty.
    [[nodiscard]] std::size_t rows() const noexcept { return starts.empty() ? 0 : starts.size() - 1; }
    /// The number of stored entries.
    [[nodiscard]] std::size_t entries() const noexcept { return values.size(); }

    /// The stored columns and values of row i (i below `rows()`).
    [[nodiscard]] RowView row(std::size_t i) const noexcept;

    /// y = M x, one element per row: each row summed from +0.0 in stored column order by one
    /// thread, rows in fixed slices on the data-parallel pool, so the result does not depend on
    /// the number of threads. An entry whose column is not below |x| adds nothing. An empty row
    /// gives 0.
    [[nodiscard]] std::vector<double> mat_vec(std::span<const double> x) const;
};

/// How a balancing ended: the steps taken, the last step's largest |r − 1| and whether it fell
/// below 1e-9.
struct Balanced {
    std::size_t steps = 0;
    double error = 0.0;
    bool converged = false;
};

/// Balances the symmetric exchanges G (m²) of `matrix` with the patch areas (m²): scale factors
/// v from 1 are updated by v_k ← v_k·r_k^0.75, r_k = A_k / (Σ_j G_kj·v_j · v_k), for every row
/// with a positive product, for at most 300 steps or until every |r_k − 1| < 1e-9; then every
/// entry becomes the form factor G·v_k·v_j / A_k, so that rows with a positive sum add up to 1
/// and A_k·F_kj = A_j·F_jk. Products run on the data-parallel pool, in fixed row order.
Balanced balance(Sparse& matrix, std::span<const double> areas);

}  // namespace oreth::floor::sparse
