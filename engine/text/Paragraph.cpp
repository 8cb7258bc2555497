// A paragraph shaped, broken into lines and aligned (see Paragraph.h).
#include "engine/text/Paragraph.h"

#include "engine/text/FontContext.h"
#include "engine/util/Utf8.h"

#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Han characters only, without kana or Hangul. breakLines uses this to decide whether a lone last
// character is to be given company.
bool isIdeograph(char32_t c) {
    return (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf) ||
           (c >= 0x20000 && c <= 0x2ffff) || (c >= 0xf900 && c <= 0xfaff);
}

// White space (the space separators and the tab): it may hang past the end of a wrapped line.
bool isWhite(char32_t c) {
    // The no-break spaces are included, because this is about room at a line's end and not about
    // where a line may break. The zero-width space 0x200b is outside the range.
    return c == 0x20 || c == 0x09 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
           c == 0x202f || c == 0x205f || c == 0x3000;
}

// Extents are kept in 1/1024 pixel, as the desktop measured them before.
double units(double px) {
    // Rounds to the nearest step: 0.3 becomes 307/1024, about 0.2998.
    return std::floor(px * 1024 + 0.5) / 1024;
}

// Characters such as spaces, digits and punctuation have no script of their own; layout gives them
// the script of their neighbours so that they do not split an item.
bool weakScript(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

void setRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                         (rgb & 0xff) / 255.0);
}

// Sets face, size and slant for one run. Cairo's y axis points down, so the negative shear moves
// the parts above the baseline to the right.
void setFont(cairo_t* cr, const FontContext& fonts, const Paragraph::Run& r) {
    cairo_set_font_face(cr, r.face->cairoFace(r.synthBold));
    cairo_matrix_t m;
    // A synthetic italic leans the upright glyphs by a fifth of their height.
    cairo_matrix_init(&m, r.size, 0, r.synthItalic ? -0.2 * r.size : 0, r.size, 0, 0);
    cairo_set_font_matrix(cr, &m);
    cairo_set_font_options(cr, fonts.drawOptions());
}

// One shaped glyph, before the lines are known.
struct Shaped {
    hb_codepoint_t index = 0;
    std::size_t ch = 0; // the character of its cluster
    double advance = 0, xOffset = 0, yOffset = 0;
    std::uint32_t item = 0;
};
} // namespace

