/*
 * Turns a JSON value into a number or a text for typed fields. What has no numeric reading becomes
 * NaN in toNumber, while toText writes arrays and objects out as JSON.
 */
#include "mkit/data/Fields.h"

#include "mkit/utils/debug/CT.h"
#include "mkit/utils/json/JsonDepth.h"

#include <cstdlib>
#include <limits>

namespace mkit::detail {

double toNumber(const nlohmann::json& v) {
    if (v.is_number())
        return v.get<double>();
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        std::size_t a = s.find_first_not_of(" \t\r\n");
        if (a == std::string::npos)
            return 0; // an empty text reads as 0
        std::size_t b = s.find_last_not_of(" \t\r\n");
        std::string t = s.substr(a, b - a + 1);
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // The whole trimmed text must be used up: 12.5 between blanks reads as 12.5, while 12px
        // stops at the p and becomes NaN.
        if (end && *end == 0)
            return d;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::string toText(const nlohmann::json& v) {
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number())
        return CT::formatNumber(v.get<double>());
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    if (v.is_null())
        return "null";
    // dump recurses once per level, so the depth is checked first.
    if (JsonDepth::of(v) > JsonDepth::LIMIT)
        throw FieldError("nested deeper than " + std::to_string(JsonDepth::LIMIT) + " levels");
    return v.dump();
}

} // namespace mkit::detail
