#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace oreth::base {

/// An allocator for large numeric buffers such as a dense form-factor matrix. Elements made
/// without a value are left uninitialised, so that the parallel code that fills a buffer is the
/// first to touch its pages, on the workers that write them, instead of one thread zeroing it
/// all beforehand. Blocks of `kLarge` bytes and more are aligned to 2 MiB and offered to the
/// kernel for transparent huge pages: far fewer page faults while filling, fewer TLB misses
/// while sweeping. Stateless; all instances are equal.
template <class T>
struct BulkAllocator {
    using value_type = T;

    static constexpr std::size_t kHuge = std::size_t{2} << 20;
    static constexpr std::size_t kLarge = std::size_t{4} << 20;

    BulkAllocator() noexcept = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>& /*other*/) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - kHuge) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
        const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, rounded);
        if (p == nullptr) throw std::bad_alloc();
        // Only a hint: without huge pages the buffer works the same, with more faults.
        (void)::madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kLarge) ::operator delete(p, std::align_val_t{alignof(T)});
        else std::free(p);
    }

    /// Default-initialises: a double made this way holds no value until it is written.
    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }

    template <class U>
    bool operator==(const BulkAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

/// A vector over `BulkAllocator`: `resize` leaves new elements unwritten, `assign(n, v)` and
/// copies write them as usual.
template <class T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

}  // namespace oreth::base
