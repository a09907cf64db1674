/*
 * Writes the surface maps as one JSON object, straight into the writer and in a fixed key order.
 * Maps::serialize opens the outer object and its two arrays, and the helpers fill in one surface
 * or light each. Each helper closes what it opens, so the writer is back at the caller's level
 * when it returns.
 */
#include "maps/types.h"

#include <string_view>

#include "json/writer.h"

namespace oreth::maps {

namespace {

void vec3(json::Writer& w, std::string_view key, const V3& p) {
    w.key(key).begin_object().member("x", p.x).member("y", p.y).member("z", p.z).end_object();
}

// Writes a bare value without a key, so it serves both as an array element in a ring and as a
// member's value once the caller has written the key.
void point(json::Writer& w, const P2& p) { w.begin_object().member("x", p.x).member("y", p.y).end_object(); }

void points(json::Writer& w, const std::vector<P2>& ring) {
    w.begin_array();
    for (const P2& p : ring) point(w, p);
    w.end_array();
}

void values(json::Writer& w, std::string_view key, const std::vector<double>& v) {
    w.key(key).begin_array();
    for (const double x : v) w.number(x);
    w.end_array();
}

void surface(json::Writer& w, const SurfaceMap& s) {
    w.begin_object().member_unsigned("face", s.face).member("kind", s.kind);
    // An absent index leaves its key out of the object altogether instead of writing null.
    if (s.wall) w.member_unsigned("wall", *s.wall);
    if (s.furniture) w.member_unsigned("furniture", *s.furniture);
    if (s.obstacle) w.member_unsigned("obstacle", *s.obstacle);
    w.member("reflectance", s.reflectance);
    w.key("frame").begin_object();
    vec3(w, "originMm", s.origin);
    vec3(w, "u", s.u);
    vec3(w, "v", s.v);
    vec3(w, "normal", s.normal);
    w.end_object();
    w.key("outline");
    points(w, s.outline);
    w.key("holes").begin_array();
    for (const auto& hole : s.holes) points(w, hole);
    w.end_array();
    w.key("texels").begin_object().key("cornerMm");
    point(w, s.corner);
    w.key("texelMm");
    point(w, s.texel);
    // The closing call here ends the "texels" object, so the value lists that follow are members
    // of the surface itself.
    w.member_unsigned("nu", s.nu).member_unsigned("nv", s.nv).end_object();
    values(w, "initial", s.initial);
    values(w, "maintained", s.maintained);
    w.key("stats");
    s.stats.serialize(w);
    w.end_object();
}

void light(json::Writer& w, const LensInfo& l) {
    w.begin_object().member("id", l.id).member("kind", l.kind).member("lumens", l.lumens).member("peakCd", l.peak_cd);
    vec3(w, "axis", l.axis);
    w.member("gammaStepDeg", l.gamma_step_deg);
    values(w, "cd", l.cd);
    w.end_object();
}

}  // namespace

void Maps::serialize(json::Writer& w) const {
    w.begin_object().member("texelMm", texel_mm).member("maintenanceFactor", maintenance_factor);
    w.member_unsigned("texels", texels);
    w.key("surfaces").begin_array();
    for (const SurfaceMap& s : surfaces) surface(w, s);
    w.end_array();
    w.key("lights").begin_array();
    for (const LensInfo& l : lights) light(w, l);
    w.end_array();
    w.end_object();
}

}  // namespace oreth::maps
