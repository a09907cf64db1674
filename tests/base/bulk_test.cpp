#include "base/bulk.h"

#include <cstdint>
#include <numeric>

#include <gtest/gtest.h>

namespace oreth::base {
namespace {

TEST(BulkVector, KeepsValuesAcrossSmallAndHugeBlocks) {
    // Below and above the huge-page threshold: both allocation paths, growth from one to the
    // other, copies and value assignment.
    for (const std::size_t n : {std::size_t{1000}, (BulkAllocator<double>::kLarge / sizeof(double)) + 3}) {
        SCOPED_TRACE(n);
        BulkVector<double> v;
        v.resize(n);
        std::iota(v.begin(), v.end(), 0.5);
        if (n * sizeof(double) >= BulkAllocator<double>::kLarge) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % BulkAllocator<double>::kHuge, 0u);
        }
        const BulkVector<double> copy = v;
        EXPECT_EQ(copy, v);
        v.resize(2 * n);
        EXPECT_EQ(v[n - 1], static_cast<double>(n - 1) + 0.5);
        v.assign(n, 0.0);
        for (const double x : v) ASSERT_EQ(x, 0.0);
        EXPECT_EQ(copy.back(), static_cast<double>(n - 1) + 0.5);
    }
}

}  // namespace
}  // namespace oreth::base
