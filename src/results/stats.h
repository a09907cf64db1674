#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace oreth::json {
class Writer;
}

namespace oreth::results {

/// The statistics of one set of illuminances (lx).
struct Stats {
    std::size_t points = 0;     ///< number of values
    double avg = 0.0;           ///< mean
    double min = 0.0;           ///< smallest value, NaN ignored
    double max = 0.0;           ///< largest value, NaN ignored
    std::optional<double> u0;   ///< min ÷ avg, present only when avg > 0
    std::optional<double> ud;   ///< min ÷ max, present only when max > 0

    friend bool operator==(const Stats&, const Stats&) = default;
};

/// A quantity before and after maintenance.
template <class T>
struct Series {
    T initial{};
    T maintained{};

    /// Writes {"initial", "maintained"}: two numbers for `Series<double>`, two stats objects
    /// for `Series<Stats>` (the stats pair).
    void serialize(json::Writer& w) const;

    friend bool operator==(const Series&, const Series&) = default;
};

template <>
void Series<double>::serialize(json::Writer& w) const;
template <>
void Series<Stats>::serialize(json::Writer& w) const;

namespace stats {

/// The statistics of `values` in order: the sum starts at −0.0 and adds the values in order,
/// avg = sum ÷ count; min from +∞ and max from −∞, both ignoring NaN; u0 = min ÷ avg when
/// avg > 0 and ud = min ÷ max when max > 0. An empty list gives zeros and no uniformities.
[[nodiscard]] Stats of(std::span<const double> values);

/// The maintained statistics: avg, min and max multiplied by `factor`; points, u0 and ud copied.
[[nodiscard]] Stats maintained(const Stats& initial, double factor);

/// The initial statistics of `values` with their maintained counterpart under `factor`.
[[nodiscard]] Series<Stats> series(std::span<const double> values, double factor);

}  // namespace stats

}  // namespace oreth::results
