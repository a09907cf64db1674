/*
 * Checks how work done on a blocking thread becomes a response: a value goes through a writer
 * together with the measured time, an input error or a fault becomes an error body. Most tests run
 * one coroutine to its end and look at status, body and headers. The cache and timing headers
 * belong to successful answers and must be absent from the errors checked here. Faults thrown by
 * the work or the writer have to end as a 500 answer and must not cost the service its thread.
 */
#include "service/compute_route.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "support/run_to_end.h"

#include "base/parallel.h"

namespace oreth::service {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

using test::run_to_end;

/// A success writer: the value in decimal as the body, "hit" for an odd value.
Response write_int(int v, double ms) { return computed_response(std::to_string(v), v % 2 == 1, timing_value(ms)); }

// True if either header is present, so that expecting false proves both are missing.
bool has_cache_or_timing(const Response& r) {
    return r.header("x-oreth-cache") != nullptr || r.header("server-timing") != nullptr;
}

TEST(Milliseconds, CountsSecondsAndNanoseconds) {
    EXPECT_EQ(milliseconds(0s), 0.0);
    EXPECT_EQ(milliseconds(1500ms), 1500.0);
    EXPECT_EQ(milliseconds(50us), 0.05);
    // Exact equality fixes the order of the arithmetic: nanoseconds are turned into seconds and
    // added first, and the sum is then multiplied by 1000. Another order could differ in the last
    // bit.
    EXPECT_EQ(milliseconds(2s + 1ns), (2.0 + 1.0 / 1e9) * 1000.0);
}

TEST(TimingValue, ShowsTwoDecimalsRounded) {
    struct Case {
        double ms;
        const char* text;
    };
    // The pair 1.234 and 1.236 tells rounding from cutting off: both would show 1.23 if the third
    // decimal were dropped.
    for (const Case& c : {Case{0.0, "oreth;dur=0.00"}, Case{0.05, "oreth;dur=0.05"}, Case{1.234, "oreth;dur=1.23"},
                          Case{1.236, "oreth;dur=1.24"}, Case{12345.6789, "oreth;dur=12345.68"}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(timing_value(c.ms), c.text);
    }
}

TEST(ComputedResponse, SetsTheThreeHeadersInOrderAfterTheBody) {
    const Response r = computed_response("{}", true, "oreth;dur=1.50");
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, "{}");
    ASSERT_EQ(r.headers.size(), 3u);
    // Compared by index, because the order of the headers is part of what is checked.
    EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"content-type", "application/json"}));
    EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"x-oreth-cache", "hit"}));
    EXPECT_EQ(r.headers[2], (std::pair<std::string, std::string>{"server-timing", "oreth;dur=1.50"}));
    EXPECT_EQ(*computed_response("{}", false, "oreth;dur=0.00").header("x-oreth-cache"), "miss");
}

TEST(ComputedResponse, LeavesOutATimingThatIsNoHeaderValue) {
    // 0x7f is a control character, which HTTP does not allow in a header value. The header is left
    // out on its own; the answer stays a 200 and keeps its cache header.
    const Response r = computed_response("{}", false, "oreth;dur=\x7f");
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.header("server-timing"), nullptr);
    EXPECT_NE(r.header("x-oreth-cache"), nullptr);
}

TEST(ComputingAnswer, AnswersAValueWithCacheAndTimingHeaders) {
    Blocking blocking(2);
    auto work = [] { return space::Result<int>(3); };
    const Response r = run_to_end(computing_answer(blocking, std::move(work), write_int));
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, "3");
    EXPECT_EQ(*r.header("x-oreth-cache"), "hit");
    // The measured time differs from run to run, so just its form is checked: digits, a point and
    // two decimals.
    EXPECT_TRUE(std::regex_match(*r.header("server-timing"), std::regex(R"(oreth;dur=\d+\.\d\d)")));
}

/// Holds a blocking thread until `release` is set.
asio::awaitable<void> occupy(Blocking& blocking, std::atomic<bool>& release) {
    // Holds the flag by reference, so the flag must live until the blocking thread has seen it
    // set.
    auto hold = [&release] {
        while (!release.load()) std::this_thread::sleep_for(1ms);
        return 0;
    };
    (void)co_await blocking.run(std::move(hold));
}

TEST(ComputingAnswer, CountsTheWaitForABlockingThread) {
    Blocking blocking(1);
    // Occupy the only blocking thread, so the timed work waits behind it.
    std::atomic<bool> release{false};
    asio::io_context io;
    // Spawned before the timed work so that its job reaches the single blocking thread first.
    // Neither coroutine makes progress until io.run().
    asio::co_spawn(io, occupy(blocking, release), asio::detached);
    std::optional<Response> answer;
    auto work = [] { return space::Result<int>(2); };
    asio::co_spawn(io, computing_answer(blocking, std::move(work), write_int),
                   [&](std::exception_ptr, Response r) { answer = std::move(r); });
    // The flag needs a thread of its own, since this one is busy in io.run() and the blocking
    // thread is waiting for the flag.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(60ms);
        release = true;
    });
    io.run();
    // Joined before the assertion, which may leave the test early: destroying a thread that is
    // still joinable ends the program.
    releaser.join();
    ASSERT_TRUE(answer);
    const std::string timing = *answer->header("server-timing");
    // The number after '=' is the time in milliseconds. The bound is 50 and not the full 60
    // because the releaser's sleep starts on its own thread and may begin before the timing does.
    EXPECT_GE(std::stod(timing.substr(timing.find('=') + 1)), 50.0) << timing;
}

