/*
 * Checks that the service's peak memory stays within eight request bodies while it answers a
 * document whose 4000 lights share one 4 MiB photometric text. The service runs as a child
 * process, so the copies that the test itself holds do not count. The test builds the text and the
 * JSON around it first, then starts the child, sends a health request, and reads the peak from
 * /proc before and after the large request. The reads of /proc tie it to Linux.
 */
#include "service/handlers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include "json/writer.h"

extern char** environ;

namespace oreth::service::handlers {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

/// A kilobyte-a-line IES text of about `bytes` bytes: the downlight's header padded with long
/// keyword lines, so the file reads and its size is nearly all text.
std::string big_ies(std::size_t bytes) {
    std::string t = "IESNA:LM-63-2002\n[TEST] shared text\n";
    // Each added line is 8 + 1000 + 1 = 1009 bytes. The loop stops at the first size not below the
    // target, so 4 MiB takes 4157 lines and the text ends slightly over.
    const std::string pad(1000, 'x');
    while (t.size() < bytes) t += "[OTHER] " + pad + "\n";
    // The count of 7 vertical angles must match both the seven angles and the seven candela values
    // below it.
    t += "TILT=NONE\n1 2000 1 7 1 1 2 0.2 0.2 0\n1 1 20\n0 15 30 45 60 75 90\n0\n700 650 520 340 160 40 0\n";
    return t;
}

/// A document of one 4 x 3 m room whose `lights` lights all use one fixture of one file text.
std::string doc_of(std::size_t lights, const std::string& ies) {
    std::string body = R"({"doc": {"schema": "tolvanes.project/1",
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8, "gridMm": 1000},
  "fixtures": [{"id": "F", "family": "downlight", "body": {"shape": "round"},
                "photometry": {"lumens": 2, "perMetre": false,
                               "distribution": {"kind": "file", "format": "ies", "fileId": "big"}}}],
  "floors": [{"id": "F1",
    "spaces": [{"id": "A", "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]], "ceiling": {"heightMm": 2800},
                "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2}}],
    "lights": [)";
    for (std::size_t i = 0; i < lights; ++i) {
        if (i > 0) body += ",";
        // The grid has 80 columns and 50 rows: x runs from 200 to 3755 and y from 200 to 2650, all
        // inside the room. Light 3999 lands at (3755, 2650); a light 4000 would be back on the
        // first position.
        body += R"({"id":"L)" + std::to_string(i) + R"(","fixtureId":"F","position":{"x":)" +
                std::to_string(200 + 45 * (i % 80)) + R"(,"y":)" + std::to_string(200 + 50 * (i / 80 % 50)) +
                R"(},"mountingHeightMm":2800,"rotationDeg":0,"tiltDeg":0,"dimming":1})";
    }
    body += R"(]}]},
  "floorId": "F1", "spaceId": "A",
  "files": {"big": )";
    // The writer adds the quotes and escapes the line breaks, so the text goes in without quotes
    // here.
    json::write_string(body, ies);
    body += R"(},
  "options": {"interreflections": false, "patchMm": 2000, "displayMm": null}})";
    return body;
}

/// The kilobytes of a /proc/{pid}/status line ("VmHWM", "VmRSS").
long status_kb(pid_t pid, const std::string& name) {
    // The colon keeps a longer name with the same start from matching. stol skips the blanks
    // before the number and stops at the unit; -1 means that the file or the line is absent.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

/// The service binary beside the test, on a free loopback port, stopped when the test ends.
class Service {
public:
    Service() {
        {
            // Port 0 lets the kernel pick a free port. The inner block closes the probe before the
            // child has to bind the same number.
            asio::io_context io;
            tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
            port_ = probe.local_endpoint().port();
        }
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "oreth-service").string();
        // Inherited ORETH_ variables are dropped so the caller's settings cannot change the run;
        // only the host and port below are set.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view v(*e);
            if (v.rfind("ORETH_", 0) != 0) env.emplace_back(v);
        }
        env.push_back("ORETH_HOST=127.0.0.1");
        env.push_back("ORETH_PORT=" + std::to_string(port_));
        // These pointers refer into the strings of env, so env must be complete before they are
        // taken and must outlive the spawn call.
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        const int spawned = posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        // The destructor and the test both read 0 as "no child".
        if (spawned != 0) pid_ = 0;
    }
    ~Service() {
        // A pid of 0 must not reach kill, which would signal the test's own process group. waitpid
        // then reaps the child.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // A copy would kill and reap the same child twice.
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }

    /// One request on a new connection, retried while the service is still starting.
    http::response<http::string_body> send(std::string_view method, std::string_view target, std::string_view body) {
        asio::io_context io;
        tcp::socket socket(io);
        // Attempts 0 to 99 each sleep 50 ms after a refusal, about 5 s in all; attempt 100 throws
        // instead.
        for (int attempt = 0;; ++attempt) {
            boost::system::error_code ec;
            socket.connect({asio::ip::address_v4::loopback(), port_}, ec);
            if (!ec) break;
            // A socket whose connect failed is closed, and the next connect opens it anew.
            socket.close();
            if (attempt == 100) throw std::runtime_error("the service does not listen");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        timeval tv{120, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const std::string head = std::string(method) + " " + std::string(target) +
                                 " HTTP/1.1\r\nhost: test\r\ncontent-length: " + std::to_string(body.size()) + "\r\n\r\n";
        asio::write(socket, asio::buffer(head));
        asio::write(socket, asio::buffer(body.data(), body.size()));
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> p;
        // Beast limits body sizes by default, and a larger answer would fail the read.
        p.body_limit(boost::none);
        http::read(socket, buffer, p);
        return p.release();
    }

private:
    pid_t pid_ = 0;
    unsigned short port_ = 0;
};

TEST(DocSharedText, FourThousandLightsOfOneFourMegabyteFileAnswerWithinEightBodies) {
    if (sanitized) GTEST_SKIP() << "the sanitizers' own memory hides the request's";
    const std::string ies = big_ies(4u << 20);
    const std::string body = doc_of(4000, ies);
    Service service;
    ASSERT_GT(service.pid(), 0);
    // This waits until the service listens, so its start-up memory is already in the first
    // reading.
    ASSERT_EQ(service.send("GET", "/health", "").result_int(), 200u);
    // VmHWM is a high-water mark, so it still shows the request's peak after that memory has been
    // freed.
    const long before = status_kb(service.pid(), "VmHWM");
    const auto r = service.send("POST", "/v1/oreth/doc", body);
    ASSERT_EQ(r.result_int(), 200u) << r.body().substr(0, 300);
    const long after = status_kb(service.pid(), "VmHWM");
    // The first and last ids show that the lights kept their order through to the end.
    EXPECT_NE(r.body().find(R"("lightIds":["L0","L1",)"), std::string::npos);
    EXPECT_NE(r.body().find(R"("L3999"])"), std::string::npos);
    const double growth = static_cast<double>(after - before) * 1024.0;
    RecordProperty("peak_growth_bytes", std::to_string(static_cast<long long>(growth)));
    RecordProperty("body_bytes", std::to_string(body.size()));
    // One copy of the text per light would take 4000 x 4 MiB, over 15 GiB, so the bound can hold
    // only if the lights share it.
    EXPECT_LT(growth, 8.0 * static_cast<double>(body.size()))
        << "peak grew by " << growth / 1048576.0 << " MiB for a " << static_cast<double>(body.size()) / 1048576.0
        << " MiB body";
    EXPECT_EQ(service.send("GET", "/health", "").result_int(), 200u);
}

}  // namespace
}  // namespace oreth::service::handlers
