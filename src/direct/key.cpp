/*
 * Flattens an emitter into 64-bit words that can be compared for equal light output, and computes
 * its axis-aligned box. The key holds a fixed header, then the table's contents, then a shape tag
 * with the geometry. Counts are written ahead of the lists they describe, so different emitters
 * cannot run together into the same words.
 */
#include "direct/key.h"

#include <bit>
#include <limits>

namespace oreth::direct {

namespace key {

// Bit patterns make the comparison exact: 0.0 and −0.0 give different words, though they compare
// equal as doubles.
void append_v3(std::vector<std::uint64_t>& out, const V3& v) {
    out.push_back(std::bit_cast<std::uint64_t>(v.x));
    out.push_back(std::bit_cast<std::uint64_t>(v.y));
    out.push_back(std::bit_cast<std::uint64_t>(v.z));
}

void append_frame(std::vector<std::uint64_t>& out, const Frame& frame) {
    append_v3(out, frame.axis);
    append_v3(out, frame.c0);
    append_v3(out, frame.c90);
}

}  // namespace key

std::vector<std::uint64_t> Emitter::key() const {
    std::vector<std::uint64_t> out;
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    // An emitter without a table gets the same words as one holding a default-constructed table.
    static const photometry::IntensityTable kEmpty;
    const photometry::IntensityTable& t = table ? *table : kEmpty;
    // The spare 24 words hold the geometry of a rect (15 with its tag) or a path of one segment
    // (17); two segments need 32, and the vector may then grow.
    out.reserve(4 + t.c_deg().size() + t.gamma_deg().size() + t.values().size() + 24);
    out.push_back(static_cast<std::uint64_t>(t.symmetry()));
    out.push_back(t.c_deg().size());
    out.push_back(t.gamma_deg().size());
    out.push_back(bits(scale));
    for (double v : t.c_deg()) out.push_back(bits(v));
    for (double v : t.gamma_deg()) out.push_back(bits(v));
    for (double v : t.values()) out.push_back(bits(v));
    // The tag is the variant's index plus one and fixes how the words after it are to be read.
    if (const auto* p = std::get_if<Point>(&shape)) {
        out.push_back(1);
        key::append_v3(out, p->centre);
        key::append_frame(out, p->frame);
    } else if (const auto* path = std::get_if<Path>(&shape)) {
        out.push_back(2);
        out.push_back(path->segments.size());
        for (const Segment& s : path->segments) {
            key::append_v3(out, s.start);
            key::append_v3(out, s.end);
            key::append_frame(out, s.frame);
        }
    } else if (const auto* r = std::get_if<Rect>(&shape)) {
        out.push_back(3);
        out.push_back(bits(r->length));
        out.push_back(bits(r->width));
        key::append_v3(out, r->centre);
        key::append_frame(out, r->frame);
    } else if (const auto* d = std::get_if<Disk>(&shape)) {
        out.push_back(4);
        out.push_back(bits(d->radius));
        key::append_v3(out, d->centre);
        key::append_frame(out, d->frame);
    }
    return out;
}

Box Emitter::bounds() const noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (const auto* p = std::get_if<Point>(&shape)) return {p->centre, p->centre};
    if (const auto* path = std::get_if<Path>(&shape)) {
        // The inverted box lets the first point set all six bounds, with no special case for it.
        Box b{{inf, inf, inf}, {-inf, -inf, -inf}};
        const auto take = [&b](const V3& v) {
            b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
            b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
        };
        for (const Segment& s : path->segments) {
            take(s.start);
            take(s.end);
        }
        return b;
    }
    double half = 0.0;
    V3 c;
    if (const auto* r = std::get_if<Rect>(&shape)) {
        half = std::hypot(r->length, r->width) / 2.0;
        c = r->centre;
    } else if (const auto* d = std::get_if<Disk>(&shape)) {
        half = d->radius;
        c = d->centre;
    }
    // The same half-extent is used on every axis whatever the frame's orientation, so the box
    // encloses the shape but is not tight: a flat 3 × 4 rect still reaches 2.5 m above and below
    // its centre.
    const V3 e{half, half, half};
    return {c - e, c + e};
}

}  // namespace oreth::direct
