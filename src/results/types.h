#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/stats.h"
#include "space/report.h"
#include "space/room_dto.h"

namespace oreth::json {
class Writer;
}

namespace oreth::results {

/// A plan point or size in millimetres, as the result reports it.
using PointMm = space::PointMm;

/// One illuminance grid of the result: lengths in millimetres, values in lx, one per cell row
/// by row (x fastest), absent for a masked-off cell.
struct GridResult {
    double height_mm = 0.0;
    double border_mm = 0.0;
    PointMm origin_mm;                              ///< centre of cell 0
    PointMm spacing_mm;                             ///< the actual cell size along x and y
    std::size_t nx = 0;
    std::size_t ny = 0;
    std::vector<std::optional<double>> initial;     ///< nx × ny entries
    std::vector<std::optional<double>> maintained;  ///< initial × maintenance factor
    Series<Stats> stats;

    /// Writes the grid object {"heightMm", …, "stats"}.
    void serialize(json::Writer& w) const;
};

/// The wall-band values of one outline edge: ns × nz positions, height row by height row.
struct BandWall {
    std::size_t wall = 0;            ///< outline edge index
    std::size_t ns = 0;              ///< positions along the wall
    std::size_t nz = 0;              ///< positions up the wall
    std::vector<double> initial;     ///< lx; NaN at a position inside a solid
    std::vector<double> maintained;  ///< initial × factor, NaN kept
    /// One flag per position: true where the position lies inside a solid and has no value.
    /// Not written; it tells the finiteness check which NaN are expected. Empty means none.
    std::vector<bool> in_solid;
};

/// The wall band: the band's heights in millimetres, the walls in outline edge order and the
/// statistics over every wall-band receiver.
struct BandResult {
    double bottom_mm = 0.0;
    double top_mm = 0.0;
    std::vector<BandWall> walls;
    Series<Stats> stats;
};

/// Average illuminances (lx) of the room's surface groups.
struct SurfacesResult {
    Series<double> floor;
    Series<double> walls;
    Series<double> ceiling;
    std::vector<Series<double>> per_wall;  ///< one per outline edge, edge order
};

/// The summary of the interreflection solve.
struct InterreflectionResult {
    std::size_t patches = 0;           ///< the geometry's patch count
    double patch_size_mm = 0.0;        ///< the geometry's patch size × 1000
    std::size_t iterations = 0;
    double residual = 0.0;
    bool converged = false;
    double form_factor_row_error = 0.0;
};

/// The energy balance in lumens.
struct EnergyResult {
    double emitted_lm = 0.0;
    double direct_on_surfaces_lm = 0.0;
    double absorbed_lm = 0.0;
    double escaped_lm = 0.0;
};

/// The maintenance factor and, when the settings carry them, its four parts.
struct MaintenanceResult {
    double factor = 1.0;
    std::optional<double> llmf;
    std::optional<double> lsf;
    std::optional<double> lmf;
    std::optional<double> rsmf;
};

/// A maintained-exact grid: one value per cell row by row, absent for a masked-off cell.
struct ExactGrid {
    std::vector<std::optional<double>> values;
    Stats stats;

    /// Writes the exact grid object {"values", "stats"}.
    void serialize(json::Writer& w) const;
};

/// Average maintained-exact illuminances (lx) of the surface groups.
struct ExactSurfaces {
    double floor = 0.0;
    double walls = 0.0;
    double ceiling = 0.0;
};

/// The maintained-exact values: lamp and luminaire factors on the emitted light, the room
/// surface factor on the reflectances only.
struct ExactMaintained {
    double lamp_factor = 1.0;  ///< llmf × lsf × lmf
    double rsmf = 1.0;
    ExactGrid work_plane;
    std::optional<ExactGrid> activity_area;
    ExactGrid floor;
    ExactSurfaces surfaces;
};

/// Why an observer has no glare rating.
enum class GlareReason : std::uint8_t {
    NoSourceInView,  ///< "noSourceInView"
    DarkBackground,  ///< "darkBackground"
};

/// The JSON text of a glare reason.
[[nodiscard]] const char* glare_reason_name(GlareReason r) noexcept;

/// The glare rating at one observer.
struct GlareObserver {
    std::size_t wall = 0;              ///< outline edge index
    PointMm eye_mm;                    ///< plan position of the eye, mm
    double view_deg = 0.0;             ///< direction of view, degrees from +x
    std::optional<double> ugr;
    std::optional<GlareReason> reason; ///< present exactly when ugr is absent
    double background = 0.0;           ///< background luminance, cd/m²
    std::size_t sources = 0;           ///< number of glare terms
};

/// Discomfort glare of a space: the largest observer rating and every observer.
struct GlareResult {
    std::optional<double> ugr;
    double eye_height_mm = 1200.0;
    std::vector<GlareObserver> observers;
    std::vector<std::string> lights_without_size;  ///< light ids
};

/// Installed power and its density.
struct PowerResult {
    double installed_w = 0.0;
    double floor_area_m2 = 0.0;
    std::optional<double> lpd_w_per_m2;  ///< present only when every light gives watts and the area is > 0
    std::size_t lights_without_watts = 0;
};

/// Illuminance at the explicit points, in model order; NaN for a point dropped inside a solid.
struct PointsResult {
    std::vector<double> initial;
    std::vector<double> maintained;
    /// One flag per point: true where the point was dropped inside a solid. Not written; it tells
    /// the finiteness check which NaN are expected. Empty means none.
    std::vector<bool> in_solid;
};

/// The result of one space, unrounded until `rounded` runs.
struct SpaceResult {
    GridResult work_plane;
    std::optional<GridResult> activity_area;
    std::optional<GridResult> display;
    GridResult floor;
    std::optional<BandResult> wall_band;
    SurfacesResult surfaces;
    std::optional<InterreflectionResult> interreflection;
    EnergyResult energy;
    MaintenanceResult maintenance;
    std::optional<ExactMaintained> maintained_exact;
    std::optional<GlareResult> glare;
    PowerResult power;
    std::optional<PointsResult> points;
    std::vector<std::string> notes;
    std::vector<space::LightReport> lights;

    /// The result with every reported quantity rounded half away from zero to its fixed number
    /// of decimals; quantities reported at full precision are kept bit for bit.
    [[nodiscard]] SpaceResult rounded() &&;

    /// Writes the whole top-level result object (the value of an answer's "result" key).
    void serialize(json::Writer& w) const;
    /// Writes the key "energy" and its object; also used for floor-wide figures.
    static void serialize_energy_field(json::Writer& w, const EnergyResult& e);
    /// Writes the key "interreflection" and its object, or null when absent; also used for
    /// floor-wide figures.
    static void serialize_interreflection_field(json::Writer& w, const std::optional<InterreflectionResult>& r);
};

}  // namespace oreth::results
