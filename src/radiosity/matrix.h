#pragma once

#include <cstddef>
#include <vector>

#include "base/bulk.h"
#include "radiosity/mesh.h"
#include "room/build.h"

namespace oreth::radiosity::matrix {

/// out[r] = Σ_j m[r·n + j] x[j] for the rows [begin, end) of the row-major matrix m (len
/// entries, rows of n), each sum a single running total in column order, over as much of the row
/// as m holds. Eight rows are summed side by side, which hides the latency of the additions and
/// leaves the bits of one row at a time.
void dot_rows(const double* m, std::size_t len, const double* x, std::size_t n, std::size_t begin, std::size_t end,
              double* out) noexcept;

/// Raw patch-to-patch form factors of one room, before reciprocity and balancing.
struct RawRows {
    base::BulkVector<double> values;  ///< n × n, row-major: entry i·n + j is F_ij; 0 where nothing is exchanged
    std::size_t n = 0;           ///< number of patches
};

/// The balanced dense form-factor matrix of one room.
struct FormFactors {
    base::BulkVector<double> values;  ///< n × n, row-major: entry i·n + j is F_ij
    std::size_t n = 0;           ///< number of patches
    double row_error = 0.0;      ///< max over rows of |Σ_j F_ij − 1| of the raw rows
};

/// The raw form factors F_ij = G/A_i and F_ji = G/A_j of every pair i < j of the mesh's patches,
/// G being the pair's light exchange (`pair::exchange`); the diagonal is 0. The mesh must have
/// been made from `room`'s faces. Rows are computed in parallel into one buffer; the result does
/// not depend on the number of threads.
[[nodiscard]] RawRows raw_rows(const mesh::Mesh& mesh, const room::Room& room);

/// The raw rows made reciprocal (A_i F_ij = A_j F_ji) and balanced so that every row that sees
/// anything sums to 1 (within 1e-9 on convergence), built in place in one n × n buffer.
/// `row_error` reports the raw rows' largest deviation from 1 (a row that sees nothing counts 1).
/// An empty mesh gives an empty matrix with row error 0.
[[nodiscard]] FormFactors form_factors(const mesh::Mesh& mesh, const room::Room& room);

}  // namespace oreth::radiosity::matrix
