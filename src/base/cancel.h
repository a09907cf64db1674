#pragma once

#include <atomic>
#include <exception>
#include <memory>

namespace oreth::base {

/// Thrown by a computation that stopped early because nobody waits for its result any more; the
/// blocking pool reports its task as cancelled.
struct Cancelled : std::exception {
    /// "cancelled".
    [[nodiscard]] const char* what() const noexcept override { return "cancelled"; }
};

/// A request's cancellation flag, shared between whoever watches the client and the computation
/// that reads it between units of work. A default-made flag is never set. Copies share the flag;
/// setting and reading are safe from any thread.
class Cancel {
public:
    /// A flag that is never set.
    Cancel() = default;

    /// A flag that `set` can raise.
    [[nodiscard]] static Cancel make() {
        Cancel c;
        c.flag_ = std::make_shared<std::atomic<bool>>(false);
        return c;
    }

    /// Raises the flag (nothing for a default-made one).
    void set() const noexcept {
        if (flag_) flag_->store(true, std::memory_order_relaxed);
    }

    /// True once the flag was raised.
    [[nodiscard]] bool requested() const noexcept { return flag_ && flag_->load(std::memory_order_relaxed); }

    /// Throws `Cancelled` once the flag was raised.
    void check() const {
        if (requested()) throw Cancelled{};
    }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace oreth::base