// Builds everything the other methods read, in stages that depend on each other: characters with
// formats, items of one face and script, shaped glyphs, advances per character, line breaks, line
// positions, and finally drawable runs. Earlier results are cleared first, so an object can be
// laid out again. If no font is found it returns early with no lines and no runs.
void Paragraph::layout(FontContext& fonts, const Input& in) {
    chars_.clear();
    lines_.clear();
    runs_.clear();
    items_.clear();
    height_ = right_ = tabWidth_ = 0;
    std::string_view t = in.text;
    size_ = t.size();

    // The characters and their formats.
    std::vector<std::size_t> charAt(t.size() + 1, 0);
    for (std::size_t i = 0; i < t.size();) {
        Char c;
        c.byte = i;
        // Maps the byte where a character starts to its index. Shaping reports clusters as byte
        // offsets, and this turns them back into characters.
        charAt[i] = chars_.size();
        c.cp = utf8::next(t, i);
        chars_.push_back(c);
    }
    const std::size_t n = chars_.size();
    TextFormat compFormat = in.compFormat ? *in.compFormat : *in.base;
    // Text being composed is underlined whatever its format says. `fmt` stores pointers to this
    // copy, so it has to live until the items are made.
    compFormat.underline = true;
    std::vector<const TextFormat*> fmt(n, in.base);
    {
        const std::vector<FormatSpan>& spans = *in.spans;
        std::size_t si = 0;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t b = chars_[k].byte;
            // The index only moves forward, so the spans must be in text order. Characters that no
            // span covers keep the base format.
            while (si < spans.size() && spans[si].end <= b)
                ++si;
            if (si < spans.size() && spans[si].begin <= b)
                fmt[k] = &spans[si].format;
            // The composition overrides the spans. The range is half-open: compAt 3 with compLen 2
            // covers bytes 3 and 4.
            if (in.compLen > 0 && b >= in.compAt && b < in.compAt + in.compLen)
                fmt[k] = &compFormat;
        }
    }

    // Faces and scripts, then items: runs of one format, face and script.
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(n, HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (std::size_t k = 0; k < n; ++k) {
        hb_script_t s = hb_unicode_script(ufuncs, chars_[k].cp);
        if (weakScript(s))
            s = last;
        scripts[k] = s;
        // Runs once at most, at the first character with a real script. In "(a" the bracket has
        // nothing before it to copy from, so it becomes Latin along with the 'a'.
        if (!weakScript(s) && weakScript(last))
            for (std::size_t j = 0; j < k && weakScript(scripts[j]); ++j)
                scripts[j] = s; // leading common characters take the first script
        last = s;
    }
    // The characters of the item at the same index in items_. The two vectors grow together.
    struct Span {
        std::size_t begin, end;
        hb_script_t script;
    };
    std::vector<Span> itemSpans;
    const TextFormat* chainFmt = nullptr;
    const std::vector<FontChoice>* chain = nullptr;
    const FontChoice* prevChoice = nullptr;
    const TextFormat* prevFmt = nullptr;
    for (std::size_t k = 0; k < n; ++k) {
        const TextFormat* f = fmt[k];
        // The chain is looked up again only when the format pointer changes, so neighbouring
        // characters of one format share the lookup.
        if (f != chainFmt) {
            chainFmt = f;
            chain = &fonts.chain(f->font.value_or(DEFAULT_FONT_FAMILY), f->bold.value_or(false),
                                 f->italic.value_or(false));
        }
        const FontChoice* choice = FontContext::pick(*chain, chars_[k].cp);
        if (!choice)
            return; // no font installed: nothing can be laid out
        // Marks and white space stay with the face before them when it has them.
        if (prevChoice && prevFmt == f && choice != prevChoice &&
            (isWhite(chars_[k].cp) || hb_unicode_general_category(ufuncs, chars_[k].cp) ==
                                          HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK) &&
            prevChoice->face->hasGlyph(chars_[k].cp))
            choice = prevChoice;
        // Formats are compared by address, so two spans with equal formats still make two items.
        // They can be joined again when the runs are built.
        bool same = !items_.empty() && prevChoice == choice && prevFmt == f &&
                    itemSpans.back().script == scripts[k];
        if (!same) {
            Item it;
            it.face = choice->face;
            it.synthBold = choice->synthBold;
            it.synthItalic = choice->synthItalic;
            it.size = f->size.value_or(12);
            it.color = f->color.value_or(0);
            it.underline = f->underline.value_or(false);
            items_.push_back(it);
            itemSpans.push_back({k, k, scripts[k]});
        }
        // A new item starts empty as {k, k} and takes in its first character here, just as an
        // existing one takes in its next.
        itemSpans.back().end = k + 1;
        chars_[k].item = std::uint32_t(items_.size() - 1);
        prevChoice = choice;
        prevFmt = f;
    }

    // Shaping, item by item, with the whole paragraph as context.
    std::vector<Shaped> glyphs;
    hb_buffer_t* buf = fonts.buffer();
    for (std::size_t ii = 0; ii < items_.size(); ++ii) {
        const Item& it = items_[ii];
        std::size_t b = chars_[itemSpans[ii].begin].byte;
        // The last item has no following character to give its end, so it runs to the end of the
        // text.
        std::size_t e = itemSpans[ii].end < n ? chars_[itemSpans[ii].end].byte : t.size();
        // The buffer is shared by all items. The reset also clears direction, script and language,
        // which is why they are set again after it.
        hb_buffer_reset(buf);
        hb_buffer_add_utf8(buf, t.data(), int(t.size()), unsigned(b), int(e - b));
        // Text is laid out from left to right whatever its script. The glyphs thus come in text
        // order, which the run building below relies on.
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, itemSpans[ii].script);
        hb_buffer_set_language(buf, hb_language_get_default());
        hb_shape(it.face->hbFont(), buf, nullptr, 0);
        unsigned len = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &len);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &len);
        // Turns font units into pixels. An advance of 1024 units in a face of 2048 per em at size
        // 15 is 7.5 pixels, which is then rounded to 8.
        double scale = it.size / it.face->unitsPerEm();
        for (unsigned g = 0; g < len; ++g) {
            Shaped s;
            s.index = info[g].codepoint;
            std::size_t cl = std::min<std::size_t>(info[g].cluster, t.size());
            s.ch = std::min(charAt[cl], n - 1);
            // Whole pixels, as the glyphs are drawn.
            s.advance = std::floor(pos[g].x_advance * scale + 0.5);
            s.xOffset = std::floor(pos[g].x_offset * scale + 0.5);
            s.yOffset = std::floor(pos[g].y_offset * scale + 0.5);
            s.item = std::uint32_t(ii);
            glyphs.push_back(s);
        }
    }
    // Characters' advances: a cluster's advance shared among its characters.
    std::vector<double> clusterAdvance(n, 0);
    std::vector<bool> starts(n, false);
    for (const Shaped& s : glyphs) {
        // Added up, because one cluster can produce several glyphs, such as a letter with a
        // separate mark.
        clusterAdvance[s.ch] += s.advance;
        starts[s.ch] = true;
    }
    // A character without a glyph of its own belongs to the cluster before it. If "fi" becomes one
    // glyph 11 pixels wide, both letters get 5.5, so the caret can stand between them, but only
    // the 'f' is a cluster start where a line may be cut.
    for (std::size_t k = 0; k < n;) {
        std::size_t next = k + 1;
        while (next < n && !starts[next])
            ++next;
        for (std::size_t j = k; j < next; ++j) {
            chars_[j].advance = clusterAdvance[k] / double(next - k);
            chars_[j].clusterStart = j == k;
        }
        k = next;
    }
    if (std::any_of(chars_.begin(), chars_.end(), [](const Char& c) { return c.cp == '\t'; })) {
        // Tab stops every eight spaces of the paragraph's format.
        const auto& ch =
            fonts.chain(in.base->font.value_or(DEFAULT_FONT_FAMILY), in.base->bold.value_or(false),
                        in.base->italic.value_or(false));
        const FontChoice* c = FontContext::pick(ch, ' ');
        hb_codepoint_t space = 0;
        // The space is rounded to whole pixels before the multiplication, as shaped glyphs are: a
        // space of 3 pixels gives stops every 24.
        if (c && hb_font_get_nominal_glyph(c->face->hbFont(), ' ', &space))
            tabWidth_ = 8 * std::floor(hb_font_get_glyph_h_advance(c->face->hbFont(), space) *
                                           in.base->size.value_or(12) / c->face->unitsPerEm() +
                                       0.5);
        // tabAdvance divides by this width, so it must be above zero. Without a usable space glyph
        // it is four times the font size, 48 at size 12.
        if (tabWidth_ <= 0)
            tabWidth_ = 4 * in.base->size.value_or(12);
    }

    // Line breaks.
    std::vector<char> breaks(t.size(), LINEBREAK_NOBREAK);
    if (!t.empty())
        set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(t.data()), t.size(), "zh",
                            breaks.data());
    // Needs the advances and the tab width from above, and creates the lines that the rest of this
    // method places.
    breakLines(in, breaks);

    // Placement: characters on their lines, the lines' heights, alignment.
    double natural = 0;
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        // Each line but the last counts as wrapped, so its trailing white space takes no room.
        placeLine(lines_[li], li + 1 < lines_.size());
        natural = std::max(natural, lines_[li].width);
    }
    // The width of the box to align in; -1 means there is none and the lines start at 0. Without
    // wrapping the box grows to the longest line: a width of 100 and a line of 130 give 130.
    double W = -1;
    if (in.width >= 0 && (in.wrap || in.align != TextFormatAlign::Left))
        W = in.wrap ? in.width : std::max(natural, in.width);
    // The right edge of the paragraph, which range() uses for selections that go on past a line.
    // An unbreakable cluster wider than the box can push it beyond the given width.
    right_ = W >= 0 && in.align != TextFormatAlign::Left ? std::max(W, natural) : natural;
    double y = 0;
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        Line& l = lines_[li];
        double asc = 0, desc = 0;
        auto take = [&](const FontFace* face, double size) {
            double a = units(face->ascent() * size);
            // The descent is the rounded total less the rounded ascent, so the two add up exactly
            // to the rounded height. Rounding them separately could make the line one step taller
            // or shorter.
            double h = units((face->ascent() + face->descent()) * size);
            asc = std::max(asc, a);
            desc = std::max(desc, h - a);
        };
        // An empty line has no items to measure. Without this step its height would be zero and
        // the caret would have no line to stand on.
        if (l.firstChar == l.endChar) {
            // An empty line: the height of the paragraph's format.
            const TextFormat& f = in.compLen > 0 ? compFormat : *in.base;
            const auto& ch = fonts.chain(f.font.value_or(DEFAULT_FONT_FAMILY),
                                         f.bold.value_or(false), f.italic.value_or(false));
            if (!ch.empty())
                take(ch.front().face, f.size.value_or(12));
        } else {
            // Each stretch of one item is measured once. The start value matches no item, so the
            // first character is always measured.
            std::uint32_t prev = UINT32_MAX;
            for (std::size_t k = l.firstChar; k < l.endChar; ++k)
                if (chars_[k].item != prev) {
                    prev = chars_[k].item;
                    take(items_[prev].face, items_[prev].size);
                }
        }
        l.ascent = asc;
        l.height = asc + desc;
        l.y = y;
        y += l.height;
        // Leading goes between lines only, so the paragraph's height has none after the last line.
        if (li + 1 < lines_.size())
            y += in.leading;
        // With a box of 100 and a line of 60, centring gives x = 20 and right alignment x = 40. A
        // line wider than the box gets a negative x.
        if (W >= 0 && in.align == TextFormatAlign::Center)
            l.x = (W - l.width) / 2;
        else if (W >= 0 && in.align == TextFormatAlign::Right)
            l.x = W - l.width;
    }
    height_ = y;

    // The glyphs, positioned, in runs of one item on one line.
    std::size_t li = 0;
    double inCluster = 0;
    std::size_t lastCh = SIZE_MAX;
    Run* run = nullptr;
    for (const Shaped& s : glyphs) {
        // The glyphs come in text order, so the line index only has to move forward.
        while (li + 1 < lines_.size() && s.ch >= lines_[li].endChar)
            ++li;
        const Line& l = lines_[li];
        const Char& c = chars_[s.ch];
        // Several glyphs of one cluster share one character position. Each is moved on by the
        // advances of those before it, and the sum starts again at the next character.
        inCluster = s.ch == lastCh ? inCluster : 0;
        lastCh = s.ch;
        double x = l.x + c.x + inCluster;
        inCluster += s.advance;
        if (c.cp == '\t')
            continue; // a tab is room, not a glyph
        const Item& it = items_[s.item];
        // Compared by value, so neighbouring items that look the same become one run. A change of
        // baseline is what ends a run at the end of its line.
        if (!run || run->baseline != l.y + l.ascent || run->face != it.face ||
            run->size != it.size || run->color != it.color || run->underline != it.underline ||
            run->synthBold != it.synthBold || run->synthItalic != it.synthItalic) {
            Run r;
            r.face = it.face;
            r.synthBold = it.synthBold;
            r.synthItalic = it.synthItalic;
            r.size = it.size;
            r.color = it.color;
            r.underline = it.underline;
            r.baseline = l.y + l.ascent;
            r.x0 = r.x1 = l.x + c.x;
            runs_.push_back(std::move(r));
            // Taken again after every push, because growing the vector may move its elements.
            run = &runs_.back();
        }
        // Uses the placed width, which is zero for white space hanging at a wrap, so an underline
        // stops at the visible text.
        run->x1 = std::max(run->x1, l.x + c.x + c.w);
        // HarfBuzz offsets point up and Cairo's y axis points down, hence the minus.
        run->glyphs.push_back({s.index, x + s.xOffset, l.y + l.ascent - s.yOffset});
    }
}

