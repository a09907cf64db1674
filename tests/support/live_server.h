#pragma once

// A service on 127.0.0.1 at an ephemeral port, served by two threads until the test ends.

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "service/blocking.h"
#include "service/router.h"
#include "service/serve.h"

namespace oreth::test {

class LiveServer {
public:
    explicit LiveServer(service::Router router, service::Limits limits = {}) : io_(2), blocking_(2) {
        using boost::asio::ip::tcp;
        auto acceptor = service::listen(io_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        if (!acceptor) throw std::runtime_error(acceptor.error().message());
        endpoint_ = acceptor->local_endpoint();
        server_ = std::make_unique<service::Server>(std::move(router), blocking_, limits);
        boost::asio::co_spawn(io_, service::accept_loop(std::move(acceptor.value()), *server_), boost::asio::detached);
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    ~LiveServer() {
        io_.stop();
        for (auto& t : threads_) t.join();
    }
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    [[nodiscard]] boost::asio::ip::tcp::endpoint endpoint() const { return endpoint_; }

private:
    // Destroyed in reverse: the blocking pool first (a task still running when the test ends holds
    // a work guard on the I/O context and must finish while that context lives), then the I/O
    // context (and every connection task) before the server.
    std::unique_ptr<service::Server> server_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::endpoint endpoint_;
    std::vector<std::thread> threads_;
    service::Blocking blocking_;
};

}  // namespace oreth::test
