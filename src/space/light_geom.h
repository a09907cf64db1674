#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "direct/emitter.h"
#include "room/build.h"
#include "room/cove.h"
#include "photometry/tilt.h"
#include "space/error.h"
#include "space/report.h"
#include "space/room_dto.h"

namespace oreth::space::light_geom {

/// Passes when (x, y) lies within 1 mm of the room's outline and z is no higher than the local
/// ceiling (the full ceiling inside a raised opening, else the soffit) + 1e-9 m. Fails with
/// `Geometry` at `field`: "({x}, {y}) mm is outside the space" or
/// "mounted above the ceiling here ({ceiling:.0} mm)". Metres in, millimetres printed.
[[nodiscard]] Result<base::Unit> placed(std::string_view field, const room::Room& room, double x, double y, double z);

/// The strip width of line light i in metres: 0 without "widthMm", else the width checked
/// within 0–2000 mm at "lights[{i}].shape.widthMm".
[[nodiscard]] Result<double> width(std::size_t i, const std::optional<double>& width_mm);

/// The centre of point, rect or disk light i at mounting height `m` metres: its "position" in
/// metres, which must be present ("point and area lights need a position"), finite
/// ("coordinates must be finite") and placed; errors at "lights[{i}].position".
[[nodiscard]] Result<direct::V3> centre(std::size_t i, const std::optional<PointMm>& position,
                                        const room::Room& room, double m);

/// The segments of line light i along its own plan path (millimetres) at mounting height `m`:
/// at least 2 points (3 when closed), every point finite and placed, then every piece at least
/// 1 mm long, not crossing a wall of a non-convex outline and with its midpoint placed; each
/// with the segment frame of `tilt_deg`. Errors at "lights[{i}].shape.path" and
/// "lights[{i}].shape.path[{j}]".
[[nodiscard]] Result<std::vector<direct::Segment>> line_segments(std::size_t i, const std::vector<PointMm>& path,
                                                                 bool closed, const room::Room& room, double m,
                                                                 double tilt_deg);

/// The segments of a cove light laid along its strip: one per strip piece longer than 1e-9 m,
/// at the strip's height, with the segment frame of `tilt_deg`.
[[nodiscard]] std::vector<direct::Segment> strip_segments(const room::Strip& strip, double tilt_deg);

/// Plan length of a polyline in metres, the closing piece included when `closed`.
[[nodiscard]] double path_length(const std::vector<geom::P2>& points, bool closed) noexcept;

/// A strip of width `w` metres as lines: unchanged when w <= 0.001; otherwise every segment moved
/// by −w/√12 along its own c90, then every segment moved by +w/√12 (twice as many, each to carry
/// half the light).
[[nodiscard]] std::vector<direct::Segment> widen(std::vector<direct::Segment> segments, double w);

/// The segments and per-metre scale of a cove light laid along its strip: the light's own
/// lumens per metre (`scale`, per metre of its own path) spread over the strip, halved per copy
/// when the strip is widened (`w` > 0.001 m). A strip with no piece longer than 1e-9 m cannot
/// carry the light: `Geometry` at "lights[{i}].shape.path".
struct CoveLine {
    std::vector<direct::Segment> segments;
    double scale = 0.0;
};
[[nodiscard]] Result<CoveLine> cove_line(std::size_t i, const std::vector<PointMm>& own_path, bool closed,
                                         const room::Strip& strip, double tilt_deg, double w, double scale);

/// The TILT correction of a lamp in `frame`: the lamp tilt angle in degrees for the file's
/// geometry (1: from the axis, 2: from c90, else from c0) and the factor interpolated in the
/// file's table (1 without angles, the end factors beyond the ends).
[[nodiscard]] TiltReport tilt_of(const photometry::Tilt& tilt, const direct::Frame& frame);

/// The luminous size of a point light in m²: the file's opening `area` when present; else a
/// positive finite "diameterMm" gives d·(d·π)·0.25·10⁻⁶; else positive finite "lengthMm" and
/// "widthMm" give their product·10⁻⁶; else none.
[[nodiscard]] std::optional<double> point_luminous(const std::optional<double>& area,
                                                   const std::optional<double>& diameter_mm,
                                                   const std::optional<double>& length_mm,
                                                   const std::optional<double>& width_mm);

/// The luminous width in metres of each strip line of a line light with the given "widthMm":
/// half the width when it exceeds 1 mm (two copies), else the width; none when absent or when
/// the result is not positive and finite.
[[nodiscard]] std::optional<double> line_luminous(const std::optional<double>& width_mm);

}  // namespace oreth::space::light_geom
