#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace oreth::base {

/// Wraps an error value so that a `Result` can be built from it unambiguously.
template <class E>
struct Err {
    E error;
};

template <class E>
Err(E) -> Err<E>;

/// A value of type T or an error of type E; the error side is the failure of the step that made it.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Err<F> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

    [[nodiscard]] bool ok() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    [[nodiscard]] T& value() & { assert(ok()); return *std::get_if<0>(&v_); }
    [[nodiscard]] const T& value() const& { assert(ok()); return *std::get_if<0>(&v_); }
    [[nodiscard]] T&& value() && { assert(ok()); return std::move(*std::get_if<0>(&v_)); }

    [[nodiscard]] E& error() & { assert(!ok()); return *std::get_if<1>(&v_); }
    [[nodiscard]] const E& error() const& { assert(!ok()); return *std::get_if<1>(&v_); }
    [[nodiscard]] E&& error() && { assert(!ok()); return std::move(*std::get_if<1>(&v_)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(value()); }

private:
    std::variant<T, E> v_;
};

/// Marker value for a `Result` that carries nothing on success.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

}  // namespace oreth::base