// The distance from `pen`, measured from the line's start, to the next stop. With stops every 24,
// a pen at 30 moves 18 to 48; a pen already on 24 moves on a full 24, so a tab has width wherever
// it stands. tabWidth_ must be above zero.
double Paragraph::tabAdvance(double pen) const {
    double stop = (std::floor(pen / tabWidth_) + 1) * tabWidth_;
    return stop - pen;
}

// Fills each line with as many characters as fit, then goes back to the last permitted break. The
// lines cover the characters without gaps, and the second part may move one word to the last line.
// Only firstChar and endChar are set here; placeLine derives the rest.
void Paragraph::breakLines(const Input& in, const std::vector<char>& breaks) {
    const std::size_t n = chars_.size();
    // Tells whether a line may break before character k. The break table is indexed by byte and
    // holds the answer at the last byte of the character before, so k must be at least 1.
    auto status = [&](std::size_t k) { return breaks[chars_[k].byte - 1]; };
    auto opening = [&](std::size_t k) {
        return k > 0 && k < n && status(k) == LINEBREAK_ALLOWBREAK && chars_[k].clusterStart;
    };
    std::size_t start = 0;
    do {
        std::size_t end = n;
        // Equal to `start` as long as the line has no permitted break.
        std::size_t lastBreak = start;
        double pen = 0;
        for (std::size_t k = start; k < n; ++k) {
            if (k > start) {
                if (status(k) == LINEBREAK_MUSTBREAK) {
                    end = k;
                    break;
                }
                // A break inside a cluster is passed over, since it would cut a shaped glyph in
                // two.
                if (status(k) == LINEBREAK_ALLOWBREAK && chars_[k].clusterStart)
                    lastBreak = k;
            }
            double adv = chars_[k].cp == '\t' ? tabAdvance(pen) : chars_[k].advance;
            // White space does not start a new line, it hangs past the edge: in a line of 100, a
            // space may carry the pen from 98 to 102, and the next letter then causes the break.
            // The test k > start leaves at least one character on a line, however narrow the box
            // is.
            if (in.wrap && k > start && !isWhite(chars_[k].cp) && pen + adv > in.width) {
                if (lastBreak > start) {
                    end = lastBreak;
                } else {
                    // A word wider than the line: broken between characters (clusters).
                    end = k;
                    // Goes back to the start of the cluster that does not fit. If that cluster
                    // began the line, the second loop goes forward to its end instead, so it stays
                    // whole and the line is not empty.
                    while (end > start + 1 && !chars_[end].clusterStart)
                        --end;
                    while (end < n && !chars_[end].clusterStart)
                        ++end;
                }
                break;
            }
            pen += adv;
        }
        Line l;
        l.firstChar = start;
        l.endChar = end;
        lines_.push_back(l);
        // The test comes after the first line has been stored, so an empty paragraph still has one
        // line.
        start = end;
    } while (start < n);

    // No ideograph alone on a paragraph's last line (with only the punctuation that may not
    // start a line after it): the previous line gives it its last word when both fit.
    if (!in.wrap || lines_.size() < 2)
        return;
    Line& last = lines_.back();
    Line& prev = lines_[lines_.size() - 2];
    if (!isIdeograph(chars_[last.firstChar].cp))
        return;
    for (std::size_t k = last.firstChar + 1; k < last.endChar; ++k)
        if (opening(k) || status(k) == LINEBREAK_MUSTBREAK)
            return; // more than one word
    // Looks for the start of the previous line's last word. If that word is the whole line,
    // nothing is moved, because the line would be left empty.
    std::size_t p = prev.endChar - 1;
    while (p > prev.firstChar && !opening(p))
        --p;
    if (p <= prev.firstChar)
        return;
    double width = 0;
    // A tab is counted at its full width, the most it can take, because its real width depends on
    // where it will stand.
    for (std::size_t k = p; k < last.endChar; ++k)
        width += chars_[k].cp == '\t' ? tabWidth_ : chars_[k].advance;
    for (std::size_t k = last.endChar; k > p && isWhite(chars_[k - 1].cp); --k)
        width -= chars_[k - 1].advance;
    if (width > in.width)
        return;
    // Both ends move together, so the lines still meet. Six ideographs 20 wide in a box of 100
    // first break as 5 and 1, and become 4 and 2 here.
    prev.endChar = p;
    last.firstChar = p;
}

