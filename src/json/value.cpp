/*
 * Builds tagged JSON values and turns them into short phrases for messages. Each maker starts from
 * a default value, sets the kind and fills only the field belonging to it, so readers must check
 * the kind before using a field. The describing side switches on that kind, quotes strings through
 * the escaper and names containers without visiting their contents.
 */
#include "json/value.h"

#include <utility>

namespace oreth::json {

Value Value::make_bool(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.boolean = b;
    return v;
}

Value Value::make_number(Number n) {
    Value v;
    v.kind = Kind::number;
    v.number = n;
    return v;
}

Value Value::make_string(std::string s) {
    Value v;
    v.kind = Kind::string;
    v.string = std::move(s);
    return v;
}

Value Value::make_array(std::vector<Value> items) {
    Value v;
    v.kind = Kind::array;
    v.items = std::move(items);
    return v;
}

Value Value::make_object(std::vector<Member> members) {
    Value v;
    v.kind = Kind::object;
    v.members = std::move(members);
    return v;
}

std::string describe_string(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "string \"";
    for (const char ch : s) {
        // The unsigned copy keeps bytes from 0x80 up out of the control range where char is
        // signed, so UTF-8 text passes through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 0xf];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string describe(const Value& v) {
    switch (v.kind) {
        case Value::Kind::null: return "null";
        case Value::Kind::boolean: return v.boolean ? "boolean `true`" : "boolean `false`";
        case Value::Kind::number: return describe_number(v.number);
        case Value::Kind::string: return describe_string(v.string);
        case Value::Kind::array: return "sequence";
        case Value::Kind::object: return "map";
    }
    return "null";
}

}  // namespace oreth::json
