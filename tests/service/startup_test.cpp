/*
 * Runs the real service binary as a child process and checks what its caller can observe at
 * startup: the exit status and the exact text on standard output and standard error. One helper
 * builds the environment, spawns the child, drains both pipes and reaps it; the tests differ in
 * host, port and when the child is stopped. Rejected settings end with 2, a failed bind with 1.
 */
#include "service/config.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

extern char** environ;

namespace oreth::service {
namespace {

// The service is looked up beside the running test executable, so the working directory does not
// matter. Reading /proc/self/exe ties this to Linux.
std::string binary() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "oreth-service").string();
}

struct Process {
    // Also -1 when the spawn fails or a signal ends the child.
    int status = -1;  // exit status, or -1 when still running and killed
    std::string out, err;
};

/// Starts the service with the given ORETH_ variables (the others removed from the environment),
/// collects its output until it exits, or until `until_out` appears on standard output, after which
/// it is stopped.
Process start(std::optional<std::string> host, std::optional<std::string> port, std::string_view until_out = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        // The prefixes include the equals sign, so a longer name such as ORETH_HOSTNAME stays in
        // the environment.
        if (v.rfind("ORETH_HOST=", 0) != 0 && v.rfind("ORETH_PORT=", 0) != 0) env.emplace_back(v);
    }
    if (host) env.push_back("ORETH_HOST=" + *host);
    if (port) env.push_back("ORETH_PORT=" + *port);
    std::vector<char*> envp;
    // Pointers are taken only after env is complete, because a later push_back could move the
    // strings and leave them dangling.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    const std::string path = binary();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, envp.data());
    // The parent then closes its own write ends, since a pipe reports end of file only once no
    // process holds it open for writing.
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    Process r;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool open_out = true, open_err = true, killed = false;
    while ((open_out || open_err) && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms timeout lets the deadline be checked even while the child is silent.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        ::poll(fds, 2, 100);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with nothing left to read may report POLLHUP alone; the read then
            // returns 0 and marks it closed.
            if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) (i == 0 ? open_out : open_err) = false;
            else (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
        }
        // Searching the whole collected text finds a match that was split across two reads.
        if (!until_out.empty() && !killed && r.out.find(until_out) != std::string::npos) {
            ::kill(pid, SIGTERM);
            killed = true;
        }
    }
    // A pipe still open here means the 20 seconds ran out. SIGKILL cannot be ignored, so the
    // waitpid below returns.
    if (open_out || open_err) {
        ::kill(pid, SIGKILL);
        killed = true;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    ::close(err[0]);
    // A stopped child counts as -1 even if it handled SIGTERM and exited by itself.
    r.status = (!killed && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return r;
}

// An absent optional leaves the variable unset, while an empty string sets it to nothing, which is
// rejected for the host. The message quotes the value untrimmed, as the spaces around 65536 show.
TEST(Startup, RejectsBadValuesWithExitTwoAndOneStderrLine) {
    using S = std::optional<std::string>;
    struct Case {
        S host, port;
        const char* err;
    };
    const Case cases[] = {
        {"localhost", std::nullopt, "oreth-service: ORETH_HOST='localhost' is not valid\n"},
        {"[::1]", "-1", "oreth-service: ORETH_HOST='[::1]' is not valid\n"},
        {"", std::nullopt, "oreth-service: ORETH_HOST='' is not valid\n"},
        {std::nullopt, " 65536 ", "oreth-service: ORETH_PORT=' 65536 ' is not valid\n"},
        {"127.0.0.1", "+", "oreth-service: ORETH_PORT='+' is not valid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Process r = start(c.host, c.port);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Startup, PrintsTheListeningLineAndServesOnAPortOfZero) {
    // The spaces around the host are accepted and dropped from the printed address. Port 0 is
    // printed as given, not as the port the system picks.
    const Process r = start(" 127.0.0.1 ", "0", "\n");
    EXPECT_EQ(r.out, "oreth-service listening on http://127.0.0.1:0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, -1);  // still serving when stopped
}

TEST(Startup, ExitsOneAfterTheListeningLineWhenThePortIsTaken) {
    boost::asio::io_context io;
    // Binding to port 0 gets a free port, and the acceptor holds it until the test ends, so the
    // child's bind must fail.
    boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::address_v4::loopback(), 0});
    const std::string port = std::to_string(taken.local_endpoint().port());
    const Process r = start(std::nullopt, port);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "oreth-service listening on http://127.0.0.1:" + port + "\n");
    EXPECT_EQ(r.err, "oreth-service: cannot serve on 127.0.0.1:" + port + ": Address already in use\n");
}

}  // namespace
}  // namespace oreth::service
