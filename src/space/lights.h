#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "direct/emitter.h"
#include "room/build.h"
#include "space/error.h"
#include "space/report.h"
#include "space/request.h"
#include "space/resolve.h"

namespace oreth::space::lights {

/// The validated aim and photometry of one light.
struct Aim {
    resolve::Resolved resolved;
    double rotation_deg = 0.0;
    double tilt_deg = 0.0;
    double scale = 0.0;   ///< dimming × lumens ÷ 1000: candela per unit of the table (per metre for a line)
    double lumens = 0.0;  ///< "lumens" when given, else the file's lumens
};

/// Checks light i's rotation (−3600–3600), tilt (0–180) and dimming (0–1), resolves its
/// photometry through the memo at "lights[{i}].photometry", and takes its lumens: "lumens" when
/// given (it must be > 0), else the file's; without either, `NotFound` at "lights[{i}].lumens".
[[nodiscard]] Result<Aim> aim(std::size_t i, const LightDto& light, resolve::PhotometryMemo& memo);

/// The emitter and report of a light from its aim, its shape and its scale `s`: the TILT factor
/// of a file with TILT data (read in the shape's frame, or its first segment's) multiplies the
/// emitter's scale and is reported; the report carries the luminous size. Never fails.
[[nodiscard]] std::pair<direct::Emitter, LightReport> finish(const LightDto& light, Aim aim, direct::Shape shape,
                                                             double s);

/// The whole per-light step for light i: a cove light with a strip (`pocket`: its index among the
/// room's strips) is laid along that strip; every other light is checked against the room and
/// placed at its mounting height by its own shape. Fails with the first error of the light.
[[nodiscard]] Result<std::pair<direct::Emitter, LightReport>> light(std::size_t i, const LightDto& light,
                                                                    const std::optional<std::size_t>& pocket,
                                                                    const oreth::room::Room& room,
                                                                    resolve::PhotometryMemo& memo);

/// The emitters and reports of a request's lights, one of each per light in request order.
struct Placed {
    std::vector<direct::Emitter> emitters;
    std::vector<LightReport> reports;
};

/// Places, aims and resolves every light of the request in the built room, in request order,
/// with one photometry memo for the call (each distinct profile-and-beam and file text resolved
/// once, its table shared); `pocket_of` gives each light its cove pocket, if any. Fails at the
/// first light in error.
[[nodiscard]] Result<Placed> place(const SpaceRequest& request, const std::vector<std::optional<std::size_t>>& pocket_of,
                                   const oreth::room::Room& room);

}  // namespace oreth::space::lights
