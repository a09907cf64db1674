#pragma once

// Spatial look-ups that let one adaptation test thousands of lights, rooms, openings and walls
// against an outline of thousands of edges without testing every pair. Each answers exactly as
// the plain scan it replaces.

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"

namespace oreth::document {

/// How the look-ups find their candidates: by their indices, or by plain scans of every item
/// (the reference the indices are checked against).
enum class Lookup { indexed, plain };

/// How an indexed `BoxGrid` finds its items: through a box tree, worth building for many
/// queries, or by testing every box, cheaper for one or two. Both give the same answers.
enum class Filing { tree, scan };

/// An axis-aligned box; a box with a coordinate that is not a number overlaps everything.
struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    /// The box around the points, grown by `margin` on every side.
    [[nodiscard]] static Box around(std::span<const geom::P2> points, double margin);
    /// True when all four coordinates are finite.
    [[nodiscard]] bool finite() const noexcept {
        return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    }
    /// True when the closed boxes share a point, or either is not finite.
    [[nodiscard]] bool overlaps(const Box& o) const noexcept {
        if (!finite() || !o.finite()) return true;
        return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

/// Boxes of items in a box tree split at medians: the items whose box overlaps a query box, in
/// about log n plus the answer, however the boxes cluster.
class BoxGrid {
public:
    /// Indexes `boxes`; item i is boxes[i]. A plain grid finds every item; a scanning one tests
    /// every box against the query.
    explicit BoxGrid(std::vector<Box> boxes, Lookup lookup = Lookup::indexed, Filing filing = Filing::tree);
    /// Clears `out` and fills it with the indices, ascending, of every item whose box overlaps
    /// `query` (every item, for a query or an item box that is not finite, or a plain grid).
    void find(const Box& query, std::vector<std::size_t>& out) const;
    [[nodiscard]] std::size_t size() const noexcept { return boxes_.size(); }

private:
    struct Node {
        Box box;
        std::size_t first = 0;  ///< first child node, or first entry of `order_` for a leaf
        std::size_t count = 0;
        bool leaf = true;
    };

    std::vector<Box> boxes_;
    std::vector<std::size_t> everywhere_;  ///< items whose box is not finite
    std::vector<std::size_t> order_;       ///< the finite items, leaf after leaf
    std::vector<Node> nodes_;              ///< the root first
    bool plain_ = false;
    bool scan_ = false;
};

/// The point-in-outline tests of `geom::Outline::holds` and `geom::inside_even_odd` over the
/// outline's edges in horizontal strips, so a test reads only the edges near the point's y.
/// Answers exactly as those functions; keeps a reference to the outline.
class OutlineIndex {
public:
    /// Indexes the outline's edges; the outline must outlive the index. A plain index scans.
    explicit OutlineIndex(const geom::Outline& outline, Lookup lookup = Lookup::indexed);
    /// `outline.holds(x, y, tol)`.
    [[nodiscard]] bool holds(double x, double y, double tol) const;
    /// `geom::inside_even_odd(outline.points, x, y)`.
    [[nodiscard]] bool inside(double x, double y) const;

private:
    [[nodiscard]] const std::vector<std::size_t>* strip(double y) const;

    const geom::Outline* outline_;
    bool plain_ = true;  ///< small or not finite: the plain scans answer
    double y0_ = 0.0;
    double h_ = 1.0;
    std::vector<std::vector<std::size_t>> strips_;  ///< edge i runs from point i to point i + 1
};

}  // namespace oreth::document
