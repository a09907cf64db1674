// The floor model of a row of n rooms against one of 4n rooms: every room 5 x 4 m with four
// generic downlights, 200 mm walls between neighbours, each with a door. The larger floor should
// take at most 5 times as long. `/1` is the small floor, `/4` the large one; `BM_FloorParts`
// is the adaptation and the portals alone, `BM_FloorModel` adds the validation of every space.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "document/floor_parts.h"

namespace {

using namespace oreth;

constexpr std::size_t base_rooms = 40;

document::FloorRequest row_of_rooms(std::size_t rooms) {
    document::FloorRequest r;
    r.doc.schema = "tolvanes.project/1";
    r.doc.settings = document::DocSettings{800, 0.8, 500.0};
    document::DocFixture g;
    g.id = "G";
    g.family = "downlight";
    g.body.shape = "round";
    g.photometry.lumens = 1500;
    g.photometry.distribution.value = document::DocDistribution::Generic{photometry::GenericProfile::CosinePower, 60};
    r.doc.fixtures.push_back(g);
    document::DocFloor f;
    f.id = "F";
    for (std::size_t k = 0; k < rooms; ++k) {
        const double x0 = static_cast<double>(k) * 5200.0;
        document::DocSpace s;
        s.id = "R" + std::to_string(k);
        s.outline = {{x0, 0}, {x0 + 5000, 0}, {x0 + 5000, 4000}, {x0, 4000}};
        s.ceiling.height_mm = 2800;
        s.reflectance = space::ReflectanceDto{0.7, 0.5, 0.2, std::nullopt};
        f.spaces.push_back(std::move(s));
        for (int l = 0; l < 4; ++l) {
            document::DocLight light;
            light.id = "L" + std::to_string(k * 4 + static_cast<std::size_t>(l));
            light.fixture_id = "G";
            light.position = {x0 + 1250 + 2500 * (l % 2), 1000 + 2000.0 * (l / 2)};
            light.mounting_height_mm = 2800;
            light.dimming = 1;
            f.lights.push_back(std::move(light));
        }
        if (k + 1 < rooms) {
            document::DocWall w;
            w.id = "W" + std::to_string(k);
            w.a = {x0 + 5100, 0};
            w.b = {x0 + 5100, 4000};
            w.thickness_mm = 200;
            f.plan.walls.push_back(w);
            document::DocOpening o;
            o.id = "D" + std::to_string(k);
            o.wall_id = w.id;
            o.offset_mm = 1500;
            o.width_mm = 900;
            o.head_mm = 2100;
            f.plan.openings.push_back(std::move(o));
        }
    }
    r.doc.floors.push_back(std::move(f));
    r.floor_id = "F";
    r.options.patch_mm = 500.0;
    return r;
}

void BM_FloorParts(benchmark::State& state) {
    const std::size_t rooms = base_rooms * static_cast<std::size_t>(state.range(0));
    const document::FloorRequest request = row_of_rooms(rooms);
    for (auto _ : state) {
        auto parts = document::floor_parts(request);
        if (!parts.ok() || parts->portals.size() != rooms - 1) {
            state.SkipWithError("adaptation failed");
            break;
        }
        benchmark::DoNotOptimize(parts);
    }
}
BENCHMARK(BM_FloorParts)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FloorModel(benchmark::State& state) {
    const std::size_t rooms = base_rooms * static_cast<std::size_t>(state.range(0));
    const document::FloorRequest request = row_of_rooms(rooms);
    for (auto _ : state) {
        auto model = document::floor_model(request);
        if (!model.ok() || model->first.spaces.size() != rooms) {
            state.SkipWithError("floor model failed");
            break;
        }
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_FloorModel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
