#pragma once

// Small room request texts for route tests: quick to compute with coarse patches.

namespace oreth::test {

/// A 4 x 3 m room lit by one generic downlight, coarse patches: the real computation is quick.
inline constexpr const char* lit_room = R"({
  "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]],
  "ceilingHeightMm": 2800,
  "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2},
  "lights": [{"id": "a", "shape": {"kind": "point"}, "position": {"x": 2000, "y": 1500},
              "mountingHeightMm": 2800, "dimming": 1, "lumens": 2000,
              "photometry": {"kind": "generic", "profile": "cosine-power", "beamDeg": 60}}],
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8, "patchMm": 1000, "gridMm": 500}
})";

/// The same room with a ceiling reflectance out of range and no lights.
inline constexpr const char* bad_room = R"({
  "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]],
  "ceilingHeightMm": 2800,
  "reflectance": {"ceiling": 1.7, "walls": 0.5, "floor": 0.2},
  "lights": [],
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8}
})";

}  // namespace oreth::test
