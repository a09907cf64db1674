/*
 * Builds floor requests of nearly 16 MiB whose bulk sits in a distribution value the reader either
 * drops or refuses, and bounds what reading them costs. Each body is made in full before the heap
 * is marked, then read once, and the peak above the mark may not pass 1 MiB. A reader that built
 * the filler as a tree of values would go far beyond that.
 */
#include "document/floor_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

// Every allocation of this test program is counted, so that a read's peak heap can be measured.
#include "support/heap_counter.h"

namespace oreth::document {
namespace {

constexpr std::size_t kBody = std::size_t{16} << 20;

/// A floor request of about 16 MiB whose fixture distribution carries `filler` (a run of empty
/// arrays, 3 bytes each) at the place `make` puts it.
template <class Make>
std::string body_with(Make make) {
    const std::string probe = make(std::string());
    // The probe holds "0" where the filler will go. The filler is 3 * arrays + 1 bytes and
    // replaces that one byte, so the body is probe + 3 * arrays bytes, 64 to 66 short of kBody.
    const std::size_t arrays = (kBody - probe.size() - 64) / 3;
    std::string filler;
    filler.reserve(arrays * 3 + 2);
    filler += '[';
    for (std::size_t i = 0; i < arrays; ++i) filler += i == 0 ? "[]" : ",[]";
    filler += ']';
    return make(filler);
}

// Under the address sanitizer the test body is skipped, which leaves this function without a
// caller.
[[maybe_unused]] std::string request(const std::string& distribution) {
    return R"({"doc":{"schema":"s","settings":[750,0.8],"fixtures":[{"id":"f","family":"x","body":["b",null,null,null],)"
           R"("photometry":[1000,null,false,)" +
           distribution + R"(]}],"floors":[["g",{},[],[]]]},"floorId":"g"})";
}

TEST(ReadHeap, DroppedAndRefusedDistributionValuesCostNoHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer owns the allocator";
#else
    struct Case {
        const char* name;
        std::string body;
        bool ok;
    };
    Case cases[] = {
        {"dropped after the tag",
         body_with([](const std::string& f) {
             return request(R"({"kind":"file","zz":)" + (f.empty() ? "0" : f) + R"(,"format":"ies","fileId":"a"})");
         }),
         true},
        {"dropped before the tag",
         body_with([](const std::string& f) {
             return request(R"({"zz":)" + (f.empty() ? "0" : f) + R"(,"kind":"generic","profile":"step","beamDeg":30})");
         }),
         true},
        {"array surplus",
         body_with([](const std::string& f) {
             return request(R"(["file","ldt","a",)" + (f.empty() ? "0" : f) + "]");
         }),
         false},
        {"refused field value",
         body_with([](const std::string& f) {
             return request(R"({"fileId":)" + (f.empty() ? "0" : f) + R"(,"kind":"file","format":"ies"})");
         }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.body.size(), kBody - 1024);
        ASSERT_LE(c.body.size(), kBody);
        // Taken after all the bodies exist, so their own bytes are not charged to the read.
        const std::size_t before = test::heap_mark();
        {
            auto r = read_floor_request(c.body);
            EXPECT_EQ(r.ok(), c.ok) << (r.ok() ? std::string() : r.error().to_string());
        }
        const std::size_t extra = test::heap_peak() - before;
        EXPECT_LE(extra, std::size_t{1} << 20) << extra << " bytes beyond the body";
    }
#endif
}

}  // namespace
}  // namespace oreth::document
