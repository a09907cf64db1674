#include "floor/pairs.h"

namespace oreth::floor::pairs {

bool through(std::span<const mouth::MouthGeo> mouths, std::span<const zones::Path> paths, std::span<const V3> a,
             std::span<const V3> b) noexcept {
    for (const zones::Path& path : paths) {
        bool open = true;
        for (std::size_t m : path) {
            if (m >= mouths.size() || !mouths[m].passes(a, b)) {
                open = false;
                break;
            }
        }
        if (open) return true;
    }
    return false;
}

}  // namespace oreth::floor::pairs
