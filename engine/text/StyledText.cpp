/*
 * Keeps a UTF-8 string and a sorted list of format spans in step while text is added, replaced or
 * reformatted. Edits build a new span list from the old one, swap it in and let merge() tidy it,
 * so the spans go on covering the text without gaps. The lookups rely on that order and coverage
 * to find formats and paragraphs.
 */
#include "engine/text/StyledText.h"

#include <algorithm>

namespace engine {

void StyledText::append(std::string_view s, const TextFormat& f) {
    if (s.empty())
        return;
    std::size_t at = text_.size();
    text_.append(s);
    if (!spans_.empty() && spans_.back().format == f)
        spans_.back().end = text_.size();
    else
        spans_.push_back({at, text_.size(), f});
}

void StyledText::replace(std::size_t begin, std::size_t end, std::string_view s,
                         const TextFormat& f) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    std::size_t removed = end - begin;
    std::vector<FormatSpan> out;
    out.reserve(spans_.size() + 2);
    // Starts true for a pure deletion, so no empty span is made.
    bool inserted = s.empty();
    auto insertNew = [&] {
        if (!inserted)
            out.push_back({begin, begin + s.size(), f});
        inserted = true;
    };
    for (const FormatSpan& sp : spans_) {
        if (sp.end <= begin) {
            out.push_back(sp);
            continue;
        }
        if (sp.begin < begin)
            out.push_back({sp.begin, begin, sp.format});
        // This span has a part behind the removed bytes, so the new text goes in before it.
        // Replacing [2,4) of a span [0,6) by three bytes gives [0,2), the new [2,5) and the tail
        // [5,7).
        if (sp.begin >= end || sp.end > end) {
            insertNew();
            std::size_t from = std::max(sp.begin, end);
            if (sp.end > from)
                out.push_back({from - removed + s.size(), sp.end - removed + s.size(), sp.format});
        }
    }
    // Adds the new span when nothing followed the removed bytes, as at the end of the text.
    insertNew();
    text_.replace(begin, removed, s);
    // f may refer to a format inside spans_ (appendText passes one), so it must be copied into out
    // before this assignment.
    spans_ = std::move(out);
    merge();
}

// Cuts each overlapping span into up to three pieces and merges over into the middle one. Offsets
// past the text are clamped and an empty range does nothing.
void StyledText::applyFormat(std::size_t begin, std::size_t end, const TextFormat& over) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    if (begin == end)
        return;
    std::vector<FormatSpan> out;
    out.reserve(spans_.size() + 2);
    for (const FormatSpan& sp : spans_) {
        if (sp.end <= begin || sp.begin >= end) {
            out.push_back(sp);
            continue;
        }
        if (sp.begin < begin)
            out.push_back({sp.begin, begin, sp.format});
        TextFormat f = sp.format;
        f.merge(over);
        out.push_back({std::max(sp.begin, begin), std::min(sp.end, end), f});
        if (sp.end > end)
            out.push_back({end, sp.end, sp.format});
    }
    spans_ = std::move(out);
    merge();
}

// Drops empty spans and joins touching ones of equal format, so neighbouring spans differ in
// format.
void StyledText::merge() {
    std::vector<FormatSpan> out;
    out.reserve(spans_.size());
    for (auto& sp : spans_) {
        if (sp.begin >= sp.end)
            continue;
        if (!out.empty() && out.back().format == sp.format && out.back().end == sp.begin)
            out.back().end = sp.end;
        else
            out.push_back(std::move(sp));
    }
    spans_ = std::move(out);
}

const TextFormat& StyledText::formatAt(std::size_t byte, const TextFormat& fallback) const {
    if (spans_.empty())
        return fallback;
    // Finds the first span that ends after byte: with [0,3) and [3,7), byte 3 gives the second.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), byte,
                               [](std::size_t b, const FormatSpan& s) { return b < s.end; });
    if (it == spans_.end())
        return spans_.back().format;
    return it->format;
}

const TextFormat& StyledText::formatForInsert(std::size_t byte, const TextFormat& fallback) const {
    if (spans_.empty())
        return fallback;
    if (byte == 0)
        return spans_.front().format;
    return formatAt(byte - 1, fallback);
}

std::size_t StyledText::paragraphStart(std::size_t byte) const {
    byte = std::min(byte, text_.size());
    // Searching from byte - 1 leaves a '\n' in the paragraph it ends: in "ab\ncd" byte 2 gives 0
    // and byte 3 gives 3.
    std::size_t nl = byte == 0 ? std::string::npos : text_.rfind('\n', byte - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t StyledText::paragraphEnd(std::size_t byte) const {
    std::size_t nl = text_.find('\n', std::min(byte, text_.size()));
    return nl == std::string::npos ? text_.size() : nl;
}

TextFormatAlign StyledText::paragraphAlign(std::size_t byte, TextFormatAlign fallback) const {
    if (spans_.empty())
        return fallback;
    std::size_t start = paragraphStart(byte);
    if (start >= text_.size())
        return fallback; // an empty last paragraph
    return formatAt(start, {}).align.value_or(fallback);
}

} // namespace engine
