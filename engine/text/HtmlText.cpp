/*
 * Converts a small HTML subset to StyledText and back. In parseHtml the input is sanitized, then
 * walked from left to right: readTag recognises tags, which push or pop formats on a stack, while
 * appendText decodes the text between them into a pending run. That run has to be flushed before
 * the stack changes, because it takes its format from the top of the stack at that moment. In the
 * other direction toHtml cuts the text into paragraphs and spans, and runTags writes what differs
 * from the base format. Escaping on output uses entities that decodeEntity reads back.
 */
#include "engine/text/HtmlText.h"

#include "engine/util/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace engine {
namespace {

// A tag longer than this is not taken for a tag (keeps the scan linear on hostile input).
constexpr std::size_t MAX_TAG = 2048;
constexpr double MIN_SIZE = 1, MAX_SIZE = 256;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAlnum(char c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lowered(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = lower(c);
    return r;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Decodes the entity at s[i] == '&'. Returns its length (0 when it is not one) and its text.
std::size_t decodeEntity(std::string_view s, std::size_t i, std::string& out) {
    std::size_t semi = s.find(';', i + 1);
    // The name may have at most 11 characters, so a ';' far along in ordinary text does not make
    // an entity of a lone '&'. "&;" is refused here too, which lets name[0] be read below.
    if (semi == std::string_view::npos || semi - i > 12 || semi == i + 1)
        return 0;
    std::string_view name = s.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    if (name[0] == '#') {
        std::string_view digits = name.substr(1);
        int radix = 10;
        if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
            radix = 16;
            digits.remove_prefix(1);
        }
        if (digits.empty())
            return 0;
        std::uint32_t v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, radix);
        // The digits must fill the whole name: "&#12a;" stops at the 'a' and stays text, and so
        // does a number that overflows 32 bits.
        if (ec != std::errc() || p != digits.data() + digits.size())
            return 0;
        // Zero, surrogates and values past the end of Unicode have no valid UTF-8 form, so such a
        // reference stays in the text as written.
        if (v == 0 || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff))
            return 0;
        cp = v;
    } else {
        // Names match in any letter case, so "&LT;" decodes like "&lt;".
        std::string n = lowered(name);
        if (n == "lt")
            cp = '<';
        else if (n == "gt")
            cp = '>';
        else if (n == "amp")
            cp = '&';
        else if (n == "quot")
            cp = '"';
        else if (n == "apos")
            cp = '\'';
        else if (n == "nbsp")
            cp = 0xa0;
        else
            return 0;
    }
    // Control characters by reference are dropped like literal ones; line ends stay line ends.
    if (cp == '\r')
        cp = '\n';
    // The full length is returned although nothing was appended, so the caller steps over the
    // reference. Returning 0 would make it show as text.
    if ((cp < 0x20 && cp != '\n' && cp != '\t') || cp == 0x7f)
        return semi - i + 1;
    utf8::append(out, cp);
    return semi - i + 1;
}

// Text of the markup as shown: entities decoded, line ends made '\n', control characters dropped.
void appendText(std::string_view s, std::string& out) {
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '&') {
            std::size_t n = decodeEntity(s, i, out);
            // With 0 the '&' falls through to the end of the loop and is copied like an ordinary
            // character.
            if (n) {
                i += n;
                continue;
            }
        }
        if (c == '\r') {
            out += '\n';
            // A "\r\n" pair counts as one line end, so "a\r\nb" becomes "a\nb". The pair cannot be
            // split between two calls from parseHtml, since the pieces it passes are cut at '<'.
            i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
}

struct Attribute {
    std::string name, value;
};

struct Tag {
    std::string name;
    bool closing = false;
    std::vector<Attribute> attributes;
    // Set when readTag succeeds; parseHtml moves on by this amount.
    std::size_t length = 0; // bytes from '<' to '>' inclusive
};

