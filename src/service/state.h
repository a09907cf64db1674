#pragma once

#include <memory>

#include "floor/geometry.h"
#include "radiosity/cache.h"

namespace oreth::service {

/// The state shared by every request: the caches kept from one request to the next. Copies share
/// the same caches (a copy costs one reference-count increment per cache); the state itself never
/// changes after creation, only the caches do, under their own locks.
struct AppState {
    /// The radiosity geometries of single spaces, shared by every space and maps computation.
    std::shared_ptr<radiosity::cache::GeometryCache> geometry_cache;
    /// The radiosity geometries of whole floors, shared by every floor computation.
    std::shared_ptr<oreth::floor::geometry::FloorCache> floor_cache;

    /// A new state with every cache empty: a geometry cache of at most 64 entries and
    /// 1 073 741 824 bytes, and a floor cache of at most 8 entries and 1 073 741 824 bytes.
    [[nodiscard]] static AppState make_default() {
        return AppState{std::make_shared<radiosity::cache::GeometryCache>(64, 1073741824),
                        std::make_shared<oreth::floor::geometry::FloorCache>(8, 1073741824)};
    }
};

}  // namespace oreth::service
