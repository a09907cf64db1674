#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "base/input_error.h"
#include "floor/mesh.h"
#include "floor/sparse.h"
#include "floor/spec.h"
#include "floor/zones.h"
#include "radiosity/cache.h"
#include "radiosity/points.h"
#include "results/points.h"

namespace oreth::floor::geometry {

/// Per-light direct light remembered on a floor geometry: light key words mapped to a shared,
/// read-only list of values per unit of luminous scale. Behind its own lock, taken only to find
/// and to store, never while anything is computed. Bounded by entries and by bytes: it is
/// emptied before an insertion would take it past 1024 entries, or its values past 64 MiB, and a
/// single list over 64 MiB is never stored.
class Memo {
public:
    using Key = std::vector<std::uint64_t>;
    using Values = std::shared_ptr<const std::vector<double>>;
    using Item = std::pair<Key, Values>;

    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{64} << 20;

    Memo() = default;
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;

    /// The remembered list of every key, in key order; null where a key is missing.
    [[nodiscard]] std::vector<Values> find(std::span<const Key> keys) const;

    /// Stores the items in order, an item replacing an entry of the same key. Empties the memo
    /// first when its entries plus the items would pass 1024, and again before any item whose
    /// values would take the total past 64 MiB; an item over 64 MiB by itself is left out.
    void remember(std::vector<Item> items) const;

    /// The number of entries.
    [[nodiscard]] std::size_t size() const;

    /// The bytes of the remembered values (8 per value).
    [[nodiscard]] std::uint64_t bytes() const;

private:
    mutable std::mutex lock_;
    mutable std::map<Key, Values> entries_;
    mutable std::uint64_t bytes_ = 0;
};

/// The radiosity geometry of a whole floor: the layout, the floor patch numbering, the balanced
/// form factors over all floor patches, the receiver rows of every space and the raw rows' error.
/// Never changes after it is built except for its two per-light memos, which have locks of
/// their own; any number of threads may read one at once.
struct FloorGeometry {
    zones::Layout layout;
    mesh::FloorMesh mesh;
    /// One row and column per floor patch: F_kj, the share of patch k's light reaching patch j;
    /// no rows at all (every list empty) with interreflections off.
    sparse::Sparse matrix;
    /// Per space, one row per receiver of its `Points` and one column per floor patch.
    std::vector<sparse::Sparse> receivers;
    /// The largest |raw row sum − 1| over floor patches before balancing; 0 without patches.
    double row_error = 0.0;
    Memo patch_memo;  ///< per-light direct light on floor patches
    Memo point_memo;  ///< per-light direct light at floor receivers

    FloorGeometry(zones::Layout l, mesh::FloorMesh m, sparse::Sparse f, std::vector<sparse::Sparse> r, double error)
        : layout(std::move(l)), mesh(std::move(m)), matrix(std::move(f)), receivers(std::move(r)), row_error(error) {}
    FloorGeometry(const FloorGeometry&) = delete;
    FloorGeometry& operator=(const FloorGeometry&) = delete;

    /// Builds the floor's geometry: the layout of `model`, a mesh per zone at its space's patch
    /// size (`sizes`, metres, one per space; a passage takes the smaller of its two spaces'),
    /// and with `interreflections` the balanced form factors and the receiver rows of
    /// `receivers` (one list per space, in space order). Fails only with the layout's error.
    [[nodiscard]] static base::InputResult<std::shared_ptr<FloorGeometry>> build(
        const spec::FloorModel& model, std::span<const double> sizes,
        std::span<const std::span<const radiosity::points::Receiver>> receivers, bool interreflections);

    /// `build` over a layout already made from `model` (so that a caller can check the floor's
    /// size on it first). Never fails.
    [[nodiscard]] static std::shared_ptr<FloorGeometry> build_from(
        const spec::FloorModel& model, zones::Layout layout, std::span<const double> sizes,
        std::span<const std::span<const radiosity::points::Receiver>> receivers, bool interreflections);

    /// Estimated size in bytes: the matrix, the receiver rows, the meshes' patches and the
    /// memos' values. Takes each memo's lock in turn.
    [[nodiscard]] std::uint64_t bytes() const;
};

/// The patch size of every zone of the layout (metres): its space's size, or for a passage the
/// smaller of its two spaces' sizes.
[[nodiscard]] std::vector<double> zone_sizes(const spec::FloorModel& model, const zones::Layout& layout,
                                             std::span<const double> sizes);

/// The floor key: everything a floor geometry depends on, as words. Header (spaces, portals,
/// the interreflection switch), the display words of every space, then per space its geometry
/// key (count first), one reflectance word per room face, and its walls and floor reflectances,
/// then 12 words per portal (per side its space, edge, from, to, sill and head). Every f64
/// enters as its bits. `points` and `sizes` hold one entry per space.
[[nodiscard]] std::vector<std::uint64_t> floor_key(const spec::FloorModel& model,
                                                   std::span<const results::points::Points> points,
                                                   std::span<const double> sizes, bool interreflections);

/// One cached floor geometry with its key and the key's FNV-1a 64 hash.
using Entry = radiosity::cache::LruList<FloorGeometry>::Entry;

/// The shared cache of floor geometries: a list in least-recently-used order behind one lock,
/// bounded by an entry count and by the entries' bytes (counted at each insertion). Duplicate
/// keys are kept. Nothing is built or freed while the lock is held; the lock is never held
/// together with a memo's lock except to read the memo sizes at insertion.
class FloorCache : private radiosity::cache::LruList<FloorGeometry> {
public:
    explicit FloorCache(std::size_t max_entries = 8, std::uint64_t max_bytes = 1073741824) noexcept
        : LruList(max_entries, max_bytes, radiosity::cache::Duplicates::kept) {}

    /// The geometry of the first entry whose hash and key match, moved to the back as the most
    /// recently used; null on a miss.
    [[nodiscard]] std::shared_ptr<const FloorGeometry> lookup(std::span<const std::uint64_t> key, std::uint64_t hash) {
        return take(hash, key);
    }

    /// Appends a geometry built after a miss, then evicts from the front while more than
    /// `max_entries` remain or their bytes pass `max_bytes`, never the entry just appended.
    /// Evicted geometries are released after the lock.
    using LruList::insert;

    using LruList::hashes;
    using LruList::max_bytes;
    using LruList::max_entries;
    using LruList::size;
};

}  // namespace oreth::floor::geometry
