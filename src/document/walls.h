#pragma once

// Plan walls against the edges of a space outline, all lengths in millimetres: which wall runs
// along an inner room's edge, which edges carry an opening of a wall, which edges take a wall's
// reflectance from the options.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/index.h"
#include "document/plan.h"
#include "geom/poly2.h"
#include "space/room_dto.h"

namespace oreth::document::walls {

/// How well a wall fits an edge: how far (mm) the edge lies from the wall's face, and the
/// wall's thickness (mm).
struct Fit {
    double deviation_mm = 0.0;
    double thickness_mm = 0.0;
};

/// Whether `wall` runs along an edge with midpoint `m`, outward unit normal `n` and unit
/// direction `d` (mm): its face within 25 mm across and along the edge and its direction within
/// 0.01 of the edge's (0.25 at a curved wall's nearest point). Nothing when it does not, or when
/// the wall has no usable length.
[[nodiscard]] std::optional<Fit> along(geom::P2 m, geom::P2 n, geom::P2 d, const DocWall& wall);

/// The box (mm) outside which no edge midpoint can have `along` answer for this wall; not
/// finite when the wall cannot be bounded.
[[nodiscard]] Box along_reach(const DocWall& wall);

/// The edges of a space outline in millimetres, edge i from point i to point i + 1 (the last
/// back to point 0), with a grid of their boxes.
class Edges {
public:
    /// Indexes the edges of `outline`, which must outlive this.
    explicit Edges(const std::vector<space::PointMm>& outline, Lookup lookup = Lookup::indexed);

    /// Edge i: start point, unit direction, length (mm); usable when the length is above 1e-9
    /// and finite.
    struct Edge {
        geom::P2 p;
        geom::P2 e;
        double length = 0.0;
        bool usable = false;
    };
    [[nodiscard]] const std::vector<Edge>& list() const noexcept { return edges_; }
    /// Clears `out` and fills it with the indices, ascending, of every edge whose box overlaps
    /// `query` (mm).
    void near(const Box& query, std::vector<std::size_t>& out) const { grid_.find(query, out); }

private:
    std::vector<Edge> edges_;
    BoxGrid grid_;
};

/// One aperture an opening gives on an edge: the edge and the span along it from its start (mm).
struct Span {
    std::size_t edge = 0;
    double from_mm = 0.0;
    double to_mm = 0.0;
};

/// The box (mm) outside which no edge box can meet the opening spanning `offset_mm` to
/// `offset_mm + width_mm` from the end "a" of `wall`: an edge that takes an aperture of it has a
/// box overlapping this one. Not finite for a wall without usable length.
[[nodiscard]] Box opening_reach(const DocWall& wall, double offset_mm, double width_mm);

/// The apertures, in edge order, of the opening spanning `offset_mm` to `offset_mm + width_mm`
/// from the end "a" of `wall`: on every edge parallel to the wall's chord (within 0.01), whose
/// line lies half the wall's thickness from "a" (within 25 mm), and over which the opening's
/// projection, clamped to the edge, is longer than 1 mm. Nothing for a wall without length.
[[nodiscard]] std::vector<Span> opening_spans(const Edges& edges, const DocWall& wall, double offset_mm,
                                              double width_mm);

/// The plan walls whose ids are keys of the options' wall reflectances, in plan order, filed by
/// the boxes within which they can cover an outline edge; built once for every space of a floor.
class Named {
public:
    /// Files the walls of `walls` named in `reflectances`; `walls` must outlive this.
    Named(const std::vector<DocWall>& walls, const std::map<std::string, double>& reflectances,
          Lookup lookup = Lookup::indexed);
    /// True when the options name no wall at all.
    [[nodiscard]] bool none() const noexcept { return none_; }
    /// The plan walls the look-ups refer to.
    [[nodiscard]] const std::vector<DocWall>& walls() const noexcept { return *walls_; }
    /// The plan position of named wall k.
    [[nodiscard]] std::size_t wall(std::size_t k) const { return named_[k]; }
    /// The reflectance the options give named wall k.
    [[nodiscard]] double value(std::size_t k) const { return value_[k]; }
    /// Clears `out` and fills it, ascending, with the named walls k that may cover an edge with
    /// this box (mm).
    void near(const Box& edge, std::vector<std::size_t>& out) const { grid_.find(edge, out); }

private:
    const std::vector<DocWall>* walls_;
    std::vector<std::size_t> named_;  ///< plan positions of the named walls, ascending
    std::vector<double> value_;       ///< per named wall, its reflectance
    BoxGrid grid_;
    bool none_ = true;
};

/// Per outline edge, the reflectance the options give to the first plan wall (plan order) whose
/// id is a key of the reflectances and that runs along the edge: parallel within 0.01, its centre
/// line half its thickness from the edge's line (within 25 mm), and its chord covering more than
/// 1 mm and more than half of the edge. Nothing when no edge has one.
[[nodiscard]] std::optional<std::vector<std::optional<double>>> per_wall(const Edges& edges, const Named& named);

}  // namespace oreth::document::walls
