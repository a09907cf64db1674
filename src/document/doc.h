#pragma once

// The project document: settings, the luminaire catalogue (fixtures), floors with their spaces,
// lights, furniture and plan; and the document options that travel beside it in a request.
//
// Document records skip keys they do not name (a space's embedded reflectance rejects them);
// the option records reject them. Every record may also be given as an array of its fields in
// table order. Reading checks shape and value types only: ranges, units and references between
// records are judged when a space is adapted.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/plan.h"
#include "json/read.h"
#include "maps/options.h"
#include "montecarlo/answer.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "space/request.h"
#include "space/room_dto.h"

namespace oreth::document {

/// Project-wide settings: work-plane height (mm), maintenance factor, optional grid spacing (mm).
struct DocSettings {
    double work_plane_mm = 0.0;
    double maintenance_factor = 0.0;
    std::optional<double> grid_mm;

    /// Reads the settings {"workPlaneMm", "maintenanceFactor", "gridMm"}.
    [[nodiscard]] static json::Result<DocSettings> deserialize(json::In& in);

    friend bool operator==(const DocSettings&, const DocSettings&) = default;
};

/// The luminous body of a fixture: its shape word and optional sizes, mm.
struct DocBody {
    std::string shape;
    std::optional<double> diameter_mm;
    std::optional<double> width_mm;
    std::optional<double> length_mm;

    /// Reads a body; in the array form all four elements are needed (null for a size not given).
    [[nodiscard]] static json::Result<DocBody> deserialize(json::In& in);

    friend bool operator==(const DocBody&, const DocBody&) = default;
};

/// A distribution from a photometric file: its format and its key in the request's "files" map.
struct DocFileDistribution {
    photometry::FileFormat format = photometry::FileFormat::Ies;
    std::string file_id;

    friend bool operator==(const DocFileDistribution&, const DocFileDistribution&) = default;
};

/// A generated distribution: the profile and its beam angle, degrees.
struct DocGenericDistribution {
    photometry::GenericProfile profile = photometry::GenericProfile::CosinePower;
    double beam_deg = 0.0;

    friend bool operator==(const DocGenericDistribution&, const DocGenericDistribution&) = default;
};

/// Where a fixture's intensity distribution comes from: a photometric file of the request's
/// "files" map, or a generic profile with a beam angle. Tagged by "kind" ("file", "generic").
struct DocDistribution {
    using File = DocFileDistribution;
    using Generic = DocGenericDistribution;

    std::variant<File, Generic> value;

    /// Reads a distribution: an object whose "kind" may stand anywhere (keys other than the
    /// variant's fields are dropped), or an array [kind, field, field].
    [[nodiscard]] static json::Result<DocDistribution> deserialize(json::In& in);

    friend bool operator==(const DocDistribution&, const DocDistribution&) = default;
};

/// The photometry of a fixture: lumens (per metre of path when `per_metre`), optional watts and
/// the distribution.
struct DocPhotometry {
    double lumens = 0.0;
    std::optional<double> watts;
    bool per_metre = false;
    DocDistribution distribution;

    /// Reads {"lumens", "watts", "perMetre", "distribution"}.
    [[nodiscard]] static json::Result<DocPhotometry> deserialize(json::In& in);

    friend bool operator==(const DocPhotometry&, const DocPhotometry&) = default;
};

/// One luminaire type of the catalogue, matched by a light's "fixtureId".
struct DocFixture {
    std::string id;
    std::string family;
    std::optional<std::string> mounting;
    DocBody body;
    DocPhotometry photometry;

    /// Reads the list of fixtures.
    [[nodiscard]] static json::Result<std::vector<DocFixture>> deserialize_vec(json::In& in);

    friend bool operator==(const DocFixture&, const DocFixture&) = default;
};

/// A dropped (false) ceiling: how far it hangs below the ceiling (mm) and its openings.
struct DocDrop {
    double mm = 0.0;
    std::vector<std::vector<space::PointMm>> openings;

