#pragma once
// How deep lists and objects sit inside each other, counted without recursion.
//
// The JSON library parses without recursion but copies, compares and writes values recursively,
// one stack frame per level: a reply of some 80,000 lists inside each other (160 KB) runs the
// stack out. Whatever comes from outside is therefore measured first, and a value nested deeper
// than LIMIT is refused before anything walks it.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace mkit {

struct JsonDepth {
    // The deepest nesting the game reads; its replies need a handful of levels.
    static constexpr std::size_t LIMIT = 64;

    // The deepest nesting of "[" and "{" in a JSON text (an object is 1, a list in it 2); what
    // stands inside strings does not count. Malformed text is measured all the same.
    static std::size_t ofText(std::string_view text);
    // The deepest nesting of lists and objects in a value (a number or a text is 0, {} or [] is
    // 1). Counting stops past `limit`: a value deeper than that gives limit + 1.
    static std::size_t of(const nlohmann::json& value, std::size_t limit = LIMIT);
};

} // namespace mkit
