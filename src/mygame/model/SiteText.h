#pragma once
// The x,y form of sites and portrait positions: two decimal integers joined by a comma.
#include <cstdint>
#include <string>
#include <utility>

namespace mygame {

// The two numbers of an x,y text. A part that is not a whole number, and a missing second part,
// give 0.
std::pair<int, int> parseSite(const std::string& text);
std::string siteText(std::int64_t x, std::int64_t y);

// The server clock (ClockDriver) in seconds; 0 while the clock has not been started.
int serverClock();
// The server clock plus some seconds, held within the 32-bit range.
int clockPlus(std::int64_t seconds);

} // namespace mygame
