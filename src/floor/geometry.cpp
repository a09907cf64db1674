/*
 * Turns a floor model into the patch geometry used for interreflections, derives the word key that
 * identifies its inputs, and keeps a bounded store of per-light value lists. Building runs in one
 * direction: layout, patch size per zone, mesh, raw factors, receiver rows, then balancing, with
 * everything finally moved into one shared object. With interreflections off it stops after the
 * mesh. The byte counters at the top serve both the memo's limit and the size estimate of a whole
 * geometry.
 */
#include "floor/geometry.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "base/parallel.h"
#include "floor/pairs.h"
#include "floor/points.h"
#include "floor/receivers.h"
#include "radiosity/cache.h"
#include "results/compute.h"

namespace oreth::floor::geometry {

namespace {

// Counts elements in use, not capacity. The memo adds and later subtracts this same figure for a
// list, so its running total stays exact as long as stored lists do not change.
std::uint64_t values_bytes(const std::vector<double>& v) noexcept {
    return 8 * static_cast<std::uint64_t>(v.size());
}

// Row starts take 8 bytes, columns 4 and values 8. A matrix of 2 rows and 3 entries has 3 starts,
// so it counts 24 + 12 + 24 = 60 bytes.
std::uint64_t sparse_bytes(const sparse::Sparse& m) noexcept {
    return 8 * static_cast<std::uint64_t>(m.starts.size()) + 4 * static_cast<std::uint64_t>(m.columns.size()) +
           8 * static_cast<std::uint64_t>(m.values.size());
}

// Adds the patch records to the points their lists hold, holes included. Spare capacity and the
// records of the inner hole lists are not counted, so this is an estimate.
std::uint64_t mesh_bytes(const radiosity::mesh::Mesh& m) noexcept {
    std::uint64_t b = sizeof(radiosity::patch::Patch) * static_cast<std::uint64_t>(m.patches.size());
    for (const radiosity::patch::Patch& p : m.patches) {
        std::uint64_t points = p.polygon.size() + p.samples.size() + p.probes.size();
        for (const std::vector<geom::V3>& h : p.holes) points += h.size();
        b += sizeof(geom::V3) * points;
    }
    for (const std::vector<geom::P2>& s : m.sites) b += sizeof(geom::P2) * static_cast<std::uint64_t>(s.size());
    return b;
}

// Keeps the exact bit pattern, so nothing is rounded and 0.0 and -0.0 give different keys.
void push_bits(std::vector<std::uint64_t>& key, double v) { key.push_back(std::bit_cast<std::uint64_t>(v)); }

}  // namespace

std::vector<Memo::Values> Memo::find(std::span<const Key> keys) const {
    std::vector<Values> out(keys.size());
    // One lock covers the whole batch, so all answers come from the same state of the memo. The
    // shared pointers copied out keep their lists alive even if the memo is emptied straight
    // afterwards.
    const std::lock_guard<std::mutex> hold(lock_);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto it = entries_.find(keys[i]);
        if (it != entries_.end()) out[i] = it->second;
    }
    return out;
}

void Memo::remember(std::vector<Item> items) const {
    // Lists that leave the memo are released after the lock.
    std::vector<Values> gone;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto clear = [&] {
            for (auto& e : entries_) gone.push_back(std::move(e.second));
            entries_.clear();
            bytes_ = 0;
        };
        // Counts every incoming item, even one that will replace an entry or be skipped. With 1000
        // entries and 30 items the sum is 1030, so the memo is emptied whatever the keys are.
        if (entries_.size() + items.size() > kMaxEntries) clear();
        for (Item& item : items) {
            // A null list is not stored: its size could not be read, and a null from `find`
            // already means a missing key.
            if (!item.second) continue;
            const std::uint64_t size = values_bytes(*item.second);
            // Tested before anything is removed, so an oversized list neither empties the memo nor
            // drops the entry already held under its key.
            if (size > kMaxBytes) continue;
            const auto old = entries_.find(item.first);
            // The old list leaves before the byte test so that it does not count against its
            // replacement. At 60 MiB, swapping a 10 MiB list for one of 12 gives 62 and fits;
            // counting both would give 72 and empty the memo. Erasing first also means `old` is
            // finished with before `clear` can invalidate it.
            if (old != entries_.end()) {
                bytes_ -= values_bytes(*old->second);
                gone.push_back(std::move(old->second));
                entries_.erase(old);
            }
            // Emptying also drops items stored earlier in this call. The total is then 0, and the
            // item fits because larger ones were skipped above.
            if (bytes_ + size > kMaxBytes) clear();
            bytes_ += size;
            entries_.emplace(std::move(item.first), std::move(item.second));
        }
    }
}

std::size_t Memo::size() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

std::uint64_t Memo::bytes() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return bytes_;
}

std::vector<double> zone_sizes(const spec::FloorModel& model, const zones::Layout& layout,
                               std::span<const double> sizes) {
    // A space without an entry in `sizes` counts as 0.0, which also makes the minimum 0.0 for a
    // passage that touches it when the other size is positive.
    const auto size_of = [&](std::size_t s) { return s < sizes.size() ? sizes[s] : 0.0; };
    std::vector<double> out;
    out.reserve(layout.zones.size());
    for (const zones::Zone& z : layout.zones) {
        if (z.source.is_space()) {
            out.push_back(size_of(z.source.index));
        } else if (z.source.index < model.portals.size()) {
            const spec::PortalSpec& p = model.portals[z.source.index];
            // Spaces at 0.5 and 0.3 give their passage 0.3, so its patches follow the finer side.
            out.push_back(std::min(size_of(p.a.space), size_of(p.b.space)));
        } else {
            out.push_back(0.0);
        }
    }
    return out;
}

