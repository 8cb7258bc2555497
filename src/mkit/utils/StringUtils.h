#pragma once
// Counting and trimming of texts, as the CSV reader uses them.
#include <string>
#include <string_view>
#include <vector>

namespace mkit {

struct StringUtils {
    static const std::vector<std::string> WHITESPACE_TOKENS; // space, tab
    static const std::vector<std::string> NEWLINE_TOKENS;    // line feed, carriage return

    // Non-overlapping occurrences of needle in haystack[offset, length) (to the end when length
    // is 0). An empty needle counts 0.
    static int count(std::string_view haystack, std::string_view needle, std::size_t offset = 0,
                     std::size_t length = 0);

    // Remove characters of the trim set from the start, the end or both. The trim set is every
    // character of the list's entries joined with commas; without a list it is whitespace and
    // newlines, so space, tab, line feed, carriage return and comma.
    static std::string trimLeft(std::string_view text,
                                const std::vector<std::string>* charList = nullptr);
    static std::string trimRight(std::string_view text,
                                 const std::vector<std::string>* charList = nullptr);
    static std::string trim(std::string_view text,
                            const std::vector<std::string>* charList = nullptr);

    // Every piece between occurrences of the separator (an empty separator splits nothing).
    static std::vector<std::string> split(std::string_view text, std::string_view separator);
    static std::string replaceAll(std::string text, std::string_view from, std::string_view to);
};

} // namespace mkit
