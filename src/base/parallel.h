#pragma once

#include <cstddef>
#include <functional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

namespace oreth::base {

/// Runs f(i) for every i in [0, n) on the process-wide work-stealing pool.
/// Each index must write only its own outputs; the results then do not depend on the
/// number of threads. Exceptions thrown by f propagate to the caller.
template <class F>
void parallel_for(std::size_t n, F&& f) {
    if (n == 0) return;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) f(i);
    });
}

/// Runs f(begin, end) over consecutive slices of [0, n) of at most `grain` indices each.
/// The slices are the same for any thread count; f must write only inside its slice.
template <class F>
void parallel_slices(std::size_t n, std::size_t grain, F&& f) {
    if (n == 0) return;
    if (grain == 0) grain = 1;
    const std::size_t slices = (n + grain - 1) / grain;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, slices), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t s = r.begin(); s != r.end(); ++s) {
            const std::size_t b = s * grain;
            const std::size_t e = b + grain < n ? b + grain : n;
            f(b, e);
        }
    });
}

/// `parallel_slices` for a loop run many times over the same data: the pool hands each slice
/// to the worker that ran it the last time `part` was used, so its rows stay in that worker's
/// caches. The slices and results are those of `parallel_slices`.
template <class F>
void parallel_slices(std::size_t n, std::size_t grain, tbb::affinity_partitioner& part, F&& f) {
    if (n == 0) return;
    if (grain == 0) grain = 1;
    const std::size_t slices = (n + grain - 1) / grain;
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, slices),
        [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t s = r.begin(); s != r.end(); ++s) {
                const std::size_t b = s * grain;
                const std::size_t e = b + grain < n ? b + grain : n;
                f(b, e);
            }
        },
        part);
}

}  // namespace oreth::base
