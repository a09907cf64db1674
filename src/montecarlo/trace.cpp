/*
 * Follows the photons of one job through the scene and adds their flux to a tally. The three
 * trace_job forms share one template, so Counts and JobTally receive the same additions in the
 * same order. Each step finds the next face, books a plane crossing before it, then ends the
 * photon or scatters it.
 */
#include "montecarlo/trace.h"

#include <algorithm>

#include "montecarlo/bsdf.h"
#include "montecarlo/stream.h"

namespace oreth::montecarlo::trace {

using geom::V3;

namespace {

template <class Tally>
void trace_into(std::uint64_t job, std::uint64_t batch, const RunData& data, Tally& out) {
    if (data.sources.empty()) return;
    const std::uint64_t first = job * kJobPhotons;
    // With 10,000 photons per batch, job 2 starts at 8192 and traces 1808, while job 3 would start
    // at 12,288 and traces none.
    if (first >= data.per_batch) return;
    const std::uint64_t photons = std::min(data.per_batch - first, kJobPhotons);
    // The job's photons draw from this one stream in turn, so an extra or reordered draw changes
    // the photons after it.
    Stream stream(data.seed, job, batch);
    const world::World& world = data.scene.world();
    const double zp = data.plane_z;
    for (std::uint64_t k = 0; k < photons; ++k) {
        const Photon photon = data.sources.emit(stream);
        V3 o = photon.origin;
        V3 d = photon.direction;
        double w = data.w0;
        std::uint32_t scatterings = 0;
        for (;;) {
            const auto hit = world.hit_facing(o, d, kReach);
            // The grid plane, crossed downwards before the next face.
            if (d.z < 0.0 && o.z > zp) {
                // Both terms are negative, so tau is positive: from height 3 to a plane at 0.8
                // with d.z = -0.5 it is 4.4.
                const double tau = (zp - o.z) / d.z;
                if (tau < (hit ? hit->t : kReach)) {
                    if (const auto cell = data.cells.index(o.x + tau * d.x, o.y + tau * d.y)) {
                        if (scatterings == 0) out.add_direct(*cell, w);
                        else out.add_indirect(*cell, w);
                    }
                }
            }
            if (!hit) {
                out.lost += w;
                break;
            }
            const V3 n = world.faces()[hit->face].normal;
            if (dot(n, d) >= 0.0) {
                out.lost += w;
                break;
            }
            const Surface& surface = data.scene.surface(hit->face);
            if (surface.opening) {
                out.escaped += w;
                break;
            }
            const auto scattered = bsdf::scatter(n, -d, surface.coat, stream, surface.albedo);
            if (!scattered) break;
            const double p = std::min(scattered->weight, 1.0);
            // Also stops a NaN weight, before the division below. Photons ended here or by the
            // roulette enter neither lost nor escaped.
            if (!(p > 0.0)) break;
            if (stream.uniform() >= p) break;
            // A weight of 0.6 survives with p = 0.6 and leaves w unchanged; a weight of 1.2 has p
            // = 1 and raises w by a fifth.
            w = w * scattered->weight / p;
            o = (o + d * hit->t) + n * kOffset;
            d = scattered->wi;
            if (++scatterings >= kMaxScatterings) break;
        }
    }
}

}  // namespace

void trace_job(std::uint64_t job, std::uint64_t batch, const RunData& data, Counts& out) {
    trace_into(job, batch, data, out);
}

void trace_job(std::uint64_t job, std::uint64_t batch, const RunData& data, JobTally& out) {
    trace_into(job, batch, data, out);
}

Counts trace_job(std::uint64_t job, std::uint64_t batch, const RunData& data) {
    Counts out(data.cells.count());
    trace_job(job, batch, data, out);
    return out;
}

}  // namespace oreth::montecarlo::trace
