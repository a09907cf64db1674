/*
 * Adds up the floor's light figures in lumens and checks that they are finite. floor_energy takes
 * its emitted part from emitted_lm and sums the rest over the patches, while direct_lm gives one
 * group of patches its share from other spaces' luminaires. check_figures reads a finished result,
 * so the energy and the exchange figures of the spaces must be filled in before it runs. A NaN or
 * infinite term carries through a sum, so checking the totals is enough to notice it.
 */
#include "floor/energy.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "base/format.h"

namespace oreth::floor::energy {

double emitted_lm(std::span<const space::SpaceModel> spaces) noexcept {
    double emitted = 0.0;
    for (const space::SpaceModel& s : spaces) {
        for (const ::oreth::direct::Emitter& em : s.emitters) {
            double lm = em.scale * 1000.0;
            // A path's scale counts per metre: scale 2 with segments of 1.5 m and 0.5 m gives 2000
            // × 2 = 4000 lm. A path without segments gives 0.
            if (const auto* path = std::get_if<::oreth::direct::Path>(&em.shape)) {
                double length = 0.0;
                for (const ::oreth::direct::Segment& seg : path->segments) length += seg.length;
                lm *= length;
            }
            emitted += lm;
        }
    }
    return emitted;
}

results::EnergyResult floor_energy(std::span<const space::SpaceModel> spaces, std::span<const room::FaceKind> kinds,
                                   std::span<const double> area, std::span<const double> rho,
                                   std::span<const double> e, std::span<const double> b) {
    results::EnergyResult out;
    out.emitted_lm = emitted_lm(spaces);
    // The shortest list sets the count, so an empty one leaves the three patch sums at 0.
    const std::size_t n = std::min({kinds.size(), area.size(), rho.size(), e.size(), b.size()});
    for (std::size_t p = 0; p < n; ++p) {
        out.direct_on_surfaces_lm += area[p] * e[p];
        const double light = area[p] * b[p];
        // With area 2, B 50 and ρ 0.7 the patch sends out 100 lm: an aperture counts all 100 as
        // escaped, another face counts 100 × 0.3 = 30 as absorbed.
        if (kinds[p] == room::FaceKind::Aperture)
            out.escaped_lm += light;
        else
            out.absorbed_lm += light * (1.0 - rho[p]);
    }
    return out;
}

std::size_t reveal_patches(std::span<const room::FaceKind> kinds) noexcept {
    return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), room::FaceKind::Portal));
}

double direct_lm(std::span<const std::size_t> kept, std::span<const double> area, std::span<const double> e,
                 std::span<const double> own) noexcept {
    double sum = 0.0;
    for (const std::size_t g : kept) {
        if (g >= area.size() || g >= e.size() || g >= own.size()) continue;
        // e holds the light of all luminaires and own that of the patch's own space, so the
        // difference is what the others add: area 2, e 120 and own 100 give 40 lm.
        sum += area[g] * (e[g] - own[g]);
    }
    return sum;
}

namespace {

base::InputError not_finite(std::string field, std::size_t position) {
    return base::InputError::numeric(field, "value " + std::to_string(position) + " is not finite");
}

}  // namespace

base::InputResult<base::Unit> check_figures(const types::FloorComputed& floor) {
    const results::EnergyResult& en = floor.energy;
    // The order here sets the number in the error message: a non-finite absorbed_lm is reported as
    // value 2.
    const double energy[4] = {en.emitted_lm, en.direct_on_surfaces_lm, en.absorbed_lm, en.escaped_lm};
    for (std::size_t i = 0; i < 4; ++i)
        if (!std::isfinite(energy[i])) return base::Err{not_finite("floor.energy", i)};
    for (std::size_t k = 0; k < floor.spaces.size(); ++k) {
        const double exchange[2] = {floor.spaces[k].direct_lm, floor.spaces[k].reflected_lm};
        for (std::size_t i = 0; i < 2; ++i)
            if (!std::isfinite(exchange[i]))
                return base::Err{not_finite(base::fill("spaces[{}].fromOtherSpaces", {std::to_string(k)}), i)};
    }
    return base::Unit{};
}

}  // namespace oreth::floor::energy
