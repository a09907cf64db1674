/*
 * Builds one space request in millimetres for a room of the caller's size and turns the 10 x 5 m
 * case into a model that is built once and then shared. Lights and desks are placed as fractions
 * of the width and depth, so their layout scales with the room while their own sizes and heights
 * stay fixed. The patch size is passed through as given, and the shared model leaves it unset.
 */
#pragma once

// The reference office of the benchmarks: 10 x 5 x 3 m (or another size), eight 600 x 600 mm
// panels from a hand-written IES file, eight desks, default grid, wall band, glare and
// maintenance factors.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "space/model.h"
#include "space/request.h"

namespace oreth::test {

// A recessed 600 x 600 mm panel, 3600 lm, rotationally symmetric.
inline const char* const kPanelIes =
    "IESNA:LM-63-2002\n"
    "[TEST] bench panel\n"
    "[LUMINAIRE] recessed panel 600 x 600\n"
    "TILT=NONE\n"
    "1 3600 1 7 1 1 2 0.6 0.6 0\n"
    "1 1 36\n"
    "0 15 30 45 60 75 90\n"
    "0\n"
    "1150 1110 990 800 560 280 0\n";

inline space::PointMm pt(double x, double y) { return space::PointMm{x, y}; }

inline space::SpaceRequest office(double w_mm, double d_mm, std::optional<double> patch_mm) {
    space::SpaceRequest r;
    r.outline = {pt(0, 0), pt(w_mm, 0), pt(w_mm, d_mm), pt(0, d_mm)};
    r.ceiling_height_mm = 3000;
    r.reflectance.ceiling = 0.7;
    r.reflectance.walls = 0.5;
    r.reflectance.floor = 0.2;
    r.settings.work_plane_mm = 800;
    r.settings.maintenance = space::MaintenanceDto{0.9, 0.95, 0.9, 0.95};
    r.settings.maintenance_factor = ((0.9 * 0.95) * 0.9) * 0.95;
    r.settings.wall_band = space::WallBandDto{500, 2500};
    r.settings.glare = true;
    r.settings.patch_mm = patch_mm;
    for (int i = 0; i < 8; ++i) {
        space::LightDto l;
        char id[8];
        std::snprintf(id, sizeof id, "L%d", i + 1);
        l.id = id;
        l.shape.value = space::ShapeRect{600, 600};
        // Four columns by two rows: for a 10000 x 5000 room, x is 1250, 3750, 6250 or 8750 and y
        // is 1250 for the first four lights, 3750 for the rest.
        l.position = pt(w_mm * (0.125 + 0.25 * (i % 4)), d_mm * (i < 4 ? 0.25 : 0.75));
        l.mounting_height_mm = 2990;
        l.dimming = 1.0;
        l.watts = 36;
        l.photometry.value = space::PhotometryFile{photometry::FileFormat::Ies, kPanelIes};
        r.lights.push_back(std::move(l));
    }
    space::FurnitureDto f;
    f.reflectance = 0.4;
    for (int i = 0; i < 8; ++i) {
        space::BoxDto b;
        b.position = pt(w_mm * (0.125 + 0.25 * (i % 4)), d_mm * (i < 4 ? 0.3 : 0.7));
        b.size = space::SizeDto{1600, 800, 750};
        f.items.push_back(b);
    }
    r.furniture = f;
    return r;
}

inline const space::SpaceModel& reference() {
    // Initialised on the first call, and by one thread only even if several arrive together. A
    // request that fails to convert ends the process, so callers never see a half-built model.
    static const space::SpaceModel m = [] {
        auto r = space::SpaceModel::from_request(office(10000, 5000, std::nullopt));
        if (!r) {
            std::fprintf(stderr, "reference office: %s\n", r.error().message.c_str());
            std::abort();
        }
        return std::move(r).value();
    }();
    return m;
}

}  // namespace oreth::test
