/*
 * Turns the plane layout of a EULUMDAT file into an intensity table in two steps. `stored_planes`
 * maps the symmetry indicator and the number of C angles to the indices of the planes the file
 * holds; `build_table` takes that list with one row of intensities per index, in the same order.
 * It reorders the rows for Isym 3, scales them and hands them to `IntensityTable::make`, which
 * checks axes and values further. Both functions switch on the same indicator, so their cases have
 * to change together.
 */
#include "photometry/ldt_planes.h"

#include <cmath>
#include <string>

#include "base/format.h"

namespace oreth::photometry::ldt_planes {

namespace {

using K = PhotometryErrorKind;

// C angles in degrees that the first and last stored plane must have; cases 0 and 1 return before
// it is used.
struct Expected {
    double first;
    double last;
};

}  // namespace

PResult<std::vector<std::size_t>> stored_planes(std::int64_t isym, const std::vector<Num>& c_angles) {
    const std::size_t mc = c_angles.size();
    const auto need = [&](std::string_view what) {
        return base::Err{PhotometryError(
            K::PlaneCount, "mc", 4,
            base::fill("Isym {} needs {}, Mc is {}", {std::to_string(isym), what, std::to_string(mc)}))};
    };
    std::vector<std::size_t> planes;
    Expected expected{0.0, 0.0};
    switch (isym) {
        case 0:
            for (std::size_t i = 0; i < mc; ++i) planes.push_back(i);
            return planes;
        case 1:
            planes.push_back(0);
            return planes;
        case 2:
            if (mc % 2 != 0) return need("an even Mc");
            for (std::size_t i = 0; i <= mc / 2; ++i) planes.push_back(i);
            expected = {0.0, 180.0};
            break;
        case 3:
            if (mc % 4 != 0) return need("Mc divisible by 4");
            // Starts at three quarters of the circle and wraps past the last index. With Mc = 24
            // the indices run 18 to 23, then 0 to 6: 13 planes, C270 through C0 to C90 at 15°
            // spacing.
            for (std::size_t k = 0; k <= mc / 2; ++k) planes.push_back((3 * mc / 4 + k) % mc);
            expected = {270.0, 90.0};
            break;
        default:
            if (mc % 4 != 0) return need("Mc divisible by 4");
            for (std::size_t i = 0; i <= mc / 4; ++i) planes.push_back(i);
            expected = {0.0, 90.0};
            break;
    }
    // Only the two end planes are compared with the indicator; the angles between them are not
    // looked at here.
    const Num& first = c_angles[planes.front()];
    const Num& last = c_angles[planes.back()];
    if (std::fabs(first.value - expected.first) > 1e-6 || std::fabs(last.value - expected.last) > 1e-6) {
        return base::Err{PhotometryError(
            K::PlaneCount, "cAngles", last.line,
            base::fill("Isym {} stores C{}\u2026C{}, but those planes are C{}\u2026C{}",
                       {std::to_string(isym), base::num(expected.first), base::num(expected.last),
                        base::num(first.value), base::num(last.value)}))};
    }
    return planes;
}

PResult<IntensityTable> build_table(double scale, std::int64_t isym, const std::vector<Num>& c_angles,
                                    const std::vector<Num>& gamma_angles, const std::vector<std::size_t>& stored,
                                    std::vector<double> intensities) {
    const double g_first = gamma_angles.front().value;
    const double g_last = gamma_angles.back().value;
    // The order of the angles between the ends is left to `IntensityTable::make`. The error
    // carries the line of the last angle even when the first one is at fault.
    if (std::fabs(g_first) > 1e-9 || g_last > 180.0) {
        return base::Err{PhotometryError(
            K::PlaneCount, "gammaAngles", gamma_angles.back().line,
            base::fill("\u03b3 angles run {}\u2026{} (must start at 0 and end by 180)",
                       {base::num(g_first), base::num(g_last)}))};
    }
    const std::size_t ng = gamma_angles.size();
    std::vector<double> gamma;
    gamma.reserve(ng);
    for (const Num& g : gamma_angles) gamma.push_back(g.value);

    Symmetry symmetry = Symmetry::Full;
    std::vector<double> c;
    c.reserve(stored.size());
    switch (isym) {
        case 0:
            symmetry = Symmetry::Full;
            break;
        case 1:
            symmetry = Symmetry::Rotational;
            break;
        case 2:
            symmetry = Symmetry::BilateralC0;
            break;
        case 3:
            symmetry = Symmetry::BilateralC90;
            break;
        default:
            symmetry = Symmetry::Quadrant;
            break;
    }
    if (symmetry == Symmetry::Rotational) {
        c.push_back(0.0);
    } else if (symmetry == Symmetry::BilateralC90) {
        // The file runs C270 through C0 to C90; mirrored about C90-C270 and read backwards the
        // same planes run C90 to C270 in increasing order.
        std::vector<double> rows;
        rows.reserve(intensities.size());
        for (std::size_t k = stored.size(); k-- > 0;) {
            // Mirrors the angle: 90 stays 90, 0 becomes 180, and 270 gives -90, which the next
            // line lifts to 270.
            double a = std::fmod(180.0 - c_angles[stored[k]].value, 360.0);
            if (a < 0.0) a += 360.0;
            c.push_back(a);
            rows.insert(rows.end(), intensities.begin() + static_cast<std::ptrdiff_t>(k * ng),
                        intensities.begin() + static_cast<std::ptrdiff_t>((k + 1) * ng));
        }
        // `stored_planes` accepts ends within 1e-6, but the table wants them within 1e-9, so the
        // two ends are set exactly.
        c.front() = 90.0;
        c.back() = 270.0;
        intensities = std::move(rows);
    } else {
        for (const std::size_t i : stored) c.push_back(c_angles[i].value);
    }
    // `make` rescales to 1000 lm anyway, so this factor survives in the table's `flux()` rather
    // than in its values.
    for (double& v : intensities) v *= scale;

    PResult<IntensityTable> table = IntensityTable::make(symmetry, std::move(c), std::move(gamma), std::move(intensities));
    if (!table) {
        PhotometryError e = std::move(table).error();
        e.field = base::fill("{}.{}", {"ldt", e.field});
        return base::Err{std::move(e)};
    }
    return table;
}

}  // namespace oreth::photometry::ldt_planes
