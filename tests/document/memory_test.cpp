/*
 * Bounds the memory needed to adapt a floor of 5000 lights that share one 2 MiB photometric file,
 * and to build the space model from it. One copy of the text for each light would take almost 10
 * GiB, so the file has to be shared. The parent test starts this same program again with a limit
 * on its address space and runs only the child test there; the exit status carries the verdict
 * back.
 */
#include "document/adapter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document/doc_builders.h"
#include "space/model.h"

namespace oreth::document {
namespace {

using namespace test;

// A valid photometric file of about `bytes` bytes: a 600 × 600 panel padded with keyword lines.
std::string big_ies(std::size_t bytes) {
    std::string text = "IESNA:LM-63-2002\n[TEST] padded panel\n";
    // Each padding line is 128 bytes. The padding must come before TILT, since keyword lines
    // belong to the header.
    std::string line = "[MORE] ";
    line.append(120, 'x');
    line.push_back('\n');
    while (text.size() + line.size() < bytes) text += line;
    text +=
        "TILT=NONE\n"
        "1 3600 1 7 1 1 2 0.6 0.6 0\n"
        "1 1 36\n"
        "0 15 30 45 60 75 90\n"
        "0\n"
        "1150 1110 990 800 560 280 0\n";
    return text;
}

// 5000 panels over a 100 m × 50 m hall, all with one 2 MiB file.
DocRequest hall() {
    DocRequest r = base_request();
    DocFloor& f = floor0(r);
    f.spaces[0].outline = rect(0, 0, 100000, 50000);
    DocFixture panel = file_fixture("P", "big", 3600);
    panel.family = "panel";
    panel.body.width_mm = 600;
    r.doc.fixtures = {panel};
    for (int i = 0; i < 5000; ++i) {
        std::string id = "L";
        id += std::to_string(i);
        // Integer division gives the row: light 4999 stands at x 99500, y 49500, so every panel is
        // clear of the walls.
        f.lights.push_back(light_at(id, "P", 500 + 1000.0 * (i % 100), 500 + 1000.0 * (i / 100)));
    }
    r.files["big"] = big_ies(2u << 20);
    return r;
}

std::uint64_t peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reads the first word of a line and throws the rest away until the peak resident size turns
    // up. Returns 0 when it is not found.
    while (status >> key) {
        if (key == "VmHWM:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib;
        }
        std::getline(status, key);
    }
    return 0;
}

// Runs in the child only: the work whose memory is bounded.
TEST(MemoryChild, ManyLightsOnOneLargeFile) {
    if (std::getenv("ORETH_MEMORY_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of its parent test";
    const DocRequest r = hall();
    auto adapted = to_space_request(r);
    ASSERT_TRUE(adapted.ok()) << adapted.error().message;
    ASSERT_EQ(adapted->request.lights.size(), 5000u);
    // The document, the adapted request, its clone and the model are all alive together, so the
    // limit covers their sum.
    const space::SpaceRequest copy = adapted->request.clone();
    auto model = space::SpaceModel::from_request(copy);
    ASSERT_TRUE(model.ok()) << model.error().field << ": " << model.error().message;
    std::fprintf(stderr, "peak RSS of the child: %llu MiB\n", static_cast<unsigned long long>(peak_rss_kib() / 1024));
}

TEST(Memory, FiveThousandLightsOnOneLargeFileFitInTwoGibibytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // A fresh process (no thread pool inherited across fork) under the limit.
    const pid_t pid = fork();
    if (pid == 0) {
        // Both the soft and the hard limit are 2 GiB, and they stay in force across execl.
        const rlimit limit{2ull << 30, 2ull << 30};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        setenv("ORETH_MEMORY_CHILD", "1", 1);
        setenv("MALLOC_ARENA_MAX", "2", 1);  // per-thread heaps reserve address space, not memory
        // The filter has to match the child test's name exactly, so rename both together. Codes 3
        // and 4 tell a failed limit or a failed start from a failed test.
        execl("/proc/self/exe", "document_test", "--gtest_filter=MemoryChild.ManyLightsOnOneLargeFile", nullptr);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace oreth::document
