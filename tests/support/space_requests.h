#pragma once

// Builders of space requests for tests: a plain rectangular office and its parts, in millimetres.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "space/request.h"

namespace oreth::test {

/// The points of the rectangle [x0, x1] x [y0, y1] in millimetres, counter-clockwise.
inline std::vector<space::PointMm> rect_mm(double x0, double y0, double x1, double y1) {
    return {space::PointMm{x0, y0}, space::PointMm{x1, y0}, space::PointMm{x1, y1}, space::PointMm{x0, y1}};
}

/// A 6 m x 4 m office, 3 m high, reflectances 0.7 / 0.5 / 0.2, work plane at 800 mm, MF 0.8,
/// without lights or anything in it.
inline space::SpaceRequest office() {
    space::SpaceRequest r;
    r.outline = rect_mm(0, 0, 6000, 4000);
    r.ceiling_height_mm = 3000;
    r.reflectance.ceiling = 0.7;
    r.reflectance.walls = 0.5;
    r.reflectance.floor = 0.2;
    r.settings.work_plane_mm = 800;
    r.settings.maintenance_factor = 0.8;
    return r;
}

/// A furniture box centred at (x, y) of w x d x h millimetres.
inline space::BoxDto box_mm(double x, double y, double w, double d, double h) {
    space::BoxDto b;
    b.position = space::PointMm{x, y};
    b.size = space::SizeDto{w, d, h};
    return b;
}

/// An obstacle over the given points, millimetres.
inline space::ObstacleDto obstacle_mm(std::vector<space::PointMm> outline, std::optional<std::string> name = {}) {
    space::ObstacleDto o;
    o.outline = std::move(outline);
    o.name = std::move(name);
    return o;
}

/// A fixed item over the given points, height and optional mount, millimetres.
inline space::FixedDto fixed_mm(std::vector<space::PointMm> outline, double height_mm, std::optional<std::string> name = {},
                                std::optional<double> mount_mm = {}) {
    space::FixedDto f;
    f.outline = std::move(outline);
    f.height_mm = height_mm;
    f.name = std::move(name);
    f.mount_mm = mount_mm;
    f.reflectance = 0.5;
    return f;
}

/// A cove line light of 1000 lm per metre, Lambertian, along the given path (millimetres) at the
/// given mounting height.
inline space::LightDto cove_mm(std::vector<space::PointMm> path, double mounting_mm, bool closed = false) {
    space::LightDto l;
    space::ShapeDto::Line line;
    line.path = std::move(path);
    line.closed = closed;
    l.shape.value = line;
    l.cove = true;
    l.mounting_height_mm = mounting_mm;
    l.dimming = 1.0;
    l.lumens = 1000;
    l.photometry.value = space::PhotometryDto::Generic{photometry::GenericProfile::Lambertian, 120.0};
    return l;
}

/// A Lambertian point light "id" of `lm` lumens at plan point (x, y) and the given mounting
/// height, millimetres.
inline space::LightDto lambertian_point_mm(double x, double y, double mounting_mm, double lm, std::string id) {
    space::LightDto l;
    l.id = std::move(id);
    l.shape.value = space::ShapeDto::Point{};
    l.position = space::PointMm{x, y};
    l.mounting_height_mm = mounting_mm;
    l.dimming = 1.0;
    l.lumens = lm;
    l.photometry.value = space::PhotometryDto::Generic{photometry::GenericProfile::Lambertian, 120.0};
    return l;
}

}  // namespace oreth::test
