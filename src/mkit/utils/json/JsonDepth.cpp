/*
 * Measures nesting in JSON text with a single scan, and in a parsed value with a stack on the
 * heap, so deep input does not use up the call stack.
 */
#include "mkit/utils/json/JsonDepth.h"

#include <utility>
#include <vector>

namespace mkit {

std::size_t JsonDepth::ofText(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest)
                deepest = depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket at depth 0 is ignored, which keeps the unsigned counter from
            // wrapping. Bracket kinds are not matched against each other.
            --depth;
        }
    }
    return deepest;
}

std::size_t JsonDepth::of(const nlohmann::json& value, std::size_t limit) {
    if (!value.is_structured())
        return 0;
    std::size_t deepest = 0;
    // Holds containers still to visit, each with its own depth; the outermost counts as 1.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 1}};
    while (!open.empty()) {
        auto [v, depth] = open.back();
        open.pop_back();
        if (depth > deepest)
            deepest = depth;
        // Parents are visited before their children, so the first depth past the limit is exactly
        // limit + 1.
        if (deepest > limit)
            return limit + 1;
        for (const nlohmann::json& child : *v)
            if (child.is_structured())
                open.emplace_back(&child, depth + 1);
    }
    return deepest;
}

} // namespace mkit