// Reads a tag at s[i] == '<'. False when what follows is no tag.
bool readTag(std::string_view s, std::size_t i, Tag& tag) {
    // All scanning below stops at this bound, so a tag whose '>' lies beyond it fails and its '<'
    // becomes text.
    std::size_t j = i + 1, end = std::min(s.size(), i + MAX_TAG);
    if (j < end && s[j] == '/') {
        tag.closing = true;
        ++j;
    }
    // A letter has to follow directly, which keeps "a < b", "<3" and "</ b>" as text.
    if (j >= end || !isAlpha(s[j]))
        return false;
    std::size_t nameStart = j;
    while (j < end && isAlnum(s[j]))
        ++j;
    tag.name = lowered(s.substr(nameStart, j - nameStart));
    while (j < end) {
        char c = s[j];
        if (c == '>') {
            tag.length = j - i + 1;
            return true;
        }
        // Skipping '/' here makes "<br/>" and "<br />" read the same as "<br>".
        if (isSpace(c) || c == '/') {
            ++j;
            continue;
        }
        if (c == '<')
            return false; // "a<b c<d>": the first '<' is text
        std::size_t an = j;
        while (j < end && !isSpace(s[j]) && s[j] != '=' && s[j] != '>' && s[j] != '/' &&
               s[j] != '<')
            ++j;
        // At this point only '=' can leave the name empty, as in "<font ='x'>". Giving up also
        // prevents the loop from standing still on that character.
        if (j == an)
            return false;
        Attribute a{lowered(s.substr(an, j - an)), {}};
        while (j < end && isSpace(s[j]))
            ++j;
        if (j < end && s[j] == '=') {
            ++j;
            while (j < end && isSpace(s[j]))
                ++j;
            // Inside quotes '>' and '<' belong to the value, so the search looks for nothing but
            // the matching quote. If it is missing, the whole construct is text.
            if (j < end && (s[j] == '\'' || s[j] == '"')) {
                char q = s[j++];
                std::size_t vs = j;
                while (j < end && s[j] != q)
                    ++j;
                if (j >= end)
                    return false;
                appendText(s.substr(vs, j - vs), a.value);
                ++j;
            } else {
                std::size_t vs = j;
                // A bare value ends at white space or '>'. A '/' is part of it, so "size=12/>"
                // gives the value "12/".
                while (j < end && !isSpace(s[j]) && s[j] != '>')
                    ++j;
                appendText(s.substr(vs, j - vs), a.value);
            }
        }
        tag.attributes.push_back(std::move(a));
    }
    return false;
}

// Finds an attribute by its lower-case name; the first of several with the same name wins. The
// pointer leads into the tag and is good as long as the tag lives and its attributes are
// unchanged.
const std::string* attr(const Tag& t, const char* name) {
    for (auto& a : t.attributes)
        if (a.name == name)
            return &a.value;
    return nullptr;
}

// Reads a size, absolute or relative to `current`: with 12 in force, "+2" gives 14, "-20" gives -8
// and is raised to 1, and "300" is lowered to 256. When there are no digits or the number
// overflows, `out` is left alone and the result is false.
bool parseSize(std::string_view v, double current, double& out) {
    v = trim(v);
    if (v.empty())
        return false;
    int sign = 0;
    if (v[0] == '+' || v[0] == '-') {
        sign = v[0] == '+' ? 1 : -1;
        v.remove_prefix(1);
    }
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p == v.data())
        return false;
    // A fraction after the digits ("12.5", "12px") is ignored, as browsers do.
    double size = sign ? current + sign * n : n;
    out = std::clamp(size, MIN_SIZE, MAX_SIZE);
    return true;
}

// An element that is still open. Its format already includes what the elements around it set, so
// closing it needs no undoing: the entry below has the earlier format.
struct Open {
    std::string name;
    TextFormat format; // the format inside this element
};

} // namespace

bool parseHtmlColor(std::string_view s, std::uint32_t& rgb) {
    s = trim(s);
    std::string_view hex;
    if (!s.empty() && s[0] == '#')
        hex = s.substr(1);
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        hex = s.substr(2);
    else
        return false;
    // Both prefixes take both lengths, so "0xf80" is accepted as well as "#f80".
    if (hex.size() != 6 && hex.size() != 3)
        return false;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    // One character that is not a hex digit refuses the colour, and `rgb` keeps its old value.
    if (ec != std::errc() || p != hex.data() + hex.size())
        return false;
    // Each digit is doubled: "#f80" is read as 0xf80, whose parts become 0xff0000, 0x8800 and 0,
    // together 0xff8800.
    if (hex.size() == 3)
        v = ((v & 0xf00) << 12 | (v & 0xf00) << 8) | ((v & 0x0f0) << 8 | (v & 0x0f0) << 4) |
            ((v & 0x00f) << 4 | (v & 0x00f));
    rgb = v;
    return true;
}