// Gives the characters of one line their x and width, counted from the line's start; l.x is added
// later by the users. Widths can differ from the shaped advance, for tabs and for white space
// hanging at a wrap.
void Paragraph::placeLine(Line& l, bool wrapped) {
    double pen = 0;
    for (std::size_t k = l.firstChar; k < l.endChar; ++k) {
        Char& c = chars_[k];
        c.x = pen;
        c.w = c.cp == '\t' ? tabAdvance(pen) : c.advance;
        pen += c.w;
    }
    if (wrapped) {
        // The white space where a line was wrapped takes no room.
        for (std::size_t k = l.endChar; k > l.firstChar && isWhite(chars_[k - 1].cp); --k) {
            // Moves the pen back to the start of the white space. The loop after it puts all those
            // characters there, so the caret stays at the visible end of the line.
            pen = chars_[k - 1].x;
            chars_[k - 1].w = 0;
        }
        for (std::size_t k = l.endChar; k > l.firstChar && isWhite(chars_[k - 1].cp); --k)
            chars_[k - 1].x = pen;
    }
    l.width = pen;
    // On the last line the end has no character to take a byte from, so it is the text's length.
    l.begin = l.firstChar < chars_.size() ? chars_[l.firstChar].byte : size_;
    l.end = l.endChar < chars_.size() ? chars_[l.endChar].byte : size_;
}

