/*
 * Turns the field path of a request error into the path of the document element or option behind
 * it. relabel tries the label lists through indexed, then the settings and options prefixes, and
 * last falls back to the space itself, so no field is left without a name. The label lists must
 * stay in step with the request's arrays, since the index in a path picks the label.
 */
#include "document/adapted.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace oreth::document {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Resumes after each match, so inserted text is not searched again. `from` must not be empty: an
// empty match would not move `at` forward and the loop would not end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, at)) {
        out.append(text.substr(at, hit - at));
        out.append(to);
        at = hit + from.size();
    }
    out.append(text.substr(at));
    return out;
}

// An unsigned machine word written in decimal, optionally after one "+"; nothing else.
std::optional<std::uint64_t> parse_index(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> indexed(std::string_view path, std::string_view prefix,
                                   std::span<const std::string> labels) {
    if (!starts_with(path, prefix)) return std::nullopt;
    const std::string_view rest = path.substr(prefix.size());
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> index = parse_index(rest.substr(0, close));
    if (!index || *index >= labels.size()) return std::nullopt;
    // With three or more light labels, "lights[2].shape.path[0]" takes label 2, say
    // "doc.floors[0].lights[7]", and becomes "doc.floors[0].lights[7].path[0]".
    std::string out = labels[static_cast<std::size_t>(*index)];
    out += replace_all(rest.substr(close + 1), ".shape.path", ".path");
    return out;
}

space::InputError Adapted::relabel(space::InputError error) const {
    const std::string_view field = error.field;
    std::optional<std::string> renamed = indexed(field, "lights[", light_labels);
    if (!renamed) renamed = indexed(field, "apertures[", aperture_labels);
    if (!renamed) renamed = indexed(field, "furniture.items[", furniture_labels);
    if (!renamed) renamed = indexed(field, "obstacles[", obstacle_labels);
    if (!renamed && starts_with(field, "settings.")) {
        const std::string_view rest = field.substr(std::string_view("settings.").size());
        // The split matches settings() in adapter.cpp: "settings.gridMm" becomes
        // "doc.settings.gridMm", while "settings.borderMm" becomes "options.borderMm".
        const bool from_document = starts_with(rest, "workPlaneMm") || starts_with(rest, "maintenanceFactor") ||
                                   starts_with(rest, "gridMm");
        renamed = std::string(from_document ? "doc.settings." : "options.") + std::string(rest);
    }
    if (!renamed && starts_with(field, "options.")) renamed = std::string(field);
    // This must follow the "furniture.items[" lookup, or errors of single items would be named as
    // options instead of document furniture.
    if (!renamed && (starts_with(field, "points[") || starts_with(field, "furniture.")))
        renamed = "options." + std::string(field);
    if (!renamed) {
        std::string member = replace_all(field, "ceilingHeightMm", "ceiling.heightMm");
        member = replace_all(member, "ceilingDrop", "ceiling.drop");
        member = replace_all(member, "covePocket", "ceiling.covePocket");
        renamed = space_label + "." + member;
    }
    // `field` is a view of error.field, so the string is overwritten only after its last read.
    error.field = std::move(*renamed);
    return error;
}

}  // namespace oreth::document