StyledText parseHtml(std::string_view input, const TextFormat& base, std::uint32_t features) {
    std::string clean = utf8::sanitize(input);
    // A view into `clean`, which therefore has to stay unchanged until parsing ends.
    std::string_view s = clean;
    StyledText out;
    std::vector<Open> stack;
    // The format for text at this point. The reference may lead into the stack, so it must not be
    // held across a push or an erase.
    auto current = [&]() -> const TextFormat& {
        return stack.empty() ? base : stack.back().format;
    };
    // A paragraph ended: the next text starts a new one. Its '\n' keeps the closed paragraph's
    // format, so that an empty paragraph keeps its alignment.
    bool pendingBreak = false;
    TextFormat pendingFormat;
    std::string run;
    // Writes the gathered text, preceded by the line end a closed paragraph still owes. Since that
    // line end waits for text, "<p>a</p>b" gives "a\nb" while "<p>a</p>" alone gets no empty
    // paragraph after it.
    auto flush = [&] {
        if (run.empty())
            return;
        if (pendingBreak) {
            out.append("\n", pendingFormat);
            pendingBreak = false;
        }
        out.append(run, current());
        run.clear();
    };

    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            // A comment is stepped over without a flush, so the text on both sides stays in one
            // run. Without a "-->" the '<' goes on to readTag, which refuses the '!', and it ends
            // up as text.
            if (s.compare(i, 4, "<!--") == 0) {
                std::size_t close = s.find("-->", i + 4);
                if (close != std::string_view::npos) {
                    i = close + 3;
                    continue;
                }
            }
            Tag tag;
            if (readTag(s, i, tag)) {
                i += tag.length;
                const std::string& n = tag.name;
                bool known = (n == "font" && (features & (HTML_COLOR | HTML_SIZE | HTML_FACE))) ||
                             (n == "b" && (features & HTML_BOLD)) ||
                             (n == "i" && (features & HTML_ITALIC)) ||
                             (n == "u" && (features & HTML_UNDERLINE)) ||
                             (n == "br" && (features & HTML_BREAK)) ||
                             (n == "p" && (features & HTML_PARAGRAPH));
                // A tag that is unknown or switched off by `features` leaves run and stack
                // untouched, so the text inside it continues in the surrounding format.
                if (!known)
                    continue;
                if (n == "br") {
                    if (!tag.closing) {
                        // If there was text, the flush has already written the owed line end.
                        // Otherwise it is written here before the break's own one: "<p>a</p><br>b"
                        // gives "a\n\nb".
                        flush();
                        if (pendingBreak)
                            out.append("\n", pendingFormat);
                        pendingBreak = false;
                        out.append("\n", current());
                    }
                    continue;
                }
                // The text so far belongs to the format before this tag, so it is written before
                // the stack changes.
                flush();
                if (tag.closing) {
                    // Searches from the innermost element outwards, so nested tags of one name
                    // close in the right order.
                    auto it = std::find_if(stack.rbegin(), stack.rend(),
                                           [&](const Open& o) { return o.name == n; });
                    if (it == stack.rend())
                        continue; // a stray closing tag
                    if (n == "p") {
                        pendingBreak = true;
                        // Copied before the erase below, which destroys the entry `it` refers to.
                        pendingFormat = it->format;
                    }
                    // Elements opened inside the closed one go with it: after "<b><i>x</b>y" the
                    // 'y' is neither bold nor italic.
                    stack.erase(std::next(it).base(), stack.end());
                    continue;
                }
                // Starts from a copy of the surrounding format, so whatever this tag does not set
                // is inherited.
                TextFormat f = current();
                if (n == "font") {
                    std::uint32_t rgb;
                    const std::string* v;
                    if ((features & HTML_COLOR) && (v = attr(tag, "color")) &&
                        parseHtmlColor(*v, rgb))
                        f.color = rgb;
                    double size;
                    // A relative size counts from the surrounding element, so two nested "+2" tags
                    // over 12 give 16.
                    if ((features & HTML_SIZE) && (v = attr(tag, "size")) &&
                        parseSize(*v, f.size.value_or(12), size))
                        f.size = size;
                    if ((features & HTML_FACE) && (v = attr(tag, "face"))) {
                        std::string_view face = trim(*v);
                        // An empty or overlong face name is ignored and the inherited font stays.
                        if (!face.empty() && face.size() <= 200)
                            f.font = std::string(face);
                    }
                } else if (n == "b") {
                    f.bold = true;
                } else if (n == "i") {
                    f.italic = true;
                } else if (n == "u") {
                    f.underline = true;
                } else if (n == "p") {
                    // A paragraph starts on a line of its own.
                    if (pendingBreak)
                        out.append("\n", pendingFormat);
                    else if (!out.empty() && out.text().back() != '\n')
                        out.append("\n", current());
                    pendingBreak = false;
                    // Alignment starts again from the base instead of from an enclosing paragraph.
                    // A missing or unknown align value leaves it so.
                    f.align = base.align;
                    if (const std::string* v = attr(tag, "align")) {
                        std::string a = lowered(trim(*v));
                        if (a == "center")
                            f.align = TextFormatAlign::Center;
                        else if (a == "right")
                            f.align = TextFormatAlign::Right;
                        else if (a == "left")
                            f.align = TextFormatAlign::Left;
                    }
                }
                // Pushed even when no attribute took effect, so that the matching closing tag
                // finds its own element and not an outer one of the same name.
                stack.push_back({n, std::move(f)});
                continue;
            }
        }
        // Plain text up to the next '<' (a '<' that opened no tag is text itself).
        std::size_t next = s.find('<', i + 1);
        if (next == std::string_view::npos)
            next = s.size();
        // Added to the run without a flush, so text around a literal '<' such as "a<3" is written
        // as one piece.
        appendText(s.substr(i, next - i), run);
        i = next;
    }
    // Writes the last text. A paragraph end still pending after this is dropped.
    flush();
    return out;
}

