#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "floor/mesh.h"
#include "floor/zones.h"
#include "geom/poly2.h"

namespace oreth::floor::cull {

using geom::V3;

/// A patch of a zone that takes part in the floor solve: its local index in the zone's mesh and
/// its floor patch index.
struct Slot {
    std::size_t local = 0;
    std::size_t global = 0;

    friend bool operator==(const Slot&, const Slot&) = default;
};

/// The faces of one zone as 3-D outlines (holes left out) and, per face, the zone's patches
/// with a floor index that lie on it, in local order.
struct ZoneFaces {
    std::vector<std::vector<V3>> outlines;
    std::vector<std::vector<Slot>> patches;
};

/// The `ZoneFaces` of zone `zone` (below both lengths): each face's outline mapped to 3-D by
/// its frame, and each patch with a floor index listed under its face.
[[nodiscard]] ZoneFaces zone_faces(std::span<const zones::Zone> zones, std::span<const mesh::ZoneMesh> meshes,
                                   std::size_t zone);

/// The patches of one zone that a source point set can reach along some path, as a sequence
/// walked once and lazily: face by face, a face with no patches or whose whole outline no
/// path lets the source reach is skipped, and each patch of the others is yielded, in local
/// order, once its own polygon passes (`pairs::through`). Holds references to its arguments.
class Reachable {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using pointer = const Slot*;
        using reference = const Slot&;

        iterator() = default;
        [[nodiscard]] const Slot& operator*() const noexcept { return owner_->faces_->patches[face_][at_]; }
        [[nodiscard]] const Slot* operator->() const noexcept { return &**this; }
        iterator& operator++() {
            ++at_;
            settle();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& a, const iterator& b) noexcept {
            return a.face_ == b.face_ && a.at_ == b.at_;
        }

    private:
        friend class Reachable;
        iterator(const Reachable* owner, std::size_t face, std::size_t at) : owner_(owner), face_(face), at_(at) {}
        // Moves forward from (face_, at_) to the next patch that passes, or to the end.
        void settle();

        const Reachable* owner_ = nullptr;
        std::size_t face_ = 0;
        std::size_t at_ = 0;
    };

    Reachable(const zones::Layout& layout, std::span<const mesh::ZoneMesh> meshes, std::size_t zone,
              const ZoneFaces& faces, std::span<const zones::Path> paths, std::span<const V3> source) noexcept
        : layout_(&layout), meshes_(meshes), zone_(zone), faces_(&faces), paths_(paths), source_(source) {}

    /// The first reachable patch (walks forward to it).
    [[nodiscard]] iterator begin() const;
    /// Past the last face.
    [[nodiscard]] iterator end() const noexcept { return iterator(this, faces_->patches.size(), 0); }

private:
    // Whether the face's outline can be reached at all.
    [[nodiscard]] bool face_open(std::size_t face) const noexcept;
    // Whether the patch of local index `local` can be reached.
    [[nodiscard]] bool patch_open(std::size_t local) const noexcept;

    const zones::Layout* layout_;
    std::span<const mesh::ZoneMesh> meshes_;
    std::size_t zone_;
    const ZoneFaces* faces_;
    std::span<const zones::Path> paths_;
    std::span<const V3> source_;
};

/// The patches of zone `zone` that `source` can reach along `paths` (`Reachable`). `faces` must
/// be that zone's `ZoneFaces`; all arguments must outlive the sequence.
[[nodiscard]] Reachable reachable(const zones::Layout& layout, std::span<const mesh::ZoneMesh> meshes,
                                  std::size_t zone, const ZoneFaces& faces, std::span<const zones::Path> paths,
                                  std::span<const V3> source) noexcept;

/// Another zone that a zone is joined to: its index, every path to it, and its faces.
struct ZoneRoute {
    std::size_t zone = 0;
    std::vector<zones::Path> paths;
    ZoneFaces faces;
};

/// The other zones that zone `zone` reaches by some path, in zone order, each with its paths
/// (`zones::paths`) and `ZoneFaces`; zones without a path are skipped before their faces are
/// built. Nothing for a floor without portals.
[[nodiscard]] std::vector<ZoneRoute> zones_from(const zones::Layout& layout, std::span<const mesh::ZoneMesh> meshes,
                                                std::size_t zone);

}  // namespace oreth::floor::cull
