/*
 * Assembles a room from its description and encodes that description as a list of words for
 * comparison. The build stages hand on two growing lists, faces and cuts, and the stages that
 * receive the cuts for boxes, fixed items and solids run before the walls that use them. The lists
 * are local until the end, so a failing stage returns its error and no partly built room.
 */
#include "room/build.h"

#include <bit>
#include <utility>

#include "room/boxes.h"
#include "room/ceiling.h"
#include "room/cove.h"
#include "room/fixed.h"
#include "room/holes.h"
#include "room/ring.h"
#include "room/solid.h"
#include "room/walls.h"

namespace oreth::room {

base::InputResult<Room> Room::build(const RoomSpec& spec) {
    // With a ceiling at 3.0 and a drop of 0.4 the soffit is 2.6; without a drop both heights are
    // the same.
    const double soffit = spec.drop ? spec.ceiling - spec.drop->depth : spec.ceiling;

    // Rings of the raised openings, for the wall profiles and the risers.
    std::vector<std::vector<geom::P2>> openings;
    if (spec.drop) openings = spec.drop->openings;
    std::vector<Ring> rings;
    rings.reserve(openings.size());
    // One ring per opening in the same order, because the ceiling and pocket stages use an
    // opening's index for both lists.
    for (const auto& o : openings) rings.push_back(Ring::make(o));

    std::vector<Face> faces;
    faces.push_back(floor(spec));
    covers(spec, faces);

    std::vector<Cut> cuts;
    if (auto r = add_boxes(spec, soffit, faces, cuts); !r) return base::Err{std::move(r).error()};
    if (auto r = add_fixed(spec, soffit, faces, cuts); !r) return base::Err{std::move(r).error()};
    add_solids(spec, soffit, faces, cuts);
    if (auto r = add_walls(spec, soffit, rings, cuts, faces); !r) return base::Err{std::move(r).error()};
    if (auto r = add_ceilings(spec, soffit, rings, faces); !r) return base::Err{std::move(r).error()};

    std::vector<Strip> strips;
    strips.reserve(spec.pockets.size());
    // The ceiling stage leaves out the risers wherever a pocket runs, and this stage supplies the
    // pocket's own faces there.
    if (auto r = add_pockets(spec, soffit, rings, faces, strips); !r) return base::Err{std::move(r).error()};

    for (Face& f : faces) f.holed = !f.holes.empty();

    Room room;
    room.outline = spec.outline;
    // Must come before the faces are moved into the room on the next line, which leaves the local
    // list without them.
    room.occluders = Occluders::of(faces);
    room.faces = std::move(faces);
    room.strips = std::move(strips);
    room.openings = std::move(openings);
    for (std::size_t i = 0; i < spec.boxes.size(); ++i) {
        const BoxItem& b = spec.boxes[i];
        bool excluded = false;
        for (auto e : spec.excluded) excluded = excluded || static_cast<std::size_t>(e) == i;
        // Skips the same boxes that got no faces in add_boxes, so that blocked() does not treat a
        // flat or excluded item as an obstacle.
        if (excluded || b.flat) continue;
        room.boxes.push_back(Footprint{std::vector<geom::P2>(b.corners.begin(), b.corners.end()), b.bottom, b.top});
    }
    for (const Prism& p : spec.prisms) room.boxes.push_back(Footprint{p.outline, p.bottom, p.top});
    room.solids = spec.solids;
    // The qualifier is needed: inside this member function a plain `key` would find the room's
    // data member, not the function.
    room.key = room::key(spec);
    room.ceiling = spec.ceiling;
    room.soffit = soffit;
    return room;
}

namespace {

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 are equal as numbers but
// give different words.
std::uint64_t bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }

void put_points(std::vector<std::uint64_t>& w, const std::vector<geom::P2>& pts) {
    for (const geom::P2& p : pts) {
        w.push_back(bits(p.x));
        w.push_back(bits(p.y));
    }
}

}  // namespace

// Point lists are preceded by their length and each later part by a tag from 1 to 7, which keeps
// neighbouring lists apart. The outline comes first without a tag: four points take 3 + 8 = 11
// words. A change to the order or the tags changes the keys of unchanged rooms.
std::vector<std::uint64_t> key(const RoomSpec& spec) {
    constexpr std::uint64_t kNaN = 0x7FF8000000000000ULL;
    std::vector<std::uint64_t> w;
    const auto& pts = spec.outline.points;
    w.push_back(pts.size());
    w.push_back(bits(spec.ceiling));
    w.push_back(pts.size());
    put_points(w, pts);
    if (spec.drop) {
        w.push_back(1);
        w.push_back(bits(spec.drop->depth));
        w.push_back(spec.drop->openings.size());
        for (const auto& o : spec.drop->openings) {
            w.push_back(o.size());
            put_points(w, o);
        }
    }
    for (const Pocket& p : spec.pockets) {
        w.push_back(2);
        w.push_back(static_cast<std::uint64_t>(p.opening));
        // A pocket without a stretch still fills both words, so each pocket entry is seven words
        // long.
        w.push_back(p.stretch ? bits(p.stretch->first) : kNaN);
        w.push_back(p.stretch ? bits(p.stretch->second) : kNaN);
        w.push_back(bits(p.depth));
        w.push_back(bits(p.base));
        w.push_back(bits(p.lip));
    }
    for (const Aperture& a : spec.apertures) {
        w.push_back(3);
        w.push_back(static_cast<std::uint64_t>(a.edge));
        w.push_back(bits(a.from));
        w.push_back(bits(a.to));
        w.push_back(bits(a.sill));
        w.push_back(bits(a.head));
    }
    for (const BoxItem& b : spec.boxes) {
        w.push_back(4);
        w.push_back(bits(b.top));
        w.push_back(bits(b.bottom));
        w.push_back(b.flat ? 1 : 0);
        w.push_back(4);
        for (const geom::P2& c : b.corners) {
            w.push_back(bits(c.x));
            w.push_back(bits(c.y));
        }
    }
    for (const Prism& p : spec.prisms) {
        w.push_back(7);
        w.push_back(bits(p.bottom));
        w.push_back(bits(p.top));
        w.push_back(p.outline.size());
        put_points(w, p.outline);
    }
    for (const Solid& s : spec.solids) {
        w.push_back(5);
        w.push_back(top_code(s));
        w.push_back(s.outline.size());
        put_points(w, s.outline);
    }
    // List order counts here too: excluding 1 then 2 gives another key than 2 then 1.
    for (auto e : spec.excluded) {
        w.push_back(6);
        w.push_back(static_cast<std::uint64_t>(e));
    }
    return w;
}

}  // namespace oreth::room
