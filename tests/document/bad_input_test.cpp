/*
 * Checks that broken JSON makes the document readers return an error value instead of throwing or
 * succeeding: one test runs a directory of malformed files through both readers, the other cuts
 * good documents short at each length.
 */
#include "document/floor_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace oreth::document {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DocumentBadInput, MalformedFilesFailAsErrorValues) {
    const std::filesystem::path dir = std::filesystem::path(ORETH_TEST_DATA) / "json" / "bad";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string text = slurp(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        auto request = read_floor_request(text);
        ASSERT_FALSE(request.ok());
        EXPECT_GE(request.error().line, 1u);
        EXPECT_FALSE(read_project_doc(text).ok());
    }
    // An empty directory would leave the loop with nothing to check, so this count keeps the test
    // from passing without input.
    EXPECT_GE(files, 30u);
}

TEST(DocumentBadInput, EveryCutOfTheOfficeDocumentsFailsAsAnErrorValue) {
    for (const char* name : {"office_object.json", "office_array.json", "office_extra_keys.json"}) {
        SCOPED_TRACE(name);
        const std::string text = slurp(std::filesystem::path(ORETH_TEST_DATA) / "doc" / name);
        ASSERT_TRUE(read_project_doc(text).ok());
        // Spaces and newlines after the last bracket are not needed, so a cut there would still
        // read; the longest cut tried drops just that bracket.
        const std::size_t end = text.find_last_not_of(" \n");
        ASSERT_NE(end, std::string::npos);
        for (std::size_t n = 0; n <= end; ++n) {
            auto r = read_project_doc(std::string_view(text).substr(0, n));
            ASSERT_FALSE(r.ok()) << n;
            EXPECT_LE(r.error().column, n);
        }
    }
}

}  // namespace
}  // namespace oreth::document
