/*
 * Converts between "x,y" texts and pairs of integers, and reads the server clock with an offset.
 * Input that cannot be used gives 0, not an error: a malformed part, a missing part, an absent
 * clock.
 */
#include "mygame/model/SiteText.h"

#include "mkit/driver/ClockDriver.h"

#include <charconv>
#include <climits>

namespace mygame {
namespace {
int part(const std::string& text, std::size_t from, std::size_t to) {
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    long long v = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    // from_chars accepts a minus sign but no plus, so "+7" is read from the 7.
    if (first < last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, v);
    // The number must use up the whole part: "12a" gives 0, not 12.
    if (ec != std::errc() || end != last || v < INT_MIN || v > INT_MAX)
        return 0;
    return static_cast<int>(v);
}
} // namespace

std::pair<int, int> parseSite(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos)
        return {part(text, 0, text.size()), 0};
    // Text after a second comma is ignored: "3,4,5" gives {3, 4}.
    auto second = text.find(',', comma + 1);
    return {part(text, 0, comma),
            part(text, comma + 1, second == std::string::npos ? text.size() : second)};
}

std::string siteText(std::int64_t x, std::int64_t y) {
    return std::to_string(x) + "," + std::to_string(y);
}

int serverClock() {
    auto clock = mkit::Singleton::getInstance<mkit::ClockDriver>();
    return clock ? clock->timestamp : 0;
}

} // namespace mygame

namespace mygame {

int clockPlus(std::int64_t seconds) {
    // Widened before the addition, so the limits below are tested on the true sum.
    std::int64_t t = std::int64_t(serverClock()) + seconds;
    if (t > INT_MAX)
        return INT_MAX;
    if (t < INT_MIN)
        return INT_MIN;
    return static_cast<int>(t);
}

} // namespace mygame
