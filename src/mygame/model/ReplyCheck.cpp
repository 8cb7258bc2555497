/*
 * Judges and reads JSON replies whose fields may be missing or of the wrong type. Named fields are
 * looked up through member, which yields a shared null instead of throwing, and the result tests
 * convert field s with toNumber. The list checks look at just the fields named here, not at whole
 * records.
 */
#include "mygame/model/ReplyCheck.h"

#include "mkit/data/Fields.h"
#include "mygame/model/ResultCode.h"

#include <cmath>
#include <optional>
#include <string>

namespace mygame::reply {
namespace {
const nlohmann::json& nullValue() {
    // Static, so that member can return a reference even when nothing was found.
    static const nlohmann::json n;
    return n;
}
} // namespace

const nlohmann::json& member(const nlohmann::json& v, const char* name) {
    if (!v.is_object())
        return nullValue();
    auto it = v.find(name);
    return it == v.end() ? nullValue() : *it;
}

// Not the opposite of hasResult: an object without s is neither garbage nor a result.
bool isGarbage(const nlohmann::json& r) {
    if (!r.is_object())
        return true;
    const nlohmann::json& s = member(r, "s");
    return s.is_string() && std::isnan(mkit::detail::toNumber(s));
}

bool hasResult(const nlohmann::json& r) {
    const nlohmann::json& s = member(r, "s");
    return (s.is_number() || s.is_string()) && !std::isnan(mkit::detail::toNumber(s));
}

bool succeeded(const nlohmann::json& r) {
    const nlohmann::json& s = member(r, "s");
    if (!s.is_number() && !s.is_string())
        return false;
    double v = mkit::detail::toNumber(s);
    return !std::isnan(v) && v > 0;
}

bool busy(const nlohmann::json& r) {
    return hasResult(r) && mkit::detail::toNumber(member(r, "s")) == code::busy;
}

double number(const nlohmann::json& r, const char* name) {
    const nlohmann::json& v = member(r, name);
    if (v.is_null())
        return 0;
    double d = mkit::detail::toNumber(v);
    return std::isfinite(d) ? d : 0;
}

int integer(const nlohmann::json& r, const char* name) {
    double d = std::trunc(number(r, name));
    // Clamped before the cast, which is undefined outside int's range: 3e9 gives 2147483647, while
    // -2.7 is truncated to -2.
    if (d > 2147483647.0)
        return 2147483647;
    if (d < -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}

bool isUserRecord(const nlohmann::json& v) {
    const nlohmann::json& id = member(v, "user_id");
    return (id.is_string() && !id.get_ref<const std::string&>().empty()) || id.is_number();
}

bool isUserList(const nlohmann::json& v) {
    if (!v.is_array())
        return false;
    for (auto& e : v)
        if (!isUserRecord(e))
            return false;
    return true;
}

std::optional<std::string> idText(const nlohmann::json& v) {
    if (v.is_null())
        return std::string();
    if (v.is_string())
        return v.get<std::string>();
    // Tested before is_number_integer, which is also true for unsigned values and would lead to
    // 2^63 and above being read as signed.
    if (v.is_number_unsigned())
        return std::to_string(v.get<unsigned long long>());
    if (v.is_number_integer())
        return std::to_string(v.get<long long>());
    if (v.is_number_float()) {
        // Truncated to a whole number; one that no 64-bit id can be is no id.
        double d = std::trunc(v.get<double>());
        const double limit = std::ldexp(1.0, 63);
        // 2^63 itself is a double but not a long long, hence the strict upper bound; the negated
        // form also refuses NaN.
        if (!(d >= -limit && d < limit))
            return std::nullopt;
        return std::to_string(static_cast<long long>(d));
    }
    return std::string();
}

bool isFightTurnList(const nlohmann::json& v) {
    if (!v.is_array())
        return false;
    // A turn without hurtUser passes, since idText turns null into empty text; a float outside the
    // signed 64-bit range fails the list.
    for (auto& turn : v)
        if (!idText(member(turn, "hurtUser")))
            return false;
    return true;
}

bool isMapList(const nlohmann::json& v) {
    if (!v.is_array())
        return false;
    for (auto& e : v)
        if (!e.is_object())
            return false;
    return true;
}

bool isSiteContent(const nlohmann::json& v) {
    return isUserList(member(v, "userList")) && member(v, "map").is_object();
}

} // namespace mygame::reply