    /// Reads null (none) or {"mm", "openings"}.
    [[nodiscard]] static json::Result<std::optional<DocDrop>> deserialize(json::In& in);

    friend bool operator==(const DocDrop&, const DocDrop&) = default;
};

/// A cove pocket of the ceiling: its drop below the ceiling and its depth, mm.
struct DocCovePocket {
    double drop_mm = 0.0;
    double depth_mm = 0.0;

    /// Reads null (none) or {"dropMm", "depthMm"}.
    [[nodiscard]] static json::Result<std::optional<DocCovePocket>> deserialize(json::In& in);

    friend bool operator==(const DocCovePocket&, const DocCovePocket&) = default;
};

/// The ceiling of a space: its height (mm) and optional dropped ceiling and cove pocket.
struct DocCeiling {
    double height_mm = 0.0;
    std::optional<DocDrop> drop;
    std::optional<DocCovePocket> cove_pocket;

    /// Reads {"heightMm", "drop", "covePocket"}.
    [[nodiscard]] static json::Result<DocCeiling> deserialize(json::In& in);

    friend bool operator==(const DocCeiling&, const DocCeiling&) = default;
};

/// One space of a floor: outline corners (mm), ceiling, reflectances (the space request's own
/// record, strict keys) and an optional wall thickness (mm) used when it is an inner room.
struct DocSpace {
    std::string id;
    std::optional<std::string> name;
    std::vector<space::PointMm> outline;
    DocCeiling ceiling;
    space::ReflectanceDto reflectance;
    std::optional<double> wall_thickness_mm;

    /// Reads a floor's list of spaces.
    [[nodiscard]] static json::Result<std::vector<DocSpace>> deserialize_vec(json::In& in);

    friend bool operator==(const DocSpace&, const DocSpace&) = default;
};

/// Per-light replacements of fixture values; each not given leaves the fixture's value.
struct DocOverrides {
    std::optional<double> lumens;
    std::optional<double> watts;
    std::optional<double> beam_deg;

    /// Reads null (none) or {"lumens", "watts", "beamDeg"}; the array form needs three elements.
    [[nodiscard]] static json::Result<std::optional<DocOverrides>> deserialize(json::In& in);

    friend bool operator==(const DocOverrides&, const DocOverrides&) = default;
};

/// One light placed on a floor: its fixture, plan position (mm), optional path, mounting
/// height (mm), rotation and tilt (deg), dimming and optional overrides.
struct DocLight {
    std::string id;
    std::string fixture_id;
    space::PointMm position;
    std::optional<std::vector<space::PointMm>> path;
    std::optional<bool> closed;
    double mounting_height_mm = 0.0;
    double rotation_deg = 0.0;
    double tilt_deg = 0.0;
    double dimming = 0.0;
    std::optional<DocOverrides> overrides;

    /// Reads a floor's list of lights; the array form needs all ten elements.
    [[nodiscard]] static json::Result<std::vector<DocLight>> deserialize_vec(json::In& in);

    friend bool operator==(const DocLight&, const DocLight&) = default;
};

/// A furniture box size: width, depth, height, mm.
struct DocSize {
    double w = 0.0;
    double d = 0.0;
    double h = 0.0;

    /// Reads {"w", "d", "h"} or [w, d, h].
    [[nodiscard]] static json::Result<DocSize> deserialize(json::In& in);

    friend bool operator==(const DocSize&, const DocSize&) = default;
};

/// One furniture piece of a floor: centre (mm), rotation (deg), size, optional space and mount
/// height (mm).
struct DocFurniture {
    std::string id;
    std::optional<std::string> space_id;
    space::PointMm position;
    double rotation_deg = 0.0;
    DocSize size;
    std::optional<double> mount_mm;

    /// Reads a floor's list of furniture pieces.
    [[nodiscard]] static json::Result<std::vector<DocFurniture>> deserialize_vec(json::In& in);

    friend bool operator==(const DocFurniture&, const DocFurniture&) = default;
};

/// One floor: its plan, spaces, lights and furniture.
struct DocFloor {
    std::string id;
    DocPlan plan;
    std::vector<DocSpace> spaces;
    std::vector<DocLight> lights;
    std::vector<DocFurniture> furniture;

