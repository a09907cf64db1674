#pragma once

// A blocking HTTP/1.1 client over one loopback connection, for tests against a live server.

#include <sys/socket.h>
#include <sys/time.h>

#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace oreth::test {

/// A blocking client with a receive timeout, so a server that never answers fails the test.
class HttpClient {
public:
    /// Connects to `ep`; a read waits at most `timeout_s` seconds.
    explicit HttpClient(const boost::asio::ip::tcp::endpoint& ep, long timeout_s = 60) : socket_(io_) {
        socket_.connect(ep);
        timeval tv{timeout_s, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    /// Sends one request with `body` (and its content-length) and reads the whole answer.
    boost::beast::http::response<boost::beast::http::string_body> request(std::string_view method,
                                                                         std::string_view target,
                                                                         std::string_view body) {
        namespace http = boost::beast::http;
        const std::string raw = std::string(method) + " " + std::string(target) +
                                " HTTP/1.1\r\nhost: test\r\ncontent-length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + std::string(body);
        boost::asio::write(socket_, boost::asio::buffer(raw));
        http::response_parser<http::string_body> p;
        p.body_limit(boost::none);
        http::read(socket_, buffer_, p);
        return p.release();
    }

    /// POSTs `body` to `target` and reads the whole answer.
    boost::beast::http::response<boost::beast::http::string_body> post(std::string_view target,
                                                                      std::string_view body) {
        return request("POST", target, body);
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

/// Whether an answer carries neither the cache header nor the timing header.
inline bool plain(const boost::beast::http::response<boost::beast::http::string_body>& r) {
    return r.count("x-oreth-cache") == 0 && r.count("server-timing") == 0;
}

}  // namespace oreth::test
