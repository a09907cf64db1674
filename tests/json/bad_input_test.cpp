/*
 * Runs a directory of malformed JSON files through the parser and expects an error value from
 * each, never a success. Each text is parsed as a generic value, as a record and as a list of
 * numbers, so different reading paths meet the same faults.
 */
#include "json/read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"

namespace oreth::json {
namespace {

struct Anything {
    std::optional<Value> a;
};

// Skipping unknown keys makes the record reader walk over values it does not store, where faults
// must be noticed too.
const RecordSpec<Anything>& anything_spec() {
    static const auto spec = RecordSpec<Anything>("Anything", Unknown::skip).field("a", &Anything::a, defaulted);
    return spec;
}

TEST(BadInput, EveryMalformedFileFailsAsAnErrorValue) {
    const std::filesystem::path dir = std::filesystem::path(ORETH_TEST_DATA) / "json" / "bad";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Binary mode keeps the bytes as stored, so the column can be held against the text's size
        // below.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        auto as_value = parse<Value>(text);
        ASSERT_FALSE(as_value.ok());
        EXPECT_GE(as_value.error().line, 1u);
        EXPECT_LE(as_value.error().column, text.size());
        EXPECT_FALSE(as_value.error().description.empty());
        // Through a record (skipping what it does not know) and a list of numbers too.
        EXPECT_FALSE(parse_with<Anything>(text, [](In& i, Anything& a) { return anything_spec().read(i, a); }).ok());
        EXPECT_FALSE(parse<std::vector<double>>(text).ok());
    }
    // Guards against an empty or wrongly located directory, with which the loop would pass without
    // testing anything.
    EXPECT_GE(files, 30u);
}

}  // namespace
}  // namespace oreth::json
