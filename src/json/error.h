#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace oreth::json {

/// A failure to read JSON: the reader's description and where reading stopped. The line is
/// 1-based; the column counts bytes from the start of that line (0 at the very start).
struct Error {
    std::string description;
    std::uint64_t line = 0;
    std::uint64_t column = 0;

    /// "{description} at line {line} column {column}".
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = base::Result<T, Error>;

/// The outcome of a read that fills a value in place.
using Status = base::Result<base::Unit, Error>;

/// The successful `Status`.
[[nodiscard]] inline Status ok() { return base::Unit{}; }

}  // namespace oreth::json

/// Returns the error of a `Status` or `Result` expression from the enclosing function, which
/// must itself return a `Status` or `Result`.
#define ORETH_JSON_TRY(...)                                     \
    do {                                                        \
        auto&& oreth_json_try_ = (__VA_ARGS__);                 \
        if (!oreth_json_try_.ok())                              \
            return ::oreth::base::Err{std::move(oreth_json_try_).error()}; \
    } while (false)
