/*
 * Counts, trims, splits and replaces by plain byte searches. The trim functions turn their list
 * into one set of characters and look for the first or last byte outside it; the others walk from
 * match to match and continue behind each one, so matches never overlap.
 */
#include "mkit/utils/StringUtils.h"

namespace mkit {

const std::vector<std::string> StringUtils::WHITESPACE_TOKENS = {" ", "\t"};
const std::vector<std::string> StringUtils::NEWLINE_TOKENS = {"\n", "\r"};

namespace {
// The trim set as a text of characters (bytes: every trim character of the game is ASCII).
std::string trimSet(const std::vector<std::string>* list) {
    // Declared outside the branch because list may point to it until the join is done.
    std::vector<std::string> def;
    if (!list) {
        def = StringUtils::WHITESPACE_TOKENS;
        def.insert(def.end(), StringUtils::NEWLINE_TOKENS.begin(),
                   StringUtils::NEWLINE_TOKENS.end());
        list = &def;
    }
    std::string joined;
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Commas go only between entries, so a list with one entry does not add the comma to the
        // set, while "a" and "b" give the set "a,b".
        if (i)
            joined += ',';
        joined += (*list)[i];
    }
    return joined;
}
} // namespace

int StringUtils::count(std::string_view h, std::string_view needle, std::size_t offset,
                       std::size_t length) {
    if (needle.empty() || offset >= h.size())
        return 0;
    // length is an end position in the whole text, not a number of characters: in "a,b,c,d" with
    // offset 2 and length 4 only "b," is searched, giving one comma.
    std::size_t end = length == 0 ? h.size() : std::min(length, h.size());
    if (end <= offset)
        return 0;
    std::string_view part = h.substr(offset, end - offset);
    int n = 0;
    // Steps over the whole needle, so "aaaa" holds "aa" twice, not three times.
    for (std::size_t pos = part.find(needle); pos != std::string_view::npos;
         pos = part.find(needle, pos + needle.size()))
        ++n;
    return n;
}

std::string StringUtils::trimLeft(std::string_view text, const std::vector<std::string>* list) {
    std::string set = trimSet(list);
    std::size_t i = text.find_first_not_of(set);
    // No character outside the set means that everything is trimmed away.
    return i == std::string_view::npos ? std::string() : std::string(text.substr(i));
}

std::string StringUtils::trimRight(std::string_view text, const std::vector<std::string>* list) {
    std::string set = trimSet(list);
    std::size_t i = text.find_last_not_of(set);
    // i is the index of the last kept character, so i + 1 is the length: "ab " gives i = 1 and
    // keeps two.
    return i == std::string_view::npos ? std::string() : std::string(text.substr(0, i + 1));
}

std::string StringUtils::trim(std::string_view text, const std::vector<std::string>* list) {
    return trimRight(trimLeft(text, list), list);
}

std::vector<std::string> StringUtils::split(std::string_view text, std::string_view sep) {
    std::vector<std::string> out;
    if (sep.empty()) {
        out.emplace_back(text);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            // The rest is added even when empty: "a,,b," gives "a", "", "b", "", and an empty text
            // gives one empty piece.
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + sep.size();
    }
}

std::string StringUtils::replaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty search text would match at every position, so the loop below would not end.
    if (from.empty())
        return text;
    // The search resumes behind the inserted text, so a replacement may contain the text it
    // replaces: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t p = text.find(from); p != std::string::npos;
         p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

} // namespace mkit