// Replaces the characters that parseHtml would take for markup. Quotes matter only inside
// attribute values, so in plain text they stay readable.
std::string escapeHtml(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\'':
            out += attribute ? "&apos;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {
// Sizes are whole pixels in markup.
std::string formatNumber(double v) {
    // Rounds to the nearest whole number, halves away from zero: 12.4 is written as "12" and 12.5
    // as "13".
    return std::to_string(static_cast<long>(std::lround(v)));
}

// The tags that open and close a run of format `f`.
std::pair<std::string, std::string> runTags(const TextFormat& f, const TextFormat& base) {
    std::string out;
    std::string font;
    // Members that are unset or equal to the base are left out, since parsing with the same base
    // supplies them again.
    if (f.font && f.font != base.font)
        font += " face='" + escapeHtml(*f.font, true) + "'";
    if (f.size && f.size != base.size)
        font += " size='" + formatNumber(*f.size) + "'";
    if (f.color && f.color != base.color) {
        char buf[16];
        // The mask keeps the output at six digits, the length parseHtmlColor expects after '#'.
        std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(*f.color & 0xffffff));
        font += " color='" + std::string(buf) + "'";
    }
    std::string close;
    if (!font.empty()) {
        out += "<font" + font + ">";
        close = "</font>";
    }
    // Written only when the run is bold and the base is not, because the tag can switch bold on
    // but not off. Each closing tag goes in front of the earlier ones, so "<font ...><b>" is
    // closed by "</b></font>".
    if (f.bold.value_or(false) && !base.bold.value_or(false)) {
        out += "<b>";
        close = "</b>" + close;
    }
    if (f.italic.value_or(false) && !base.italic.value_or(false)) {
        out += "<i>";
        close = "</i>" + close;
    }
    if (f.underline.value_or(false) && !base.underline.value_or(false)) {
        out += "<u>";
        close = "</u>" + close;
    }
    return {out, close};
}
} // namespace

std::string toHtml(const StyledText& st, const TextFormat& base) {
    const std::string& t = st.text();
    TextFormatAlign baseAlign = base.align.value_or(TextFormatAlign::Left);
    // Paragraphs as [start, end) pairs.
    std::vector<std::pair<std::size_t, std::size_t>> paras;
    // The pair is stored before the end test, so even an empty text yields one paragraph. The line
    // end itself lies between two pairs and belongs to neither.
    for (std::size_t pos = 0;;) {
        std::size_t end = st.paragraphEnd(pos);
        paras.emplace_back(pos, end);
        if (end >= t.size())
            break;
        pos = end + 1;
    }
    // All paragraphs in the field's alignment: lines joined by <br/>. Otherwise every paragraph
    // is written as <p align>, which keeps empty paragraphs and their alignment.
    bool wrap = false;
    // One paragraph with another alignment is enough to write them all as <p>, so the two forms
    // are not mixed in one result.
    for (auto& [b, e] : paras)
        if (st.paragraphAlign(b, baseAlign) != baseAlign)
            wrap = true;
    std::string out;
    out.reserve(t.size() * 2);
    bool first = true;
    for (auto& [pos, end] : paras) {
        if (!wrap && !first)
            out += "<br/>";
        first = false;
        if (wrap)
            out += std::string("<p align='") + alignName(st.paragraphAlign(pos, baseAlign)) + "'>";
        // Neighbouring spans that differ only in what markup does not carry (the alignment of
        // characters inside a paragraph) are written as one run.
        std::pair<std::string, std::string> open;
        bool inRun = false;
        for (const FormatSpan& sp : st.spans()) {
            // The part of the span inside this paragraph. A span that crosses a line end is
            // written in pieces, with its tags closed and opened again for each paragraph.
            std::size_t b = std::max(sp.begin, pos), e = std::min(sp.end, end);
            if (b >= e)
                continue;
            auto tags = runTags(sp.format, base);
            // Compares the tags and not the formats, so spans that would be written alike share
            // one pair of tags.
            if (!inRun || tags != open) {
                if (inRun)
                    out += open.second;
                out += tags.first;
                open = std::move(tags);
                inRun = true;
            }
            out += escapeHtml(std::string_view(t).substr(b, e - b));
        }
        // The run is closed before </p> or the next <br/>, which keeps the tags properly nested.
        if (inRun)
            out += open.second;
        if (wrap)
            out += "</p>";
    }
    return out;
}

} // namespace engine
