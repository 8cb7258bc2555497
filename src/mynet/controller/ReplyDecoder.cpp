/*
 * Turns raw reply bytes into a JSON object plus a trace text, working on plain strings with no
 * state kept between calls. decodeReply runs decodeInsideStrings first, measures the nesting, then
 * parses; only when that parse fails does it run percentDecode over the whole text and try again.
 * Both passes share unitAt and hexAt for escapes and copyChar for other characters, so invalid
 * input bytes become U+FFFD before a string value is built or written out.
 */
#include "mynet/controller/ReplyDecoder.h"

#include "engine/util/Utf8.h"

namespace mynet {
namespace {

// Accepts both letter cases; -1 is the failure mark that hexAt passes on.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of `n` hex digits at text[i], or -1.
long hexAt(std::string_view text, std::size_t i, std::size_t n) {
    // An escape cut off by the end of the text counts as no escape, so callers keep its
    // characters.
    if (i + n > text.size())
        return -1;
    long v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        int h = hexValue(text[i + k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t utf8At(std::string_view text, std::size_t i) {
    // Bytes are read as unsigned, since a plain char may be negative and would break the
    // comparison with 0x80. The caller must pass i < text.size(), because b(0) is read before the
    // length check.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    char32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by n. It refuses overlong forms: C0 80
    // yields 0, below 0x80.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Copies text[i...] (one UTF-8 character or an invalid byte as U+FFFD); returns the next index.
std::size_t copyChar(std::string& out, std::string_view text, std::size_t i) {
    std::size_t n = utf8At(text, i);
    if (n == 0) {
        out += "\xEF\xBF\xBD";
        // Skips a single byte, so a valid character right after a bad one is still read.
        return i + 1;
    }
    out.append(text.substr(i, n));
    return i + n;
}

// Reads a code unit escape at text[i] ("%uXXXX", or "\uXXXX" when `json`) and joins a following
// low surrogate. Returns the code point and the length read, or {0, 0}.
std::pair<char32_t, std::size_t> unitAt(std::string_view text, std::size_t i, bool json) {
    auto unit = [&](std::size_t at) -> long {
        if (at + 1 >= text.size())
            return -1;
        bool percent = text[at] == '%' && text[at + 1] == 'u';
        bool slash = json && text[at] == '\\' && text[at + 1] == 'u';
        return percent || slash ? hexAt(text, at + 2, 4) : -1;
    };
    long u = unit(i);
    if (u < 0)
        return {0, 0};
    if (u >= 0xD800 && u <= 0xDBFF) {
        // Both escape forms are six characters long, so the low half starts at i + 6. For
        // "%uD83D%uDE00" the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, with length 12.
        long lo = unit(i + 6);
        if (lo >= 0xDC00 && lo <= 0xDFFF)
            return {static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)), 12};
        // Consumes the lone high half only; whatever follows is read on its own.
        return {0xFFFD, 6};
    }
    if (u >= 0xDC00 && u <= 0xDFFF)
        return {0xFFFD, 6};
    return {static_cast<char32_t>(u), 6};
}

// A JSON escape for a code point (keeps the structure of the text whatever the character).
void appendJsonEscaped(std::string& out, char32_t cp) {
    if (cp == '"' || cp == '\\' || cp < 0x20) {
        static const char* hex = "0123456789abcdef";
        out += "\\u00";
        out += hex[(cp >> 4) & 15];
        out += hex[cp & 15];
    } else {
        engine::utf8::append(out, cp);
    }
}

// Rewrites the percent escapes inside the string tokens of a JSON text as characters of those
// strings; JSON escapes are left for the parser. Outside strings nothing changes.
std::string decodeInsideStrings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (!inString) {
            if (c == '"')
                inString = true;
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            out += c;
            ++i;
        } else if (c == '\\' && i + 1 < text.size()) {
            // A JSON escape: "\uXXXX" joins with a following "%uXXXX" low surrogate too.
            if (text[i + 1] == 'u') {
                // A lone surrogate comes back as U+FFFD, where the parser would reject the entire
                // reply.
                auto [cp, len] = unitAt(text, i, true);
                if (len) {
                    appendJsonEscaped(out, cp);
                    i += len;
                    continue;
                }
            }
            // Copying both characters together keeps an escaped quote from ending the string, and
            // an escaped backslash from pairing with what follows it.
            out.append(text.substr(i, 2));
            i += 2;
        } else if (c == '%') {
            auto [cp, len] = unitAt(text, i, true);
            if (len) {
                appendJsonEscaped(out, cp);
                i += len;
            } else if (long v = hexAt(text, i + 1, 2); v >= 0) {
                appendJsonEscaped(out, static_cast<char32_t>(v));
                i += 3;
            } else {
                out += c;
                ++i;
            }
        } else {
            i = copyChar(out, text, i);
        }
    }
    return out;
}

// With exceptions switched off, bad JSON gives a discarded value, which the caller must test for.
nlohmann::json parseOrDiscard(const std::string& text) {
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%') {
            auto [cp, len] = unitAt(text, i, false);
            if (len) {
                engine::utf8::append(out, cp);
                i += len;
                continue;
            }
            if (long v = hexAt(text, i + 1, 2); v >= 0) {
                // The value is a code point, not a byte: "%E9" appends U+00E9 as two UTF-8 bytes.
                engine::utf8::append(out, static_cast<char32_t>(v));
                i += 3;
                continue;
            }
            out += '%';
            ++i;
            continue;
        }
        i = copyChar(out, text, i);
    }
    return out;
}

DecodedReply decodeReply(std::string_view reply) {
    auto asObject = [](nlohmann::json v, std::string text) {
        if (v.is_object())
            return DecodedReply{std::move(v), std::move(text)};
        nlohmann::json o = nlohmann::json::object();
        o["s"] = text;
        return DecodedReply{std::move(o), std::move(text)};
    };
    auto refused = [](std::string text) {
        return DecodedReply{nlohmann::json::object(), std::move(text), true};
    };
    std::string inside = decodeInsideStrings(reply);
    // Must come before the parse, so that deep nesting never becomes a value.
    if (mkit::JsonDepth::ofText(inside) > mkit::JsonDepth::LIMIT)
        return refused(percentDecode(reply));
    nlohmann::json v = parseOrDiscard(inside);
    if (!v.is_discarded()) {
        std::string text = v.is_object() ? v.dump() : percentDecode(reply);
        return asObject(std::move(v), std::move(text));
    }
    // Reached by, for example, "%7B%22a%22%3A1%7D": without a raw quote the first pass changes
    // nothing and the parse fails, but decoded it reads {"a":1}.
    std::string decoded = percentDecode(reply);
    // Measured again, because brackets written as "%5B" or "%7B" outside strings only appear after
    // this decoding.
    if (mkit::JsonDepth::ofText(decoded) > mkit::JsonDepth::LIMIT)
        return refused(std::move(decoded));
    v = parseOrDiscard(decoded);
    if (!v.is_discarded())
        return asObject(std::move(v), decoded);
    // Plain text ends here, and so does an empty reply, which is not valid JSON.
    nlohmann::json o = nlohmann::json::object();
    o["s"] = decoded;
    return DecodedReply{std::move(o), std::move(decoded)};
}

} // namespace mynet
