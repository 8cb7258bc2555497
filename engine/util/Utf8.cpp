/*
 * Decodes, checks, repairs and measures UTF-8 text, keeping no state between calls. next() is the
 * strict decoder that valid() and sanitize() step with, and append() writes back what sanitize()
 * reads. The counting and boundary functions do not decode: they only tell continuation bytes
 * (10xxxxxx) from others, which is why they need valid text.
 */
#include "engine/util/Utf8.h"

namespace engine::utf8 {

// `i` must be less than the size, as the first byte is read unchecked. E2 82 AC starts with cp =
// 2, goes to 0x82 and ends as 0x20AC, with `i` moved by 3.
char32_t next(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra;
    // `min` is the smallest code point that needs this length. It rejects overlong forms such as
    // C0 80, which would decode to 0.
    char32_t cp, min;
    if ((c & 0xe0) == 0xc0) {
        extra = 1, cp = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2, cp = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xc0) != 0x80) {
            // Only the first byte is given up, so E2 41 yields U+FFFD and then 'A'.
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        ++i;
        return 0xfffd;
    }
    i += extra + 1;
    return cp;
}

void append(std::string& out, char32_t cp) {
    // Surrogates and values past the Unicode range have no UTF-8 form.
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        cp = 0xfffd;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t cp = next(s, i);
        // A real U+FFFD is three bytes; an invalid byte yields it after one.
        if (cp == 0xfffd && i - at != 3)
            return false;
    }
    return true;
}

std::string sanitize(std::string_view s) {
    if (valid(s))
        return std::string(s);
    std::string out;
    // The result may grow, as one bad byte becomes the three of U+FFFD.
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();)
        append(out, next(s, i));
    return out;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80)
            ++n;
    return n;
}

std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    std::size_t i = 0;
    while (i < s.size() && charIndex > 0) {
        i = nextBoundary(s, i);
        --charIndex;
    }
    return i;
}

std::size_t charIndex(std::string_view s, std::size_t byteOffset) {
    if (byteOffset > s.size())
        byteOffset = s.size();
    // An offset inside a character counts that character too, since its first byte is in the
    // prefix.
    return length(s.substr(0, byteOffset));
}

std::size_t nextBoundary(std::string_view s, std::size_t byte) {
    if (byte >= s.size())
        return s.size();
    ++byte;
    while (byte < s.size() && (static_cast<unsigned char>(s[byte]) & 0xc0) == 0x80)
        ++byte;
    return byte;
}

std::size_t prevBoundary(std::string_view s, std::size_t byte) {
    if (byte > s.size())
        byte = s.size();
    if (byte == 0)
        return 0;
    --byte;
    while (byte > 0 && (static_cast<unsigned char>(s[byte]) & 0xc0) == 0x80)
        --byte;
    return byte;
}

// Looks back for the last character's first byte and compares the length it announces with the
// bytes present. A tail of E2 82 needs 3 and has 2, so 2 is returned. Three continuation bytes in
// a row give 0, as no longer sequence could still be waiting.
std::size_t unfinishedTail(std::string_view s) {
    const std::size_t n = s.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(s[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: look further back
        const std::size_t need = (c & 0xE0) == 0xC0   ? 2
                                 : (c & 0xF0) == 0xE0 ? 3
                                 : (c & 0xF8) == 0xF0 ? 4
                                                      : 1;
        return need > back ? back : 0;
    }
    return 0;
}

} // namespace engine::utf8
