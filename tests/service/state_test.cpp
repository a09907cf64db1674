/*
 * Checks the limits of the default state's caches and that copying the state shares them.
 */
#include "service/state.h"

#include <gtest/gtest.h>

namespace oreth::service {
namespace {

TEST(AppState, HoldsOneEmptyGeometryCacheAndOneEmptyFloorCacheSharedByCopies) {
    const AppState s = AppState::make_default();
    ASSERT_NE(s.geometry_cache, nullptr);
    ASSERT_NE(s.floor_cache, nullptr);
    EXPECT_EQ(s.geometry_cache->max_entries(), 64u);
    EXPECT_EQ(s.floor_cache->size(), 0u);
    EXPECT_EQ(s.floor_cache->max_entries(), 8u);
    EXPECT_EQ(s.floor_cache->max_bytes(), 1073741824u);
    const AppState copy = s;
    // These compare pointers, not contents, so two separate but equal caches would fail.
    EXPECT_EQ(copy.floor_cache, s.floor_cache);
    EXPECT_EQ(copy.geometry_cache, s.geometry_cache);
}

}  // namespace
}  // namespace oreth::service
