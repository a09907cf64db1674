/*
 * Reads the Monte Carlo options of a request, validates them for the tracer, and builds, rounds
 * and writes the records that report a run. Reading settles only the shape of the input; the
 * numeric ranges are tested later by MonteCarloDto::checked, which yields McOptions. On the way
 * out, McGrid::of_cells works out the averages from unrounded cells, so rounding has to come after
 * it. Cells without a value stay absent through averaging, rounding and writing.
 */
#include "montecarlo/answer.h"

#include <array>
#include <string>

#include "base/format.h"
#include "json/record.h"
#include "results/round.h"

namespace oreth::montecarlo {

namespace {

// Indexed by the enum's numeric value and used for both reading and writing, so the order must
// match DirectMode: 0 is "exact", 1 is "traced".
constexpr std::array<std::string_view, 2> direct_names{"exact", "traced"};

// Roughness has no defaulted mark and must be given, while an omitted ior keeps the 1.5 set in
// CoatDto.
const json::RecordSpec<CoatDto>& coat_spec() {
    static const auto spec = json::RecordSpec<CoatDto>("CoatDto")
                                 .field("roughness", &CoatDto::roughness)
                                 .field("ior", &CoatDto::ior, json::defaulted);
    return spec;
}

const json::RecordSpec<GlossDto>& gloss_spec() {
    static const auto spec = json::RecordSpec<GlossDto>("GlossDto")
                                 .field("floor", &GlossDto::floor, json::defaulted)
                                 .field("walls", &GlossDto::walls, json::defaulted)
                                 .field("ceiling", &GlossDto::ceiling, json::defaulted);
    return spec;
}

// The order of the fields is also the order of the values in the array form, so moving one changes
// what such a request means.
const json::RecordSpec<MonteCarloDto>& options_spec() {
    static const auto spec = json::RecordSpec<MonteCarloDto>("MonteCarloDto")
                                 .field("photons", &MonteCarloDto::photons, json::defaulted, json::count_reader("u64"))
                                 .field("seed", &MonteCarloDto::seed, json::defaulted, json::count_reader("u64"))
                                 .field("batches", &MonteCarloDto::batches, json::defaulted)
                                 .field("direct", &MonteCarloDto::direct, json::defaulted)
                                 .field("gloss", &MonteCarloDto::gloss, json::defaulted);
    return spec;
}

// A coat of the group `name`, or the range error naming the request's values.
base::InputResult<std::optional<Coat>> coat(const std::optional<CoatDto>& dto, std::string_view prefix,
                                             std::string_view name) {
    // No coat is a valid outcome: an empty optional inside a successful result, distinct from the
    // range error below.
    if (!dto) return std::optional<Coat>{};
    const double r = dto->roughness;
    const double ior = dto->ior;
    // The negated form also rejects NaN in either number. Both values go into the message,
    // whichever of them is out of range.
    if (!(r >= 0.01 && r <= 1.0 && ior >= 1.0 && ior <= 3.0)) {
        std::string field = std::string(prefix) + ".gloss." + std::string(name);
        return base::Err{base::InputError::range(
            field, "roughness " + base::num(r) + " (0.01\u20131), ior " + base::num(ior) + " (1\u20133)")};
    }
    // The roughness is squared here and nowhere else in this conversion: 0.5 becomes an alpha of
    // 0.25, and the smallest accepted value, 0.01, becomes 0.0001.
    return std::optional<Coat>{Coat{r * r, ior}};
}

// Σ present values in cell order ÷ their count, 0 for none.
double average(const std::vector<std::optional<double>>& cells) noexcept {
    // Absent cells count neither in the sum nor in the divisor: 200, none, 400 gives 600 / 2 =
    // 300, not 200. A list with no present value returns 0 instead of dividing by zero.
    double sum = 0.0;
    std::size_t n = 0;
    for (const std::optional<double>& v : cells) {
        if (!v) continue;
        sum += *v;
        ++n;
    }
    return n == 0 ? 0.0 : sum / static_cast<double>(n);
}

std::vector<std::optional<double>> rounded_cells(const std::vector<std::optional<double>>& cells,
                                                 double (*round)(double) noexcept) {
    // The entries start out empty, so a cell that is absent in the input stays absent at the same
    // index.
    std::vector<std::optional<double>> out(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i]) out[i] = round(*cells[i]);
    return out;
}

void write_cells(json::Writer& w, std::string_view key, const std::vector<std::optional<double>>& cells) {
    w.key(key).begin_array();
    for (const std::optional<double>& v : cells) w.number(v);
    w.end_array();
}

}  // namespace

