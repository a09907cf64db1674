/*
 * Adds up the lights' stated watts, pairing each light with the emitter at the same index and
 * scaling by length where the emitter is a path.
 */
#include "space/power.h"

#include <algorithm>
#include <string>

namespace oreth::space::power {

Result<Installed> installed(const std::vector<LightDto>& lights, const std::vector<direct::Emitter>& emitters) {
    Installed out;
    const std::size_t n = std::min(lights.size(), emitters.size());
    for (std::size_t i = 0; i < n; ++i) {
        const LightDto& light = lights[i];
        if (!light.watts) {
            ++out.without_watts;
            continue;
        }
        auto w = error::within("lights[" + std::to_string(i) + "].watts", *light.watts, 0.0, 1000000.0);
        if (!w) return Err{std::move(w).error()};
        double length = 1.0;
        if (const auto* path = std::get_if<direct::PathShape>(&emitters[i].shape)) {
            length = 0.0;
            for (const direct::Segment& s : path->segments) length += s.length;
            const auto* line = std::get_if<ShapeDto::Line>(&light.shape.value);
            // Above 1 mm width the segment lengths are taken as twice the strip's length: segments
            // totalling 6 m count as 3 m, so 10 W per metre adds 30 W.
            if (line != nullptr && line->width_mm && *line->width_mm * 0.001 > 0.001) length = length / 2.0;
        }
        out.watts += *w * length;
    }
    return out;
}

}  // namespace oreth::space::power
