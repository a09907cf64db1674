#pragma once

namespace oreth::service {

/// The state shared by every request: the caches kept from one request to the next. Copies share
/// the same caches; the state itself never changes after creation. It holds nothing yet.
struct AppState {
    /// A new state with every cache empty.
    [[nodiscard]] static AppState make_default() { return AppState{}; }
};

}  // namespace oreth::service
