#pragma once
// The character filter of input fields ("restrict"): characters and ranges such as "0-9A-F";
// a '^' excludes what follows it (and a pattern that starts with '^' allows everything else);
// a backslash makes the next character literal ("\\-", "\\^", "\\\\").
// Later items win: "A-Z^Q" takes capitals except Q, "^0-9" everything but digits.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CharRestriction {
public:
    explicit CharRestriction(std::string_view pattern);
    bool allows(char32_t c) const;
    // The characters of a UTF-8 text that the pattern allows, in order.
    std::string filter(std::string_view utf8) const;
    const std::string& pattern() const { return pattern_; }

private:
    struct Item {
        char32_t from, to;
        bool include;
    };
    std::string pattern_;
    bool initial_ = false;
    std::vector<Item> items_;
};

} // namespace engine
