/*
 * Reads a JSON string into shared text, leaving `out` untouched when parsing fails.
 */
#include "space/shared_text.h"

namespace oreth::space {

json::Status read_json(json::In& in, SharedText& out) {
    std::string text;
    if (auto s = json::read_json(in, text); !s.ok()) return s;
    out = SharedText(std::move(text));
    return json::ok();
}

}  // namespace oreth::space