TEST(ComputingAnswer, AnswersInputErrorsWithoutCacheOrTiming) {
    Blocking blocking(2);
    struct Case {
        space::InputError error;
        unsigned status;
        const char* code;
    };
    // Range and geometry errors are the caller's input and give 422; a numeric error gives 500
    // although it travels as the same error type.
    const Case cases[] = {
        {space::InputError::range("settings.gridMm", "too small"), 422, "range"},
        {space::InputError::geometry("outline", "not simple"), 422, "geometry"},
        {space::InputError::numeric("workPlane.initial[3]", "value NaN is not finite"), 500, "numeric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The error is copied into the lambda, which runs on another thread and so does not depend
        // on the loop variable.
        auto work = [e = c.error] { return space::Result<int>(base::Err{e}); };
        const Response r = run_to_end(computing_answer(blocking, std::move(work), write_int));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, ApiError::from(c.error).body());
        EXPECT_EQ(*r.header("content-type"), "application/json");
        EXPECT_FALSE(has_cache_or_timing(r));
    }
}

TEST(ComputingAnswer, RelabelsAnInputErrorBeforeAnsweringIt) {
    Blocking blocking(1);
    auto work = [] { return space::Result<int>(base::Err{space::InputError::range("lights[0].dimming", "2")}); };
    // Takes the error by value, changes its field and returns it. The body must show the longer
    // path, spaces[1].lights[0].dimming, so the change has to come before the error is written
    // out.
    auto relabel = [](space::InputError e) {
        e.field = "spaces[1]." + e.field;
        return e;
    };
    const Response r = run_to_end(computing_answer(blocking, std::move(work), write_int, relabel));
    EXPECT_EQ(r.status, 422u);
    EXPECT_NE(r.body.find(R"("field":"spaces[1].lights[0].dimming")"), std::string::npos) << r.body;
}

TEST(ComputingAnswer, AnswersAFaultInAParallelLoopAsInternalAndGoesOnServing) {
    Blocking blocking(1);
    auto faulty = [] {
        // The exception may be thrown on a worker of the loop. It has to reach the caller of
        // parallel_for, from where it leaves the work like any other fault.
        base::parallel_for(64, [](std::size_t i) {
            if (i == 37) throw std::runtime_error("cell 37 has no \"value\"");
        });
        return space::Result<int>(1);
    };
    const Response r = run_to_end(computing_answer(blocking, std::move(faulty), write_int));
    EXPECT_EQ(r.status, 500u);
    EXPECT_FALSE(has_cache_or_timing(r));
    // The text is escaped twice, once when it is quoted inside the message and once for JSON. The
    // quotes around the whole text thus carry one backslash in the body, those around "value"
    // three. The task number is left open.
    EXPECT_TRUE(std::regex_match(
        r.body, std::regex(R"(\{"error":\{"code":"internal","field":null,"line":null,"message":"task \d+ panicked with message \\"cell 37 has no \\\\\\"value\\\\\\"\\""\}\})")))
        << r.body;

    auto next = [] { return space::Result<int>(4); };
    // There is a single blocking thread, so this second answer shows that the fault did not take
    // it away.
    const Response again = run_to_end(computing_answer(blocking, std::move(next), write_int));
    EXPECT_EQ(again.status, 200u);
    EXPECT_EQ(again.body, "4");
}

TEST(ComputingAnswer, AnswersAFaultWithoutTextAsPanicked) {
    Blocking blocking(1);
    // An int carries no text, so the message ends after "panicked" and has no "with message" part.
    auto faulty = []() -> space::Result<int> { throw 7; };
    const Response r = run_to_end(computing_answer(blocking, std::move(faulty), write_int));
    EXPECT_EQ(r.status, 500u);
    EXPECT_TRUE(std::regex_match(r.body, std::regex(R"(.*"message":"task \d+ panicked"\}\})"))) << r.body;
}

TEST(ComputingAnswer, AnswersAFaultWhileWritingAsInternalWithItsMessage) {
    Blocking blocking(1);
    auto work = [] { return space::Result<int>(5); };
    // Here the work succeeds and the writer throws. The answer carries the exception's text as it
    // is, without the task number and quoting that a fault in the work gets.
    auto failing = [](int, double) -> Response { throw std::length_error("result too long"); };
    const Response r = run_to_end(computing_answer(blocking, std::move(work), failing));
    EXPECT_EQ(r.status, 500u);
    EXPECT_EQ(r.body, ApiError::internal("result too long").body());
    EXPECT_FALSE(has_cache_or_timing(r));
}

}  // namespace
}  // namespace oreth::service
