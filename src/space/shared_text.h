#pragma once

#include <compare>
#include <memory>
#include <string>
#include <string_view>

#include "json/read.h"

namespace oreth::space {

/// An immutable text shared by every copy: copying costs a reference count, never the text.
/// Compared by value (identity first), so records holding one compare as if they held a string.
class SharedText {
public:
    SharedText() = default;
    /// Takes the text over into new shared storage.
    SharedText(std::string text)  // NOLINT: implicit, as a string member would be
        : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
    SharedText(std::string_view text) : SharedText(std::string(text)) {}  // NOLINT: implicit
    SharedText(const char* text) : SharedText(std::string(text)) {}      // NOLINT: implicit
    /// Shares text already held elsewhere (null is the empty text).
    explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

    /// The text; valid as long as any copy lives.
    [[nodiscard]] std::string_view view() const noexcept {
        return text_ ? std::string_view(*text_) : std::string_view();
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT: implicit on purpose
    [[nodiscard]] std::size_t size() const noexcept { return view().size(); }
    [[nodiscard]] bool empty() const noexcept { return view().empty(); }
    /// True when both hold the very same storage (equal texts may still be stored twice).
    [[nodiscard]] bool same_storage(const SharedText& other) const noexcept { return text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.text_ == b.text_ || a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
        if (a.text_ == b.text_) return std::strong_ordering::equal;
        return a.view() <=> b.view();
    }

private:
    std::shared_ptr<const std::string> text_;
};

/// Reads a JSON string into new shared storage.
json::Status read_json(json::In& in, SharedText& out);

}  // namespace oreth::space
