#pragma once

// Table-driven checks of JSON record readers: a text, the exact message, and its line and column.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <gtest/gtest.h>

#include "json/read.h"

namespace oreth::testing {

/// One text that must fail to read, with the reader's exact message and position.
struct BadJson {
    std::string_view text;
    std::string_view message;
    std::uint64_t line;
    std::uint64_t column;
};

/// Reads every case as a whole text of type T and checks the message, line and column.
template <class T>
void expect_read_failures(std::initializer_list<BadJson> cases) {
    for (const BadJson& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = json::parse<T>(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description, c.message);
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().column, c.column);
    }
}

/// Reads a text that must succeed as a value of type T.
template <class T>
T read_ok(std::string_view text) {
    auto r = json::parse<T>(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? std::string() : r.error().to_string());
    return r.ok() ? std::move(r).value() : T{};
}

}  // namespace oreth::testing
