#pragma once
// Text with character formats: UTF-8 text plus format spans that cover it without gaps. Offsets
// are bytes, always on character boundaries. Lines are separated by '\n'; each line is one
// paragraph, whose alignment is that of its first character (or of its '\n' when it is empty).
#include "engine/text/TextFormat.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FormatSpan {
    std::size_t begin = 0, end = 0; // bytes, end exclusive
    TextFormat format;              // resolved
    bool operator==(const FormatSpan&) const = default;
};

class StyledText {
public:
    const std::string& text() const { return text_; }
    const std::vector<FormatSpan>& spans() const { return spans_; }
    bool empty() const { return text_.empty(); }

    void clear() {
        text_.clear();
        spans_.clear();
    }
    void append(std::string_view s, const TextFormat& f);
    // Replaces bytes [begin, end) by `s` in format `f`.
    void replace(std::size_t begin, std::size_t end, std::string_view s, const TextFormat& f);
    // Puts the members set in `over` on bytes [begin, end).
    void applyFormat(std::size_t begin, std::size_t end, const TextFormat& over);
    // Format of the character at `byte`; the last character's at the end; `fallback` when empty.
    const TextFormat& formatAt(std::size_t byte, const TextFormat& fallback) const;
    // Format a character inserted at `byte` takes: that of the character before it, else after.
    const TextFormat& formatForInsert(std::size_t byte, const TextFormat& fallback) const;
    // Alignment of the paragraph that holds `byte`.
    TextFormatAlign paragraphAlign(std::size_t byte, TextFormatAlign fallback) const;
    std::size_t paragraphStart(std::size_t byte) const;
    std::size_t paragraphEnd(std::size_t byte) const; // at its '\n' or the end

    bool operator==(const StyledText&) const = default;

private:
    void merge();
    std::string text_;
    std::vector<FormatSpan> spans_;
};

} // namespace engine
