#pragma once

#include <optional>
#include <span>
#include <vector>

#include "direct/emitter.h"
#include "geom/poly2.h"
#include "glare/observers.h"
#include "results/types.h"
#include "room/build.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::glare::scene {

using results::GlareObserver;
using results::GlareReason;
using results::GlareResult;

/// One luminous element as glare sees it: where it is, how it emits and how large it looks.
struct Sample {
    geom::V3 point;
    direct::Frame frame;
    const photometry::IntensityTable* table = nullptr;
    double scale = 0.0;
    double weight = 1.0;  ///< share of the emitter's light (metres of path for a line piece)
    bool sized = false;   ///< the light has a known luminous size
    double area = 0.0;    ///< luminous area, m²
};

/// One term of the glare sum: luminance L (cd/m²), solid angle ω (sr), position index P.
struct Term {
    double luminance = 0.0;
    double omega = 0.0;
    double position = 0.0;
};

/// The samples of the (emitter, area) pairs in order, as many pairs as the shorter list: one
/// per point, rect or disk at its centre; a line cut into pieces of at most 0.5 m, one at the
/// middle of each, the given area being per metre of path.
[[nodiscard]] std::vector<Sample> samples(std::span<const direct::Emitter> emitters,
                                          std::span<const std::optional<double>> areas);

/// The glare terms of the observer over the samples, in order: visible samples above eye
/// level in the field of view that send light toward the eye. A sample's luminous area is its
/// area × |cos γ| when sized and at least 0.005 m², else 0.005 m².
[[nodiscard]] std::vector<Term> terms(const room::Sight& sight, const Observer& observer,
                                      std::span<const Sample> samples);

/// The rating at one observer from its terms and the reflected illuminance at its eye (lx):
/// background Lb = reflected ÷ π (0 when not finite); "darkBackground" when Lb ≤ 1e-6, else
/// "noSourceInView" without terms or when Σ L²ω/P² ≤ 1e-6, else
/// UGR = 8 log10(max(0.25 Σ ÷ Lb, 1e-6)).
[[nodiscard]] GlareObserver rate(const Observer& observer, std::span<const Term> terms, double reflected);

/// The glare of a space: every observer rated (as many as the shorter of `observers` and
/// `reflected`), the largest rating, and the ids of lights that give light but have no
/// luminous size (points and lines only). `areas` has one optional luminous area per emitter
/// (m², per metre of path for a line). The room is the sight test.
[[nodiscard]] GlareResult space_glare(const room::Room& room, std::span<const direct::Emitter> emitters,
                                      std::span<const std::optional<double>> areas,
                                      std::span<const Observer> observers, std::span<const double> reflected);

/// The same over the model's room.
[[nodiscard]] GlareResult space_glare(const space::SpaceModel& model, std::span<const direct::Emitter> emitters,
                                      std::span<const std::optional<double>> areas,
                                      std::span<const Observer> observers, std::span<const double> reflected);

}  // namespace oreth::glare::scene
