/*
 * Parses a restriction pattern once into an ordered list of inclusive character ranges, marked as
 * allowing or excluding. allows() walks that list for one character and filter() keeps the
 * characters of a text that pass it. The order must be kept, since the last matching range
 * decides.
 */
#include "engine/text/Restrict.h"

#include "engine/util/Utf8.h"

namespace engine {

CharRestriction::CharRestriction(std::string_view pattern) : pattern_(utf8::sanitize(pattern)) {
    std::u32string cps;
    std::vector<bool> literal;
    for (std::size_t i = 0; i < pattern_.size();) {
        char32_t c = utf8::next(pattern_, i);
        bool lit = false;
        if (c == '\\' && i < pattern_.size()) {
            c = utf8::next(pattern_, i);
            lit = true;
        }
        cps.push_back(c);
        literal.push_back(lit);
    }
    bool include = true;
    // With "^0-9" this is true, and the loop below meets the same '^' and turns `include` off, so
    // '5' is refused and 'a' passes.
    initial_ = !cps.empty() && cps[0] == '^' && !literal[0];
    for (std::size_t k = 0; k < cps.size(); ++k) {
        char32_t c = cps[k];
        if (c == '^' && !literal[k]) {
            include = !include;
            continue;
        }
        // A range: x-y, where '-' is not escaped and stands between two characters.
        if (k + 2 < cps.size() && cps[k + 1] == '-' && !literal[k + 1] &&
            !(cps[k + 2] == '^' && !literal[k + 2])) {
            char32_t a = c, b = cps[k + 2];
            if (a > b)
                std::swap(a, b);
            items_.push_back({a, b, include});
            // In "0-9A-F" this takes k from 0 to 2, and the loop's own step brings it to 'A'.
            k += 2;
            continue;
        }
        items_.push_back({c, c, include});
    }
}

bool CharRestriction::allows(char32_t c) const {
    bool ok = initial_;
    for (const Item& it : items_)
        if (c >= it.from && c <= it.to)
            ok = it.include;
    return ok;
}

std::string CharRestriction::filter(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = utf8::next(s, i);
        if (allows(c))
            out.append(s.substr(at, i - at));
    }
    return out;
}

} // namespace engine