    /// Reads the document's list of floors.
    [[nodiscard]] static json::Result<std::vector<DocFloor>> deserialize_vec(json::In& in);

    friend bool operator==(const DocFloor&, const DocFloor&) = default;
};

/// The project document.
struct ProjectDoc {
    std::string schema;
    std::uint64_t version = 0;
    DocSettings settings;
    std::vector<DocFixture> fixtures;
    std::vector<DocFloor> floors;

    /// Reads a document {"schema", "version", "settings", "fixtures", "floors"}; "version" is a
    /// whole number from 0 to 2^64 - 1 (expectation "u64"), 0 when absent.
    [[nodiscard]] static json::Result<ProjectDoc> deserialize(json::In& in);

    friend bool operator==(const ProjectDoc&, const ProjectDoc&) = default;
};

/// Whether and how the plan's fixed items enter a space request.
struct FixedOption {
    bool include = true;
    std::optional<double> reflectance;  ///< none: each item takes the space's wall reflectance

    /// Reads {"include", "reflectance"}; unknown keys rejected, null refused.
    [[nodiscard]] static json::Result<FixedOption> deserialize(json::In& in);

    friend bool operator==(const FixedOption&, const FixedOption&) = default;
};

/// The calculation options the document and floor requests share, with their defaults:
/// interreflections on, border 0, tolerance 1e-6, at most 500 iterations, display grids at
/// 100 mm, fixed items included and glare off.
struct CommonOptions {
    bool interreflections = true;
    double border_mm = 0.0;
    std::optional<double> patch_mm;
    std::optional<space::WallBandDto> wall_band;
    double tolerance = 1e-6;
    std::uint64_t max_iterations = 500;
    std::optional<double> display_mm = 100.0;  ///< an explicit null gives none
    std::optional<FurnitureOption> furniture;
    FixedOption fixed_items;
    std::map<std::string, double> walls;  ///< plan wall id to reflectance
    std::optional<space::MaintenanceDto> maintenance;
    bool glare = false;

    friend bool operator==(const CommonOptions&, const CommonOptions&) = default;
};

/// The calculation options of a document request: the common ones, explicit points, surface
/// map options and Monte Carlo options. Defaults are values: a request without options
/// computes with the common defaults, no points, no maps and no Monte Carlo check.
struct DocOptions : CommonOptions {
    std::vector<space::PointDto> points;
    std::optional<maps::MapOptionsDto> maps;
    std::optional<montecarlo::MonteCarloDto> montecarlo;

    /// Reads the options (object with strict keys, or array in key order); absent keys take
    /// their defaults.
    [[nodiscard]] static json::Result<DocOptions> deserialize(json::In& in);

    friend bool operator==(const DocOptions&, const DocOptions&) = default;
};

json::Status read_json(json::In& in, DocSettings& out);
json::Status read_json(json::In& in, DocBody& out);
json::Status read_json(json::In& in, DocDistribution& out);
json::Status read_json(json::In& in, DocPhotometry& out);
json::Status read_json(json::In& in, DocFixture& out);
json::Status read_json(json::In& in, DocDrop& out);
json::Status read_json(json::In& in, DocCovePocket& out);
json::Status read_json(json::In& in, DocCeiling& out);
json::Status read_json(json::In& in, DocSpace& out);
json::Status read_json(json::In& in, DocOverrides& out);
json::Status read_json(json::In& in, DocLight& out);
json::Status read_json(json::In& in, DocSize& out);
json::Status read_json(json::In& in, DocFurniture& out);
json::Status read_json(json::In& in, DocFloor& out);
json::Status read_json(json::In& in, ProjectDoc& out);
json::Status read_json(json::In& in, FixedOption& out);
json::Status read_json(json::In& in, DocOptions& out);

/// Reads a whole text as one project document followed only by whitespace.
[[nodiscard]] json::Result<ProjectDoc> read_project_doc(std::string_view text);

}  // namespace oreth::document
