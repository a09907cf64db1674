#pragma once

// The Monte Carlo check's options as a client sends them, their validation into the options the
// tracer runs with, and the records that report the check.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/input_error.h"
#include "json/error.h"
#include "json/read.h"
#include "json/writer.h"

namespace oreth::montecarlo {

/// How the direct part of a grid value is obtained: computed exactly from the emitters (the
/// photons give only the reflected part), or traced with everything else. The order is the
/// numbering.
enum class DirectMode : std::uint8_t { Exact, Traced };

/// "exact" or "traced".
[[nodiscard]] std::string_view json_name(DirectMode m) noexcept;

/// A glossy dielectric coat as a client gives it: {"roughness" (required), "ior" (default 1.5)}.
struct CoatDto {
    double roughness = 0.0;
    double ior = 1.5;
    friend bool operator==(const CoatDto&, const CoatDto&) = default;
};

/// The coats of the floor, the walls and the ceiling; absent or null means no coat.
struct GlossDto {
    std::optional<CoatDto> floor;
    std::optional<CoatDto> walls;
    std::optional<CoatDto> ceiling;
    friend bool operator==(const GlossDto&, const GlossDto&) = default;
};

/// A validated glossy coat: `alpha` is the roughness squared (the width of the glossy lobe),
/// `ior` the coat's index of refraction.
struct Coat {
    double alpha = 0.0;
    double ior = 1.5;
    friend bool operator==(const Coat&, const Coat&) = default;
};

/// The options a photon run is made with.
struct McOptions {
    std::uint64_t photons = 4'000'000;  ///< photons asked for
    std::uint64_t seed = 1;             ///< seed of every random stream of the run
    std::size_t batches = 16;           ///< independent batches the standard errors come from
    DirectMode direct = DirectMode::Exact;
    std::optional<Coat> floor;
    std::optional<Coat> walls;
    std::optional<Coat> ceiling;
    friend bool operator==(const McOptions&, const McOptions&) = default;
};

/// The Monte Carlo options record of a request: every key optional, unknown keys rejected, also
/// accepted as an array of its values in key order.
struct MonteCarloDto {
    std::uint64_t photons = 4'000'000;
    std::uint64_t seed = 1;
    std::uint64_t batches = 16;
    DirectMode direct = DirectMode::Exact;
    GlossDto gloss;

    /// Reads one options value and leaves the reader just after it. Fails with the reader's
    /// error (a shape fault of the body: wrong type, unknown or repeated key, too many values).
    [[nodiscard]] static json::Result<MonteCarloDto> deserialize(json::In& in);

    /// The options the tracer runs with, or the first range error in the order photons
    /// (10 000–200 000 000, at "{prefix}.photons"), batches (2–64, at "{prefix}.batches"), then
    /// the floor, walls and ceiling coats (roughness 0.01–1 and ior 1–3, at
    /// "{prefix}.gloss.{group}"). A valid coat becomes alpha = roughness². Pure.
    [[nodiscard]] base::InputResult<McOptions> checked(std::string_view prefix) const;

    friend bool operator==(const MonteCarloDto&, const MonteCarloDto&) = default;
};

json::Status read_json(json::In& in, DirectMode& out);
json::Status read_json(json::In& in, CoatDto& out);
json::Status read_json(json::In& in, GlossDto& out);
json::Status read_json(json::In& in, MonteCarloDto& out);

/// The check of one calculation grid; every list holds one entry per grid cell in the grid's
/// cell order (x fastest).
struct McGrid {
    std::vector<std::optional<double>> mean;            ///< traced illuminance, lx; none outside the mask
    std::vector<std::optional<double>> standard_error;  ///< over the batches, lx; none outside the mask
    std::vector<std::optional<double>> radiosity;       ///< the deterministic value of the same cell, lx
    double eavg_mc = 0.0;                               ///< average of the present means; 0 for none
    double eavg_radiosity = 0.0;                        ///< average of the present radiosity values; 0 for none

    /// A grid check with both averages worked out from the given (unrounded) cells, each a sum in
    /// cell order divided by the number of present values, 0 when there is none.
    [[nodiscard]] static McGrid of_cells(std::vector<std::optional<double>> mean,
                                         std::vector<std::optional<double>> standard_error,
                                         std::vector<std::optional<double>> radiosity);

    /// The same check rounded for output, halves away from zero: means, radiosity values and both
    /// averages to 2 decimals, standard errors to 3.
    [[nodiscard]] McGrid rounded() const;

    /// Writes {"mean", "standardError", "radiosity", "eavgMc", "eavgRadiosity"}; absent and
    /// non-finite values as null.
    void serialize(json::Writer& w) const;

    friend bool operator==(const McGrid&, const McGrid&) = default;
};

/// The totals of one photon run.
struct McTotals {
    std::uint64_t photons = 0;  ///< photons traced: per-batch count × batches
    DirectMode direct = DirectMode::Exact;
    double emitted_lm = 0.0;  ///< flux of the emitting lights
    double escaped_lm = 0.0;  ///< flux that left through an opening
    double lost_lm = 0.0;     ///< flux that hit nothing, or met a face from its back

    /// Writes the members "photons" (integer), "direct", "emittedLm", "escapedLm" and "lostLm"
    /// into the object being written; non-finite numbers as null.
    void serialize_members(json::Writer& w) const;

    friend bool operator==(const McTotals&, const McTotals&) = default;
};

/// The Monte Carlo record of one space: the run's totals and its work-plane check.
struct McAnswer : McTotals {
    McGrid work_plane;

    /// The same record with its grid rounded (`McGrid::rounded`); the flux totals stay as they are.
    [[nodiscard]] McAnswer rounded() const;

    /// Writes {"photons" (integer), "direct", "emittedLm", "escapedLm", "lostLm", "workPlane"};
    /// non-finite numbers as null.
    void serialize(json::Writer& w) const;

    friend bool operator==(const McAnswer&, const McAnswer&) = default;
};

}  // namespace oreth::montecarlo