base::InputResult<std::shared_ptr<FloorGeometry>> FloorGeometry::build(
    const spec::FloorModel& model, std::span<const double> sizes,
    std::span<const std::span<const radiosity::points::Receiver>> receivers, bool interreflections) {
    base::InputResult<zones::Layout> layout = zones::layout(model);
    // Only the layout step can fail, so its error is passed on before any meshing starts.
    if (!layout) return base::Err{std::move(layout).error()};
    return build_from(model, std::move(layout).value(), sizes, receivers, interreflections);
}

std::shared_ptr<FloorGeometry> FloorGeometry::build_from(
    const spec::FloorModel& model, zones::Layout layout, std::span<const double> sizes,
    std::span<const std::span<const radiosity::points::Receiver>> receivers, bool interreflections) {
    // The layout is still read by the factors and receiver rows below, so it is moved from only in
    // the return statements.
    mesh::FloorMesh fm = mesh::mesh_floor(layout.zones, zone_sizes(model, layout, sizes));
    // The receivers are not read on this path, and no pair of patches is evaluated.
    if (!interreflections)
        return std::make_shared<FloorGeometry>(std::move(layout), std::move(fm), sparse::Sparse{},
                                               std::vector<sparse::Sparse>{}, 0.0);
    pairs::Factors raw = pairs::factors(model, layout, fm);
    // Swapping with an empty list gives the storage back before the receiver rows are built, which
    // `clear` need not do. The row error was already taken from these sums.
    std::vector<double>().swap(raw.sums);
    std::vector<sparse::Sparse> rows;
    rows.reserve(model.spaces.size());
    // Pushes a matrix for every space, using an empty receiver list where none was given, so
    // `rows` can be indexed by space number.
    for (std::size_t s = 0; s < model.spaces.size(); ++s) {
        const std::span<const radiosity::points::Receiver> rs =
            s < receivers.size() ? receivers[s] : std::span<const radiosity::points::Receiver>{};
        rows.push_back(receivers::space_rows(model, layout, fm, s, rs));
    }
    (void)sparse::balance(raw.matrix, fm.area);
    // The row error was computed with the raw factors, so balancing the matrix beforehand does not
    // alter it.
    return std::make_shared<FloorGeometry>(std::move(layout), std::move(fm), std::move(raw.matrix), std::move(rows),
                                           raw.row_error);
}

// The memos can grow after the build, so later calls may return more. Their locks are taken one
// after the other, so the two memo figures need not belong to the same instant.
std::uint64_t FloorGeometry::bytes() const {
    std::uint64_t b = sparse_bytes(matrix);
    for (const sparse::Sparse& r : receivers) b += sparse_bytes(r);
    for (const mesh::ZoneMesh& z : mesh.zones) b += mesh_bytes(z.mesh) + 16 * static_cast<std::uint64_t>(z.global.size());
    // Per floor patch: 16 bytes for the owner pair, 8 for the area and 8 for the reflectance.
    b += 32 * static_cast<std::uint64_t>(mesh.owner.size());
    b += patch_memo.bytes();
    b += point_memo.bytes();
    return b;
}

std::vector<std::uint64_t> floor_key(const spec::FloorModel& model, std::span<const results::points::Points> points,
                                     std::span<const double> sizes, bool interreflections) {
    const std::size_t spaces = model.spaces.size();
    std::vector<std::uint64_t> key;
    key.push_back(static_cast<std::uint64_t>(spaces));
    key.push_back(static_cast<std::uint64_t>(model.portals.size()));
    key.push_back(interreflections ? 1 : 0);
    for (std::size_t s = 0; s < spaces; ++s) {
        // A space without points still contributes a word, 0, in its place.
        if (s < points.size()) {
            const std::vector<std::uint64_t> d = points::display_bits(points[s]);
            key.insert(key.end(), d.begin(), d.end());
        } else {
            key.push_back(0);
        }
    }
    for (std::size_t s = 0; s < spaces; ++s) {
        const space::SpaceModel& m = model.spaces[s];
        const std::span<const radiosity::points::Receiver> rs =
            s < points.size() ? std::span<const radiosity::points::Receiver>(points[s].receivers)
                              : std::span<const radiosity::points::Receiver>{};
        const std::vector<std::uint64_t> g = radiosity::cache::geometry_key(m.room, rs, s < sizes.size() ? sizes[s] : 0.0);
        // Geometry keys vary in length, so the count marks where this one ends. Without it, words
        // of different models could line up as the same sequence.
        key.push_back(static_cast<std::uint64_t>(g.size()));
        key.insert(key.end(), g.begin(), g.end());
        for (const room::Face& f : m.room.faces)
            push_bits(key, results::compute::face_reflectance(m.reflectance, f.kind, f.index));
        // A passage between two spaces takes the means of their walls and floor values, which
        // no face word carries when every wall has a value of its own.
        push_bits(key, m.reflectance.walls);
        push_bits(key, m.reflectance.floor);
    }
    for (const spec::PortalSpec& p : model.portals) {
        // Side a is written before side b, so swapping a portal's sides gives a different key.
        for (const spec::PortalSide* side : {&p.a, &p.b}) {
            key.push_back(static_cast<std::uint64_t>(side->space));
            key.push_back(static_cast<std::uint64_t>(side->edge));
            push_bits(key, side->from);
            push_bits(key, side->to);
            push_bits(key, side->sill);
            push_bits(key, side->head);
        }
    }
    return key;
}

}  // namespace oreth::floor::geometry