std::string_view json_name(DirectMode m) noexcept {
    const auto i = static_cast<std::size_t>(m);
    // A value outside the enumerators gives an empty name instead of reading past the table.
    return i < direct_names.size() ? direct_names[i] : std::string_view{};
}

json::Status read_json(json::In& in, DirectMode& out) { return json::read_enum(in, out, direct_names, "enum DirectMode"); }
json::Status read_json(json::In& in, CoatDto& out) { return coat_spec().read(in, out); }
json::Status read_json(json::In& in, GlossDto& out) { return gloss_spec().read(in, out); }
json::Status read_json(json::In& in, MonteCarloDto& out) { return options_spec().read(in, out); }

json::Result<MonteCarloDto> MonteCarloDto::deserialize(json::In& in) {
    MonteCarloDto out;
    ORETH_JSON_TRY(read_json(in, out));
    return out;
}

// Tests run one after another and return at the first failure, so a request with several faults
// reports only the earliest. The prefix is put in front of the field name, so the error points at
// the place of this record in the request.
base::InputResult<McOptions> MonteCarloDto::checked(std::string_view prefix) const {
    const std::string p(prefix);
    if (!(photons >= 10'000 && photons <= 200'000'000))
        return base::Err{base::InputError::range(p + ".photons", std::to_string(photons) +
                                                                     " (must be 10 000\u2013200 000 000)")};
    if (!(batches >= 2 && batches <= 64))
        return base::Err{base::InputError::range(p + ".batches", std::to_string(batches) + " (must be 2\u201364)")};
    auto floor = coat(gloss.floor, prefix, "floor");
    if (!floor.ok()) return base::Err{std::move(floor).error()};
    auto walls = coat(gloss.walls, prefix, "walls");
    if (!walls.ok()) return base::Err{std::move(walls).error()};
    auto ceiling = coat(gloss.ceiling, prefix, "ceiling");
    if (!ceiling.ok()) return base::Err{std::move(ceiling).error()};
    McOptions o;
    o.photons = photons;
    o.seed = seed;
    // The narrowing cast cannot lose anything, since the range test above has limited the value to
    // 2–64.
    o.batches = static_cast<std::size_t>(batches);
    o.direct = direct;
    o.floor = *floor;
    o.walls = *walls;
    o.ceiling = *ceiling;
    return o;
}

McGrid McGrid::of_cells(std::vector<std::optional<double>> mean, std::vector<std::optional<double>> standard_error,
                        std::vector<std::optional<double>> radiosity) {
    McGrid g;
    // Both averages must be taken before the lists are moved into the grid; afterwards the
    // parameters no longer hold the cells.
    g.eavg_mc = average(mean);
    g.eavg_radiosity = average(radiosity);
    g.mean = std::move(mean);
    g.standard_error = std::move(standard_error);
    g.radiosity = std::move(radiosity);
    return g;
}

McGrid McGrid::rounded() const {
    McGrid g;
    g.mean = rounded_cells(mean, results::round::to2);
    g.standard_error = rounded_cells(standard_error, results::round::to3);
    g.radiosity = rounded_cells(radiosity, results::round::to2);
    // The stored averages are rounded, not recomputed from the rounded cells. For cells 0.006,
    // 0.006 and 0.001 the average 0.0043 goes out as 0.00, whereas averaging the rounded cells
    // would give 0.01.
    g.eavg_mc = results::round::to2(eavg_mc);
    g.eavg_radiosity = results::round::to2(eavg_radiosity);
    return g;
}

void McGrid::serialize(json::Writer& w) const {
    w.begin_object();
    write_cells(w, "mean", mean);
    write_cells(w, "standardError", standard_error);
    write_cells(w, "radiosity", radiosity);
    w.member("eavgMc", eavg_mc).member("eavgRadiosity", eavg_radiosity);
    w.end_object();
}

McAnswer McAnswer::rounded() const {
    McAnswer a = *this;
    a.work_plane = work_plane.rounded();
    return a;
}

// Opens and closes no object of its own, so the caller must have one open; this lets McAnswer put
// the totals and its grid side by side in the same object.
void McTotals::serialize_members(json::Writer& w) const {
    w.member_unsigned("photons", photons);
    w.member("direct", json_name(direct));
    w.member("emittedLm", emitted_lm).member("escapedLm", escaped_lm).member("lostLm", lost_lm);
}

void McAnswer::serialize(json::Writer& w) const {
    w.begin_object();
    serialize_members(w);
    w.key("workPlane");
    work_plane.serialize(w);
    w.end_object();
}

}  // namespace oreth::montecarlo