// Finds the last line that begins at or before byte b. At a wrap the offset belongs to the line it
// starts, not the one it ends.
int Paragraph::lineOf(std::size_t b) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), b,
                               [](std::size_t v, const Line& l) { return v < l.begin; });
    return it == lines_.begin() ? 0 : int(std::distance(lines_.begin(), it) - 1);
}

// The x of the caret before byte b on the given line, which must exist. Offsets past the line's
// end give its right edge, and one inside a multi-byte character gives that character's left edge.
double Paragraph::caretX(int line, std::size_t b) const {
    const Line& l = lines_[std::size_t(line)];
    if (l.firstChar == l.endChar)
        return l.x;
    if (b >= l.end) {
        const Char& c = chars_[l.endChar - 1];
        return l.x + c.x + c.w;
    }
    auto it = std::upper_bound(chars_.begin() + std::ptrdiff_t(l.firstChar),
                               chars_.begin() + std::ptrdiff_t(l.endChar), b,
                               [](std::size_t v, const Char& c) { return v < c.byte; });
    // When b lies before the line, the search stops at the first character, and that one is used
    // as it is.
    if (it != chars_.begin() + std::ptrdiff_t(l.firstChar))
        --it;
    return l.x + it->x;
}

// Finds the character at x on an existing line. `trailing` tells that the position is after that
// character, and `inside` stays false when x is left of the line or past its end.
Paragraph::Hit Paragraph::hit(int line, double x) const {
    const Line& l = lines_[std::size_t(line)];
    Hit h;
    h.byte = l.begin;
    if (l.firstChar == l.endChar)
        return h;
    bool lastOfParagraph = std::size_t(line) + 1 == lines_.size();
    double rel = x - l.x;
    if (rel < 0)
        return h;
    if (rel >= l.width) {
        // Past the end: after the last character; before it on a wrapped line, whose end is
        // the next line's start.
        std::size_t k = l.endChar - 1;
        h.byte = chars_[k].byte;
        h.trailing = lastOfParagraph;
        return h;
    }
    for (std::size_t k = l.firstChar; k < l.endChar; ++k) {
        const Char& c = chars_[k];
        if (rel < c.x + c.w) {
            h.byte = c.byte;
            // The right half counts as after the character: at x 10 and 8 wide, that begins beyond
            // 14. The last character of a wrapped line is left out, because the offset after it
            // would put the caret on the next line.
            h.trailing = rel > c.x + c.w / 2 && (lastOfParagraph || k + 1 < l.endChar);
            h.inside = true;
            return h;
        }
    }
    return h;
}

