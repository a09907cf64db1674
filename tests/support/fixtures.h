#pragma once

// Reading the hand-written fixtures under tests/data.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace oreth::test {

/// The bytes of tests/data/<path>; a missing file fails the calling test and gives "".
inline std::string fixture_text(const std::string& path) {
    std::ifstream in(std::string(ORETH_TEST_DATA) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace oreth::test
