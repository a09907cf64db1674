#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>

#include "base/result.h"

namespace oreth::service::config {

inline constexpr std::string_view host_variable = "ORETH_HOST";
inline constexpr std::string_view port_variable = "ORETH_PORT";
inline constexpr std::string_view default_host = "127.0.0.1";
inline constexpr std::uint16_t default_port = 8091;

/// Looks up one environment variable by name: its raw bytes, or nothing when it is unset.
using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment as a `Lookup`.
[[nodiscard]] Lookup process_environment();

/// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
[[nodiscard]] bool is_utf8(std::string_view bytes) noexcept;

/// The UTF-8 text without the Unicode white space (the White_Space property) at both ends.
/// Expects well-formed UTF-8.
[[nodiscard]] std::string_view trim_unicode(std::string_view text) noexcept;

/// A strict dotted-decimal IPv4 literal: four parts 0-255 of one to three digits, no leading
/// zero in a part of more than one digit; nothing else.
[[nodiscard]] std::optional<boost::asio::ip::address_v4> parse_ipv4(std::string_view text) noexcept;

/// An IPv6 literal in its text form (hex groups, at most one "::", an optional dotted IPv4 tail);
/// no brackets, no zone, no port.
[[nodiscard]] std::optional<boost::asio::ip::address_v6> parse_ipv6(std::string_view text) noexcept;

/// An IPv4 literal, else an IPv6 literal, as `parse_ipv4` and `parse_ipv6` accept them.
[[nodiscard]] std::optional<boost::asio::ip::address> parse_host(std::string_view text) noexcept;

/// A TCP port: one optional "+", then one or more ASCII digits, value at most 65535 (0 included).
[[nodiscard]] std::optional<std::uint16_t> parse_port(std::string_view text) noexcept;

/// The shortest canonical text of an IPv6 address: lower-case hex, the first longest run of two or
/// more zero groups written "::", an IPv4-mapped address with its dotted tail ("::ffff:1.2.3.4").
[[nodiscard]] std::string ipv6_text(const boost::asio::ip::address_v6& address);

/// The text form of a listening address: "127.0.0.1:8091" or "[::1]:8091".
[[nodiscard]] std::string endpoint_text(const boost::asio::ip::tcp::endpoint& endpoint);

/// Reads the listening address: `ORETH_HOST` first and completely, then `ORETH_PORT`. An unset
/// variable, or one that is not UTF-8, takes its default. A value that does not parse after
/// trimming fails with the message "{name}='{raw value}' is not valid"; the port is then not read.
[[nodiscard]] base::Result<boost::asio::ip::tcp::endpoint, std::string> read(const Lookup& lookup);

}  // namespace oreth::service::config
