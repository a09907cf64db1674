/*
 * Builds the photon scene from either one space or a whole floor. Both factories gather a face
 * list and a parallel reflectance list, then pass them to the same constructor, which derives one
 * surface per face and hands the faces to the ray-casting world. The shared index is what ties a
 * hit to its surface, so the lists must stay in step.
 */
#include "montecarlo/scene.h"

#include <algorithm>
#include <utility>

#include "floor/zones.h"
#include "results/compute.h"
#include "space/model.h"

namespace oreth::montecarlo {

namespace {

using room::FaceKind;

std::vector<Surface> surfaces_of(const std::vector<room::Face>& faces, const std::vector<double>& albedo,
                                 const Coats& coats) {
    std::vector<Surface> out(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        out[i].albedo = i < albedo.size() ? albedo[i] : 0.0;
        out[i].coat = coat_of(faces[i].kind, coats);
        out[i].opening = faces[i].kind == FaceKind::Aperture;
    }
    return out;
}

}  // namespace

std::optional<Coat> coat_of(FaceKind kind, const Coats& coats) noexcept {
    switch (kind) {
        case FaceKind::Floor: return coats.floor;
        case FaceKind::Ceiling: return coats.ceiling;
        case FaceKind::Wall:
        case FaceKind::Solid:
        case FaceKind::Portal: return coats.walls;
        default: return std::nullopt;
    }
}

// surfaces_ is declared before world_ and so initialised first; swapping the members would read
// the faces after they had been moved away.
Scene::Scene(std::vector<room::Face> faces, const std::vector<double>& albedo, const Coats& coats)
    : surfaces_(surfaces_of(faces, albedo, coats)), world_(std::move(faces)) {}

Scene Scene::of_space(const space::SpaceModel& model, const Coats& coats) {
    std::vector<room::Face> faces = model.room.faces;
    std::vector<double> albedo(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i)
        albedo[i] = results::compute::face_reflectance(model.reflectance, faces[i].kind, faces[i].index);
    return Scene(std::move(faces), albedo, coats);
}

base::InputResult<Scene> Scene::of_floor(const floor::spec::FloorModel& model, const Coats& coats) {
    auto layout = floor::zones::layout(model);
    if (!layout.ok()) return base::Err{std::move(layout).error()};
    std::vector<room::Face> faces;
    std::vector<double> albedo;
    for (floor::zones::Zone& zone : layout->zones) {
        for (std::size_t f = 0; f < zone.faces.size(); ++f) {
            const auto& skip = zone.portal_faces;
            // Portal entries are indices into this zone's own faces. Skipping before both pushes
            // keeps face and reflectance paired: with three faces and portal face 1, scene faces 0
            // and 1 take reflectances 0 and 2 of the zone.
            if (std::find(skip.begin(), skip.end(), f) != skip.end()) continue;
            faces.push_back(std::move(zone.faces[f]));
            albedo.push_back(f < zone.rho.size() ? zone.rho[f] : 0.0);
        }
    }
    return Scene(std::move(faces), albedo, coats);
}

}  // namespace oreth::montecarlo
