/*
 * Decides how high each obstacle piece is built and turns it into solids. The levels function
 * measures how much of a piece lies under each raised opening and calls split only when the piece
 * is neither clear of all openings nor covered by one. Cuts go through merge::combine and the
 * resulting rings through shape::tidy. The source index travels from piece to solid, and also
 * picks the label for a note.
 */
#include "space/obstacle/level.h"

#include <utility>

#include "space/obstacle/shape.h"

namespace oreth::space::obstacle::level {

namespace {

using geom::P2;
using geom::boolean::BoolOp;
using oreth::room::Solid;
using oreth::room::Top;

Solid solid_of(std::vector<P2> outline, Top top, std::size_t source) {
    Solid s;
    s.top = top;
    s.outline = std::move(outline);
    s.source = source;
    return s;
}

}  // namespace

// Each part under an opening is cut from the whole piece, while the remainder shrinks opening by
// opening. For a 2 m × 1 m piece with an opening over its left half, this gives a 1 m² solid up
// into the opening and a 1 m² solid with the default top.
std::optional<std::vector<Solid>> split(const merge::Piece& piece, const std::vector<std::vector<P2>>& openings) {
    std::vector<Solid> out;
    std::vector<std::vector<P2>> remainder{piece.polygon};
    for (std::size_t k = 0; k < openings.size(); ++k) {
        const auto under = merge::combine(piece.polygon, openings[k], BoolOp::Intersection);
        if (!under) return std::nullopt;
        for (const auto& ring : *under) {
            // Holes have negative area and must be skipped before tidy, which would turn them
            // counter-clockwise and so make them solids.
            if (!(shape::area(ring) > 0.0)) continue;
            if (auto t = shape::tidy(ring)) out.push_back(solid_of(std::move(*t), Top{Top::Kind::Opening, k}, piece.source));
        }
        std::vector<std::vector<P2>> next;
        for (const auto& part : remainder) {
            const auto rest = merge::combine(part, openings[k], BoolOp::Difference);
            if (!rest) return std::nullopt;
            for (const auto& ring : *rest) {
                if (shape::area(ring) > 0.0) next.push_back(ring);
            }
        }
        remainder = std::move(next);
    }
    for (const auto& part : remainder) {
        if (auto t = shape::tidy(part)) out.push_back(solid_of(std::move(*t), Top{}, piece.source));
    }
    return out;
}

Levels levels(const std::vector<merge::Piece>& pieces, const std::optional<oreth::room::Drop>& drop,
              const std::vector<std::string>& labels) {
    Levels out;
    for (const merge::Piece& piece : pieces) {
        if (!drop) {
            out.solids.push_back(solid_of(piece.polygon, Top{}, piece.source));
            continue;
        }
        const double area = shape::area(piece.polygon);
        bool all_clear = true;
        std::optional<std::size_t> covering;
        for (std::size_t k = 0; k < drop->openings.size(); ++k) {
            const auto rings = merge::combine(piece.polygon, drop->openings[k], BoolOp::Intersection);
            // A failed cut proves nothing about this opening, so the piece no longer counts as
            // clear, but another opening may still cover it.
            if (!rings) {
                all_clear = false;
                continue;
            }
            const double o = merge::area_of(rings);
            if (!(o < 1e-9)) all_clear = false;
            // The small allowance absorbs rounding in the cut: a 2 m² piece counts as covered from
            // 1.999998 m². The first such opening wins.
            if (!covering && o >= 0.999999 * area) covering = k;
        }
        if (all_clear) {
            out.solids.push_back(solid_of(piece.polygon, Top{}, piece.source));
        } else if (covering) {
            out.solids.push_back(solid_of(piece.polygon, Top{Top::Kind::Opening, *covering}, piece.source));
        } else if (auto parts = split(piece, drop->openings)) {
            for (Solid& s : *parts) out.solids.push_back(std::move(s));
        } else {
            // The index is not checked, so labels needs an entry for each piece's source.
            out.notes.push_back(labels[piece.source] +
                                ": could not be fitted to the raised ceiling beside it; built up to the false ceiling");
            out.solids.push_back(solid_of(piece.polygon, Top{}, piece.source));
        }
    }
    return out;
}

}  // namespace oreth::space::obstacle::level
