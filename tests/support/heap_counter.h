#pragma once

// Counts the heap in use by a whole program, to measure a step's peak heap. This header replaces
// the global operator new and delete: include it in exactly one source file of a program. Under
// the address sanitizer, which owns the allocator, nothing is replaced or counted.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

namespace oreth::test {

/// Whether allocations are counted in this build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool heap_counted = false;
#else
inline constexpr bool heap_counted = true;
#endif

inline std::atomic<std::size_t> heap_live_bytes{0};
inline std::atomic<std::size_t> heap_peak_bytes{0};

/// Starts a new peak at the heap in use now and returns that amount, bytes.
inline std::size_t heap_mark() {
    const std::size_t live = heap_live_bytes.load();
    heap_peak_bytes.store(live);
    return live;
}

/// The most heap in use since the last `heap_mark`, bytes.
inline std::size_t heap_peak() { return heap_peak_bytes.load(); }

#if !defined(__SANITIZE_ADDRESS__)
/// Allocates `n` bytes (at least one) and counts their usable size.
inline void* counted_alloc(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t size = malloc_usable_size(p);
    const std::size_t live = heap_live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = heap_peak_bytes.load(std::memory_order_relaxed);
    while (live > peak && !heap_peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

/// Frees `p` (null is passed over) and uncounts its usable size.
inline void counted_free(void* p) noexcept {
    if (p == nullptr) return;
    heap_live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
#endif

}  // namespace oreth::test

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t n) { return oreth::test::counted_alloc(n); }
void* operator new[](std::size_t n) { return oreth::test::counted_alloc(n); }
void operator delete(void* p) noexcept { oreth::test::counted_free(p); }
void operator delete[](void* p) noexcept { oreth::test::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { oreth::test::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { oreth::test::counted_free(p); }
#endif
