// The floor model of a row of n rooms against one of 4n rooms: every room 5 x 4 m with four
// generic downlights, 200 mm walls between neighbours, each with a door. The larger floor should
// take at most 5 times as long. `/1` is the small floor, `/4` the large one; `BM_FloorParts`
// is the adaptation and the portals alone, `BM_FloorModel` adds the validation of every space.
// `BM_SharedEdges` is the open-plan search over a grid of 400 and of 1600 open-plan spaces
// (`/0` the search by boxes, `/1` the plain comparison of every edge pair), both finding the
// same joins.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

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

std::vector<document::DocSpace> open_grid(std::size_t side) {
    std::vector<document::DocSpace> out;
    for (std::size_t i = 0; i < side * side; ++i) {
        const double x0 = static_cast<double>(i % side) * 4000.0, y0 = static_cast<double>(i / side) * 3000.0;
        document::DocSpace s;
        s.id = "S";
        s.id += std::to_string(i);
        s.outline = {{x0, y0}, {x0 + 4000, y0}, {x0 + 4000, y0 + 3000}, {x0, y0 + 3000}};
        out.push_back(std::move(s));
    }
    return out;
}

void BM_SharedEdges(benchmark::State& state) {
    const std::size_t side = static_cast<std::size_t>(state.range(1));
    const std::vector<document::DocSpace> spaces = open_grid(side);
    const auto lookup = state.range(0) == 0 ? document::Lookup::indexed : document::Lookup::plain;
    for (auto _ : state) {
        const auto joins = document::shared_edges(spaces, lookup);
        if (joins.size() != 2 * side * (side - 1)) {
            state.SkipWithError("wrong joins");
            break;
        }
        benchmark::DoNotOptimize(joins);
    }
}
BENCHMARK(BM_SharedEdges)->Args({0, 20})->Args({0, 40})->Args({1, 20})->Args({1, 40})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
