/*
 * Runs one text field's content and settings through two layouts and records how far apart they
 * place each line. compare() first checks that both give the same lines; a field that fails this
 * is listed in breaks, and one that passes raises the maxima for width, height and top.
 * Figures::add() merges results by the same maximum rule, so a caller can keep one set per screen
 * and one for the whole run, and report() turns a set into text.
 */
#include "bench/text/fidelity/LayoutComparison.h"

#include "bench/text/fidelity/PangoTextLayout.h"
#include "engine/text/TextLayout.h"
#include "engine/util/Utf8.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace fidelity {
namespace {
// One character outside the four ranges is enough to make a line mixed: "提示" passes, "提示 1" fails
// at the ASCII space. An empty line is not Chinese either, so it counts under the mixed limit.
bool chineseOnly(const std::string& s) {
    if (s.empty())
        return false;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = engine::utf8::next(s, i);
        bool cjk = (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf) ||
                   (c >= 0x3000 && c <= 0x303f) || (c >= 0xff00 && c <= 0xffef);
        if (!cjk)
            return false;
    }
    return true;
}

// The comparison is strict, so the first of several equal differences keeps its text, and a
// difference of zero leaves the text empty. report() relies on that to leave out the brackets.
void worse(double d, double& worst, std::string& what, const std::string& text) {
    if (d > worst) {
        worst = d;
        what = text;
    }
}
} // namespace

void Figures::add(const Figures& o) {
    fields += o.fields;
    lines += o.lines;
    worse(o.chineseWidth, chineseWidth, chineseWorst, o.chineseWorst);
    worse(o.mixedWidth, mixedWidth, mixedWorst, o.mixedWorst);
    worse(o.lineHeight, lineHeight, heightWorst, o.heightWorst);
    lineTop = std::max(lineTop, o.lineTop);
    breaks.insert(breaks.end(), o.breaks.begin(), o.breaks.end());
}

std::string Figures::report() const {
    std::ostringstream s;
    s << fields << " fields, " << lines << " lines; largest differences: width of a Chinese line "
      << chineseWidth << " px";
    if (!chineseWorst.empty())
        s << " (" << chineseWorst << ")";
    s << ", width of a mixed line " << mixedWidth << " px";
    if (!mixedWorst.empty())
        s << " (" << mixedWorst << ")";
    s << ", line height " << lineHeight << " px";
    if (!heightWorst.empty())
        s << " (" << heightWorst << ")";
    s << ", line top " << lineTop << " px; " << breaks.size() << " fields break elsewhere";
    for (const std::string& b : breaks)
        s << "\n    " << b;
    return s.str();
}

void compare(const engine::TextField& field, const std::string& where, Figures& out) {
    // Both sources keep a pointer to this local. It is declared before the two layouts and so
    // outlives them.
    std::string composition;
    engine::TextLayout::Source now;
    now.content = &field.styledText();
    now.defaultFormat = &field.defaultTextFormat();
    // The gutter is taken off both sides, and a field narrower than two gutters gives 0 instead of
    // a negative width.
    now.width = std::max(0.0, field.fieldWidth() - 2 * engine::TextField::GUTTER);
    now.wordWrap = field.wordWrap();
    now.password = field.displayAsPassword();
    now.composition = &composition;
    engine::TextLayout fresh;
    fresh.update(now);
    engine::pangoref::TextLayout::Source then;
    then.content = now.content;
    then.defaultFormat = now.defaultFormat;
    then.width = now.width;
    then.wordWrap = now.wordWrap;
    then.password = now.password;
    then.composition = &composition;
    engine::pangoref::TextLayout old;
    old.update(then);

    ++out.fields;
    // A generic lambda, because the two layouts are unrelated types that merely share lineCount()
    // and lineText().
    auto lines = [](auto& layout) {
        std::string all;
        for (int i = 0; i < layout.lineCount(); ++i)
            all += (i ? " / " : "") + layout.lineText(i);
        return all;
    };
    // Only the presence of the variable counts; its value is not read.
    if (std::getenv("VARNOK_FIDELITY_LINES"))
        std::cout << where << " (" << now.width << " px): " << lines(old) << "  |  " << lines(fresh)
                  << "\n";
    // The counts are compared first so that the same index is valid in both layouts; the loop
    // stops at the first line that differs.
    bool same = old.lineCount() == fresh.lineCount();
    for (int i = 0; same && i < old.lineCount(); ++i)
        same = old.lineText(i) == fresh.lineText(i);
    if (!same) {
        out.breaks.push_back(where + ": " + lines(old) + "  |  " + lines(fresh));
        // The field has been counted but its lines have not, so the reported number of lines
        // covers measured fields only.
        return;
    }
    for (int i = 0; i < old.lineCount(); ++i) {
        ++out.lines;
        const auto& a = old.line(i);
        const auto& b = fresh.line(i);
        std::string text = where + ": \"" + old.lineText(i) + "\"";
        double dw = std::abs(a.width - b.width);
        // The old line's text can stand for both, since the check above found them equal.
        if (chineseOnly(old.lineText(i)))
            worse(dw, out.chineseWidth, out.chineseWorst, text);
        else
            worse(dw, out.mixedWidth, out.mixedWorst, text);
        worse(std::abs(a.height - b.height), out.lineHeight, out.heightWorst, text);
        out.lineTop = std::max(out.lineTop, std::abs(a.y - b.y));
    }
}

} // namespace fidelity
