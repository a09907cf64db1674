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

#include "direct/emitter.h"
#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "radiosity/points.h"
#include "room/build.h"

namespace oreth::radiosity::cache {

/// The words that identify a radiosity geometry: the room's key words, the bits of the patch
/// size (metres), the receiver count, then per receiver the bits of its point and normal
/// (x, y, z each).
[[nodiscard]] std::vector<std::uint64_t> geometry_key(const room::Room& room, std::span<const points::Receiver> receivers,
                                                      double size);

/// 64-bit FNV-1a over the key, each word as eight bytes, least significant first. The empty key
/// hashes to the offset basis 0xcbf29ce484222325.
[[nodiscard]] std::uint64_t fnv1a(std::span<const std::uint64_t> key) noexcept;

/// What depends only on the room geometry, the patch size and the receivers: the mesh, the
/// balanced form factors and the receiver factors. Never changes after `build` except for its
/// memo of per-emitter direct light, which has its own lock; any number of threads may use one
/// geometry at once.
class Geometry {
public:
    /// A memo entry: emitter key words with the scale word zeroed, and the light per unit scale.
    using MemoItem = std::pair<std::vector<std::uint64_t>, std::shared_ptr<const std::vector<double>>>;

    mesh::Mesh mesh;
    matrix::FormFactors factors;
    std::vector<double> receivers;  ///< receivers × patches, row-major

    /// Meshes the room's faces at patch size `size` (metres), computes the balanced form factors
    /// and the receiver factors, and at the same time the direct light of `emitters` on the
    /// patches, which the memo starts with (as `direct` leaves it). Never fails.
    [[nodiscard]] static std::shared_ptr<Geometry> build(const room::Room& room,
                                                         std::span<const points::Receiver> receivers, double size,
                                                         std::span<const ::oreth::direct::Emitter> emitters = {});

    /// A geometry over parts made elsewhere, with an empty memo.
    Geometry(mesh::Mesh m, matrix::FormFactors f, std::vector<double> r)
        : mesh(std::move(m)), factors(std::move(f)), receivers(std::move(r)) {}

    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    /// Estimated size in bytes: 8 × (form-factor values + memo entries × patches + receiver
    /// factors). Takes the memo's lock.
    [[nodiscard]] std::uint64_t bytes() const;

    /// The total direct illuminance (lx) on every patch from `emitters`. Each emitter's light per
    /// unit of its scale is remembered under its key words with the scale word zeroed, so an
    /// emitter seen before, whatever its scale, is not integrated again; the missing ones are
    /// integrated together without any lock held (`room` must be the room the geometry was
    /// built from). An emitter of scale ≤ 0 contributes zeros and is not remembered.
    [[nodiscard]] std::vector<double> direct(std::span<const ::oreth::direct::Emitter> emitters,
                                             const room::Room& room) const;

    /// The number of emitters remembered in the memo. Takes the memo's lock.
    [[nodiscard]] std::size_t memo_size() const;

    /// The per-unit-scale direct light on the patches remembered under `key`, or none.
    /// Takes the memo's lock.
    [[nodiscard]] std::shared_ptr<const std::vector<double>> remembered(const std::vector<std::uint64_t>& key) const;

    /// Stores per-unit-scale vectors under their keys, replacing entries with equal keys; the memo
    /// is cleared first when its entries plus `computed` (the emitters just integrated, stored or
    /// not) would pass 1024. Takes the memo's lock.
    void remember(std::size_t computed, std::vector<MemoItem> items) const;

private:
    mutable std::mutex memo_lock_;
    mutable std::map<std::vector<std::uint64_t>, std::shared_ptr<const std::vector<double>>> memo_;
};

/// The memo key of an emitter: its key words with the scale word (the fourth) set to 0.
[[nodiscard]] std::vector<std::uint64_t> memo_key(const ::oreth::direct::Emitter& emitter);

/// One cached geometry with its key.
struct Entry {
    std::vector<std::uint64_t> key;
    std::shared_ptr<const Geometry> geometry;
    std::uint64_t hash = 0;
};

/// How many entries to evict from the front of a list whose entries count `counted` bytes each
/// (front first; the last one is the newest): front entries go while at least two remain and
/// there are more than `max_entries` or their total passes `max_bytes`. Each removal subtracts
/// the figure that was counted for it, never going below zero; the newest is never evicted.
[[nodiscard]] std::size_t evictions(std::span<const std::uint64_t> counted, std::size_t max_entries,
                                    std::uint64_t max_bytes) noexcept;

/// The shared cache of radiosity geometries: a list in least-recently-used order behind one
/// lock, bounded by an entry count and a byte total. Geometries are shared by reference count,
/// so one evicted while a computation uses it stays valid for that computation. Nothing is built
/// or computed while the lock is held; the lock is taken before any geometry's memo lock.
class GeometryCache {
public:
    explicit GeometryCache(std::size_t max_entries = 64, std::uint64_t max_bytes = 1073741824) noexcept
        : max_entries_(max_entries), max_bytes_(max_bytes) {}

    GeometryCache(const GeometryCache&) = delete;
    GeometryCache& operator=(const GeometryCache&) = delete;

    /// The geometry cached under `key` (whose hash is `hash`), moved to the back of the list as
    /// most recently used; none on a miss.
    [[nodiscard]] std::shared_ptr<const Geometry> take(std::uint64_t hash, std::span<const std::uint64_t> key);

    /// Appends a geometry built after a miss, first removing any entry with the same key (another
    /// computation may have built it meanwhile), then evicts from the front while the limits are
    /// passed, never the entry just appended.
    void insert(std::vector<std::uint64_t> key, std::uint64_t hash, std::shared_ptr<const Geometry> geometry);

    /// The number of entries.
    [[nodiscard]] std::size_t size() const;

    /// The entries' hashes, least recently used first.
    [[nodiscard]] std::vector<std::uint64_t> hashes() const;

    [[nodiscard]] std::size_t max_entries() const noexcept { return max_entries_; }
    [[nodiscard]] std::uint64_t max_bytes() const noexcept { return max_bytes_; }

private:
    mutable std::mutex lock_;
    std::list<Entry> entries_;
    std::size_t max_entries_;
    std::uint64_t max_bytes_;
};

}  // namespace oreth::radiosity::cache
