#pragma once
// Text formatting toolbox: durations, dates, the byte sizes of the resource list, the HTML
// snippets that colour chat lines, and UTF-8 bytes. Class-level functions; no state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mkit {

class Paster {
public:
    Paster() = delete;

    // A duration in seconds: the first "dd", "hh", "mm" and "ss" of the format become days
    // (only when the format has "dd"; otherwise hours go past 24), hours, minutes and seconds.
    // With fixzero, hours, minutes and seconds below 10 get a leading "0"; days never do.
    static std::string secondFormat(std::int64_t second, std::string formatString = "hh:mm:ss",
                                    bool fixzero = true);
    // A moment (milliseconds since 1970-01-01 UTC) in local time: the first "yy" becomes the
    // four-digit year, "MM" the month and "dd" the day (never padded), "hh", "mm" and "ss" the
    // time of day (padded below 10 with fixZero).
    static std::string timestampFormat(double time, std::string formatString = "yy-MM-dd hh:mm:ss",
                                       bool fixZero = true);
    // <font color='c' size='s' >text</font>, with only the attributes given (the text alone when
    // neither is), then wrapped in <b></b> when bold.
    static std::string font(const std::string& text,
                            std::optional<std::string> color = std::nullopt,
                            std::optional<int> size = std::nullopt, bool bold = false);
    // A size text of the resource list in bytes: "3000", "2kb", "1.5MB", "4b", "-1"; what does
    // not read as a finite number ("inf", "nan") is 0. Results beyond the 32-bit range stop at its
    // ends.
    static std::int32_t sizeFormat(std::string_view size);
    // UTF-8 bytes of a text, without length prefix or byte-order mark.
    static std::vector<std::uint8_t> string2Bytes(std::string_view text);
    // The whole byte sequence decoded as UTF-8 (invalid sequences become U+FFFD).
    static std::string bytes2String(const std::vector<std::uint8_t>& bytes);
};

} // namespace mkit
