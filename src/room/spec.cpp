/*
 * Derives the height of the false ceiling's underside and how high each solid reaches.
 */
#include "room/spec.h"

namespace oreth::room {

double RoomSpec::soffit() const noexcept { return drop ? ceiling - drop->depth : ceiling; }

double RoomSpec::solid_top(const Solid& s) const noexcept {
    if (drop && s.top.kind == Top::Kind::Opening) return ceiling;
    return soffit();
}

}  // namespace oreth::room
