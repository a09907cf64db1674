#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/input_error.h"
#include "montecarlo/answer.h"
#include "room/face.h"
#include "world/world.h"

namespace oreth::space {
struct SpaceModel;
}
namespace oreth::floor::spec {
struct FloorModel;
}

namespace oreth::montecarlo {

/// The glossy coats of a run: floor, walls (also solids and portals) and ceiling.
struct Coats {
    std::optional<Coat> floor;
    std::optional<Coat> walls;
    std::optional<Coat> ceiling;

    /// The three coats of validated options.
    [[nodiscard]] static Coats of(const McOptions& o) { return {o.floor, o.walls, o.ceiling}; }
};

/// What a photon meets at one face: its reflectance, its coat and whether it is an opening
/// through which the photon leaves.
struct Surface {
    double albedo = 0.0;
    std::optional<Coat> coat;
    bool opening = false;
};

/// The surfaces photons bounce off: a ray-casting world over the faces and one `Surface` per
/// face, indexed by the face number `World::hit` returns. Built once per run, then only read;
/// any number of threads may trace through one scene.
class Scene {
public:
    /// Takes the faces over with one albedo per face (a missing albedo counts as 0). Coats by
    /// kind: the floor coat on floors, the ceiling coat on ceilings, the walls coat on walls,
    /// solids and portals, none elsewhere. Apertures are openings.
    Scene(std::vector<room::Face> faces, const std::vector<double>& albedo, const Coats& coats);

    /// The scene of one space: a copy of every face of its room in order, each with the
    /// reflectance its kind and index give (`results::compute::face_reflectance`, the rule the
    /// deterministic solve uses).
    [[nodiscard]] static Scene of_space(const space::SpaceModel& model, const Coats& coats);

    /// The scene of a whole floor: the floor's layout (its failure returned unchanged), then for
    /// every zone in layout order its faces in order with the zone's reflectances, leaving out
    /// the openings portals pass through, so that photons cross from one space into the next
    /// while openings to the outside still let them escape.
    [[nodiscard]] static base::InputResult<Scene> of_floor(const floor::spec::FloorModel& model, const Coats& coats);

    /// The ray-casting world over the faces.
    [[nodiscard]] const world::World& world() const noexcept { return world_; }
    /// The surface of face `face` (an index `World::hit` returned).
    [[nodiscard]] const Surface& surface(std::size_t face) const noexcept { return surfaces_[face]; }
    /// One surface per face, in face order.
    [[nodiscard]] const std::vector<Surface>& surfaces() const noexcept { return surfaces_; }

private:
    std::vector<Surface> surfaces_;  // made from the faces before they move into the world
    world::World world_;
};

/// The coat a face of kind `kind` takes from the run's coats.
[[nodiscard]] std::optional<Coat> coat_of(room::FaceKind kind, const Coats& coats) noexcept;

}  // namespace oreth::montecarlo
