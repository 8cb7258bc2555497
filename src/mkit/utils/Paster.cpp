/*
 * Fills number tokens in format strings, wraps text in markup, and reads size texts and bytes.
 * Both time formatters work on their own copy of the format and replace one token after another.
 * Reading a size strips the unit first and leaves the rest to a strict number reader, whose NaN
 * ends up as 0.
 */
#include "mkit/utils/Paster.h"

#include "engine/util/Utf8.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace mkit {
namespace {

// A missing token leaves the text unchanged. The callers insert only numbers, so a filled-in value
// never forms a token for a later call.
void replaceFirst(std::string& s, std::string_view token, const std::string& value) {
    auto at = s.find(token);
    if (at != std::string::npos)
        s.replace(at, token.size(), value);
}

std::string padded(std::int64_t v, bool pad) {
    std::string s = std::to_string(v);
    return pad && v >= 0 && v < 10 ? "0" + s : s;
}

// The text read as a number the way the resource list means it: surrounding blanks allowed, the
// empty text is 0, anything else that is not a whole number reading is NaN.
double readNumber(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (s.empty())
        return 0;
    // strtod needs a terminated string, which a view does not guarantee. It must also consume
    // everything: "12x" stops at the x and gives NaN.
    std::string str(s);
    char* end = nullptr;
    double v = std::strtod(str.c_str(), &end);
    if (end != str.c_str() + str.size())
        return std::nan("");
    return v;
}

} // namespace

std::string Paster::secondFormat(std::int64_t second, std::string format, bool fixzero) {
    std::int64_t hh = second / 3600;
    second %= 3600;
    std::int64_t mm = second / 60;
    std::int64_t ss = second % 60;
    std::int64_t dd = 0;
    // Hours give up whole days only if the format can show them: 90061 seconds read "25:01:01" by
    // default, but 1 day and 01:01:01 with "dd".
    if (format.find("dd") != std::string::npos) {
        dd = hh / 24;
        hh %= 24;
    }
    replaceFirst(format, "dd", std::to_string(dd));
    replaceFirst(format, "hh", padded(hh, fixzero));
    replaceFirst(format, "mm", padded(mm, fixzero));
    replaceFirst(format, "ss", padded(ss, fixzero));
    return format;
}

std::string Paster::timestampFormat(double time, std::string format, bool fixZero) {
    // Converting NaN or infinity to time_t would be undefined, so they become the epoch.
    if (!std::isfinite(time))
        time = 0;
    // floor keeps moments before 1970 in the right second: -1 ms belongs to second -1, not 0.
    std::time_t t = static_cast<std::time_t>(std::floor(time / 1000));
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0. Token search is case-sensitive, which keeps "MM"
    // (month) apart from "mm" (minutes).
    replaceFirst(format, "yy", std::to_string(tm.tm_year + 1900));
    replaceFirst(format, "MM", std::to_string(tm.tm_mon + 1));
    replaceFirst(format, "dd", std::to_string(tm.tm_mday));
    replaceFirst(format, "hh", padded(tm.tm_hour, fixZero));
    replaceFirst(format, "mm", padded(tm.tm_min, fixZero));
    replaceFirst(format, "ss", padded(tm.tm_sec, fixZero));
    return format;
}

std::string Paster::font(const std::string& text, std::optional<std::string> color,
                         std::optional<int> size, bool bold) {
    std::string out = text;
    if (color || size) {
        out = "<font";
        if (color)
            out += " color='" + *color + "'";
        if (size)
            out += " size='" + std::to_string(*size) + "' ";
        out += ">" + text + "</font>";
    }
    if (bold)
        out = "<b>" + out + "</b>";
    return out;
}

std::int32_t Paster::sizeFormat(std::string_view size) {
    std::string s(size);
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    double factor = 1;
    // The two-letter units are tested before the bare "b" they contain. "1.5MB" becomes "1.5"
    // times 1048576, which is 1572864.
    if (auto at = s.find("mb"); at != std::string::npos) {
        s.erase(at, 2);
        factor = 1048576;
    } else if (auto at = s.find("kb"); at != std::string::npos) {
        s.erase(at, 2);
        factor = 1024;
    } else if (auto at = s.find('b'); at != std::string::npos) {
        s.erase(at, 1);
    }
    // "inf", "nan" and the like are no sizes: only finite readings count.
    double n = readNumber(s);
    if (!std::isfinite(n))
        return 0;
    double v = std::trunc(n * factor);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // The limits are checked before the cast, because converting an out-of-range double is
    // undefined. "4096mb" is 4294967296 and stops at 2147483647.
    if (v <= lo)
        return std::numeric_limits<std::int32_t>::min();
    if (v >= hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::vector<std::uint8_t> Paster::string2Bytes(std::string_view text) {
    std::string valid = engine::utf8::sanitize(text);
    return {valid.begin(), valid.end()};
}

std::string Paster::bytes2String(const std::vector<std::uint8_t>& bytes) {
    // The view takes its length from the vector, so a zero byte does not cut it short.
    return engine::utf8::sanitize(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace mkit
