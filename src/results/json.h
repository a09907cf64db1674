#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/writer.h"
#include "results/types.h"

// Field writers of the space result: each writes its key and its value into an object that the
// caller has opened, so every answer that embeds a record writes it the same way.
namespace oreth::results {

/// "surfaces": {"floor", "walls", "ceiling", "perWall"}.
void write_surfaces(json::Writer& w, const SurfacesResult& s);
/// "wallBand": the band object, or null when absent.
void write_wall_band(json::Writer& w, const std::optional<BandResult>& band);
/// "interreflection": the interreflection object, or null when absent.
void write_interreflection(json::Writer& w, const std::optional<InterreflectionResult>& r);
/// "energy": {"emittedLm", "directOnSurfacesLm", "absorbedLm", "escapedLm"}.
void write_energy(json::Writer& w, const EnergyResult& e);
/// "maintenance": {"factor", "llmf", "lsf", "lmf", "rsmf"}, the four parts null when absent.
void write_maintenance(json::Writer& w, const MaintenanceResult& m);
/// "maintainedExact": the maintained-exact object, or null when absent.
void write_maintained_exact(json::Writer& w, const std::optional<ExactMaintained>& m);
/// "glare": the glare object, or null when absent.
void write_glare(json::Writer& w, const std::optional<GlareResult>& g);
/// "power": {"installedW", "floorAreaM2", "lpdWPerM2", "lightsWithoutWatts"}.
void write_power(json::Writer& w, const PowerResult& p);
/// "points": {"initial", "maintained"}, NaN as null; null when absent.
void write_points(json::Writer& w, const std::optional<PointsResult>& p);
/// "lights": one light object per report, in order.
void write_lights(json::Writer& w, std::span<const space::LightReport> lights);
/// "stats": the stats pair {"initial", "maintained"}.
void write_stats_pair(json::Writer& w, const Series<Stats>& s);
/// `key`: one stats object {"points", "avg", "min", "max", "u0", "ud"}.
void write_stats(json::Writer& w, std::string_view key, const Stats& s);
/// "geometry": the lamp-to-luminaire geometry code of a TILT block, as an integer.
void write_tilt_geometry(json::Writer& w, std::uint8_t geometry);

/// The result as one JSON text (the top-level object).
[[nodiscard]] std::string to_json(const SpaceResult& r);

}  // namespace oreth::results
