#pragma once
// The engine's text layout against the old Pango layout, field by field: the same source laid
// out by both, line by line. Lines of Chinese alone must be as wide, other lines within a few
// pixels; line heights within half a pixel; and the lines must break at the same places (where
// they do not, the comparison lists the field instead of measuring it).
#include "engine/text/TextField.h"

#include <string>
#include <vector>

namespace fidelity {

struct Figures {
    int fields = 0, lines = 0;
    double chineseWidth = 0; // the largest width difference of a line of Chinese alone
    double mixedWidth = 0;   // of any other line
    double lineHeight = 0;   // the largest height difference of a line
    double lineTop = 0;      // the largest difference of a line's top
    std::string chineseWorst, mixedWorst, heightWorst;
    std::vector<std::string> breaks; // fields whose lines break elsewhere: old | new

    void add(const Figures& o);
    std::string report() const;
};

// Compares one field's text as it is now.
void compare(const engine::TextField& field, const std::string& where, Figures& out);

} // namespace fidelity
