/*
 * Answers the floor route by computing all spaces of a floor together on the blocking side.
 * `floor_route` reads the body and hands the request to a work function. `floor_blocking` builds
 * the model, computes it with the shared floor cache, runs the optional photon check, then rounds
 * and assembles the answer. Spaces, their ids, notes and photon grids are matched by index alone,
 * so their order must not change on the way. Rounding comes after the last calculation.
 */
#include "service/floor.h"

#include <algorithm>
#include <utility>

#include "floor/compute.h"
#include "montecarlo/floor_mc.h"
#include "results/round.h"
#include "service/compute_route.h"
#include "service/error.h"

namespace oreth::service::floor {

namespace fl = ::oreth::floor;

fl::types::FloorComputed rounded(fl::types::FloorComputed computed) {
    using results::round::to2;
    for (fl::types::FloorSpace& s : computed.spaces) {
        // `rounded` consumes the result it is called on, so the result is moved in and the
        // returned value put back in its place.
        s.result = std::move(s.result).rounded();
        s.direct_lm = to2(s.direct_lm);
        s.reflected_lm = to2(s.reflected_lm);
    }
    results::EnergyResult& e = computed.energy;
    e.emitted_lm = to2(e.emitted_lm);
    e.direct_on_surfaces_lm = to2(e.direct_on_surfaces_lm);
    e.absorbed_lm = to2(e.absorbed_lm);
    if (computed.interreflection) computed.interreflection->patch_size_mm = to2(computed.interreflection->patch_size_mm);
    return computed;
}

FloorResponse answer(document::FloorMeta meta, fl::types::FloorComputed computed) {
    FloorResponse out;
    out.floor_id = std::move(meta.floor_id);
    out.version = meta.version;
    // The shortest of the four lists sets the count, so no index runs past an end; surplus entries
    // are dropped. With 3 computed spaces but 2 note lists, 2 spaces are answered.
    const std::size_t n = std::min({computed.spaces.size(), meta.space_ids.size(), meta.light_ids.size(),
                                    meta.notes.size()});
    out.spaces.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        fl::types::FloorSpace& s = computed.spaces[k];
        // `notes` refers into `s.result`, so the document's notes must be appended before the
        // result is moved into the DTO below.
        std::vector<std::string>& notes = s.result.notes;
        for (std::string& note : meta.notes[k]) notes.push_back(std::move(note));
        // The Monte Carlo slot starts empty; `floor_blocking` fills it after this function when a
        // photon run was made.
        out.spaces.push_back(FloorSpaceDto{std::move(meta.space_ids[k]), std::move(meta.light_ids[k]), s.direct_lm,
                                           s.reflected_lm, std::move(s.result), std::nullopt});
    }
    out.portals = std::move(meta.portals);
    out.floor = FloorFigures{computed.interreflection, computed.energy, computed.reveal_patches};
    return out;
}

void FloorResponse::serialize(json::Writer& w) const {
    w.begin_object();
    w.member("floorId", floor_id).member_unsigned("version", version);
    w.key("spaces").begin_array();
    for (const FloorSpaceDto& s : spaces) {
        w.begin_object();
        w.member("spaceId", s.space_id);
        w.member_strings("lightIds", s.light_ids);
        w.key("fromOtherSpaces").begin_object();
        w.member("directLm", s.direct_lm).member("reflectedLm", s.reflected_lm);
        w.end_object();
        w.key("result");
        s.result.serialize(w);
        // Without a photon grid the key is left out, not written as null; the floor-wide
        // "montecarlo" below follows the same rule.
        if (s.montecarlo) {
            w.key("montecarlo");
            s.montecarlo->serialize(w);
        }
        w.end_object();
    }
    w.end_array();
    w.key("portals").begin_array();
    for (const document::PortalDto& p : portals) {
        w.begin_object().member("id", p.id).member("kind", p.kind);
        w.key("spaces").begin_array().string(p.spaces[0]).string(p.spaces[1]).end_array();
        w.end_object();
    }
    w.end_array();
    w.key("floor").begin_object();
    // These `SpaceResult` helpers write key and value themselves, so the floor figures have the
    // same form as those of a single space.
    results::SpaceResult::serialize_interreflection_field(w, floor.interreflection);
    results::SpaceResult::serialize_energy_field(w, floor.energy);
    w.member_unsigned("revealPatches", floor.reveal_patches);
    w.end_object();
    if (montecarlo) {
        w.key("montecarlo").begin_object();
        montecarlo->serialize_members(w);
        w.end_object();
    }
    w.end_object();
}

space::Result<FloorDone> floor_blocking(document::FloorRequest request, fl::geometry::FloorCache& cache,
                                        const base::Cancel& cancel) {
    // Taken out first, because the request is moved into `floor_model` on the next line.
    std::optional<montecarlo::MonteCarloDto> mc = std::move(request.options.montecarlo);
    auto built = document::floor_model(std::move(request));
    if (!built) return space::Err{std::move(built).error()};
    fl::spec::FloorModel& model = built->first;
    auto computed = fl::compute::compute_floor(model, cache);
    if (!computed) return space::Err{std::move(computed).error()};
    std::optional<montecarlo::McOutcome> outcome;
    if (mc) {
        // The photon run gets the model and the floor as computed, so it must stay ahead of
        // `rounded`, which would feed it figures cut to 0.01. If it fails, the error is returned
        // and the finished floor is discarded.
        auto run = montecarlo::floor_mc(model, *computed, *mc, cancel);
        if (!run) return space::Err{std::move(run).error()};
        outcome = std::move(run).value();
    }
    // Read now, since the next statement moves the computed floor away.
    const bool hit = computed->cache_hit;
    FloorDone done{answer(std::move(built->second), rounded(std::move(computed).value())), hit};
    if (outcome) {
        // Copies only the totals; the grids stay in `outcome` and are moved out one by one below.
        done.response.montecarlo = static_cast<const FloorMcTotals&>(*outcome);
        // Grid k belongs to space k. The smaller size bounds the loop, and a space without a grid
        // keeps its empty slot.
        const std::size_t n = std::min(outcome->grids.size(), done.response.spaces.size());
        for (std::size_t k = 0; k < n; ++k) done.response.spaces[k].montecarlo = std::move(outcome->grids[k]);
    }
    return done;
}

boost::asio::awaitable<Response> floor_route(Context ctx, std::string body, FloorWork work) {
    auto request = document::read_floor_request(body);
    if (!request) return ready(ApiError::json(request.error()).into_response());
    // The lambda is `mutable` because it moves its captured request into `work`, so it can do its
    // job only once. It holds its own cache handle and cancel object and needs nothing from this
    // function after it returns.
    auto job = [request = std::move(request).value(), cache = ctx.state.floor_cache, cancel = ctx.cancel,
                work]() mutable { return work(std::move(request), *cache, cancel); };
    // The hit flag travels inside `FloorDone` because the geometry lookup happens deep in the
    // work, while the header is set only here.
    auto respond = [](FloorDone done, double ms) {
        const std::string timing = timing_value(ms);
        json::Writer w(1024);
        done.response.serialize(w);
        return computed_response(w.take(), done.cache_hit, timing);
    };
    return computing_answer(ctx.blocking, std::move(job), std::move(respond));
}

boost::asio::awaitable<Response> oreth_floor(Context ctx, std::string body) {
    return floor_route(ctx, std::move(body), floor_blocking);
}

}  // namespace oreth::service::floor
