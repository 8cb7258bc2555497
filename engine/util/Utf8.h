#pragma once
// UTF-8 helpers for the text code. Text inside the engine is UTF-8; the fields keep byte offsets
// internally and count characters (code points) in their public API.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Reads the code point at `i` and moves `i` past it. An invalid or truncated sequence yields
// U+FFFD and moves one byte, so every input makes progress.
char32_t next(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t cp);
// The same text with every invalid sequence replaced by U+FFFD.
std::string sanitize(std::string_view s);
bool valid(std::string_view s);
// Length of the unfinished sequence at the end of `s`: the first bytes of a character whose rest
// has not arrived yet (0 when `s` ends on a boundary). A stream reader holds them back.
std::size_t unfinishedTail(std::string_view s);

// For valid UTF-8 only:
std::size_t length(std::string_view s);
// Byte offset of a character index (clamped to the end).
std::size_t byteOffset(std::string_view s, std::size_t charIndex);
// Character index of a byte offset.
std::size_t charIndex(std::string_view s, std::size_t byteOffset);
// Offsets of the next and previous character boundary (clamped to 0..size).
std::size_t nextBoundary(std::string_view s, std::size_t byte);
std::size_t prevBoundary(std::string_view s, std::size_t byte);

} // namespace engine::utf8