// The horizontal extent of bytes [s, e) on one line, with both ends held to that line. A selection
// that goes on past the line reaches to right_, which shows that it continues.
std::pair<double, double> Paragraph::range(int line, std::size_t s, std::size_t e) const {
    const Line& l = lines_[std::size_t(line)];
    double x0 = caretX(line, std::max(s, l.begin));
    double x1 = caretX(line, std::min(e, l.end));
    if (e > l.end)
        x1 = std::max(x1, right_);
    return {x0, x1};
}

// Paints the runs with the paragraph's top left corner at (x, y). Glyph positions are relative to
// that corner, so the translation is all that placing needs, and the restore takes it back for the
// caller.
void Paragraph::draw(cairo_t* cr, const FontContext& fonts, double x, double y) const {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    for (const Run& r : runs_) {
        setRgb(cr, r.color);
        setFont(cr, fonts, r);
        cairo_show_glyphs(cr, r.glyphs.data(), int(r.glyphs.size()));
        if (r.underline) {
            // The underline's position and thickness are fractions of the font size. It goes from
            // x0 to x1 as one bar, so it also crosses a tab between two glyphs of the run.
            cairo_rectangle(cr, r.x0, r.baseline + r.face->underlinePosition() * r.size,
                            r.x1 - r.x0, r.face->underlineThickness() * r.size);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// Adds the glyph outlines to the current path and paints nothing, leaving fill or stroke to the
// caller. Underlines are not included. Cairo's save and restore do not cover the path, so it is
// still there afterwards.
void Paragraph::path(cairo_t* cr, const FontContext& fonts, double x, double y) const {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    for (const Run& r : runs_) {
        setFont(cr, fonts, r);
        cairo_glyph_path(cr, r.glyphs.data(), int(r.glyphs.size()));
    }
    cairo_restore(cr);
}

} // namespace engine
