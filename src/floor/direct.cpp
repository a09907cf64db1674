#include "floor/direct.h"

#include <algorithm>
#include <cmath>

#include "radiosity/cache.h"

namespace oreth::floor::direct {

using geom::V3;
using ::oreth::direct::Emitter;

std::vector<V3> corners(const Emitter& emitter) {
    const ::oreth::direct::Box b = emitter.bounds();
    std::vector<V3> out;
    out.reserve(8);
    for (const double x : {b.min.x, b.max.x})
        for (const double y : {b.min.y, b.max.y})
            for (const double z : {b.min.z, b.max.z}) {
                const V3 c{x, y, z};
                if (!out.empty()) {
                    const V3 d = c - out.back();
                    if (geom::dot(d, d) == 0.0) continue;
                }
                out.push_back(c);
            }
    return out;
}

std::vector<std::uint64_t> light_key(const Reach& reach) {
    std::vector<std::uint64_t> key{static_cast<std::uint64_t>(reach.home)};
    const std::vector<std::uint64_t> words = radiosity::cache::memo_key(*reach.emitter);
    key.insert(key.end(), words.begin(), words.end());
    return key;
}

}  // namespace oreth::floor::direct
