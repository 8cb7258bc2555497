/*
 * Makes the validators sent with a reply and judges the ones a client sends back. A tag is a hash
 * of the content, so equal bytes give equal tags whatever the file's date. Dates are written and
 * parsed in one fixed layout, both ways in UTC. The final decision trims and compares listed tags
 * first and parses a date only when no tag header came. Nothing is kept between calls.
 */
#include "http/conditional.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace server {

namespace {

// Indexed by tm_wday and tm_mon, which count from 0 at Sunday and January, so the order matters.
constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The tag without a weak prefix: W/"x" and "x" match in a weak comparison.
std::string_view opaque(std::string_view tag) {
    if (tag.size() >= 2 && tag[0] == 'W' && tag[1] == '/')
        tag.remove_prefix(2);
    return tag;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Reads exactly n decimal digits: "1994" builds up as 1, 19, 199, 1994. On a non-digit, out keeps
// the part read so far, so test the result before using it.
bool digits(std::string_view s, size_t from, size_t n, int& out) {
    if (from + n > s.size())
        return false;
    out = 0;
    for (size_t i = from; i < from + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

std::string contentTag(std::string_view bytes) {
    std::array<unsigned char, 16> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    std::string tag = "\"";
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : digest) {
        // High half first: byte 0xa7 gives 'a', then '7'.
        tag.push_back(hex[c >> 4]);
        tag.push_back(hex[c & 15]);
    }
    tag.push_back('"');
    return tag;
}

std::string httpDate(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

std::optional<std::time_t> parseHttpDate(std::string_view s) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters in fixed places.
    if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' ||
        s[16] != ' ' || s[19] != ':' || s[22] != ':' || s[25] != ' ' || s.substr(26) != "GMT")
        return std::nullopt;
    std::tm tm{};
    int month = -1;
    for (size_t m = 0; m < kMonths.size(); ++m)
        if (s.substr(8, 3) == kMonths[m])
            month = static_cast<int>(m);
    int day, year, hour, minute, second;
    // The digits calls come before the range checks because they set the variables those checks
    // read. Second 60 is let through for leap seconds.
    if (month < 0 || !digits(s, 5, 2, day) || !digits(s, 12, 4, year) || !digits(s, 17, 2, hour) ||
        !digits(s, 20, 2, minute) || !digits(s, 23, 2, second) || day < 1 || day > 31 ||
        year < 1970 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    tm.tm_mday = day;
    tm.tm_mon = month;
    tm.tm_year = year - 1900;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Reads the fields as UTC; mktime would shift them by the local time zone.
    return timegm(&tm);
}

bool notModified(const std::string& tag, std::optional<std::time_t> modified,
                 const char* ifNoneMatch, const char* ifModifiedSince) {
    if (ifNoneMatch) {
        std::string_view list = ifNoneMatch;
        while (!list.empty()) {
            size_t comma = list.find(',');
            // Without a comma, find gives npos and substr takes the whole rest, so the last tag
            // needs no special case.
            std::string_view one = trim(list.substr(0, comma));
            if (one == "*" || (!one.empty() && opaque(one) == opaque(tag)))
                return true;
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
        // An empty header value also ends here, without a look at the date.
        return false;
    }
    if (ifModifiedSince && modified) {
        auto since = parseHttpDate(trim(ifModifiedSince));
        // Equal times count as unmodified; an unreadable date gives false, so the full body is
        // sent.
        return since && *modified <= *since;
    }
    return false;
}

} // namespace server
