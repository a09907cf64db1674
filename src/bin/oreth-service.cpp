/*
 * Runs the service process: it builds the runtime, reads the address from the environment,
 * announces it and hands control to `serve`. Exit status 2 reports an unusable configuration, 1 an
 * error from `serve` and 0 a return without one; a failed runtime build aborts instead.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "service/config.h"
#include "service/serve.h"

int main() {
    using namespace oreth::service;
    // A peer that closes early must not end the process with a signal.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Runtime> runtime;
    try {
        runtime = std::make_unique<Runtime>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", e.what());
        std::abort();
    }

    auto address = config::read(config::process_environment());
    if (!address) {
        std::fprintf(stderr, "oreth-service: %s\n", address.error().c_str());
        return 2;
    }
    const std::string text = config::endpoint_text(*address);
    std::printf("oreth-service listening on http://%s\n", text.c_str());
    // Output to a pipe is normally buffered, so without the flush the line could stay unseen while
    // `serve` runs.
    std::fflush(stdout);

    if (const auto ec = serve(*runtime, *address)) {
        std::fprintf(stderr, "oreth-service: cannot serve on %s: %s\n", text.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
