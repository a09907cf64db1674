// Validation of a furnished office request into the space model: 200 furniture boxes, 20
// obstacles (round and square pillars, one across the wall) and 20 fixed items along the walls.

#include <cmath>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "space/model.h"
#include "support/space_requests.h"

namespace {

using namespace oreth;
using space::PointMm;

// Builds the same request on each call, with all lengths in millimetres. The 10 rows, 10 columns
// and 2 sides give the 200 boxes; the last one is placed at x = 1800 + 9 * 3800 = 36000 and y =
// 1400 + 9 * 2300 + 800 = 22900.
space::SpaceRequest furnished_office() {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 40000, 25000);
    r.ceiling_drop = space::DropDto{400, {test::rect_mm(10000, 8000, 20000, 16000)}};
    r.furniture = space::FurnitureDto{0.5, {}};
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            for (int side = 0; side < 2; ++side) {
                const double x = 1800 + col * 3800.0;
                const double y = 1400 + row * 2300.0 + side * 800.0;
                r.furniture->items.push_back(test::box_mm(x, y, 1600, 800, 750));
            }
        }
    }
    // k % 10 picks the column and the integer division k / 10 the row, so k = 13 lands at (15100,
    // 14200). Even k makes a round pillar, odd k a square one.
    for (int k = 0; k < 20; ++k) {
        const double cx = 3700 + (k % 10) * 3800.0;
        const double cy = 2700 + (k / 10) * 11500.0;
        if (k % 2 == 0) {
            std::vector<PointMm> circle;
            for (int i = 0; i < 16; ++i) {
                // Steps of 22.5 degrees; the first corner is not repeated at the end of the
                // outline.
                const double a = 2.0 * 3.141592653589793 * i / 16.0;
                circle.push_back(PointMm{cx + 250 * std::cos(a), cy + 250 * std::sin(a)});
            }
            r.obstacles.push_back(test::obstacle_mm(circle));
        } else {
            r.obstacles.push_back(test::obstacle_mm(test::rect_mm(cx - 200, cy - 200, cx + 200, cy + 200)));
        }
    }
    // Moves an obstacle across the right wall at x = 40000. Index 19 exists because the loop above
    // appended 20.
    r.obstacles[19].outline = test::rect_mm(39700, 12000, 40300, 12600);
    // Each item is 1810 wide with 140 between neighbours, and the last ends at x = 39400, short of
    // the side wall. The final argument cycles through 900, 925 and 950.
    for (int k = 0; k < 20; ++k) {
        const double x0 = 500 + k * 1950.0;
        r.fixed_items.push_back(test::fixed_mm(test::rect_mm(x0 + 40, 24350, x0 + 1850, 24960), 900 + (k % 3) * 25.0));
    }
    return r;
}

void BM_FromRequest(benchmark::State& state) {
    const space::SpaceRequest request = furnished_office();
    // One untimed run first, so that a rejected request ends the benchmark with its field and
    // message instead of timing the failure path. The counters below also read this result.
    auto check = space::SpaceModel::from_request(request);
    if (!check.ok()) {
        state.SkipWithError((check.error().field + ": " + check.error().message).c_str());
        return;
    }
    for (auto _ : state) {
        auto model = space::SpaceModel::from_request(request);
        benchmark::DoNotOptimize(model);
    }
    state.counters["solids"] = static_cast<double>(check->room.solids.size());
    state.counters["notes"] = static_cast<double>(check->notes.size());
}
BENCHMARK(BM_FromRequest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
