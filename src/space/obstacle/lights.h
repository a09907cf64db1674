#pragma once

#include <string>
#include <vector>

#include "direct/emitter.h"
#include "room/build.h"

namespace oreth::space::obstacle::lights {

/// Notes for the lights that stand wholly or partly inside a pillar or inner room, in emitter
/// order (emitter i is light i). They change nothing: the room's sight tests block that light.
[[nodiscard]] std::vector<std::string> in_solids(const oreth::room::Room& room,
                                                 const std::vector<direct::Emitter>& emitters);

}  // namespace oreth::space::obstacle::lights
