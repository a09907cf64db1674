/*
 * Narrows the patches of a zone to those a light source can reach through the mouths, before any
 * light is computed. zones_from finds the joined zones and has zone_faces list their patches by
 * face; Reachable then walks such a list lazily, trying a face's outline before its patches. The
 * iterator holds only a face and a slot position, so the faces, paths and source behind it must
 * stay alive and unchanged during the walk.
 */
#include "floor/cull.h"

#include "floor/pairs.h"

namespace oreth::floor::cull {

ZoneFaces zone_faces(std::span<const zones::Zone> zones, std::span<const mesh::ZoneMesh> meshes, std::size_t zone) {
    ZoneFaces out;
    const zones::Zone& z = zones[zone];
    out.outlines.resize(z.faces.size());
    out.patches.resize(z.faces.size());
    for (std::size_t f = 0; f < z.faces.size(); ++f) {
        const room::Face& face = z.faces[f];
        out.outlines[f].reserve(face.outline.size());
        for (const geom::P2& p : face.outline) out.outlines[f].push_back(face.origin + face.u * p.x + face.v * p.y);
    }
    const mesh::ZoneMesh& m = meshes[zone];
    // Patches and floor indices are paired by local index; stopping at the shorter list keeps both
    // reads in range.
    const std::size_t n = std::min(m.mesh.patches.size(), m.global.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (!m.global[k]) continue;
        const std::size_t f = m.mesh.patches[k].face;
        if (f < out.patches.size()) out.patches[f].push_back({k, *m.global[k]});
    }
    return out;
}

bool Reachable::face_open(std::size_t face) const noexcept {
    return pairs::through(layout_->mouths, paths_, source_, faces_->outlines[face]);
}

bool Reachable::patch_open(std::size_t local) const noexcept {
    return pairs::through(layout_->mouths, paths_, source_, meshes_[zone_].mesh.patches[local].polygon);
}

// operator++ raises at_ before calling this, so at_ is 0 only on entering a face and the outline
// test is not repeated: after slot 2 is yielded, the walk resumes at slot 3 with patch tests
// alone.
void Reachable::iterator::settle() {
    const ZoneFaces& zf = *owner_->faces_;
    while (face_ < zf.patches.size()) {
        const std::vector<Slot>& list = zf.patches[face_];
        // Entering a face: test it as a whole first.
        if (at_ == 0 && (list.empty() || !owner_->face_open(face_))) {
            ++face_;
            continue;
        }
        for (; at_ < list.size(); ++at_)
            if (owner_->patch_open(list[at_].local)) return;
        ++face_;
        at_ = 0;
    }
    // end() carries at_ 0 and equality compares both positions, so an exhausted walk has to stop
    // at 0 to match it.
    at_ = 0;
}

Reachable::iterator Reachable::begin() const {
    iterator it(this, 0, 0);
    it.settle();
    return it;
}

Reachable reachable(const zones::Layout& layout, std::span<const mesh::ZoneMesh> meshes, std::size_t zone,
                    const ZoneFaces& faces, std::span<const zones::Path> paths, std::span<const V3> source) noexcept {
    return Reachable(layout, meshes, zone, faces, paths, source);
}

std::vector<ZoneRoute> zones_from(const zones::Layout& layout, std::span<const mesh::ZoneMesh> meshes,
                                  std::size_t zone) {
    std::vector<ZoneRoute> out;
    std::vector<std::vector<zones::Path>> all = zones::paths_from(layout.joins, layout.zones.size(), zone);
    for (std::size_t j = 0; j < layout.zones.size() && j < all.size(); ++j) {
        if (j == zone || all[j].empty()) continue;
        out.push_back({j, std::move(all[j]), zone_faces(layout.zones, meshes, j)});
    }
    return out;
}

}  // namespace oreth::floor::cull
