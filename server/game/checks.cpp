/*
 * Checks and parses short texts: coordinate pairs, UTF-8 text with a length limit, MD5 digests in
 * hex and picture URLs. The functions share no state and refuse through their return value.
 * Coordinates are accepted in one spelling only, so a pair that parseXY takes comes out of
 * formatXY as the same text.
 */
#include "game/checks.h"

#include <algorithm>
#include <cctype>

namespace server {

namespace {

// Reads s[begin, end) as a decimal number from -limit to limit and writes `out` only on success.
// There is no skipping of spaces and no plus sign.
bool parseInt(const std::string& s, size_t begin, size_t end, int limit, int& out) {
    bool neg = false;
    if (begin < end && s[begin] == '-') {
        neg = true;
        ++begin;
    }
    size_t n = end - begin;
    // At most six digits, so the sum below cannot overflow; 999999 is the largest value before the
    // limit is applied.
    if (n == 0 || n > 6)
        return false;
    // Refuses second spellings of a number, such as "007", "-0" and "-05", while a plain "0"
    // passes.
    if (s[begin] == '0' && (n > 1 || neg))
        return false;
    long v = 0;
    for (size_t i = begin; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    if (neg)
        v = -v;
    if (v < -limit || v > limit)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

bool parseXY(const std::string& text, int limit, int& x, int& y) {
    size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        return false;
    // Both halves are read into locals, so x and y keep their values when the second one fails:
    // "3,-7" sets both, "3,x" neither.
    int a = 0, b = 0;
    if (!parseInt(text, 0, comma, limit, a) || !parseInt(text, comma + 1, text.size(), limit, b))
        return false;
    x = a;
    y = b;
    return true;
}

std::string formatXY(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

bool checkText(const std::string& text, size_t maxChars, bool allowEmpty, std::string& why) {
    if (text.empty()) {
        if (!allowEmpty)
            why = "must not be empty";
        return allowEmpty;
    }
    // Counts code points, not bytes: a two-byte letter uses up one of maxChars, and so does a
    // combining mark.
    size_t chars = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        char32_t cp = 0;
        // The lead byte gives the sequence length and the top bits of the code point. A stray
        // continuation byte, 0x80 to 0xBF, matches no branch and is refused.
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            why = "is not valid UTF-8";
            return false;
        }
        // Must come before the loop below, which reads the following bytes without a bounds check
        // of its own.
        if (i + len > text.size()) {
            why = "is not valid UTF-8";
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                why = "is not valid UTF-8";
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by sequence length, this holds the smallest code point that needs it. The bytes
        // C0 80 decode to 0 in two bytes, below 0x80, and are refused as an overlong form;
        // surrogates and values above 0x10FFFF fail too.
        static constexpr char32_t minForLen[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minForLen[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            why = "is not valid UTF-8";
            return false;
        }
        // Covers tab and line breaks as well, so accepted text is a single line as far as control
        // characters go.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            why = "holds a control character";
            return false;
        }
        i += len;
        if (++chars > maxChars) {
            why = "is longer than " + std::to_string(maxChars) + " characters";
            return false;
        }
    }
    return true;
}

bool isMd5Hex(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               // Upper-case digits are refused.
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<std::string> picturePath(const std::string& url, const std::string& prefix) {
    if (prefix.empty() || url.size() > 512 || url.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::string rel = url.substr(prefix.size());
    if (rel.empty())
        return std::nullopt;
    for (char c : rel) {
        // A percent sign, a question mark or a backslash ends the check here, so the path holds no
        // escapes or query.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
              c == '/'))
            return std::nullopt;
    }
    size_t start = 0;
    // The <= lets a trailing slash produce one last empty segment, which is refused like the one
    // in "a//b". The leading-dot rule stops ".", ".." and hidden names.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        std::string seg = rel.substr(start, end - start);
        if (seg.empty() || seg[0] == '.')
            return std::nullopt;
        start = end + 1;
    }
    std::string lower = rel;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif"}) {
        std::string e = ext;
        // Only the comparison ignores case: "a/B.PNG" passes and is returned with its own
        // spelling.
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
            return rel;
    }
    return std::nullopt;
}

} // namespace server
