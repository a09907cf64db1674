#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "direct/emitter.h"
#include "geom/poly2.h"
#include "room/build.h"
#include "space/error.h"
#include "space/report.h"
#include "space/request.h"

namespace oreth::space {

/// The four factors behind the maintenance factor, as given.
struct Maintenance {
    double llmf = 0.0;
    double lsf = 0.0;
    double lmf = 0.0;
    double rsmf = 0.0;
};

/// The calculation settings, lengths in metres.
struct Settings {
    double work_plane = 0.0;
    double maintenance_factor = 1.0;
    std::optional<Maintenance> maintenance;
    std::optional<double> grid;
    std::optional<double> display;
    std::optional<double> patch;
    double border = 0.0;
    std::optional<std::pair<double, double>> wall_band;  ///< (bottom, top)
    double tolerance = 1e-6;
    std::uint64_t max_iterations = 500;
    bool interreflections = true;
    bool glare = false;
};

/// The surface reflectances.
struct Reflectances {
    double ceiling = 0.0;
    double walls = 0.0;
    double floor = 0.0;
    std::vector<std::optional<double>> per_wall;  ///< one per wall; empty: the wall takes `walls`
    std::optional<double> furniture;              ///< the furniture block's value, when there is one
    std::vector<double> furniture_items;          ///< one per furniture item
    std::vector<double> fixed_items;              ///< one per fixed-item prism of the room
};

/// The validated space in metres: everything the lighting engine needs. Never changes once made.
struct SpaceModel {
    oreth::room::Room room;
    Settings settings;
    Reflectances reflectance;
    std::vector<direct::Emitter> emitters;  ///< one per light, in request order
    std::vector<LightReport> reports;       ///< one per light, in request order
    std::vector<geom::V3> points;           ///< explicit calculation points, metres
    std::vector<std::string> notes;         ///< non-fatal findings: coves, obstacles, fixed items, lights in solids, scale
    double installed_w = 0.0;
    std::size_t lights_without_watts = 0;

    /// Validates the request in its fixed order of checks and builds the model: the first
    /// failing check returns its input error and nothing else runs. The request is only read.
    [[nodiscard]] static Result<SpaceModel> from_request(const SpaceRequest& request);
};

}  // namespace oreth::space
