/*
 * Rounds a whole set of maps in place, working down from the set to its surfaces and lights. The
 * set is taken by value and handed back, so a caller that moves its maps in avoids copying the
 * texel lists.
 */
#include "maps/round.h"

#include <utility>

#include "results/round.h"

namespace oreth::maps {

namespace round {

namespace {

using results::round::to2;
using results::round::to4;

void v3_to4(V3& p) noexcept {
    p.x = to4(p.x);
    p.y = to4(p.y);
    p.z = to4(p.z);
}

void p2_to4(P2& p) noexcept {
    p.x = to4(p.x);
    p.y = to4(p.y);
}

void ring_to2(std::vector<P2>& ring) noexcept {
    for (P2& p : ring) {
        p.x = to2(p.x);
        p.y = to2(p.y);
    }
}

void all_to2(std::vector<double>& v) noexcept {
    for (double& x : v) x = to2(x);
}

// The axes, normal and reflectance are left untouched, so the frame's directions keep full
// precision.
void surface(SurfaceMap& s) noexcept {
    v3_to4(s.origin);
    ring_to2(s.outline);
    for (auto& hole : s.holes) ring_to2(hole);
    p2_to4(s.corner);
    p2_to4(s.texel);
    all_to2(s.initial);
    all_to2(s.maintained);
    results::round::series_stats(s.stats);
}

void light(LensInfo& l) noexcept {
    l.lumens = to2(l.lumens);
    l.peak_cd = to2(l.peak_cd);
    all_to2(l.cd);
}

}  // namespace

Maps rounded(Maps m) {
    m.texel_mm = to4(m.texel_mm);
    for (SurfaceMap& s : m.surfaces) surface(s);
    for (LensInfo& l : m.lights) light(l);
    return m;
}

}  // namespace round

// The qualified name is needed: a plain call to rounded here would find this member instead.
Maps Maps::rounded() && { return round::rounded(std::move(*this)); }

}  // namespace oreth::maps
