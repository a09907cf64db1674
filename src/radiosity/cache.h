#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

/// How many entries to evict from the front of a list whose entries count `counted` bytes each
/// (front first; the last one is the newest): front entries go while at least two remain and
/// there are more than `max_entries` or their total passes `max_bytes`. Each removal subtracts
/// the figure that was counted for it, never going below zero; the newest is never evicted.
[[nodiscard]] std::size_t evictions(std::span<const std::uint64_t> counted, std::size_t max_entries,
                                    std::uint64_t max_bytes) noexcept;

/// What an insertion does with entries already listed under the same key.
enum class Duplicates { removed, kept };

/// A shared list of geometries of type G (anything with `bytes()`) under word keys, in
/// least-recently-used order behind one lock, bounded by an entry count and by the bytes the
/// entries count at each insertion. Geometries are shared by reference count, so one evicted
/// while a computation uses it stays valid for that computation. Nothing is built or freed
/// while the lock is held.
template <class G>
class LruList {
public:
    /// One listed geometry with its key and the key's hash.
    struct Entry {
        std::vector<std::uint64_t> key;
        std::uint64_t hash = 0;
        std::shared_ptr<const G> geometry;
    };

    /// An empty list bounded by `max_entries` and `max_bytes`.
    LruList(std::size_t max_entries, std::uint64_t max_bytes, Duplicates duplicates) noexcept
        : max_entries_(max_entries), max_bytes_(max_bytes), duplicates_(duplicates) {}

    LruList(const LruList&) = delete;
    LruList& operator=(const LruList&) = delete;

    /// The geometry of the first entry whose hash and key match, moved to the back of the list
    /// as most recently used; none on a miss.
    [[nodiscard]] std::shared_ptr<const G> take(std::uint64_t hash, std::span<const std::uint64_t> key) {
        const std::lock_guard<std::mutex> hold(lock_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!same(*it, hash, key)) continue;
            entries_.splice(entries_.end(), entries_, it);
            return entries_.back().geometry;
        }
        return nullptr;
    }

    /// Appends a geometry built after a miss (first removing the entries of the same key when
    /// duplicates are removed), then evicts from the front while the limits are passed, never
    /// the entry just appended.
    void insert(std::vector<std::uint64_t> key, std::uint64_t hash, std::shared_ptr<const G> geometry) {
        // Entries leaving the list are released after the lock: the last reference to a geometry
        // may free hundreds of megabytes, which other requests need not wait for.
        std::list<Entry> gone;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (duplicates_ == Duplicates::removed) {
                for (auto it = entries_.begin(); it != entries_.end();) {
                    auto next = std::next(it);
                    if (same(*it, hash, key)) gone.splice(gone.end(), entries_, it);
                    it = next;
                }
            }
            entries_.push_back(Entry{std::move(key), hash, std::move(geometry)});
            // Each entry's size is read once; memos may grow meanwhile, and the figure subtracted
            // at eviction must be the one that was added.
            std::vector<std::uint64_t> counted;
            counted.reserve(entries_.size());
            for (const Entry& e : entries_) counted.push_back(e.geometry ? e.geometry->bytes() : 0);
            const std::size_t drop = evictions(counted, max_entries_, max_bytes_);
            for (std::size_t i = 0; i < drop; ++i) gone.splice(gone.end(), entries_, entries_.begin());
        }
    }

    /// The number of entries.
    [[nodiscard]] std::size_t size() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return entries_.size();
    }

    /// The entries' hashes, least recently used first.
    [[nodiscard]] std::vector<std::uint64_t> hashes() const {
        const std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::uint64_t> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.hash);
        return out;
    }

    /// The entry count bound.
    [[nodiscard]] std::size_t max_entries() const noexcept { return max_entries_; }
    /// The byte total bound.
    [[nodiscard]] std::uint64_t max_bytes() const noexcept { return max_bytes_; }

private:
    static bool same(const Entry& e, std::uint64_t hash, std::span<const std::uint64_t> key) {
        return e.hash == hash && e.key.size() == key.size() && std::equal(key.begin(), key.end(), e.key.begin());
    }

    mutable std::mutex lock_;
    std::list<Entry> entries_;
    std::size_t max_entries_;
    std::uint64_t max_bytes_;
    Duplicates duplicates_;
};

/// One cached radiosity geometry with its key.
using Entry = LruList<Geometry>::Entry;

/// The shared cache of radiosity geometries: inserting a key again replaces its entry (another
/// computation may have built it meanwhile). The lock is taken before any geometry's memo lock.
class GeometryCache : public LruList<Geometry> {
public:
    /// An empty cache of at most `max_entries` geometries and `max_bytes` bytes.
    explicit GeometryCache(std::size_t max_entries = 64, std::uint64_t max_bytes = 1073741824) noexcept
        : LruList(max_entries, max_bytes, Duplicates::removed) {}
};

}  // namespace oreth::radiosity::cache
